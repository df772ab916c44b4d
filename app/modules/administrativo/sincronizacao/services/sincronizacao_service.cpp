/*
 * Drives the periodic synchronisation of the local database with the centralised base. A timer
 * tick starts a worker thread that calls sync(), which loads the saved cursor, checks the local
 * server's version, sends the change queue and then applies the server's changes. The Progresso of
 * the run travels through these steps and is saved item by item, so an interrupted run resumes
 * from the last saved item. An atomic flag admits one run at a time, and the timer's active flag
 * doubles as the stop signal read between items. Whatever the screens show passes through
 * publicar, which moves the write to their thread.
 */
#include "modules/administrativo/sincronizacao/services/sincronizacao_service.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include "modules/administrativo/base_centralizada/repositories/base_centralizada_repository_local.h"
#include "modules/administrativo/base_centralizada/stores/base_centralizada_store.h"
#include "modules/administrativo/sincronizacao/repositories/sincronizacao_repository_local.h"
#include "modules/administrativo/sincronizacao/submodules/base/i_sinc_service.h"
#include "modules/administrativo/sincronizacao/submodules/sincronizacao/sincronizacao_sinc_service.h"
#include "modules/app_config/estado_aplicacao.h"
#include "shared/api/api_exception.h"
#include "shared/api/base_centralizada_api.h"
#include "shared/services/logger.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/utils/semantic_version.h"

namespace {

const QString kVinculo = QStringLiteral("vincular_venda_nota_fiscal");

// A QTimer on the thread that starts it; its state readable from the run's thread.
class TimerSincQt final : public ITimerSinc {
public:
    ~TimerSincQt() override
    {
        if (timer_) timer_->deleteLater();
    }
    void iniciar(std::chrono::milliseconds periodo, std::function<void()> tick) override
    {
        // Created on the first start, so the timer belongs to the calling thread, whose event loop
        // has to run for ticks to arrive.
        if (!timer_) timer_ = new QTimer();
        // The same QTimer is reused on a restart; without this the earlier tick would fire beside
        // the new one.
        QObject::disconnect(timer_, nullptr, nullptr, nullptr);
        QObject::connect(timer_, &QTimer::timeout, timer_, std::move(tick));
        timer_->start(periodo);
        ativo_ = true;
    }
    void cancelar() override
    {
        // The flag drops first: from another thread the stop below is only queued, while a run
        // polling ativo() must see the cancellation at once.
        ativo_ = false;
        if (timer_) QMetaObject::invokeMethod(timer_, [t = timer_] { t->stop(); });
    }
    bool ativo() const override { return ativo_.load(); }

private:
    QPointer<QTimer> timer_;
    std::atomic<bool> ativo_{false};
};

// Guards timerSlot(). Both are function statics, so they are built on first use, whatever the
// order in which globals are initialised.
std::mutex& timerMutex()
{
    static std::mutex m;
    return m;
}
std::shared_ptr<ITimerSinc>& timerSlot()
{
    static std::shared_ptr<ITimerSinc> t;
    return t;
}

// Removes the first occurrence (11 characters) wherever it stands, not just at the start:
// "Exception: Exception: x" becomes "Exception: x", and a text without it comes back unchanged.
QString semPrefixo(QString texto)
{
    const int i = int(texto.indexOf(QLatin1String("Exception: ")));
    if (i >= 0) texto.remove(i, 11);
    return texto;
}

QString emAspas(const QString& frame, const QString& texto) { return frame + QLatin1Char('"') + texto + QLatin1Char('"'); }

// Both frames end in "Erro: " because emAspas appends the quoted cause, giving for example: Erro:
// "timeout".
const QString kFrameEnvio = QStringLiteral("Erro ao enviar dados para a nuvem.\nErro: ");
const QString kFrameBusca = QStringLiteral("Erro ao buscar dados da nuvem.\nErro: ");
const QString kDesatualizado = QStringLiteral(
    "A versão do sistema está inferior à versão dos demais dispositivos desta empresa.\nAtualize-o para continuar com a "
    "sincronização.");

}  // namespace

// Fills an empty slot on demand, so installing null makes the next call build a new QTimer-based
// one. An engine that already took a timer keeps its own reference to it.
std::shared_ptr<ITimerSinc> SincronizacaoService::timerDoProcesso()
{
    std::lock_guard lock(timerMutex());
    if (!timerSlot()) timerSlot() = std::make_shared<TimerSincQt>();
    return timerSlot();
}

void SincronizacaoService::instalarTimerDoProcesso(std::shared_ptr<ITimerSinc> timer)
{
    std::lock_guard lock(timerMutex());
    timerSlot() = std::move(timer);
}

QString SincronizacaoService::textoDoErro(const std::exception& e)
{
    if (const auto* app = dynamic_cast<const AppException*>(&e)) return semPrefixo(app->message());
    return semPrefixo(QString::fromUtf8(e.what()));
}

