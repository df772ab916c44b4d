#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/base_centralizada/stores/dispositivo_cliente_store.h"
#include "modules/administrativo/catalogo_online/dtos/configuracao_catalogo_dto.h"
#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "shared/stores/observable.h"

class BaseCentralizadaStore;
class IBaseCentralizadaService;
class IDispositivoClienteService;
class LoadingDialogController;
struct SincronizacaoStore;

// What the synchronisation page asks the user; the page answers with its dialogs, a test with a
// script. Each choice answers false when the dialog was closed without one.
class ISincronizacaoBaseCentralizadaUi {
public:
    virtual ~ISincronizacaoBaseCentralizadaUi() = default;
    // Runs `operacao` behind a progress dialog; its failure is rethrown.
    virtual QCoro::Task<void> emProgresso(const QString& mensagem,
                                          std::function<QCoro::Task<void>(LoadingDialogController&)> operacao, bool cancelavel) = 0;
    virtual QCoro::Task<bool> escolherEnvio() = 0;
    virtual QCoro::Task<bool> escolherDownload() = 0;
    virtual QCoro::Task<bool> escolherDesativacao() = 0;
    virtual QCoro::Task<bool> confirmar(const QString& titulo, const QString& texto, const QString& botao) = 0;
    virtual QCoro::Task<bool> perguntarPolling() = 0;
    virtual QCoro::Task<void> sucesso() = 0;
    virtual QCoro::Task<void> aviso(const QString& texto) = 0;
    virtual QCoro::Task<void> erro(std::exception_ptr falha) = 0;
    // The retry-or-abort dialog of an interrupted initial load; completes when it closes.
    virtual QCoro::Task<void> cargaInterrompida() = 0;
};

// "Sincronização": switching the centralised base on (registration and initial load) and off,
// and what the page shows of the global state.
class SincronizacaoBaseCentralizadaController {
public:
    // What the controller reads and changes of the global state.
    struct Estado {
        BaseCentralizadaStore* baseCentralizada = nullptr;
        SincronizacaoStore* sincInfo = nullptr;
        std::function<std::optional<DadosEmpresaDto>()> carregarDadosEmpresa;
        std::function<QCoro::Task<QVariantMap>()> deviceInfo;
        // The saved row into the state (the store, the clients' and the triggers' contexts).
        std::function<void()> recarregarBaseCentralizada;
        std::function<QCoro::Task<void>()> sairOperador;
        std::function<void()> pararPollingCatalogo;
        // The catalogue settings, and both of their switches off.
        std::function<std::optional<ConfiguracaoCatalogoDto>()> lerCatalogo;
        std::function<void()> desligarCatalogo;
        std::function<void(const QString&)> registrarEstado;
        // Puts the database back to the restore point of the initial load.
        std::function<void()> restaurarPonto;
    };

    SincronizacaoBaseCentralizadaController(std::shared_ptr<IBaseCentralizadaService> servico,
                                            std::shared_ptr<IDispositivoClienteService> dispositivos, Estado estado);
    ~SincronizacaoBaseCentralizadaController();

    Observable<bool> isLoading{false};
    Observable<bool> processandoAtivacaoOuDesativacao{false};
    DispositivoClienteStore dispositivoCliente;
    std::optional<DadosEmpresaDto> dadosEmpresa;
    QVariantMap deviceInfo;
    std::optional<QString> serial;
    bool empresaCadastrada = false;
    bool cargaInicialRealizada = false;

    BaseCentralizadaStore& baseCentralizada() const { return *estado_.baseCentralizada; }
    int qtdDadosEnviar() const;

    QCoro::Task<void> load();
    QCoro::Task<void> save();
    // The switch: true activates, false deactivates; failures end in the page's dialogs.
    QCoro::Task<void> baseCentralizadaSwitchStatusChange(bool valor, ISincronizacaoBaseCentralizadaUi& ui);
    QCoro::Task<void> ativar(ISincronizacaoBaseCentralizadaUi& ui);
    QCoro::Task<void> desativar(ISincronizacaoBaseCentralizadaUi& ui);
    // Inside the activation's progress dialog; blocking parts on a worker.
    QCoro::Task<void> ativarBaseCentralizada(LoadingDialogController& progresso);
    QCoro::Task<void> resetarBaseCentralizada(std::function<QCoro::Task<bool>()> perguntarPolling);
    QCoro::Task<void> abortarSincronizacao();
    // Whether the page may close now; shows the interrupted-load dialog first when needed.
    QCoro::Task<bool> onPopInvoked(ISincronizacaoBaseCentralizadaUi& ui);
    // The two registration flags, asked of the server on a worker.
    QCoro::Task<void> verificaCadastroCloud();
    // Blocking: (registered, initial load on the server).
    static std::pair<bool, bool> verificarCadastro(IBaseCentralizadaService& servico, const std::optional<QString>& cpfCnpj,
                                                   bool redeLocal);

    static QString textoDesativacao(int pendentes);

private:
    void recarregarDispositivo();

    std::shared_ptr<IBaseCentralizadaService> servico_;
    std::shared_ptr<IDispositivoClienteService> dispositivos_;
    Estado estado_;
    std::shared_ptr<bool> vivo_ = std::make_shared<bool>(true);
};
