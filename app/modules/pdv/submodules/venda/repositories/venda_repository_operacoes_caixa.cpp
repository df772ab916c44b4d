// The sales' side of a cash session: one item per payment, then one change item per sale that
// gave change.
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <iterator>
#include <limits>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "shared/sqflite/cursor_reader.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"
#include "utilvano/extensions/ordenar_por_chave.h"

namespace {

// One run of a sale's payment rows, as the join gives them one after another: the sale's
// columns, read once per run rather than once per payment.
struct VendaCaixa {
    // The sale's two times, only compared, never shown: as numbers (vocChave) when stored in the
    // usual form, else as the stored bytes (in a TextosVenda, rarely needed).
    std::optional<quint64> chaveFinalizada, chaveVendaCriada;
    qint64 venda = 0;  // the sale's rowid
    qint64 codigoDispositivo = 0;
    qint64 codigoVenda = 0;
    double troco = 0;
    qint32 textos = -1;  // its stored bytes, when a time is in another form
};
using TextosVenda = std::pair<QByteArray, QByteArray>;

// The listing order of one payment row: its sale's times and rowid, its own creation (as numbers
// when they are in the stored form), then the order of reading; with its sale's run.
struct ChaveCaixa {
    quint64 finalizada, vendaCriada;
    qint64 venda;
    quint64 criado;
    quint32 i;
    quint32 run;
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
    // The seventeen digits' places, the separators between them left out.
    static constexpr qsizetype kDigitos[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18, 20, 21, 22};
    quint64 k = 0;
    unsigned foraDaFaixa = 0;
    for (const qsizetype i : kDigitos) {
        const unsigned d = unsigned(c(i) - '0');
        foraDaFaixa |= unsigned(d > 9);
        k = k * 10 + d;
    }
    if (foraDaFaixa) return std::nullopt;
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

// Sorts the payment rows' keys into the listing order (`numericas` when every time is in the
// stored form) and gives the rows' positions in that order.
std::vector<quint32> vocOrdem(std::vector<ChaveCaixa>& chaves, bool numericas, const std::vector<VendaCaixa>& vendas,
                              const std::vector<TextosVenda>& textosVendas, const std::vector<FechamentoCaixaOperacaoItem>& itens)
{
    if (numericas) {
        // Side by side in one small array: comparing the texts reached into every row and its
        // heap text for each comparison.
        std::sort(chaves.begin(), chaves.end(), [](const ChaveCaixa& a, const ChaveCaixa& b) {
            return std::tie(a.finalizada, a.vendaCriada, a.venda, a.criado, a.i) < std::tie(b.finalizada, b.vendaCriada, b.venda, b.criado, b.i);
        });
    } else {
        // Some time in another form: the texts themselves.
        std::vector<TextosVenda> textos;
        textos.reserve(vendas.size());
        for (const VendaCaixa& v : vendas) {
            const TextosVenda* bytes = v.textos >= 0 ? &textosVendas[size_t(v.textos)] : nullptr;
            textos.emplace_back(vocTexto(v.chaveFinalizada, bytes ? bytes->first : QByteArray()),
                                vocTexto(v.chaveVendaCriada, bytes ? bytes->second : QByteArray()));
        }
        std::sort(chaves.begin(), chaves.end(), [&](const ChaveCaixa& a, const ChaveCaixa& b) {
            // Payments of a sale created at the same moment keep the order they were read in.
            if (a.venda == b.venda) {
                const QString& ca = itens[a.i].dataHoraCriadoTexto;
                const QString& cb = itens[b.i].dataHoraCriadoTexto;
                return ca != cb ? ca < cb : a.i < b.i;
            }
            if (int c = vocComparar(textos[a.run].first, textos[b.run].first)) return c < 0;
            if (int c = vocComparar(textos[a.run].second, textos[b.run].second)) return c < 0;
            return a.venda < b.venda;
        });
    }
    std::vector<quint32> ordem(chaves.size());
    for (size_t k = 0; k < chaves.size(); ++k) ordem[k] = chaves[k].i;
    return ordem;
}

// "<device code>.<sale code>", as the numbers print.
QString vocIdentificador(qint64 codigoDispositivo, qint64 codigoVenda)
{
    char texto[48];
    char* fim = std::to_chars(texto, texto + 21, codigoDispositivo).ptr;
    *fim++ = '.';
    fim = std::to_chars(fim, texto + sizeof texto, codigoVenda).ptr;
    return QString::fromLatin1(texto, fim - texto);
}

// A sale's time column: its key, or its bytes when it is not in the stored form.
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
    // Live payments of live sales created in the period, of the device when one is given. The
    // closing instant belongs to the next session, which may open in that same millisecond.
    QString condicao = QStringLiteral(
        "v.data_hora_deletado IS NULL AND p.data_hora_deletado IS NULL AND p.data_hora_criado >= ? AND p.data_hora_criado < ?");
    QVariantList args{DbTime::toText(inicio), DbTime::toText(fim)};
    if (idDispositivo) {
        condicao += QStringLiteral(" AND p.id_dispositivo = ?");
        args << *idDispositivo;
    }