// Whether a context was given is remembered here, because a QPointer turns null when its object
// dies and publicar must tell "never had one" from "gone". It reads d_, not d, which has been
// moved from by then.
SincronizacaoService::SincronizacaoService(Dependencias d) : d_(std::move(d)), comContexto_(!d_.contexto.isNull())
{
    if (!d_.agora) d_.agora = [] { return QDateTime::currentDateTime(); };
    if (!d_.criarTimer) d_.criarTimer = [] { return timerDoProcesso(); };
}

SincronizacaoService::~SincronizacaoService()
{
    // The timer's tick holds this engine: it stops with it.
    stop_sync();
    // A std::thread destroyed while joinable terminates the process. Waiting here cannot block on
    // the screens, since a run only queues its writes to them.
    aguardarExecucao();
}

// The timer is obtained once and kept. As it is shared by the process, one that is already active
// is left with the tick it has.
void SincronizacaoService::start_sync()
{
    if (!timer_) timer_ = d_.criarTimer();
    if (timer_->ativo()) return;
    timer_->iniciar(kPeriodo, [this] {
        // A tick during a run is dropped, not queued.
        if (rodando_.load()) return;
        std::lock_guard lock(workerMutex_);
        // A finished thread stays joinable until joined, and assigning over a joinable one
        // terminates the process. The wait is normally brief, as rodando_ was just seen false.
        if (worker_.joinable()) worker_.join();
        worker_ = std::thread([this] { sync(); });
    });
}

void SincronizacaoService::stop_sync()
{
    if (timer_) timer_->cancelar();
}

bool SincronizacaoService::iniciada() const { return timer_ && timer_->ativo(); }

// Covers just the thread started by a tick, not a sync() called directly. Holding the mutex keeps
// a tick from replacing the thread during the join.
void SincronizacaoService::aguardarExecucao()
{
    std::lock_guard lock(workerMutex_);
    if (worker_.joinable()) worker_.join();
}

// An engine that never started has no timer and so never asks to stop: a direct sync() on it goes
// through all its items.
bool SincronizacaoService::pararSolicitado() const { return timer_ && !timer_->ativo(); }

QDateTime SincronizacaoService::agora() const { return d_.agora(); }

// Either pointer may be null when f runs, so each closure tests the one it uses. Closures must
// also own their data by value, because they may run after the caller has returned.
void SincronizacaoService::publicar(std::function<void(BaseCentralizadaStore*, SincronizacaoStore*)> f)
{
    if (!d_.store && !d_.sincInfo) return;
    BaseCentralizadaStore* store = d_.store;
    SincronizacaoStore* info = d_.sincInfo;
    QObject* contexto = d_.contexto.data();
    // The screens' owner is gone: nothing left to show.
    if (comContexto_ && !contexto) return;
    // Without a context, or already on its thread, the write is done before returning; otherwise
    // it is only queued.
    if (!contexto || contexto->thread() == QThread::currentThread()) {
        f(store, info);
        return;
    }
    // The context is the receiver, so Qt discards the call if that object is destroyed before
    // delivery.
    QMetaObject::invokeMethod(contexto, [f = std::move(f), store, info] { f(store, info); }, Qt::QueuedConnection);
}

void SincronizacaoService::status(EnumStatusCloud s)
{
    publicar([s](BaseCentralizadaStore* b, SincronizacaoStore*) {
        if (b) b->status = s;
    });
}

ISincService* SincronizacaoService::getSincServiceFromNomeEntidade(const QString& nome)
{
    for (const auto& s : d_.servicos) {
        if (s->getNomeEntidade() == nome) {
            // Copied out because the closure may run later on the other thread.
            const QString descricao = s->getDescricaoEntidade();
            publicar([descricao](BaseCentralizadaStore*, SincronizacaoStore* i) {
                if (i) i->operacao = descricao;
            });
            return s.get();
        }
    }
    publicar([](BaseCentralizadaStore*, SincronizacaoStore* i) {
        if (i) i->operacao = QString();
    });
    return nullptr;
}

// With a transaction the caller commits, so the progress stands or falls with the caller's other
// writes; without one it is committed here on its own. The redeLocal field is not stored.
void SincronizacaoService::gravar(const Progresso& p, Transaction* txn)
{
    if (txn) {
        d_.baseCentralizada->gravarProgresso(p.ultimoIdSincronizado, p.dataUltimaSincronizacao, p.mensagemErro, *txn);
        return;
    }
    auto db = SQFLiteHelper::getDb();
    Transaction own(*db);
    d_.baseCentralizada->gravarProgresso(p.ultimoIdSincronizado, p.dataUltimaSincronizacao, p.mensagemErro, own);
    own.commit();
}

