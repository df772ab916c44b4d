/*
 * Polls iFood for order events on a timer and carries each one into the local sales, the delivery
 * desk and the alerts. A start elects whether this device may poll, then creates the timer; each
 * tick fetches one answer, which is split into events and handed to a handler by kind. Handlers
 * put finished events in a shared pending list, sent back in one request at the end of the pass,
 * so an event left off the list is not acknowledged. Network calls run on the Background pool and
 * are awaited, so a shared alive flag tells resumed code whether the service still exists.
 */
#include "modules/integracoes/delivery/submodules/ifood/polling/polling_ifood_service.h"

#include <set>

#include <QDateTime>
#include <QDebug>
#include <QPointer>
#include <QTimer>
#include <nlohmann/json.hpp>

#include "modules/administrativo/base_centralizada/dtos/base_centralizada_dto.h"
#include "modules/delivery/dtos/enum_integrador.h"
#include "modules/integracoes/delivery/submodules/ifood/api/api_ifood.h"
#include "modules/integracoes/delivery/submodules/ifood/order/order_ifood.h"
#include "modules/integracoes/delivery/submodules/ifood/order/order_ifood_service.h"
#include "modules/integracoes/delivery/submodules/ifood/repositories/event_ifood_repository_local.h"
#include "modules/integracoes/delivery/submodules/ifood/services/configuracao_ifood_service.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "shared/analytics/coleta_erros.h"
#include "shared/classes/background.h"
#include "shared/exceptions/shared_exceptions.h"
#include "shared/services/logger.h"
#include "shared/sqflite/sqflite_helper.h"
#include "utilvano/exceptions/app_exception.h"

namespace {

using ojson = nlohmann::ordered_json;

// Sent as the types parameter of the polling request. A kind whose code is absent here is not
// asked for, even if treat has a case for it.
const QString kTiposPolling = QStringLiteral("HSD,PLC,CARF,CAN,CCR,CCA,CCD");
constexpr int kIntegradorIFood = static_cast<int>(EnumIntegrador::iFood);

// The default timer, used when the dependencies bring no factory. Destroying the handle is what
// stops the ticking.
class TemporizadorQt final : public ITemporizadorPolling {
public:
    // Ticking begins on construction, but the first tick comes one full period later, not at once.
    TemporizadorQt(std::chrono::milliseconds periodo, std::function<void()> tick) : timer_(new QTimer)
    {
        timer_->setInterval(periodo);
        // The timer is both sender and context, so the connection and the stored callback live
        // exactly as long as the QTimer.
        QObject::connect(timer_.data(), &QTimer::timeout, timer_.data(), std::move(tick));
        timer_->start();
    }
    // Deleted later: the handle may go from inside its own tick.
    ~TemporizadorQt() override
    {
        // QPointer turns null if the QTimer was already destroyed elsewhere, so it is not deleted
        // twice.
        if (!timer_) return;
        timer_->stop();
        timer_->deleteLater();
    }

private:
    QPointer<QTimer> timer_;
};

// AppException carries its text in message(); other exceptions give what(), read as UTF-8. The
// result ends up in the console and in the import error row shown to the user.
QString textoDe(const std::exception& e)
{
    if (const auto* a = dynamic_cast<const AppException*>(&e)) return a->message();
    return QString::fromUtf8(e.what());
}

void logMensagem(const QString& texto) { Logger::saveLogFile(texto, Logger::currentStackTrace(), true); }

// A text entry of the event's metadata; none when absent or of another type.
std::optional<QString> entradaTexto(const std::optional<QByteArray>& metadata, const char* chave, bool aceitarOutroTipo = false)
{
    if (!metadata) return std::nullopt;
    // With exceptions turned off, malformed JSON gives a discarded value, which is not an object,
    // so the next check returns none instead of failing the handler.
    const ojson j = ojson::parse(metadata->constBegin(), metadata->constEnd(), nullptr, false);
    if (!j.is_object()) return std::nullopt;
    const auto it = j.find(chave);
    if (it == j.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    // Objects and numbers come back as compact JSON text: an entry {"code":5} becomes the string
    // {"code":5}. Without the flag the same entry gives none.
    if (aceitarOutroTipo) return QString::fromStdString(it->dump());
    return std::nullopt;
}

// Finds the desk's own store for a saved sale by comparing ids. Null means the desk is closed or
// does not hold the order, and the caller then works on the database alone.
std::shared_ptr<VendaStore> pedidoNaDesk(const std::shared_ptr<IDeliveryDeskPolling>& desk, const VendaDto& venda)
{
    if (!desk) return nullptr;
    for (const std::shared_ptr<VendaStore>& p : desk->pedidos())
        if (p && p->base.peek().id == venda.base.id) return p;
    return nullptr;
}

}  // namespace

PollingIFoodService::PollingIFoodService(Dependencias d) : d_(std::move(d))
{
    // These four are used without a null check later on. The remaining callbacks are optional and
    // are tested where they are called.
    if (!d_.configuracao || !d_.vendas || !d_.pedidos || !d_.eventos)
        throw ArgumentError(QStringLiteral("dependencias"), QStringLiteral("Must not be null"));
    if (!d_.temporizador)
        d_.temporizador = [](std::chrono::milliseconds periodo, std::function<void()> tick) -> std::unique_ptr<ITemporizadorPolling> {
            return std::make_unique<TemporizadorQt>(periodo, std::move(tick));
        };
}

// Coroutines and timer callbacks hold their own copy of this pointer, so they can still read the
// flag once the service is gone.
PollingIFoodService::~PollingIFoodService() { *vivo_ = false; }

void PollingIFoodService::console(const QString& texto) const
{
    const QString linha = QStringLiteral("[%1] %2").arg(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), texto);
    if (d_.console) d_.console(linha);
    else qInfo().noquote() << linha;
}

