#pragma once

#include <optional>

#include <QString>

#include "modules/delivery/dtos/enum_delivery.h"

class VendaStore;

// The rules the desk's tile, detail and store share about one order: where it goes next, what
// may be done to it, and when a payment order is offered. Read from the order's current values.
namespace DeliveryPedidoRegras {

// The next status; from `emPreparo` on it depends on whether the order goes to an address.
// None after `finalizado` (an order without status gives `aberto`, as the desk has it).
std::optional<EnumDeliveryPedidoStatus> proximoStatus(std::optional<EnumDeliveryPedidoStatus> atual,
                                                      std::optional<EnumDeliveryTipoEntrega> tipo);
std::optional<EnumDeliveryPedidoStatus> proximoStatus(const VendaStore& pedido);
// The label of the action that leads to `proximo`.
QString descricaoProximoStatus(std::optional<EnumDeliveryPedidoStatus> proximo);
// A delivery part, not finished, not deleted, not cancelled by the marketplace.
bool existeProximaAcao(const VendaStore& pedido);
// The tile edits in `aguardandoConfirmacao` and `emPreparo`; the detail also in `aberto`.
bool podeEditar(const VendaStore& pedido, bool detalhe);
bool podeExcluir(const VendaStore& pedido);
bool temPedidoCancelamento(const VendaStore& pedido);
// Taken by this device: the sale model's check, or this device's own id (with the centralised
// base off every sale carries the default id, which the model's check never calls its own).
bool criadoAqui(const VendaStore& pedido);

// Whether moving to `alvo` offers a payment order on a terminal.
bool ofereceOrdemPagamento(EnumDeliveryPedidoStatus alvo, std::optional<EnumDeliveryMomentoCobranca> momento,
                           std::optional<EnumDeliveryFormaPagamentoEntrega> forma);

// The text of an iFood failure that means the marketplace no longer knows the order.
bool pedidoNaoEncontradoIFood(const QString& mensagem);

}  // namespace DeliveryPedidoRegras