void SincronizacaoService::registrarErro(Progresso& p, const QString& mensagem)
{
    p.mensagemErro = mensagem;
    publicar([mensagem](BaseCentralizadaStore* b, SincronizacaoStore*) {
        if (!b) return;
        action([&] {
            b->status = EnumStatusCloud::erro;
            b->mensagemErro = mensagem;
        });
    });
    // A failure to save is only logged, so that the caller's rethrow still carries the original
    // error.
    try {
        gravar(p);
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("# Erro ao gravar o estado da sincronização: %1").arg(textoDoErro(e));
    }
}

void SincronizacaoService::sync()
{
    bool esperado = false;
    // Test and set in one step: of two simultaneous callers one gets the run and the other
    // returns.
    if (!rodando_.compare_exchange_strong(esperado, true)) return;
    // Clears the flag on every way out, early returns and exceptions included; left set, it would
    // block all later runs.
    struct Liberar {
        std::atomic<bool>& f;
        ~Liberar() { f = false; }
    } liberar{rodando_};

    Progresso p;
    try {
        const std::optional<BaseCentralizadaDto> row = d_.baseCentralizada->getFirst();
        // With no row there is nowhere to store an error, so this one goes straight to the log.
        if (!row) throw AppException(QStringLiteral("Registro da base centralizada não encontrado."));
        p.ultimoIdSincronizado = row->ultimoIdSincronizado;
        p.dataUltimaSincronizacao = row->dataUltimaSincronizacao;
        p.mensagemErro = row->mensagemErro;
        p.redeLocal = AmbienteServidorCloud::redeLocal(row->ambienteServidorCloud);
        try {
            verificarVersaoMinimaApi(p);
        } catch (const std::exception& e) {
            // A version failure is reported under the upload's frame, and the rethrow skips both
            // directions of this run.
            registrarErro(p, emAspas(kFrameEnvio, textoDoErro(e)));
            throw;
        }
        sincToCloud(p);
        // Stopped during the upload (an initial load may be about to replace the tables): no
        // download in this run.
        if (pararSolicitado()) return;
        sincFromCloud(p);
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("# Erro durante a sincronização");
        qWarning().noquote() << textoDoErro(e);
        qWarning().noquote() << Logger::currentStackTrace();
    } catch (...) {
        qWarning().noquote() << QStringLiteral("# Erro durante a sincronização");
        qWarning().noquote() << Logger::currentStackTrace();
    }
}

void SincronizacaoService::verificarVersaoMinimaApi(const Progresso& p)
{
    if (!p.redeLocal) return;
    SemanticVersion versao;
    try {
        versao = SemanticVersion::parse(BaseCentralizadaApi().getApiVersion());
    } catch (const std::exception& e) {
        throw AppException(QStringLiteral("Erro ao obter a versão do servidor local: ") + textoDoErro(e));
    }
    // 1.9.5 is refused, while 2.0.0 and 2.1.0 pass.
    if (versao < SemanticVersion{2, 0, 0, {}, {}})
        throw AppException(QStringLiteral("Para continuar utilizando a sincronização na rede local, é necessário atualizar o "
                                          "servidor para a versão mais recente."));
}

// Works on a snapshot of the queue, so rows added meanwhile wait for the next run. The links are
// moved to the end with the other rows in their original order: link, sale, note is sent as sale,
// note, link. The first failure ends the loop, leaving that row and those after it queued.
void SincronizacaoService::sincToCloud(Progresso& p)
{
    std::vector<SincronizacaoDto> linhas = d_.fila->getFull();
    const int n = int(linhas.size());
    publicar([n](BaseCentralizadaStore*, SincronizacaoStore* i) {
        if (i) i->qtdDados = n;
    });
    if (n == 0) {
        status(EnumStatusCloud::sincronizado);
        return;
    }
    status(EnumStatusCloud::sincronizandoEnviandoDados);
    // A sale's link to its note goes after every other row, the sale and the note included.
    std::stable_partition(linhas.begin(), linhas.end(),
                          [](const SincronizacaoDto& r) { return r.nomeEntidade.value_or(QString()) != kVinculo; });
    try {
        for (int i = 0; i < n; ++i) {
            const SincronizacaoDto& linha = linhas[size_t(i)];
            // A row whose name no service answers is not sent, but is still removed from the queue
            // below.
            if (ISincService* s = getSincServiceFromNomeEntidade(linha.nomeEntidade.value_or(QString()))) s->sincToCloud(linha);
            // With 3 rows, the first one leaves 3 - 0 - 1 = 2.
            const int restantes = n - i - 1;
            p.mensagemErro.reset();
            publicar([restantes](BaseCentralizadaStore* b, SincronizacaoStore* info) {
                if (info) info->qtdDados = restantes;
                if (b) b->mensagemErro = std::nullopt;
            });
            if (pararSolicitado()) {
                // The row just sent stays queued; a repeated POST is answered by the conflict rule.
                publicar([](BaseCentralizadaStore*, SincronizacaoStore* info) {
                    if (info) info->operacao = QString();
                });
                return;
            }
            // The state row and the queue row's removal together: a crash leaves both or neither.
            auto db = SQFLiteHelper::getDb();
            Transaction txn(*db);
            gravar(p, &txn);
            d_.fila->deleteById(linha.base.id.value_or(QString()), &txn);
            txn.commit();
        }
    } catch (const std::exception& e) {
        registrarErro(p, emAspas(kFrameEnvio, textoDoErro(e)));
        publicar([](BaseCentralizadaStore*, SincronizacaoStore* info) {
            if (info) info->operacao = QString();
        });
        throw;
    }
    publicar([](BaseCentralizadaStore* b, SincronizacaoStore* info) {
        if (info) info->operacao = QString();
        if (b) b->status = EnumStatusCloud::sincronizado;
    });
}

