/*
 * Reads a period's sales as cash operations with two queries that share one condition and one
 * argument list. The first gives an item per payment, the second a negative dinheiro item per sale
 * with change, and both append to the same result. A change to the filter therefore affects
 * payments and change alike.
 */
#include "modules/pdv/submodules/fechamento_caixa/venda_operacoes_caixa.h"

#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"

std::vector<FechamentoCaixaOperacaoItem> VendaOperacoesCaixaRepositoryLocal::getOperacoesByPeriod(
    const QDateTime& fim, const QDateTime& inicio, const std::optional<QString>& idDispositivo) const
{
    // Live payments of live sales created in the period, of the device when one is given.
    QString condicao = QStringLiteral(
        "v.data_hora_deletado IS NULL AND p.data_hora_deletado IS NULL AND p.data_hora_criado BETWEEN ? AND ?");
    // The order follows the question marks: start, end, then the device. The parameters arrive end
    // first, and swapping the two here would make BETWEEN match nothing. Both limits are included,
    // and they are compared with the payment's creation time, not the sale's.
    QVariantList args{DbTime::toText(inicio), DbTime::toText(fim)};
    if (idDispositivo) {
        condicao += QStringLiteral(" AND p.id_dispositivo = ?");
        args << *idDispositivo;
    }
    auto db = SQFLiteHelper::getDb();
    std::vector<FechamentoCaixaOperacaoItem> out;
    db->forEachRow(
        QStringLiteral("SELECT p.data_hora_criado, p.forma_pagamento, p.valor, v.codigo_dispositivo, v.codigo_venda, "
                       "(SELECT MAX(t.parcela) FROM venda_forma_pagamento_transacao t WHERE t.id_venda_forma_pagamento = "
                       "p.id_venda_forma_pagamento AND t.data_hora_deletado IS NULL) AS parcela "
                       "FROM venda_forma_pagamento p JOIN venda v ON v.id_venda = p.id_venda WHERE %1 "
                       "ORDER BY v.data_hora_finalizada, v.data_hora_criado, p.data_hora_criado")
            .arg(condicao),
        args, [&](const Row& row) {
            FechamentoCaixaOperacaoItem item;
            item.tipoOperacao = TipoOperacaoFechamentoCaixaEnum::venda;
            // Device code 3 and sale code 120 give "3.120".
            item.identificadorVenda = QStringLiteral("%1.%2").arg(row.integer(u"codigo_dispositivo")).arg(row.integer(u"codigo_venda"));
            item.dataHoraCriado = DbTime::fromVariant(row.value(u"data_hora_criado"));
            const auto forma = FormaPagamento::getByValue(row.integer(u"forma_pagamento", -1));
            // A payment in a form this version does not know counts as "Outros" rather than vanishing from the totals.
            item.formaPagamento = forma.value_or(EnumFormaPagamento::outros);
            item.valor = row.real(u"valor");
            std::optional<qint64> parcelas;
            // MAX(parcela) is NULL when the payment has no live transaction. The item then keeps
            // its default parcela, and fromParcelas() receives none rather than zero.
            if (!row.isNull(u"parcela")) parcelas = row.integer(u"parcela");
            if (parcelas) item.parcela = static_cast<int>(*parcelas);
            item.tipoParcelamento = FormaPagamentoCartaoCredito::fromParcelas(parcelas);
            out.push_back(std::move(item));
        });
    // Change belongs to the sale, not to a payment, so GROUP BY keeps a sale with two payments
    // from giving its change twice. MIN dates the item by the earliest payment that passed the
    // filter.
    db->forEachRow(
        QStringLiteral("SELECT v.codigo_dispositivo, v.codigo_venda, v.valor_troco, MIN(p.data_hora_criado) AS data_hora_criado "
                       "FROM venda_forma_pagamento p JOIN venda v ON v.id_venda = p.id_venda WHERE %1 AND v.valor_troco > 0 "
                       "GROUP BY v.id_venda ORDER BY v.data_hora_finalizada, v.data_hora_criado")
            .arg(condicao),
        args, [&](const Row& row) {
            FechamentoCaixaOperacaoItem item;
            item.tipoOperacao = TipoOperacaoFechamentoCaixaEnum::venda;
            item.identificadorVenda = QStringLiteral("%1.%2").arg(row.integer(u"codigo_dispositivo")).arg(row.integer(u"codigo_venda"));
            item.dataHoraCriado = DbTime::fromVariant(row.value(u"data_hora_criado"));
            item.formaPagamento = EnumFormaPagamento::dinheiro;
            // Negative because the money leaves the drawer: a payment of 100 in dinheiro with
            // change of 20 yields items of 100 and -20, 80 net.
            item.valor = -row.real(u"valor_troco");
            out.push_back(std::move(item));
        });
    return out;
}