    // A session is read again and again (each opening of its page): the room of the last read
    // is taken at once instead of moving every row through a dozen growths.
    static std::atomic<size_t> ultimasVendas{1024}, ultimosPagamentos{1024}, ultimosItens{1024};
    std::vector<VendaCaixa> vendas;
    std::vector<TextosVenda> textosVendas;
    std::vector<ChaveCaixa> chaves;
    std::vector<FechamentoCaixaOperacaoItem> itens;
    vendas.reserve(ultimasVendas.load(std::memory_order_relaxed));
    chaves.reserve(ultimosPagamentos.load(std::memory_order_relaxed));
    itens.reserve(ultimosItens.load(std::memory_order_relaxed));
    bool numericas = true;
    // At least one per sale that gave change (a sale read in two runs counts twice).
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
    // The payments of a sale mostly share their creation time: its text is shared, not read again.
    TextoRepetido criado;
    QString criadoAnterior;
    std::optional<quint64> chaveAnterior;
    db->forEachCursor(
        QStringLiteral("SELECT v.data_hora_finalizada, v.data_hora_criado, v.rowid, p.data_hora_criado, v.codigo_dispositivo, "
                       "v.codigo_venda, v.valor_troco, p.forma_pagamento, p.valor, %1 "
                       "FROM venda_forma_pagamento p JOIN venda v ON v.id_venda = p.id_venda %2WHERE %3")
            .arg(comTransacoes ? QStringLiteral("t.parcela") : QStringLiteral("NULL"), transacoes, condicao),
        args, [&](const RowCursor& row) {
            // Columns by position, straight from the statement: this runs once per payment of the period.
            const qint64 venda = row.integer(2);
            // A sale's payments mostly come one after the other: its columns are read once per run.
            if (vendas.empty() || vendas.back().venda != venda) {
                VendaCaixa& v = vendas.emplace_back();
                v.venda = venda;
                TextosVenda bytes;
                vocLerTempo(row, 0, v.chaveFinalizada, bytes.first);
                vocLerTempo(row, 1, v.chaveVendaCriada, bytes.second);
                if (!v.chaveFinalizada || !v.chaveVendaCriada) {
                    v.textos = qint32(textosVendas.size());
                    textosVendas.push_back(std::move(bytes));
                }
                v.codigoDispositivo = row.integer(4);
                v.codigoVenda = row.integer(5);
                v.troco = row.real(6);
                if (v.troco > 0) ++trocosPrevistos;
            }
            const VendaCaixa& v = vendas.back();
            FechamentoCaixaOperacaoItem& item = itens.emplace_back();
            item.tipoOperacao = TipoOperacaoFechamentoCaixaEnum::venda;
            if (std::optional<QString> texto = criado.ler(row, 3)) item.dataHoraCriadoTexto = std::move(*texto);
            // The same shared text as the row before: the same key.
            if (item.dataHoraCriadoTexto.constData() != criadoAnterior.constData() || item.dataHoraCriadoTexto.size() != criadoAnterior.size()) {
                criadoAnterior = item.dataHoraCriadoTexto;
                chaveAnterior = vocChave(QStringView(criadoAnterior));
            }
            numericas = numericas && v.chaveFinalizada && v.chaveVendaCriada && chaveAnterior;
            chaves.push_back({v.chaveFinalizada.value_or(0), v.chaveVendaCriada.value_or(0), v.venda, chaveAnterior.value_or(0),
                              quint32(itens.size() - 1), quint32(vendas.size() - 1)});
            // A payment in a form this version does not know counts as "Outros" rather than vanishing from the totals.
            // NULL reads as a value no form has: "Outros" too, one look at the column fewer.
            const qint64 forma = row.integer(7, std::numeric_limits<qint64>::min());
            item.formaPagamento = FormaPagamento::getByValue(forma).value_or(EnumFormaPagamento::outros);
            item.valor = row.real(8);
            const std::optional<qint64> parcelas = comTransacoes ? vocInteiroOpcional(row, 9) : std::nullopt;
            if (parcelas) item.parcela = static_cast<int>(*parcelas);
            item.tipoParcelamento = FormaPagamentoCartaoCredito::fromParcelas(parcelas);
        });
    // By the sale's finishing time (unfinished ones first), its creation, the sale itself (so its
    // payments stay together), then the payment's creation. The keys are sorted, then the rows
    // moved to their places in the same list: a session's list is megabytes, taken only once.
    std::vector<quint32> ordem = vocOrdem(chaves, numericas, vendas, textosVendas, itens);
    moverParaPosicoes(itens, [&ordem](size_t k) -> quint32& { return ordem[k]; });

    // The change of a sale is listed after all the payments, dated by its earliest payment.
    std::vector<FechamentoCaixaOperacaoItem> trocos;
    trocos.reserve(trocosPrevistos);
    qint64 vendaAtual = -1;
    QString identificador;
    for (size_t k = 0; k < itens.size(); ++k) {
        const VendaCaixa& v = vendas[chaves[k].run];
        if (v.venda != vendaAtual) {
            vendaAtual = v.venda;
            identificador = vocIdentificador(v.codigoDispositivo, v.codigoVenda);
            // Sorted by creation within the sale: its first row is its earliest payment.
            if (v.troco > 0) {
                FechamentoCaixaOperacaoItem troco;
                troco.tipoOperacao = TipoOperacaoFechamentoCaixaEnum::venda;
                troco.identificadorVenda = identificador;
                troco.dataHoraCriadoTexto = itens[k].dataHoraCriadoTexto;
                troco.formaPagamento = EnumFormaPagamento::dinheiro;
                troco.valor = -v.troco;
                trocos.push_back(std::move(troco));
            }
        }
        itens[k].identificadorVenda = identificador;
    }
    ultimasVendas.store(std::max<size_t>(vendas.size(), 1024), std::memory_order_relaxed);
    ultimosPagamentos.store(std::max<size_t>(chaves.size(), 1024), std::memory_order_relaxed);
    itens.reserve(itens.size() + trocos.size());
    std::move(trocos.begin(), trocos.end(), std::back_inserter(itens));
    ultimosItens.store(std::max<size_t>(itens.size(), 1024), std::memory_order_relaxed);
    if (itens.size() < itens.capacity() / 2) itens.shrink_to_fit();
    return itens;
}