void SincronizacaoService::sincFromCloud(Progresso& p)
{
    // Declared before the try, so it runs on every exit and, after a failure, once registrarErro
    // is done: the time of the check is recorded even when nothing came or the run failed.
    struct Fim {
        SincronizacaoService* self;
        ~Fim()
        {
            const QDateTime t = self->agora();
            self->publicar([t](BaseCentralizadaStore* b, SincronizacaoStore* info) {
                if (b) b->setDataUltimaVerificacao(t);
                if (info) info->operacao = QString();
            });
        }
    } fim{this};
    try {
        const std::vector<SincronizacaoContract> mudancas = d_.sincronizacoes->filtrar(p.ultimoIdSincronizado);
        if (mudancas.empty()) {
            p.mensagemErro.reset();
            // Saved as well as shown, otherwise an old error would come back from the row on the
            // next run.
            gravar(p);
            publicar([](BaseCentralizadaStore* b, SincronizacaoStore*) {
                if (!b) return;
                action([&] {
                    b->mensagemErro = std::nullopt;
                    b->status = EnumStatusCloud::sincronizado;
                });
            });
            return;
        }
        status(EnumStatusCloud::sincronizandoBaixandoDados);
        const int n = int(mudancas.size());
        for (int i = 0; i < n; ++i) {
            const SincronizacaoContract& c = mudancas[size_t(i)];
            const SincronizacaoDto m = c.record.value_or(SincronizacaoDto{});
            // The cursor must move forward by a number the server gave: a change without one
            // is a broken record, not a reason to start over from 0.
            bool ok = false;
            const qint64 id = m.base.id ? m.base.id->toLongLong(&ok) : 0;
            if (!ok) throw AppException(QStringLiteral("Mudança da sincronização sem número válido: \"%1\".").arg(m.base.id.value_or(QString())));
            // A copy, so p keeps the last applied cursor until the service returns. If p is at 41
            // and change 42 fails, registrarErro stores the message with 41 and the next run asks
            // from 41 again.
            Progresso depois = p;
            depois.ultimoIdSincronizado = id;
            depois.dataUltimaSincronizacao = m.base.dataHoraCriado ? *m.base.dataHoraCriado : agora();
            depois.mensagemErro.reset();
            // Handed to the service so the cursor can be written in the transaction that applies
            // the change. It refers to depois, so it must not be kept beyond this iteration.
            const auto junto = [this, &depois](Transaction& txn) { gravar(depois, &txn); };
            // A change for an unknown entity still advances the cursor; otherwise the server would
            // return it on every run.
            if (ISincService* s = getSincServiceFromNomeEntidade(m.nomeEntidade.value_or(QString())))
                s->sincFromCloud(c, junto);
            else
                sinc::gravarSemMudanca(junto);
            p = depois;
            const int restantes = n - i - 1;
            publicar([restantes, depois](BaseCentralizadaStore* b, SincronizacaoStore* info) {
                if (info) info->qtdDados = restantes;
                if (!b) return;
                action([&] {
                    b->ultimoIdSincronizado = depois.ultimoIdSincronizado;
                    b->dataUltimaSincronizacao = depois.dataUltimaSincronizacao;
                    b->mensagemErro = std::nullopt;
                });
            });
            // Checked once the item and its cursor are saved, so the next run continues with the
            // following change.
            if (pararSolicitado()) return;
        }
        status(EnumStatusCloud::sincronizado);
    } catch (const AplicativoDesatualizadoParaSincronizar&) {
        // Handlers are tried in order, so this one stands before the general one; its text is
        // shown whole, without frame or quotes.
        registrarErro(p, kDesatualizado);
        throw;
    } catch (const std::exception& e) {
        registrarErro(p, emAspas(kFrameBusca, textoDoErro(e)));
        throw;
    }
}
