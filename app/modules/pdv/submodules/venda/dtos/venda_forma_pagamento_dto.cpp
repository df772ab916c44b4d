/*
 * Derives display text and totals from the payment fields, without changing them.
 */
#include "modules/pdv/submodules/venda/dtos/venda_forma_pagamento_dto.h"

#include "utilvano/extensions/double_extension.h"

QString VendaFormaPagamentoDto::infoParcelaPOS() const
{
    // A missing modeloPos differs from naoIntegrado, so such a transaction still gets a text.
    if (!transacao || transacao->modeloPos == posquin::EnumModeloPOS::naoIntegrado) return {};
    // Returning here also keeps zero out of the division below.
    if (transacao->parcela == 0) return QStringLiteral("À vista");
    return QString::number(transacao->parcela) + QStringLiteral("X ") +
           DoubleExtension::money(valor / transacao->parcela);
}

double VendaPagamento::valorTotalPago() const
{
    double total = 0;
    for (const auto& f : formasPagamento)
        if (!f.base.isDeleted()) total += f.valor;
    return total;
}
