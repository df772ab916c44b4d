/*
 * Holds the delivery side of a sale as plain values: payment, fee, status and iFood details.
 * Optional members separate a part that is absent from one filled with defaults. Equality goes
 * member by member through the nested structs, so one changed iFood field makes two deliveries
 * differ.
 */
#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "modules/delivery/dtos/enum_delivery.h"

struct VendaDeliveryPagamento {
    std::optional<EnumDeliveryMomentoCobranca> momentoCobranca = std::nullopt;
    std::optional<EnumDeliveryFormaPagamentoEntrega> formaPagamentoEntrega = std::nullopt;
    double troco = 0;
    std::optional<QString> bandeiraCartao = std::nullopt;
    bool operator==(const VendaDeliveryPagamento&) const = default;
};

struct VendaDeliveryTaxaEntrega {
    QString nome;
    double valor = 0;
    // The amount is compared exactly, so both sides need the same rounding to count as equal.
    bool operator==(const VendaDeliveryTaxaEntrega&) const = default;
};

struct VendaDeliveryIFood {
    QString id;
    QString codigo;
    // An absent reason and an empty one compare as different.
    std::optional<QString> motivoCancelamento = std::nullopt;
    bool consumidorSolicitouCancelamento = false;
    bool canceladoPeloIFood = false;
    bool agendado = false;
    // Both times are ignored by the display methods unless agendado is true.
    std::optional<QDateTime> dataHoraInicioAgendamento = std::nullopt;
    std::optional<QDateTime> dataHoraFinalAgendamento = std::nullopt;

    QString agendamentoDisplay() const;
    QString agendamentoDisplayCompleto() const;
    bool operator==(const VendaDeliveryIFood&) const = default;
};

// The delivery part of a sale, kept in the sale row.
struct VendaDelivery {
    std::optional<EnumDeliveryTipoEntrega> tipoEntrega = std::nullopt;
    std::optional<VendaDeliveryPagamento> pagamento = std::nullopt;
    std::optional<EnumDeliveryPedidoStatus> status = std::nullopt;
    std::optional<QDateTime> statusDataHora = std::nullopt;
    std::optional<VendaDeliveryTaxaEntrega> taxaEntrega = std::nullopt;
    // Presence alone does not mark an iFood sale: VendaDto::isIFood also requires a non-empty id.
    std::optional<VendaDeliveryIFood> iFood = std::nullopt;
    std::optional<QString> idCatalogoOnline = std::nullopt;
    std::optional<QString> codigoCatalogoOnline = std::nullopt;
    bool operator==(const VendaDelivery&) const = default;
};

namespace VendaDeliveryTextos {
QString agendamento(bool agendado, const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim);
// Unlike the short form, includes the day of the month.
QString agendamentoCompleto(bool agendado, const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim);
// "Agora" below one minute (and for a time ahead), else the largest whole unit.
QString tempoDecorrido(const std::optional<QDateTime>& desde, const QDateTime& agora);
}  // namespace VendaDeliveryTextos
