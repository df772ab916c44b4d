/*
 * Tells the user of new delivery orders through the in-app notification service. A batch is
 * reduced to its origin's name, its size and, when it holds a single sale, that sale, whose code
 * then goes into the text. An empty batch shows nothing.
 */
#include "modules/integracoes/delivery/services/delivery_notification_service.h"

#include <chrono>

#include <QColor>
#include <QHash>

#include "modules/delivery/dtos/enum_integrador.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "shared/services/i_notification_service.h"

DeliveryNotificationService::DeliveryNotificationService(std::shared_ptr<INotificationService> notificacoes)
    : notificacoes_(std::move(notificacoes))
{
}

void DeliveryNotificationService::notificarNovosPedidos(const std::vector<VendaDto>& vendas, int integrador)
{
    QString origem;
    if (auto i = EnumIntegradorHelper::getByValue(integrador)) origem = EnumIntegradorHelper::descricao(*i);
    if (origem.isEmpty()) origem = QStringLiteral("desconhecido");
    if (vendas.empty()) return;
    std::optional<VendaDto> unica;
    // Only a lone sale is passed on: one sale is shown with its code and origin, three give "3
    // Novos Pedidos Recebidos" and a general text.
    if (vendas.size() == 1) unica = vendas.front();
    showNotificationVendas(origem, static_cast<int>(vendas.size()), unica);
}

QString DeliveryNotificationService::codigoDoPedido(const VendaDto& v)
{
    // The first code present wins: online catalogue, iFood, then the local sale number. An empty
    // string counts as absent.
    if (v.delivery) {
        if (v.delivery->codigoCatalogoOnline && !v.delivery->codigoCatalogoOnline->isEmpty()) return *v.delivery->codigoCatalogoOnline;
        if (v.delivery->iFood && !v.delivery->iFood->codigo.isEmpty()) return v.delivery->iFood->codigo;
    }
    if (v.codigoVenda) return QString::number(*v.codigoVenda);
    return QStringLiteral("desconhecido");
}

void DeliveryNotificationService::showNotificationVendas(const QString& origem, int quantidade, const std::optional<VendaDto>& venda)
{
    if (!notificacoes_) return;
    QString titulo = QStringLiteral("Novo Pedido Recebido");
    QString texto;
    if (venda) texto = QStringLiteral("Pedido (") + codigoDoPedido(*venda) + QStringLiteral(") do ") + origem + QStringLiteral(".");
    else if (quantidade < 2) texto = QStringLiteral("Um novo pedido do ") + origem + QStringLiteral(".");
    else {
        titulo = QString::number(quantidade) + QStringLiteral(" Novos Pedidos Recebidos");
        texto = QStringLiteral("Confira os novos pedidos do Delivery.");
    }
    // The same sale yields the same notification id; without a sale id the current time, to the
    // millisecond, is hashed instead.
    const int id = venda && venda->base.id ? static_cast<int>(qHash(*venda->base.id))
                                           : static_cast<int>(qHash(QDateTime::currentDateTime().toString(Qt::ISODateWithMs)));
    // Weak, so a callback kept by the service does not keep the service itself alive.
    std::weak_ptr<INotificationService> fraco = notificacoes_;
    notificacoes_->showNotification(Qt::white, texto, std::chrono::seconds(15), QStringLiteral("delivery_dining"), id,
                                    [fraco](std::optional<QString>) -> QCoro::Task<void> {
                                        // The captures of a coroutine lambda live in the lambda
                                        // object, not in the coroutine's frame, so fraco is read
                                        // before the first suspension; the local n then keeps the
                                        // service alive until the navigation ends.
                                        auto n = fraco.lock();
                                        if (!n) co_return;
                                        QCoro::Task<void> t = n->goToRoute(QStringLiteral("/delivery/"));
                                        co_await std::move(t);
                                    },
                                    Qt::black, titulo);
}
