#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <QDateTime>
#include <QPointer>
#include <QString>

#include "modules/administrativo/base_centralizada/stores/enum_status_cloud.h"
#include "modules/administrativo/sincronizacao/dtos/sincronizacao_dto.h"

class BaseCentralizadaStore;
class IBaseCentralizadaRepository;
class ISincService;
class ISincronizacaoRepositoryLocal;
class SincronizacaoSincService;
class Transaction;
struct SincronizacaoStore;
class QObject;

// The periodic tick of the synchronisation: one per process, shared by every engine.
class ITimerSinc {
public:
    virtual ~ITimerSinc() = default;
    // Periodic from now on; the first tick comes one period later.
    virtual void iniciar(std::chrono::milliseconds periodo, std::function<void()> tick) = 0;
    virtual void cancelar() = 0;
    // From any thread.
    virtual bool ativo() const = 0;
};

// Keeps the local database and the centralised base in step while synchronisation is active:
// every 20 seconds one run sends the change queue and then applies the server's change log from
// the cursor. A run works on its own thread; it never holds the database across a request, and
// what the screens show is written on the UI thread (the stores' context).
class SincronizacaoService {
public:
    static constexpr std::chrono::seconds kPeriodo{20};

    struct Dependencias {
        std::shared_ptr<IBaseCentralizadaRepository> baseCentralizada;
        std::shared_ptr<ISincronizacaoRepositoryLocal> fila;
        std::shared_ptr<SincronizacaoSincService> sincronizacoes;
        // In the order of the entities' table: the first that answers a name takes it.
        std::vector<std::shared_ptr<ISincService>> servicos;
        // What the screens read; written on the thread of `contexto` (none: not shown).
        BaseCentralizadaStore* store = nullptr;
        SincronizacaoStore* sincInfo = nullptr;
        QPointer<QObject> contexto;
        std::function<QDateTime()> agora;
        // The process-wide timer by default.
        std::function<std::shared_ptr<ITimerSinc>()> criarTimer;
    };

    explicit SincronizacaoService(Dependencias d);
    ~SincronizacaoService();
    SincronizacaoService(const SincronizacaoService&) = delete;
    SincronizacaoService& operator=(const SincronizacaoService&) = delete;

    // Starts the periodic runs; a started engine stays as it is.
    void start_sync();
    // Cancels the timer; a run under way ends after its current item.
    void stop_sync();
    bool iniciada() const;
    // One run, on the calling thread; never throws (errors go to the store and the console).
    // A call while a run is under way returns at once.
    void sync();
    bool emExecucao() const { return rodando_.load(); }
    // Waits for the run started by the timer, if any.
    void aguardarExecucao();

    // The service of an entity name, none when no service answers it; sets the progress text.
    ISincService* getSincServiceFromNomeEntidade(const QString& nomeEntidade);
    const std::vector<std::shared_ptr<ISincService>>& servicos() const { return d_.servicos; }

    // The initial loads' shared switch.
    std::atomic<bool> triggersHabilitadas{true};

    // The process-wide timer (a QTimer on the UI thread); replaceable for tests, null restores.
    static std::shared_ptr<ITimerSinc> timerDoProcesso();
    static void instalarTimerDoProcesso(std::shared_ptr<ITimerSinc> timer);

    // Error text of the frames: the text form with its first "Exception: " removed.
    static QString textoDoErro(const std::exception& e);

private:
    struct Progresso {
        qint64 ultimoIdSincronizado = 0;
        std::optional<QDateTime> dataUltimaSincronizacao;
        std::optional<QString> mensagemErro;
        bool redeLocal = false;
    };

    void verificarVersaoMinimaApi(const Progresso& p);
    void sincToCloud(Progresso& p);
    void sincFromCloud(Progresso& p);
    bool pararSolicitado() const;
    void gravar(const Progresso& p, Transaction* txn = nullptr);
    void registrarErro(Progresso& p, const QString& mensagem);
    // Writes to the screens, on their thread.
    void publicar(std::function<void(BaseCentralizadaStore*, SincronizacaoStore*)> f);
    void status(EnumStatusCloud s);
    QDateTime agora() const;

    Dependencias d_;
    bool comContexto_ = false;
    std::shared_ptr<ITimerSinc> timer_;
    std::atomic<bool> rodando_{false};
    std::mutex workerMutex_;
    std::thread worker_;
};