// Looked up again on each call, because the desk can open or close between two events. A lookup
// that throws gives null, so callers need only one check.
std::shared_ptr<IDeliveryDeskPolling> PollingIFoodService::desk() const
{
    try {
        return d_.desk ? d_.desk() : nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::shared_ptr<IOrderIFoodService> PollingIFoodService::pedidos() const { return d_.pedidos(); }

// ---- start and stop ----

void PollingIFoodService::start()
{
    // A second start while running does nothing, which keeps a single runner and a single timer.
    if (rodando_) return;
    rodando_ = true;
    runnerTerminou_ = false;
    // Nobody awaits the runner, so its failure has to be logged here or it would be lost.
    runner().then([] {}, [](const std::exception& e) { Logger::saveLogFile(e, Logger::currentStackTrace(), true); });
}

void PollingIFoodService::stop()
{
    rodando_ = false;
    // One handle: a stop and a start within a period leave one timer.
    timer_.reset();
}

QCoro::Task<void> PollingIFoodService::runner()
{
    // Copied into the coroutine frame before any suspension; after an await, vivo_ itself may no
    // longer exist.
    std::shared_ptr<bool> vivo = vivo_;
    // Marks the runner as finished on each way out, whether return or exception, and skips the
    // write when the service was destroyed meanwhile.
    struct Fim {
        PollingIFoodService* s;
        std::shared_ptr<bool> vivo;
        ~Fim()
        {
            if (*vivo) s->runnerTerminou_ = true;
        }
    } fim{this, vivo};
    try {
        const std::optional<ConfiguracaoIFoodDto> config = d_.configuracao->getFirst();
        if (!config || !config->iFoodHabilitado) {
            // Clears rodando_ too, so a start after iFood is enabled in the settings is not
            // ignored.
            stop();
            co_return;
        }
        const bool eleito = co_await verificarDispositivoPolling(*config);
        // The election may have waited on a save, during which the service can be destroyed or
        // stopped. No timer may be created in either case.
        if (!*vivo || !eleito || stopped()) co_return;
        timer_ = d_.temporizador(d_.periodo, [this, vivo] {
            if (!*vivo) return;
            if (stopped()) {
                // Drops the handle from inside its own tick. That works because the timer's
                // destructor defers the deletion of the QTimer, and with it this callback, to the
                // event loop.
                timer_.reset();
                return;
            }
            // Started without waiting, so a slow poll can outlast the period; sync drops the ticks
            // that arrive meanwhile.
            sync().then([] {}, [](const std::exception& e) { Logger::saveLogFile(e, Logger::currentStackTrace(), true); });
        });
    } catch (...) {
        // A failed election leaves the poller stopped, so a later start tries again.
        if (*vivo) stop();
        throw;
    }
}

// Decides whether this device is the one that polls. Without an active centralized base there is
// nobody to compete with and the answer is yes. With one, an unassigned row is claimed: device B
// finds none, stores B and polls. If the row already says A, device B stops itself and returns
// false. The configuration is taken by value because the claim changes it before saving.
QCoro::Task<bool> PollingIFoodService::verificarDispositivoPolling(ConfiguracaoIFoodDto config)
{
    const std::optional<BaseCentralizadaDto> base = d_.baseCentralizada ? d_.baseCentralizada() : std::nullopt;
    if (!base || !base->ativada) co_return true;
    if (config.idDispositivoPolling == kIdDispositivoPollingNenhum) {
        config.idDispositivoPolling = base->idDispositivo;
        auto servico = d_.configuracao;
        // With the base on, the row goes to the server: the other devices stop theirs.
        auto gravacao = Background::run([servico, config] { (void)servico->saveOrUpdate(config); });
        co_await std::move(gravacao);
        co_return true;
    }
    if (config.idDispositivoPolling != base->idDispositivo) {
        stop();
        co_return false;
    }
    co_return true;
}

// ---- one poll ----

QCoro::Task<void> PollingIFoodService::sync()
{
    // Only one poll at a time: a tick during a running poll is dropped, not queued. Two passes at
    // once would handle the same events twice and share the pending list.
    if (ocupado_) co_return;
    ocupado_ = true;
    std::shared_ptr<bool> vivo = vivo_;
    console(QStringLiteral("Polling..."));
    try {
        // Read anew for each poll, so a changed merchant takes effect without a restart. With no
        // configuration or merchant the header is sent empty.
        const std::optional<ConfiguracaoIFoodDto> config = d_.configuracao->getFirst();
        ApiIFoodRequest r;
        r.method = ApiIFoodMethod::Get;
        r.path = QStringLiteral("/order/v1.0/events:polling");
        r.queryString = {{QStringLiteral("types"), kTiposPolling}};
        r.adicionalHeaders.push_back(
            {QStringLiteral("x-polling-merchants"), config ? config->merchantId.value_or(QString()) : QString()});
        auto api = std::make_shared<ApiIFood>(d_.configuracao);
        // The request and the client are copied into the job, since execute blocks and runs
        // outside this coroutine.
        auto leitura = Background::run([api, r] { return api->execute(r); });
        const QByteArray resposta = co_await std::move(leitura);
        // The service may have been destroyed while the request was out. From here on members are
        // used, so this check has to come first.
        if (!*vivo) co_return;
        console(QStringLiteral("Resposta do polling: ") + QString::fromUtf8(resposta));
        co_await treat(resposta);
    } catch (const ApiIFoodException& e) {
        if (!*vivo) co_return;
        // Status 204 reaches this code as an exception although it only means there are no new
        // events, so it goes to the console and not to the error log.
        if (e.statusCode() == 204) {
            console(QStringLiteral("Nenhum item encontrado no polling."));
        } else {
            console(QStringLiteral("ERROR: ") + e.message());
            Logger::saveLogFile(e, Logger::currentStackTrace());
        }
    } catch (const std::exception& e) {
        if (!*vivo) co_return;
        const QString pilha = Logger::currentStackTrace();
        console(textoDe(e) + QLatin1Char('\n') + pilha);
        Logger::saveLogFile(e, pilha, true);
    }
    // Reached after a failed poll as well, since the handlers above swallow the exception. The
    // early returns skip it only when the object no longer exists.
    ocupado_ = false;
}

// Handles one answer: filters the events, runs the handler of each, alerts the operator about new
// sales, then sends the acknowledgments. A failing event is logged and the loop goes on, so one
// bad order does not hold back the others. Whether that event is acknowledged depends on whether
// its handler had already added it to the pending list.
QCoro::Task<void> PollingIFoodService::treat(QByteArray resposta)
{
    const std::optional<ConfiguracaoIFoodDto> config = d_.configuracao->getFirst();
    if (!config) {
        // Ids left from earlier polls are still sent before failing, because their events were
        // already handled.
        co_await sendAcknowledgments();
        throw AppException(QStringLiteral("Configuração do iFood não encontrada"));
    }
    // An answer that is not a list of events fails the poll before anything is handled or sent.
    const std::vector<Polling> eventos = Polling::listFromJson(resposta);
    std::exception_ptr falha;
    std::vector<VendaDto> novas;
    bool novoPedido = false;
    try {
        std::set<QString> tratados;
        bool disputasGravadas = false;
        for (const Polling& evento : eventos) {
            // Events of another merchant are skipped without acknowledgment. A missing id counts
            // as empty on both sides, so two missing ids match.
            if (evento.merchantId.value_or(QString()) != config->merchantId.value_or(QString())) continue;
            if (!evento.id || evento.id->isEmpty()) {
                logMensagem(QStringLiteral("Evento do iFood sem \"id\" ignorado: ") + QString::fromUtf8(evento.toJson()));
                continue;
            }
            // The same event twice in one answer is handled once.
            if (!tratados.insert(*evento.id).second) continue;
            const std::optional<PollingEventType> tipo = PollingEventType::get(evento.fullCode.value_or(QString()));
            // An unknown code is skipped and not acknowledged.
            if (!tipo) continue;
            try {
                // This first switch guards the second: the handlers dereference orderId unchecked,
                // so a kind added below must be listed here as well. Kinds not listed leave
                // through default, unacknowledged.
                switch (tipo->tipo) {
                case EnumPollingEventType::PLACED:
                case EnumPollingEventType::CONFIRMED:
                case EnumPollingEventType::READY_TO_PICKUP:
                case EnumPollingEventType::READY_TO_DELIVER:
                case EnumPollingEventType::DISPATCHED:
                case EnumPollingEventType::CANCELLED:
                case EnumPollingEventType::CONSUMER_CANCELLATION_ACCEPTED:
                case EnumPollingEventType::CANCELLATION_REQUEST_FAILED:
                case EnumPollingEventType::CONSUMER_CANCELLATION_DENIED:
                case EnumPollingEventType::CONSUMER_CANCELLATION_REQUESTED:
                case EnumPollingEventType::HANDSHAKE_DISPUTE:
                    // Nothing to act on: logged and acknowledged.
                    if (!evento.orderId || evento.orderId->isEmpty()) {
                        logMensagem(QStringLiteral("Evento do iFood sem \"orderId\": ") + QString::fromUtf8(evento.toJson()));
                        addAcknowledgmentReference(evento);
                        continue;
                    }
                    break;
                default:
                    continue;
                }
                switch (tipo->tipo) {
                case EnumPollingEventType::PLACED: {
                    std::optional<VendaDto> venda = co_await placedOrder(evento);
                    if (venda) {
                        // Only sales imported in this pass get here. An order already saved,
                        // refused or gone returns none and so raises no alert.
                        novas.push_back(std::move(*venda));
                        novoPedido = true;
                    }
                    break;
                }
                case EnumPollingEventType::CONFIRMED:
                case EnumPollingEventType::READY_TO_PICKUP:
                case EnumPollingEventType::READY_TO_DELIVER:
                case EnumPollingEventType::DISPATCHED:
                    co_await updateInternalOrder(evento, *tipo);
                    break;
                case EnumPollingEventType::CANCELLED:
                case EnumPollingEventType::CONSUMER_CANCELLATION_ACCEPTED:
                    co_await cancelledOrder(evento);
                    break;
                case EnumPollingEventType::CANCELLATION_REQUEST_FAILED:
                case EnumPollingEventType::CONSUMER_CANCELLATION_DENIED:
                    co_await cancellationRequestFailedOrder(evento);
                    break;
                case EnumPollingEventType::HANDSHAKE_DISPUTE:
                    // The dispute's own row is read by the handler.
                    if (!disputasGravadas) {
                        // Stores the whole answer, once per pass however many disputes it holds.
                        // It must come before the handler, which looks the dispute up in the event
                        // log to get the customer's message. If the write throws, the flag stays
                        // false and the next dispute tries again.
                        d_.eventos->createEvents(resposta);
                        disputasGravadas = true;
                    }
                    co_await consumerCancellationRequested(evento);
                    break;
                case EnumPollingEventType::CONSUMER_CANCELLATION_REQUESTED:
                    co_await consumerCancellationRequested(evento);
                    break;
                default:
                    break;
                }
            } catch (const std::exception& e) {
                Logger::saveLogFile(e, Logger::currentStackTrace(), true);
            }
        }
        if (config->avisoSonoro && novoPedido) {
            // The sound repeats only when someone must accept by hand: with automatic acceptance
            // on, the continuous setting is ignored and false is passed.
            if (auto aviso = d_.aviso ? d_.aviso() : nullptr)
                aviso->play(kIntegradorIFood, !config->aceitarPedidoAutomaticamente && config->avisoSonoroContinuo);
        }
        // Skipped when the operator is an attendant; with no such callback, the operator counts as
        // not being one.
        if (config->notificacaoHabilitada && !novas.empty() && !(d_.operadorAtendente && d_.operadorAtendente())) {
            if (auto notificacao = d_.notificacao ? d_.notificacao() : nullptr) notificacao->notificarNovosPedidos(novas, kIntegradorIFood);
        }
        if (d_.atualizarDeliveriesAguardando) d_.atualizarDeliveriesAguardando();
    } catch (...) {
        // Kept and rethrown later because co_await is not allowed inside a catch handler, and the
        // acknowledgments must go out even when this part fails.
        falha = std::current_exception();
    }
    co_await sendAcknowledgments();
    if (falha) std::rethrow_exception(falha);
}

// Queues the event id for the next send. An id still waiting after a failed send may arrive again
// with a later poll, so duplicates are left out.
void PollingIFoodService::addAcknowledgmentReference(const Polling& evento)
{
    if (!evento.id) return;
    for (const QString& id : pendentes_)
        if (id == *evento.id) return;
    pendentes_.push_back(*evento.id);
}

QCoro::Task<void> PollingIFoodService::sendAcknowledgments()
{
    if (pendentes_.empty()) co_return;
    // The list is copied because more ids may be added while the request is out; only what was
    // really sent may be removed afterwards.
    const std::vector<QString> enviados = pendentes_;
    ojson lista = ojson::array();
    // Builds an array of one-key objects, for example [{"id":"a"},{"id":"b"}].
    for (const QString& id : enviados) lista.push_back(ojson{{"id", id.toStdString()}});
    ApiIFoodRequest r;
    r.method = ApiIFoodMethod::Post;
    r.path = QStringLiteral("/order/v1.0/events/acknowledgment");
    r.data = QByteArray::fromStdString(lista.dump());
    auto api = std::make_shared<ApiIFood>(d_.configuracao);
    auto envio = Background::run([api, r] { (void)api->execute(r); });
    // A failure keeps every id for the next poll.
    co_await std::move(envio);
    // New ids are added at the end, so the sent ones are the first in the list. With three sent
    // and one added during the wait, the first three go and the fourth stays for the next send.
    // The min keeps the range inside the list.
    pendentes_.erase(pendentes_.begin(), pendentes_.begin() + static_cast<std::ptrdiff_t>(std::min(enviados.size(), pendentes_.size())));
}

// Refreshes the open desk, if there is one. A failed load is only logged: the sale is already
// stored, and the caller still has to finish its own steps.
QCoro::Task<void> PollingIFoodService::recarregarDesk()
{
    auto d = desk();
    if (!d) co_return;
    try {
        co_await d->load();
    } catch (const std::exception& e) {
        Logger::saveLogFile(e, Logger::currentStackTrace());
    }
}

void PollingIFoodService::gravarVenda(VendaDto& venda)
{
    // The iFood columns of a live delivery sale: the counter's rule against editing a sale does
    // not apply to what the marketplace tells.
    auto db = SQFLiteHelper::getDb();
    Transaction txn(*db, Transaction::Kind::Immediate);
    d_.vendas->updateInTransaction(venda, txn);
    txn.commit();
}

// ---- handlers ----

QCoro::Task<std::optional<VendaDto>> PollingIFoodService::placedOrder(Polling evento)
{
    std::shared_ptr<IOrderIFoodService> svc = pedidos();
    const QString orderId = *evento.orderId;
    ifood::Order order;
    try {
        // The fetch blocks, so it runs on the pool. The sale is built after the await, outside
        // that job, because placed works on UI stores.
        auto leitura = Background::run([svc, orderId] { return svc->get(orderId); });
        order = co_await std::move(leitura);
    } catch (const ApiIFoodException& e) {
        // Gone at the marketplace: nothing will come back for it. Any other failure leaves the
        // event unacknowledged, so the order comes back with the next poll.
        if (e.statusCode() != 404) throw;
        logMensagem(QStringLiteral("Pedido %1 do iFood não encontrado: %2").arg(orderId, e.message()));
        addAcknowledgmentReference(evento);
        co_return std::nullopt;
    } catch (const ifood::OrderIFoodJsonException& e) {
        // Kept raw in the event log by the fetch.
        logMensagem(QStringLiteral("Pedido %1 do iFood ilegível: %2").arg(orderId, e.message()));
        addAcknowledgmentReference(evento);
        co_return std::nullopt;
    }
    // Acknowledged without creating a sale.
    if (order.deliveryBoyOrder()) {
        addAcknowledgmentReference(evento);
        co_return std::nullopt;
    }
    const QString idPedido = order.id.value_or(QString());
    const std::optional<VendaDto> existente = d_.vendas->getByIdIFood(idPedido);
    if (existente) {
        // Saved but not confirmed (the process ended between the two): confirmed now, quietly.
        const bool aguardando = existente->delivery && existente->delivery->status == EnumDeliveryPedidoStatus::aguardandoConfirmacao;
        if (aguardando) {
            const std::optional<ConfiguracaoIFoodDto> config = d_.configuracao->getFirst();
            if (config && config->aceitarPedidoAutomaticamente) {
                co_await svc->autoAccept(*existente);
                co_await recarregarDesk();
            }
        }
        addAcknowledgmentReference(evento);
        co_return std::nullopt;
    }
    // An earlier import was refused and its row still waits at the desk, so a repeated event must
    // not try again.
    if (svc->getOrderErrorByOrderId(idPedido)) {
        addAcknowledgmentReference(evento);
        co_return std::nullopt;
    }
    VendaDto venda;
    std::exception_ptr recusa;
    try {
        venda = svc->placed(order);
    } catch (const std::exception& e) {
        // Shown and retried from the desk; never imported again by the poller.
        svc->saveOrderError(order, textoDe(e));
        recusa = std::current_exception();
    }
    // Comes after either the sale or its error row is stored. If saving the error row throws, this
    // line is not reached and the event stays unacknowledged, so the order is not lost.
    addAcknowledgmentReference(evento);
    if (recusa) {
        co_await recarregarDesk();
        std::rethrow_exception(recusa);
    }
    std::exception_ptr falha;
    try {
        // The sale is already saved and its event queued at this point, so a failed acceptance
        // does not undo the import. The failure is held until the desk has been reloaded, so the
        // operator sees the order still waiting.
        co_await svc->autoAccept(venda);
    } catch (const std::exception& e) {
        falha = std::current_exception();
        ColetaErrosUtil::aceitacaoAutomaticaIfood(textoDe(e), idPedido, order.displayId.value_or(QString()), Logger::currentStackTrace());
    }
    co_await recarregarDesk();
    // Leaving by exception means the caller gets no sale, so this order adds nothing to the sound
    // or the notification.
    if (falha) std::rethrow_exception(falha);
    // As stored after the acceptance.
    if (std::optional<VendaDto> salva = d_.vendas->getByIdIFood(idPedido)) co_return salva;
    co_return venda;
}

// Applies a status event to the local sale. The full order is fetched first because
// updateOrderStatus takes the order, not the event. A failed fetch or update leaves the event
// unacknowledged.
QCoro::Task<void> PollingIFoodService::updateInternalOrder(Polling evento, PollingEventType tipo)
{
    std::shared_ptr<IOrderIFoodService> svc = pedidos();
    const QString orderId = *evento.orderId;
    auto leitura = Background::run([svc, orderId] { return svc->get(orderId); });
    const ifood::Order order = co_await std::move(leitura);
    try {
        svc->updateOrderStatus(order, tipo);
    } catch (const MetodoNaoImplementadoException& e) {
        // This kind moves no status, and trying again would not change that, so it is logged and
        // then acknowledged like a handled one.
        Logger::saveLogFile(e.message(), Logger::currentStackTrace());
    }
    addAcknowledgmentReference(evento);
}

// Removes a cancelled order from wherever it lives: the import error row when no sale was saved,
// the database when the sale is not on the desk, or the desk itself when it is shown there.
QCoro::Task<void> PollingIFoodService::cancelledOrder(Polling evento)
{
    const QString orderId = *evento.orderId;
    const std::optional<VendaDto> venda = d_.vendas->getByIdIFood(orderId);
    try {
        if (!venda) {
            pedidos()->deleteOrderErrorByOrderId(orderId);
        } else {
            auto d = desk();
            std::shared_ptr<VendaStore> naDesk = pedidoNaDesk(d, *venda);
            if (!naDesk) {
                d_.vendas->deletePedidoIFood(*venda, true, std::nullopt);
            } else {
                // The desk deletes through its own store, and the sale is converted only
                // afterwards, so the status update carries the state left by the deletion.
                co_await d->deletePedido(naDesk);
                d->updateStatusPedidoDelivery(naDesk->toDto());
            }
        }
    } catch (const NaoPertenceCaixaException&) {
        // A sale that does not belong to the cash register would fail the same way on each poll,
        // so the event is acknowledged before the exception goes on. Other failures skip the
        // acknowledgment.
        addAcknowledgmentReference(evento);
        throw;
    }
    addAcknowledgmentReference(evento);
    co_await recarregarDesk();
}

// Handles a cancellation that did not go through: the sale is restored and the reason is shown to
// the operator, either in the sale's note or in the import error row.
QCoro::Task<void> PollingIFoodService::cancellationRequestFailedOrder(Polling evento)
{
    const QString orderId = *evento.orderId;
    const std::optional<QString> motivo = entradaTexto(evento.metadata, "CANCEL_REASON", true);
    if (!evento.metadata) {
        logMensagem(QStringLiteral("Recusa de cancelamento do iFood sem \"metadata\": ") + QString::fromUtf8(evento.toJson()));
        addAcknowledgmentReference(evento);
        co_return;
    }
    // The reason is quoted for display; metadata without that entry gives an empty pair of quotes.
    const QString razao = QLatin1Char('"') + motivo.value_or(QString()) + QLatin1Char('"');
    std::optional<VendaDto> venda = d_.vendas->getByIdIFood(orderId);
    const bool cancelado = venda && venda->delivery && venda->delivery->iFood && venda->delivery->iFood->canceladoPeloIFood;
    const bool solicitado =
        venda && venda->delivery && venda->delivery->iFood && venda->delivery->iFood->consumidorSolicitouCancelamento;
    // There is no sale to bring back, or its sale was in no cancellation. The refusal then goes in
    // front of the text of the import error, keeping the earlier error below it; with no such row
    // the event is just acknowledged.
    if (!venda || (!cancelado && !solicitado)) {
        std::shared_ptr<IOrderIFoodService> svc = pedidos();
        if (std::optional<IntegracoesPedidoErrorDto> erro = svc->getOrderErrorByOrderId(orderId)) {
            erro->error = QStringLiteral("O iFood recusou o cancelamento do pedido. Motivo:\n") + razao + QStringLiteral("\n\nErro anterior: \"") +
                          erro->error + QLatin1Char('"');
            svc->updateOrderError(*erro);
        }
        addAcknowledgmentReference(evento);
        co_return;
    }
    // The note is added only when the customer had not asked for the cancellation. It goes before
    // the existing note, which is kept.
    if (!solicitado)
        venda->observacao =
            QStringLiteral("O iFood recusou o cancelamento deste pedido. Motivo:\n") + razao + QStringLiteral("\n\n") + venda->observacao.value_or(QString());
    VendaDto restaurada = d_.vendas->restorePedidoIFood(*venda);
    // The restored sale is saved before the desk is told, and the acknowledgment comes last, so a
    // failed restore or save leaves the event to come back.
    gravarVenda(restaurada);
    if (auto d = desk()) d->updateStatusPedidoDelivery(restaurada);
    co_await recarregarDesk();
    addAcknowledgmentReference(evento);
}

// Serves both the customer's request and the dispute event. It flags the sale as having a
// cancellation request, which cancellationRequestFailedOrder later reads to decide on restoring
// it. An order without a saved iFood sale is only acknowledged.
QCoro::Task<void> PollingIFoodService::consumerCancellationRequested(Polling evento)
{
    const QString orderId = *evento.orderId;
    std::optional<VendaDto> venda = d_.vendas->getByIdIFood(orderId);
    const std::optional<EventIFoodDto> disputa =
        d_.eventos->getByOrderIdAndPollingEventType(orderId, PollingEventType::of(EnumPollingEventType::HANDSHAKE_DISPUTE));
    if (venda && venda->delivery && venda->delivery->iFood) {
        venda->delivery->iFood->consumidorSolicitouCancelamento = true;
        if (disputa) {
            // Appended after the existing note, and only when a stored dispute has a text message;
            // the flag is set either way.
            if (const std::optional<QString> mensagem = entradaTexto(disputa->metadata, "message"))
                venda->observacao = venda->observacao.value_or(QString()) + QStringLiteral("* O cliente enviou um pedido de cancelamento. Motivo: \"") +
                                    *mensagem + QStringLiteral("\".\n");
        }
        gravarVenda(*venda);
        if (auto d = desk()) d->updateStatusPedidoDelivery(*venda);
        co_await recarregarDesk();
    }
    addAcknowledgmentReference(evento);
}
