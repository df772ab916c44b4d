#pragma once

#include <QString>

#include "modules/pdv/submodules/venda/dtos/venda_dto.h"

// The benches' counter sale, new and never stored: `itens` items over the products "p<k>" of
// `produtos`, two add-ons each, and three payments sharing the total. The same rows as the
// hand-written baseline of raw_statement.h.
inline VendaDto vendaDeBancada(int itens, int produtos, const QString& idDispositivo)
{
    VendaDto v;
    v.tipoVenda = EnumTipoVenda::negociacao;
    v.idDispositivo = idDispositivo;
    double total = 0;
    for (int k = 0; k < itens; ++k) {
        VendaItemDto i;
        i.idProduto = QStringLiteral("p%1").arg((k * 37) % produtos);
        i.descricao = QStringLiteral("Produto");
        i.unidade = QStringLiteral("UN");
        i.valorUnitario = 3;
        i.qtd = 1;
        i.valorTotalComplementos = 1;
        i.valorTotalBruto = 3;
        i.valorTotalLiquido = i.valorTotalOperacao = 4;
        for (int c = 0; c < 2; ++c) {
            VendaItemComplementoItemDto a;
            a.descricao = QStringLiteral("Adicional %1").arg(c);
            a.descricaoComplemento = QStringLiteral("Grupo");
            a.preco = 0.5;
            i.vendaItemComplementoItems.append(a);
        }
        total += 4;
        v.vendaItens.append(i);
    }
    for (auto forma : {EnumFormaPagamento::dinheiro, EnumFormaPagamento::pix, EnumFormaPagamento::cartaoDebito}) {
        VendaFormaPagamentoDto p;
        p.formaPagamento = forma;
        p.valor = total / 3;
        p.idDispositivo = idDispositivo;
        v.pagamento.formasPagamento.append(p);
    }
    return v;
}
