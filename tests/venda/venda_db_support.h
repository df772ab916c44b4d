/*
 * Provides a database fixture for sale tests, with helpers that insert rows directly and builders
 * that return sale objects without saving them. SetUp leaves one cash register open, and tests add
 * products as they need them. Registers, payments and sales all use the same device id, so they
 * belong together in queries that filter by device.
 */
#pragma once

#include <QDateTime>

#include "sqflite/db_test.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "shared/repositories/base_centralizada_context.h"

namespace venda_db {

inline QString dispositivo() { return BaseCentralizadaContext::kIdDispositivoPadrao; }

// A database with products, an open cash register of this device and hand-built sale records.
class VendaDbTest : public DbTest {
protected:
    // The base set-up has to come first, because abrirCaixa already inserts through db().
    void SetUp() override
    {
        DbTest::SetUp();
        db();
        abrirCaixa();
    }

    // The unit is looked up by its description, and an unknown one gives NULL; subgroup and group
    // take whichever row is found first. Stock is a QVariant so that a test can also store NULL.
    void produto(const QString& id, const QVariant& estoque = 10.0, const QString& unidade = QStringLiteral("UN"))
    {
        db().execute(QStringLiteral("INSERT INTO produto (id_produto, descricao, id_prod_unidade, id_prod_subgrupo, id_prod_grupo, "
                                    "origem_mercadoria, codigo_produto, qtd_estoque) VALUES (?, ?, (SELECT id_prod_unidade FROM "
                                    "prod_unidade WHERE descricao = ?), (SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1), "
                                    "(SELECT id_prod_grupo FROM prod_grupo LIMIT 1), 0, ?, ?)"),
                     {id, QStringLiteral("Produto ") + id, unidade, ++codigoProduto_, estoque});
    }
    // Returned as a QVariant so that a NULL stock can be told apart from zero.
    QVariant estoque(const QString& id)
    {
        return db().scalar(QStringLiteral("SELECT qtd_estoque FROM produto WHERE id_produto = ?"), {id});
    }
    // The default opening lies far in the past, so sales dated now fall after it. Calling this
    // again adds cx2, cx3 and so on without closing the earlier register.
    void abrirCaixa(const QString& abertura = QStringLiteral("2000-01-01T00:00:00"))
    {
        db().execute(QStringLiteral("INSERT INTO fechamento_caixa (id_fechamento_caixa, data_abertura, id_dispositivo) VALUES (?, ?, ?)"),
                     {QStringLiteral("cx%1").arg(++caixas_), abertura, dispositivo()});
    }
    // Closes every open register, whatever its device, since the only condition is a missing
    // closing date.
    void fecharCaixas()
    {
        db().execute(QStringLiteral("UPDATE fechamento_caixa SET data_fechamento = ? WHERE data_fechamento IS NULL"),
                     {QStringLiteral("2000-01-02T00:00:00")});
    }
    // Both arguments are joined into the SQL as plain text, so text values in the condition need
    // their own quotes. An empty condition counts the whole table.
    qint64 contar(const QString& tabela, const QString& where = {})
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + tabela + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
            .toLongLong();
    }

    static VendaItemDto item(const QString& produto, double qtd, double preco = 10.0)
    {
        VendaItemDto i;
        i.idProduto = produto;
        i.descricao = QStringLiteral("Produto ") + produto;
        i.unidade = QStringLiteral("UN");
        i.valorUnitario = preco;
        i.qtd = qtd;
        // With no add-ons, discounts or fees, gross, net and final totals are equal: 2 units at 10
        // give 20 in all three.
        i.valorTotalBruto = preco * qtd;
        i.valorTotalComplementos = 0;
        i.valorTotalLiquido = preco * qtd;
        i.descontoReaisOperacao = 0;
        i.taxaEntregaReaisOperacao = 0;
        i.taxaServicoReaisOperacao = 0;
        i.valorTotalOperacao = preco * qtd;
        return i;
    }
    static VendaFormaPagamentoDto pagamento(EnumFormaPagamento forma, double valor)
    {
        VendaFormaPagamentoDto p;
        p.formaPagamento = forma;
        p.valor = valor;
        p.valorVenda = valor;
        p.idDispositivo = dispositivo();
        return p;
    }
    // A finished counter sale of this device paid in cash.
    static VendaDto venda(const QList<VendaItemDto>& itens, EnumTipoVenda tipo = EnumTipoVenda::negociacao)
    {
        VendaDto v;
        v.tipoVenda = tipo;
        v.idDispositivo = dispositivo();
        v.codigoDispositivo = 1;
        v.dataHoraFinalizada = QDateTime::currentDateTime();
        double total = 0;
        // Sums the final item totals, so items worth 20 and 5 give a sale of 25, repeated in each
        // total and in the amount paid.
        for (const auto& i : itens) total += i.valorTotalOperacao;
        v.vendaItens = itens;
        v.valorTotalBrutoItens = total;
        v.valorTotalComplementosItens = 0;
        v.valorTotalDescontoReaisItens = 0;
        v.valorTotalTaxasServico = 0;
        v.valorTotalLiquidoItens = total;
        v.valorTotalLiquido = total;
        v.valorTotal = total;
        v.valorPago = total;
        // A sale worth nothing gets no payment line at all, not one of zero.
        if (total > 0) v.pagamento.formasPagamento.append(pagamento(EnumFormaPagamento::dinheiro, total));
        return v;
    }

private:
    // Both counters restart for each test, because GoogleTest builds a new fixture object every
    // time.
    int codigoProduto_ = 0;
    int caixas_ = 0;
};

}  // namespace venda_db
