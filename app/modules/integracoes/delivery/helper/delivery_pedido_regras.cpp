/*
 * Decides what can happen to one order, from its current values and without changing it.
 * `proximoStatus` is the transition table, and `descricaoProximoStatus` labels the step towards
 * the status it returns. The checks on a sale first fetch its delivery part where they need it,
 * and that part, like the iFood part inside it, may be null.
 */
#include "modules/integracoes/delivery/helper/delivery_pedido_regras.h"

#include "modules/pdv/submodules/venda/stores/venda_delivery_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "shared/repositories/base_centralizada_context.h"

namespace DeliveryPedidoRegras {

using S = EnumDeliveryPedidoStatus;

// An order for an address goes `emPreparo`, `prontoParaEntregar`, `saiuParaEntrega`, `finalizado`;
// one for pickup goes from `prontoParaRetirar` straight to `finalizado`.
std::optional<S> proximoStatus(std::optional<S> atual, std::optional<EnumDeliveryTipoEntrega> tipo)
{
    if (!atual) return S::aberto;
    switch (*atual) {
    case S::aguardandoConfirmacao: return S::aberto;
    case S::aberto: return S::emPreparo;
    // An empty `tipo` equals no value, so an order without a delivery type takes the pickup
    // branch.
    case S::emPreparo: return tipo == EnumDeliveryTipoEntrega::entregaNoEndereco ? S::prontoParaEntregar : S::prontoParaRetirar;
    case S::prontoParaRetirar: return S::finalizado;
    case S::prontoParaEntregar: return S::saiuParaEntrega;
    case S::saiuParaEntrega: return S::finalizado;
    case S::finalizado: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<S> proximoStatus(const VendaStore& pedido)
{
    const auto d = pedido.delivery();
    // A sale without a delivery part is treated like one without a status.
    if (!d) return S::aberto;
    return proximoStatus(d->status(), d->tipoEntrega());
}

// Keyed by the target, not by the current status: an order in `aberto` has `emPreparo` next and so
// shows "INICIAR PREPARO". The text is empty when there is no next status, and for
// `aguardandoConfirmacao`, which no transition leads to.
QString descricaoProximoStatus(std::optional<S> proximo)
{
    if (!proximo) return {};
    switch (*proximo) {
    case S::aberto: return QStringLiteral("CONFIRMAR PEDIDO");
    case S::emPreparo: return QStringLiteral("INICIAR PREPARO");
    case S::prontoParaRetirar:
    case S::prontoParaEntregar: return QStringLiteral("CONCLUIR PREPARO");
    case S::saiuParaEntrega: return QStringLiteral("ENTREGAR");
    case S::finalizado: return QStringLiteral("FINALIZAR");
    case S::aguardandoConfirmacao: return {};
    }
    return {};
}

namespace {
// A missing delivery or iFood part counts as not cancelled.
bool canceladoPeloIFood(const VendaStore& p)
{
    const auto d = p.delivery();
    const auto f = d ? d->iFood() : nullptr;
    return f && f->canceladoPeloIFood();
}
}  // namespace

bool existeProximaAcao(const VendaStore& pedido)
{
    const auto d = pedido.delivery();
    if (!d) return false;
    // An empty status differs from `finalizado`, so an order without one still has an action, in
    // line with `proximoStatus` giving `aberto`.
    return d->status() != S::finalizado && !pedido.dataHoraDeletado() && !canceladoPeloIFood(pedido);
}

// Status, origin and payment must all allow it. An empty status matches none of those listed, and
// any payment text other than blanks blocks editing.
bool podeEditar(const VendaStore& pedido, bool detalhe)
{
    const auto d = pedido.delivery();
    const auto s = d ? d->status() : std::nullopt;
    const bool status = s == S::aguardandoConfirmacao || s == S::emPreparo || (detalhe && s == S::aberto);
    return status && !pedido.isIFood() && pedido.pagoDescricaoDisplay().trimmed().isEmpty();
}

bool podeExcluir(const VendaStore& pedido)
{
    // For an iFood order only `finalizado` blocks this; the deletion date is consulted for the
    // other orders alone.
    if (pedido.isIFood()) {
        const auto d = pedido.delivery();
        return !(d && d->status() == S::finalizado);
    }
    return !pedido.dataHoraDeletado();
}

bool temPedidoCancelamento(const VendaStore& pedido)
{
    const auto d = pedido.delivery();
    const auto f = d ? d->iFood() : nullptr;
    return f && f->consumidorSolicitouCancelamento();
}

bool criadoAqui(const VendaStore& pedido)
{
    if (pedido.criadoPeloProprioDispositivo()) return true;
    const auto id = pedido.idDispositivo();
    // A sale without a device id counts as this device's own. The test for a missing id comes
    // first because the comparison dereferences it.
    return !id || *id == BaseCentralizadaContext::idDispositivo();
}

// A missing `momento` counts differently per target: `prontoParaRetirar` needs exactly
// `cobrancaNaEntrega`, while `saiuParaEntrega` only rules out `cobrancaAntecipada`. So `pix`
// without a `momento` is offered an order on leaving for delivery, but not at pickup.
bool ofereceOrdemPagamento(S alvo, std::optional<EnumDeliveryMomentoCobranca> momento, std::optional<EnumDeliveryFormaPagamentoEntrega> forma)
{
    if (alvo == S::prontoParaRetirar) return momento == EnumDeliveryMomentoCobranca::cobrancaNaEntrega;
    if (alvo == S::saiuParaEntrega)
        return (forma == EnumDeliveryFormaPagamentoEntrega::cartao || forma == EnumDeliveryFormaPagamentoEntrega::pix) &&
               momento != EnumDeliveryMomentoCobranca::cobrancaAntecipada;
    return false;
}

// Matches either fragment anywhere in the message, case-sensitively, so changed wording stops it
// from matching.
bool pedidoNaoEncontradoIFood(const QString& mensagem)
{
    return mensagem.contains(QStringLiteral("O pedido solicitado não foi encontrado")) || mensagem.contains(QStringLiteral("OrderNotFound"));
}

}  // namespace DeliveryPedidoRegras
