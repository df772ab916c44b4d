#include "shared/utils/filter_produto_by_text.h"

#include <QStringList>

#include "utilvano/extensions/string_extension.h"

#include <array>

namespace {

// removerAcentos + toLower, character by character for Latin-1 and Latin Extended-A through a
// table built from those very functions (so both ways agree); any other text takes the full
// Unicode path. Descriptions are nearly always in that range, and the full decomposition per
// description was most of a query's time.
constexpr char16_t kLimiteTabela = 0x180;
constexpr char16_t kSemAtalho = 0;

const std::array<char16_t, kLimiteTabela>& tabela()
{
    static const std::array<char16_t, kLimiteTabela> t = [] {
        std::array<char16_t, kLimiteTabela> out{};
        for (char16_t c = 1; c < kLimiteTabela; ++c) {
            const QString folded = removerAcentos(QString(QChar(c))).toLower();
            out[c] = folded.size() == 1 ? folded[0].unicode() : kSemAtalho;
        }
        return out;
    }();
    return t;
}

QString normalizar(const QString& text)
{
    const auto& t = tabela();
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

}  // namespace

QList<ProdutoDto> FilterProdutoByText::filter(const QString& texto, const QList<ProdutoDto>& produtos)
{
    if (texto.trimmed().isEmpty()) return {};  // blanks are no words: they find nothing either
    const QString busca = removerAcentos(texto);

    const ProdutoDto* porCodigo = nullptr;
    int encontrados = 0;
    for (const auto& p : produtos) {
        for (const auto& c : p.codigosBarras)
            if (c.codigoBarra == busca) {
                porCodigo = &p;
                ++encontrados;
                break;
            }
        if (encontrados > 1) break;
    }
    if (encontrados == 1) return {*porCodigo};

    QStringList palavras;
    for (const QString& palavra : busca.split(u' '))
        if (!palavra.isEmpty()) palavras.append(palavra.toLower());

    // Each description is normalised once, whatever the number of words.
    QList<ProdutoDto> out;
    for (const auto& p : produtos) {
        bool keep = true;
        if (!palavras.isEmpty()) {
            const QString descricao = normalizar(p.descricao.value_or(QString()));
            for (const auto& palavra : palavras)
                if (!descricao.contains(palavra)) {
                    keep = false;
                    break;
                }
        }
        if (keep) out.append(p);
    }
    return out;
}
