/*
 * Lists the failed order imports of chosen origins and lets them be removed, retried or, for
 * iFood, cancelled. A retry reads the row's stored order as the type its origin calls for, sends
 * it through the matching intake and then removes the row. Services are optional: without the
 * repository the list is empty and a removal does nothing, while a missing intake throws. The
 * repository, catalogue and cancellation calls go through Background::run with their pointers and
 * data captured by value.
 */
#include "modules/integracoes/delivery/controllers/integracoes_pedido_error_controller.h"

#include <algorithm>

#include "modules/integracoes/delivery/submodules/catalogo_online/dtos/importar_pedido_catalogo_dto.h"
#include "modules/integracoes/delivery/submodules/catalogo_online/services/pedido_catalogo_online_service.h"
#include "modules/integracoes/delivery/submodules/ifood/order/order_ifood.h"
#include "modules/integracoes/delivery/submodules/ifood/order/order_ifood_service.h"
#include "modules/integracoes/delivery/submodules/integracoes_pedido_error/repositories/integracoes_pedido_error_repository_local.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"

IntegracoesPedidoErrorController::IntegracoesPedidoErrorController(Dependencias d) : d_(std::move(d)) {}

QCoro::Task<std::vector<IntegracoesPedidoErrorDto>> IntegracoesPedidoErrorController::load(std::vector<EnumIntegrador> integradores)
{
    // Copied to a local so that the worker holds the repository itself and does not reach through
    // this controller.
    auto erros = d_.erros;
    if (!erros) co_return {};
    co_return co_await Background::run([erros, integradores] {
        auto todos = erros->getAll();
        std::erase_if(todos, [&](const IntegracoesPedidoErrorDto& e) {
            // Dropped when marked as deleted or of an origin not asked for, so an empty list of
            // origins gives no rows.
            return e.base.dataHoraDeletado || std::find(integradores.begin(), integradores.end(), e.integrador) == integradores.end();
        });
        return todos;
    });
}

QCoro::Task<void> IntegracoesPedidoErrorController::removerPedido(IntegracoesPedidoErrorDto erro)
{
    auto erros = d_.erros;
    // A row without an id is left alone, and the call ends as if it were done.
    if (!erros || !erro.base.id) co_return;
    co_await Background::run([erros, erro] { erros->deleteRecord(erro); });
}

const ifood::Order* IntegracoesPedidoErrorController::pedidoIFood(const IntegracoesPedidoErrorDto& erro)
{
    if (erro.integrador != EnumIntegrador::iFood) return nullptr;
    // The pointer belongs to the row and is only good as long as the row holds its itens; it is
    // null when they are absent or of another type.
    return dynamic_cast<const ifood::Order*>(erro.itens.get());
}

const ImportarPedidoCatalogoDto* IntegracoesPedidoErrorController::pedidoCatalogo(const IntegracoesPedidoErrorDto& erro)
{
    // Both origins store the same order type, so they are read alike; tentarNovamente tells them
    // apart later by mesaComanda, not by origin.
    if (erro.integrador != EnumIntegrador::catalogoOnline && erro.integrador != EnumIntegrador::menuDigital) return nullptr;
    return dynamic_cast<const ImportarPedidoCatalogoDto*>(erro.itens.get());
}

bool IntegracoesPedidoErrorController::podeTentarNovamente(const IntegracoesPedidoErrorDto& erro) const
{
    // Mirrors the retry: an order that can be read but has no intake answers false here, where the
    // sync method would throw.
    if (pedidoIFood(erro)) return d_.orderService != nullptr;
    if (pedidoCatalogo(erro)) return d_.catalogo != nullptr;
    return false;
}

QCoro::Task<void> IntegracoesPedidoErrorController::sincronizarPedidoIFood(ifood::Order pedido)
{
    auto servico = d_.orderService;
    if (!servico) throw AppException(QStringLiteral("A integração com o iFood não está disponível."));
    // Built on the sale stores: on the UI thread, as the poller calls it.
    VendaDto venda = servico->placed(pedido);
    // Accepting needs the sale that placed returns, so a throw there means that nothing is
    // accepted.
    QCoro::Task<void> aceite = servico->autoAccept(std::move(venda));
    co_await std::move(aceite);
}

QCoro::Task<void> IntegracoesPedidoErrorController::sincronizarPedidoCatalogo(ImportarPedidoCatalogoDto pedido)
{
    auto servico = d_.catalogo;
    if (!servico) throw AppException(QStringLiteral("A importação de pedidos do Catálogo Online não está disponível."));
    co_await Background::run([servico, pedido] { servico->convertePedidoParaDelivery(pedido, true); });
}

QCoro::Task<void> IntegracoesPedidoErrorController::sincronizarPedidoMenuDigital(ImportarPedidoCatalogoDto pedido)
{
    auto servico = d_.catalogo;
    if (!servico) throw AppException(QStringLiteral("A importação de pedidos do Menu Digital não está disponível."));
    co_await Background::run([servico, pedido] { servico->convertePedidoParaMesasComandas(pedido, true); });
}

QCoro::Task<void> IntegracoesPedidoErrorController::tentarNovamente(IntegracoesPedidoErrorDto erro)
{
    if (const ifood::Order* o = pedidoIFood(erro)) {
        // The order is copied into the task, because o points into erro, which is moved from
        // further down.
        QCoro::Task<void> t = sincronizarPedidoIFood(*o);
        co_await std::move(t);
    } else if (const ImportarPedidoCatalogoDto* c = pedidoCatalogo(erro)) {
        // A table or tab named: a digital-menu order; else a delivery.
        QCoro::Task<void> t = c->mesaComanda ? sincronizarPedidoMenuDigital(*c) : sincronizarPedidoCatalogo(*c);
        co_await std::move(t);
    } else {
        // The itens are absent, of another type, or from an origin without a retry; the throw
        // keeps the row.
        throw AppException(QStringLiteral("Não foi possível ler o pedido para tentar novamente."));
    }
    // The row goes last: removing it first would lose the order if the intake then failed.
    QCoro::Task<void> r = removerPedido(std::move(erro));
    co_await std::move(r);
}

QCoro::Task<bool> IntegracoesPedidoErrorController::autorizarCancelamento(QWidget* contexto, ifood::Order pedido)
{
    if (!d_.autorizarCancelamento) co_return false;
    // An order without a display id is still asked about, with the number left blank in the
    // message.
    QCoro::Task<bool> autorizando =
        d_.autorizarCancelamento(contexto, QStringLiteral("Permissão concedida para cancelar o pedido iFood Nº") + pedido.displayId.value_or(QString()),
                                 QStringLiteral("Usuário sem permissão para efetuar o cancelamento."));
    co_return co_await std::move(autorizando);
}

QCoro::Task<void> IntegracoesPedidoErrorController::cancelarPedidoIFood(DeliveryPedidoMotivoCancelamento motivo, ifood::Order pedido)
{
    auto servico = d_.orderService;
    if (!servico) throw AppException(QStringLiteral("A integração com o iFood não está disponível."));
    const std::optional<QString> id = pedido.id;
    // The code is a number in the reason and goes to the service as text, so 7 becomes "7".
    const QString codigo = QString::number(motivo.codigo);
    const QString descricao = motivo.descricao;
    co_await Background::run([servico, id, codigo, descricao] { servico->requestCancellation(id, codigo, descricao); });
}
