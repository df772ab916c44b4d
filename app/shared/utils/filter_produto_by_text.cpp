#include "shared/utils/filter_produto_by_text.h"

#include <QStringList>

#include "shared/extensions/string_extension.h"

QList<ProdutoDto> FilterProdutoByText::filter(const QString& texto, const QList<ProdutoDto>& produtos)
{
    if (texto.isEmpty()) return {};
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
            const QString descricao = removerAcentos(p.descricao.value_or(QString())).toLower();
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
