// The sales' side of a cash session: one item per payment, then one change item per sale that
// gave change.
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"

#include <algorithm>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"

namespace {

// One payment row, with the keys of the listing order.
struct VendaLinhaPagamentoCaixa {
    // The sale's two times, only compared, never shown: as numbers (vocChave) when stored in the
    // usual form, else as the stored bytes.
    std::optional<quint64> chaveFinalizada, chaveVendaCriada;
    QByteArray finalizada;
    QByteArray vendaCriada;
    qint64 venda = 0;  // the sale's rowid
    QString criado;
    qint64 codigoDispositivo = 0;
    qint64 codigoVenda = 0;
    double troco = 0;
    std::optional<qint64> forma;
    double valor = 0;
    std::optional<qint64> parcelas;
};

std::optional<qint64> vocInteiroOpcional(const RowCursor& row, int i)
{
    return row.isNull(i) ? std::nullopt : std::optional<qint64>(row.integer(i));
}

// Same text, same data (shared from the previous row of the sale): no need to compare the characters.
int vocComparar(const QByteArray& a, const QByteArray& b)
{
    return a.constData() == b.constData() && a.size() == b.size() ? 0 : std::string_view(a.constData(), a.size()).compare(std::string_view(b.constData(), b.size()));
}

// A column's stored bytes, or its text for a value stored otherwise.
QByteArray vocBytes(const RowCursor& row, int i)
{
    const QByteArrayView v = row.utf8(i);
    return v.isNull() ? row.text(i).toUtf8() : v.toByteArray();
}

// A stored time "yyyy-MM-ddTHH:mm:ss.zzz" as one number that orders as its text does: the
// digits at their fixed places, 0 for no text. Absent for any other form of text.
template <typename Texto>
std::optional<quint64> vocChave(const Texto& t)
{
    if (t.isEmpty()) return 0;
    auto c = [&t](qsizetype i) -> int {
        if constexpr (std::is_same_v<Texto, QStringView>) return t[i].unicode();
        else return static_cast<unsigned char>(t[i]);
    };
    if (t.size() != 23 || c(4) != '-' || c(7) != '-' || c(10) != 'T' || c(13) != ':' || c(16) != ':' || c(19) != '.') return std::nullopt;
    quint64 k = 0;
    for (qsizetype i = 0; i < 23; ++i) {
        if (i == 4 || i == 7 || i == 10 || i == 13 || i == 16 || i == 19) continue;
        const int d = c(i) - '0';
        if (d < 0 || d > 9) return std::nullopt;
        k = k * 10 + quint64(d);
    }
    return k + 1;
}

// The stored text of a key, for the comparison of texts.
QByteArray vocTextoDaChave(quint64 k)
{
    if (k == 0) return {};
    --k;
    char t[] = "0000-00-00T00:00:00.000";
    for (int i = 22; i >= 0; --i) {
        if (i == 4 || i == 7 || i == 10 || i == 13 || i == 16 || i == 19) continue;
        t[i] = char('0' + k % 10);
        k /= 10;
    }
    return QByteArray(t, 23);
}

QByteArray vocTexto(const std::optional<quint64>& chave, const QByteArray& bytes) { return chave ? vocTextoDaChave(*chave) : bytes; }

// A sale's time column: its key, or its bytes when it is not in the stored form.
void vocLerTempo(const RowCursor& row, int i, std::optional<quint64>& chave, QByteArray& bytes);

// The listing order of the payment rows: the positions of `linhas` sorted.
std::vector<quint32> vocOrdem(const std::vector<VendaLinhaPagamentoCaixa>& linhas)
{
    std::vector<quint32> ordem(linhas.size());
    for (quint32 i = 0; i < ordem.size(); ++i) ordem[i] = i;
    // Times in the stored form sort as numbers, side by side in one small array: comparing the
    // texts reached into every row and its heap text for each comparison.
    struct Chave {
        quint64 finalizada, vendaCriada;
        qint64 venda;
        quint64 criado;
        quint32 i;
    };
    std::vector<Chave> chaves;
    chaves.reserve(linhas.size());
    bool numericas = true;
    for (quint32 i = 0; i < linhas.size() && numericas; ++i) {
        const VendaLinhaPagamentoCaixa& l = linhas[i];
        const auto c = vocChave(QStringView(l.criado));
        numericas = l.chaveFinalizada && l.chaveVendaCriada && c;
        if (numericas) chaves.push_back({*l.chaveFinalizada, *l.chaveVendaCriada, l.venda, *c, i});
    }
    if (numericas) {
        std::sort(chaves.begin(), chaves.end(), [](const Chave& a, const Chave& b) {
            return std::tie(a.finalizada, a.vendaCriada, a.venda, a.criado, a.i) < std::tie(b.finalizada, b.vendaCriada, b.venda, b.criado, b.i);
        });
        for (size_t k = 0; k < chaves.size(); ++k) ordem[k] = chaves[k].i;
        return ordem;
    }
    // Some time in another form: the texts themselves.
    std::vector<std::pair<QByteArray, QByteArray>> textos;
    textos.reserve(linhas.size());
    for (const VendaLinhaPagamentoCaixa& l : linhas)
        textos.emplace_back(vocTexto(l.chaveFinalizada, l.finalizada), vocTexto(l.chaveVendaCriada, l.vendaCriada));
    std::sort(ordem.begin(), ordem.end(), [&linhas, &textos](quint32 i, quint32 j) {
        const VendaLinhaPagamentoCaixa& a = linhas[i];
        const VendaLinhaPagamentoCaixa& b = linhas[j];
        // Payments of a sale created at the same moment keep the order they were read in.
        if (a.venda == b.venda) return a.criado != b.criado ? a.criado < b.criado : i < j;
        if (int c = vocComparar(textos[i].first, textos[j].first)) return c < 0;
        if (int c = vocComparar(textos[i].second, textos[j].second)) return c < 0;
        return a.venda < b.venda;
    });
    return ordem;
}

void vocLerTempo(const RowCursor& row, int i, std::optional<quint64>& chave, QByteArray& bytes)
{
    const QByteArrayView v = row.utf8(i);
    if (!v.isNull()) chave = vocChave(v);
    else if (row.isNull(i)) chave = 0;  // read as the empty text
    if (!chave) bytes = vocBytes(row, i);
}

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
    linhas.reserve(4096);
    // At least one per sale that gave change (a sale read in two runs counts twice): the list's room.
    size_t trocosPrevistos = 0;
    auto db = SQFLiteHelper::getDb();
    // With no live card transaction at all (a shop without card machines) there is nothing to join.
    bool comTransacoes = false;
    db->forEachCursor(QStringLiteral("SELECT 1 FROM venda_forma_pagamento_transacao WHERE data_hora_deletado IS NULL LIMIT 1"), {},
                      [&comTransacoes](const RowCursor&) { comTransacoes = true; });
    // The transactions are grouped once instead of being looked up per payment (their table has
    // no index on the payment). The rows are put in order here rather than by SQLite, whose
    // sorter spills a period of many payments to a temporary file.
    const QString transacoes = comTransacoes
        ? QStringLiteral("LEFT JOIN (SELECT id_venda_forma_pagamento, MAX(parcela) AS parcela FROM venda_forma_pagamento_transacao "
                         "WHERE data_hora_deletado IS NULL GROUP BY id_venda_forma_pagamento) t "
                         "ON t.id_venda_forma_pagamento = p.id_venda_forma_pagamento ")
        : QString();
    db->forEachCursor(
        QStringLiteral("SELECT v.data_hora_finalizada, v.data_hora_criado, v.rowid, p.data_hora_criado, v.codigo_dispositivo, "
                       "v.codigo_venda, v.valor_troco, p.forma_pagamento, p.valor, %1 "
                       "FROM venda_forma_pagamento p JOIN venda v ON v.id_venda = p.id_venda %2WHERE %3")
            .arg(comTransacoes ? QStringLiteral("t.parcela") : QStringLiteral("NULL"), transacoes, condicao),
        args, [&](const RowCursor& row) {
            // Columns by position, straight from the statement: this runs once per payment of the period.
            VendaLinhaPagamentoCaixa l;
            l.venda = row.integer(2);
            // A sale's payments mostly come one after the other: its texts are shared, not read again.
            if (!linhas.empty() && linhas.back().venda == l.venda) {
                const VendaLinhaPagamentoCaixa& anterior = linhas.back();
                l.chaveFinalizada = anterior.chaveFinalizada;
                l.chaveVendaCriada = anterior.chaveVendaCriada;
                l.finalizada = anterior.finalizada;
                l.vendaCriada = anterior.vendaCriada;
            } else {
                vocLerTempo(row, 0, l.chaveFinalizada, l.finalizada);
                vocLerTempo(row, 1, l.chaveVendaCriada, l.vendaCriada);
                if (row.real(6) > 0) ++trocosPrevistos;
            }
            l.criado = row.text(3);
            l.codigoDispositivo = row.integer(4);
            l.codigoVenda = row.integer(5);
            l.troco = row.real(6);
            l.forma = vocInteiroOpcional(row, 7);
            l.valor = row.real(8);
            l.parcelas = vocInteiroOpcional(row, 9);
            linhas.push_back(std::move(l));
        });
    // By the sale's finishing time (unfinished ones first), its creation, the sale itself (so its
    // payments stay together), then the payment's creation.
    // Positions are sorted, not the rows: a row is large to move around.
    const std::vector<quint32> ordem = vocOrdem(linhas);

    // The change of a sale is listed after all the payments, dated by its earliest payment.
    struct Troco {
        QString identificador;
        QString primeiroPagamento;
        double valor = 0;
    };
    std::vector<Troco> trocos;
    std::vector<FechamentoCaixaOperacaoItem> out;
    out.reserve(linhas.size() + trocosPrevistos);
    qint64 vendaAtual = -1;
    QString identificador;
    for (const quint32 i : ordem) {
        const VendaLinhaPagamentoCaixa& l = linhas[i];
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
