#pragma once

// A shop for the synchronisation tests and the terminal program: the rows a counter sale needs and
// the sale itself.

#include <QStringList>

#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "shared/sqflite/sqflite_helper.h"

namespace sinc_test {

// A row with the given values; NOT NULL columns without a default get a filler.
inline void inserir(Database& db, const QString& table, const ColumnValues& given)
{
    QStringList columns, marks;
    QVariantList args;
    int filler = 0;
    for (const auto& [column, value] : given) {
        columns << column;
        marks << QStringLiteral("?");
        args << value;
    }
    for (const Row& c : db.query(QStringLiteral("PRAGMA table_xinfo(%1)").arg(table))) {
        const QString name = c.text(u"name");
        if (findColumn(given, name) || c.integer(u"notnull") == 0 || !c.isNull(u"dflt_value")) continue;
        columns << name;
        marks << QStringLiteral("?");
        args << (c.text(u"type").contains(QLatin1String("INT")) ? QVariant(++filler) : QVariant(QStringLiteral("f%1").arg(++filler)));
    }
    db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(u','), marks.join(u',')), args);
}

// An open cash register of `dispositivo` (finished sales need one) and product "p0" with a
// stock of 1,000, written before the centralised base is active (nothing queued).
inline void prepararLoja(Database& db, const QStringList& dispositivos)
{
    for (const QString& dispositivo : dispositivos)
        inserir(db, QStringLiteral("fechamento_caixa"),
                {{QStringLiteral("id_fechamento_caixa"), QStringLiteral("caixa-") + dispositivo},
                 {QStringLiteral("id_dispositivo"), dispositivo},
                 {QStringLiteral("data_abertura"), QStringLiteral("2020-01-01T08:00:00.000")},
                 {QStringLiteral("data_fechamento"), QVariant()}});
    inserir(db, QStringLiteral("produto"),
            {{QStringLiteral("id_produto"), QStringLiteral("p0")}, {QStringLiteral("qtd_estoque"), 1000.0}});
}

// A counter sale of this device with one item of product "p0", paid in cash.
inline VendaDto vendaBalcao(const QString& dispositivo, int n)
{
    VendaDto v;
    v.tipoVenda = EnumTipoVenda::negociacao;
    v.idDispositivo = dispositivo;
    v.dataHoraFinalizada = QDateTime::currentDateTime();
    VendaItemDto i;
    i.idProduto = QStringLiteral("p0");
    i.descricao = QStringLiteral("Produto");
    i.unidade = QStringLiteral("UN");
    i.valorUnitario = 2;
    i.qtd = 1 + n % 3;
    i.valorTotalBruto = i.valorTotalLiquido = i.valorTotalOperacao = 2 * i.qtd;
    v.vendaItens.append(i);
    v.valorTotalComplementosItens = v.valorTotalDescontoReaisItens = v.valorTotalTaxasServico = 0;
    v.valorTotalBrutoItens = v.valorTotalLiquidoItens = v.valorTotalLiquido = v.valorTotal = v.valorPago = i.valorTotalOperacao;
    VendaFormaPagamentoDto p;
    p.formaPagamento = EnumFormaPagamento::dinheiro;
    p.valor = p.valorVenda = v.valorTotal;
    p.idDispositivo = dispositivo;
    v.pagamento.formasPagamento.append(p);
    return v;
}

}  // namespace sinc_test
