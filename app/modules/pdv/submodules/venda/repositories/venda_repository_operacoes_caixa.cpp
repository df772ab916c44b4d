// The sales' side of a cash session: one item per payment, then one change item per sale that
// gave change.
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"

#include <algorithm>

#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"

namespace {

// One payment row, with the keys of the listing order.
struct VendaLinhaPagamentoCaixa {
    QString finalizada;
    QString vendaCriada;
    qint64 venda = 0;  // the sale's rowid
    QString criado;
    qint64 codigoDispositivo = 0;
    qint64 codigoVenda = 0;
    double troco = 0;
    std::optional<qint64> forma;
    double valor = 0;
    std::optional<qint64> parcelas;
};

std::optional<qint64> vocInteiroOpcional(const QVariant& v) { return v.isNull() ? std::nullopt : std::optional<qint64>(v.toLongLong()); }

}  // namespace

std::vector<FechamentoCaixaOperacaoItem> VendaRepositoryLocal::getOperacoesByPeriod(
    const QDateTime& fim, const QDateTime& inicio, const std::optional<QString>& idDispositivo) const
{
    // Live payments of live sales created in the period, of the device when one is given.
    QString condicao = QStringLiteral(
        "v.data_hora_deletado IS NULL AND p.data_hora_deletado IS NULL AND p.data_hora_criado BETWEEN ? AND ?");
    QVariantList args{DbTime::toText(inicio), DbTime::toText(fim)};
    if (idDispositivo) {
        condicao += QStringLiteral(" AND p.id_dispositivo = ?");
        args << *idDispositivo;
    }

    std::vector<VendaLinhaPagamentoCaixa> linhas;
    linhas.reserve(1024);
    auto db = SQFLiteHelper::getDb();
    db->forEachCursor(
        // The transactions are grouped once instead of being looked up per payment (their table has
        // no index on the payment). The rows are put in order here rather than by SQLite, whose
        // sorter spills a period of many payments to a temporary file.
        QStringLiteral("SELECT v.data_hora_finalizada, v.data_hora_criado, v.rowid, p.data_hora_criado, v.codigo_dispositivo, "
                       "v.codigo_venda, v.valor_troco, p.forma_pagamento, p.valor, t.parcela "
                       "FROM venda_forma_pagamento p JOIN venda v ON v.id_venda = p.id_venda "
                       "LEFT JOIN (SELECT id_venda_forma_pagamento, MAX(parcela) AS parcela FROM venda_forma_pagamento_transacao "
                       "WHERE data_hora_deletado IS NULL GROUP BY id_venda_forma_pagamento) t "
                       "ON t.id_venda_forma_pagamento = p.id_venda_forma_pagamento WHERE %1")
            .arg(condicao),
        args, [&](const RowCursor& row) {
            // Columns by position, straight from the statement: this runs once per payment of the period.
            VendaLinhaPagamentoCaixa l;
            l.finalizada = row.text(0);
            l.vendaCriada = row.text(1);
            l.venda = row.integer(2);
            l.criado = row.text(3);
            l.codigoDispositivo = row.integer(4);
            l.codigoVenda = row.integer(5);
            l.troco = row.value(6).toDouble();
            l.forma = vocInteiroOpcional(row.value(7));
            l.valor = row.value(8).toDouble();
            l.parcelas = vocInteiroOpcional(row.value(9));
            linhas.push_back(std::move(l));
        });
    // By the sale's finishing time (unfinished ones first), its creation, the sale itself (so its
    // payments stay together), then the payment's creation.
    std::sort(linhas.begin(), linhas.end(), [](const VendaLinhaPagamentoCaixa& a, const VendaLinhaPagamentoCaixa& b) {
        if (int c = a.finalizada.compare(b.finalizada)) return c < 0;
        if (int c = a.vendaCriada.compare(b.vendaCriada)) return c < 0;
        if (a.venda != b.venda) return a.venda < b.venda;
        return a.criado < b.criado;
    });

    // The change of a sale is listed after all the payments, dated by its earliest payment.
    struct Troco {
        QString identificador;
        QString primeiroPagamento;
        double valor = 0;
    };
    std::vector<Troco> trocos;
    std::vector<FechamentoCaixaOperacaoItem> out;
    out.reserve(linhas.size() + 16);
    qint64 vendaAtual = -1;
    QString identificador;
    for (const VendaLinhaPagamentoCaixa& l : linhas) {
        if (l.venda != vendaAtual) {
            vendaAtual = l.venda;
            identificador = QString::number(l.codigoDispositivo) + QLatin1Char('.') + QString::number(l.codigoVenda);
            // Sorted by creation within the sale: its first row is its earliest payment.
            if (l.troco > 0) trocos.push_back({identificador, l.criado, l.troco});
        }
        FechamentoCaixaOperacaoItem item;
        item.tipoOperacao = TipoOperacaoFechamentoCaixaEnum::venda;
        item.identificadorVenda = identificador;
        item.dataHoraCriadoTexto = l.criado;
        // A payment in a form this version does not know counts as "Outros" rather than vanishing from the totals.
        item.formaPagamento = (l.forma ? FormaPagamento::getByValue(*l.forma) : std::nullopt).value_or(EnumFormaPagamento::outros);
        item.valor = l.valor;
        if (l.parcelas) item.parcela = static_cast<int>(*l.parcelas);
        item.tipoParcelamento = FormaPagamentoCartaoCredito::fromParcelas(l.parcelas);
        out.push_back(std::move(item));
    }
    for (const Troco& t : trocos) {
        FechamentoCaixaOperacaoItem item;
        item.tipoOperacao = TipoOperacaoFechamentoCaixaEnum::venda;
        item.identificadorVenda = t.identificador;
        item.dataHoraCriadoTexto = t.primeiroPagamento;
        item.formaPagamento = EnumFormaPagamento::dinheiro;
        item.valor = -t.valor;
        out.push_back(std::move(item));
    }
    return out;
}
