/*
 * Fetches new catalogue orders on a timer and hands the result to the hooks. start() posts
 * runner() to the owner thread; runner() decides on a pool thread whether this device polls and,
 * if so, creates the timer; each timeout enters tick(), which runs one fetch on the pool and
 * returns its outcome to the owner thread. Pool tasks work on copied shared pointers and do not
 * touch the object's members. timer_ and busy_ are therefore changed on the owner thread alone,
 * while running_ is atomic because start() and stop() may come from elsewhere.
 */
#include "modules/integracoes/delivery/submodules/catalogo_online/services/polling_catalogo_online_service.h"

#include <cstdio>

#include <QDateTime>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include "modules/administrativo/catalogo_online/services/configuracao_catalogo_service.h"
#include "modules/integracoes/delivery/submodules/catalogo_online/services/pedido_catalogo_online_service.h"
#include "shared/api/api_exception.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/services/logger.h"

namespace polling_catalogo_detalhe {
// Runs `trabalho` on the pool, then `depois` on `dono`'s thread while it lives.
template <typename T>
void noTrabalhador(QObject* dono, std::function<T()> trabalho, std::function<void(std::exception_ptr, T)> depois)
{
    QPointer<QObject> alvo(dono);
    QThreadPool::globalInstance()->start([alvo, trabalho = std::move(trabalho), depois = std::move(depois)] {
        // An exception must not leave a pool task, so it travels to `depois` as a pointer. On
        // failure `resultado` is the default T, so `depois` has to look at `erro` first.
        std::exception_ptr erro;
        T resultado{};
        try {
            resultado = trabalho();
        } catch (...) {
            erro = std::current_exception();
        }
        if (!alvo) return;
        // Queued with the owner as context, so it runs in that thread's event loop and Qt drops it
        // if the owner is destroyed before delivery.
        QMetaObject::invokeMethod(alvo.data(), [alvo, depois, erro, resultado] {
            if (alvo) depois(erro, resultado);
        }, Qt::QueuedConnection);
    });
}

// Rethrows to sort the failure by type, so `erro` must not be null. The no-content case comes
// first: an empty answer is an ordinary result and would otherwise fill the log every period.
void registrarFalha(std::exception_ptr erro)
{
    try {
        std::rethrow_exception(erro);
    } catch (const NoContentException&) {
        // Nothing new: quiet.
    } catch (const std::exception& e) {
        const QString pilha = Logger::currentStackTrace();
        std::fprintf(stderr, "%s\n%s\n", e.what(), qPrintable(pilha));
        Logger::saveLogFile(e, pilha, true);
    } catch (...) {
        Logger::saveLogFile(QStringLiteral("Erro desconhecido ao buscar pedidos do Catálogo Online."), QString(), true);
    }
}
}  // namespace polling_catalogo_detalhe
using namespace polling_catalogo_detalhe;

PollingCatalogoOnlineService::PollingCatalogoOnlineService(std::shared_ptr<IConfiguracaoCatalogoService> configuracao,
                                                           std::shared_ptr<PedidoCatalogoOnlineMenuDigitalService> pedidos, Ganchos ganchos,
                                                           std::chrono::milliseconds periodo, QObject* parent)
    : QObject(parent), configuracao_(std::move(configuracao)), pedidos_(std::move(pedidos)), ganchos_(std::move(ganchos)), periodo_(periodo)
{
}

PollingCatalogoOnlineService::~PollingCatalogoOnlineService() = default;

bool PollingCatalogoOnlineService::temTimer() const { return timer_ != nullptr; }

void PollingCatalogoOnlineService::start()
{
    // exchange() returns the former value, so of several start() calls only the one that flips the
    // flag posts a runner().
    if (running_.exchange(true)) return;
    QMetaObject::invokeMethod(this, [this] { runner(); }, Qt::QueuedConnection);
}

// Only clears the flag. The next tick removes the timer, up to one period later, and a fetch
// already under way still finishes and calls its hooks.
void PollingCatalogoOnlineService::stop() { running_ = false; }

void PollingCatalogoOnlineService::runner()
{
    auto configuracao = configuracao_;
    // The settings and the election: a claim is a save (REST), so off this thread.
    noTrabalhador<bool>(this, std::function<bool()>([configuracao]() -> bool {
        std::optional<ConfiguracaoCatalogoDto> config = configuracao->getFirst();
        if (!config || !config->algumCanalHabilitado()) return false;
        if (!BaseCentralizadaContext::ativada()) return true;
        const QString este = BaseCentralizadaContext::idDispositivo();
        // The default id marks the poller's place as free. Device A finds it, saves its own id and
        // polls; device B then reads A's id, gets false and stays idle.
        if (config->idDispositivoPolling == BaseCentralizadaContext::kIdDispositivoPadrao) {
            config->idDispositivoPolling = este;
            configuracao->saveOrUpdate(*config);
            return true;
        }
        return config->idDispositivoPolling == este;
    }), [this](std::exception_ptr erro, bool polls) {
        if (erro) {
            // A failed election must not leave the poller marked running with no timer.
            registrarFalha(erro);
            running_ = false;
            return;
        }
        // Clearing the flag lets a later start() hold the election again; nothing here retries by
        // itself.
        if (!polls) {
            running_ = false;
            return;
        }
        // stop() may have come while the election ran; no timer is made then.
        if (!running_) return;
        // A stop() and start() within one period leave the old timer in place, as no tick removed
        // it. Replacing it keeps a single timer.
        if (timer_) timer_->deleteLater();
        timer_ = new QTimer(this);
        timer_->setInterval(static_cast<int>(periodo_.count()));
        connect(timer_, &QTimer::timeout, this, [this] { tick(); });
        timer_->start();
    });
}

void PollingCatalogoOnlineService::tick()
{
    if (!running_) {
        if (timer_) {
            timer_->stop();
            // This runs inside the timer's own timeout signal, so it is deleted later, not on the
            // spot.
            timer_->deleteLater();
            timer_ = nullptr;
        }
        return;
    }
    // With a 30 s period, a fetch that lasts 70 s drops the ticks at 30 s and 60 s, and the one at
    // 90 s fetches again.
    if (busy_) return;
    busy_ = true;
    std::fprintf(stdout, "[%s] [Catálogo Online] Polling...\n",
                 qPrintable(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))));
    std::fflush(stdout);
    auto pedidos = pedidos_;
    noTrabalhador<std::vector<VendaDto>>(this, std::function<std::vector<VendaDto>()>([pedidos] { return pedidos->obterNovosPedidos(); }),
                                         [this](std::exception_ptr erro, std::vector<VendaDto> vendas) {
                                             // Cleared on success and failure alike; left set, it
                                             // would make each later tick return early.
                                             busy_ = false;
                                             if (erro) {
                                                 registrarFalha(erro);
                                             } else {
                                                 // These two run even when no sale came in, since a
                                                 // fetch may have done no more than record failed
                                                 // orders.
                                                 if (ganchos_.recarregarDelivery) ganchos_.recarregarDelivery();
                                                 if (ganchos_.contarPedidosComErro) ganchos_.contarPedidosComErro();
                                                 if (!vendas.empty() && ganchos_.notificarNovosPedidos) ganchos_.notificarNovosPedidos(vendas);
                                             }
                                             emit sincronizado();
                                         });
}
