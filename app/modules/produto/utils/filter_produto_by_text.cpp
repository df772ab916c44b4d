/*
 * Finds products by typed text, first as a barcode and then as words in the description. Both
 * filter overloads feed the same filtrar: one scans the products and normalises descriptions on
 * the spot, the other takes both from an Indice prepared beforehand. An Indice refers to products
 * by position, so it has to be kept in step with the list it was built from.
 */
#include "modules/produto/utils/filter_produto_by_text.h"

#include <QStringList>

#include "utilvano/extensions/string_extension.h"

#include <array>

namespace {

// removerAcentos + toLower, character by character for Latin-1 and Latin Extended-A through a
// table built from those very functions (so both ways agree); any other text takes the full
// Unicode path. Descriptions are nearly always in that range, and the full decomposition per
// description was most of a query's time.
constexpr char16_t kLimiteTabela = 0x180;
// Marks a character that has no one-to-one folding. Entry 0 keeps this value too, since the table
// is filled from 1.
constexpr char16_t kSemAtalho = 0;

const std::array<char16_t, kLimiteTabela>& tabela()
{
    // A function-local static is built once, on first use, and C++ guarantees that concurrent
    // first calls wait for it.
    static const std::array<char16_t, kLimiteTabela> t = [] {
        std::array<char16_t, kLimiteTabela> out{};
        for (char16_t c = 1; c < kLimiteTabela; ++c) {
            const QString folded = removerAcentos(QString(QChar(c))).toLower();
            // A folding that is not exactly one character long cannot be written in place, so such
            // text is left to the full path.
            out[c] = folded.size() == 1 ? folded[0].unicode() : kSemAtalho;
        }
        return out;
    }();
    return t;
}

QString normalizar(const QString& text)
{
    const auto& t = tabela();
    // The buffer starts with undefined content. Either each position is written by the loop or the
    // buffer is dropped at the first character without a shortcut.
    QString out(text.size(), Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const char16_t folded = c < kLimiteTabela ? t[c] : kSemAtalho;
        if (folded == kSemAtalho) return removerAcentos(text).toLower();
        dst[i] = folded;
    }
    return out;
}

// `porCodigo` gives the one product whose barcode is the text, else null.
template <typename PorCodigo, typename Descricao>
QList<ProdutoDto> filtrar(const QString& texto, const QList<ProdutoDto>& produtos, PorCodigo porCodigo, Descricao descricaoDe)
{
    if (texto.trimmed().isEmpty()) return {};  // blanks are no words: they find nothing either
    // Case is kept for now because barcodes are compared exactly; the words are lowered further
    // down.
    const QString busca = removerAcentos(texto);
    if (const ProdutoDto* unico = porCodigo(busca)) return {*unico};

    QStringList palavras;
    for (const QString& palavra : busca.split(u' '))
        if (!palavra.isEmpty()) palavras.append(palavra.toLower());

    QList<ProdutoDto> out;
    // Each word must occur somewhere in the description, in any order and also inside a longer
    // word: "coca 2l" finds "refrigerante coca-cola 2l".
    for (qsizetype i = 0; i < produtos.size(); ++i) {
        bool keep = true;
        if (!palavras.isEmpty()) {
            // The reference may point to a buffer that the next call overwrites, so it is used
            // only within this pass.
            const QString& descricao = descricaoDe(i);
            for (const auto& palavra : palavras)
                if (!descricao.contains(palavra)) {
                    keep = false;
                    break;
                }
        }
        if (keep) out.append(produtos[i]);
    }
    return out;
}

}  // namespace

QList<ProdutoDto> FilterProdutoByText::filter(const QString& texto, const QList<ProdutoDto>& produtos)
{
    const auto porCodigo = [&](const QString& busca) -> const ProdutoDto* {
        const ProdutoDto* unico = nullptr;
        for (const auto& p : produtos)
            for (const auto& c : p.codigosBarras)
                if (c.codigoBarra == busca) {
                    // A second product with the same code makes it ambiguous, and the search falls
                    // back to words.
                    if (unico) return nullptr;
                    unico = &p;
                    // Leaves only the loop over this product's codes, so a code repeated within
                    // one product still counts as one owner.
                    break;
                }
        return unico;
    };
    // Each description is normalised once, whatever the number of words.
    QString atual;
    // The explicit reference return type avoids copying the text; atual lives outside the lambda
    // so the reference stays valid.
    return filtrar(texto, produtos, porCodigo, [&](qsizetype i) -> const QString& {
        atual = normalizar(produtos[i].descricao.value_or(QString()));
        return atual;
    });
}

FilterProdutoByText::Indice FilterProdutoByText::Indice::de(const QList<ProdutoDto>& produtos)
{
    Indice indice;
    indice.descricoes.reserve(produtos.size());
    for (const ProdutoDto& p : produtos) indice.descricoes.append(normalizar(p.descricao.value_or(QString())));
    for (qsizetype i = 0; i < produtos.size(); ++i) indice.adicionarCodigos(produtos[i], i);
    return indice;
}

// Adds the product at the next position, so the caller must append the same product to the end of
// its own list.
void FilterProdutoByText::Indice::adicionar(const ProdutoDto& produto)
{
    const qsizetype posicao = descricoes.size();
    descricoes.append(normalizar(produto.descricao.value_or(QString())));
    adicionarCodigos(produto, posicao);
}

void FilterProdutoByText::Indice::adicionarCodigos(const ProdutoDto& produto, qsizetype posicao)
{
    for (const auto& c : produto.codigosBarras) {
        if (!c.codigoBarra) continue;
        QList<qsizetype>& donos = produtosPorCodigo[*c.codigoBarra];
        // A product's codes are added in one go, so checking the last owner is enough to skip
        // repeats. A code listed twice by product 3 gives [3]; if product 5 has it too, the list
        // is [3, 5] and the code is no longer unique.
        if (donos.isEmpty() || donos.last() != posicao) donos.append(posicao);
    }
}

QList<ProdutoDto> FilterProdutoByText::filter(const QString& texto, const QList<ProdutoDto>& produtos, const Indice& indice)
{
    // Checks the size only, and by default only in debug builds; the order of the products must
    // match as well.
    Q_ASSERT(indice.descricoes.size() == produtos.size());
    const auto porCodigo = [&](const QString& busca) -> const ProdutoDto* {
        const auto it = indice.produtosPorCodigo.constFind(busca);
        // Exactly one owner counts as a hit; an unknown or shared code gives null and leads to the
        // word search.
        return it != indice.produtosPorCodigo.cend() && it->size() == 1 ? &produtos[it->front()] : nullptr;
    };
    return filtrar(texto, produtos, porCodigo, [&](qsizetype i) -> const QString& { return indice.descricoes[i]; });
}
