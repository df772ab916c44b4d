#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "modules/produto/dtos/produto_dto.h"

namespace FilterProdutoByText {

// A text that is the barcode of exactly one product finds that product alone; otherwise every
// word (split at single spaces) must occur in the description, accents and case ignored.
// Results keep the order of the list; an empty or blank text finds nothing.
QList<ProdutoDto> filter(const QString& texto, const QList<ProdutoDto>& produtos);

// A list prepared once for a search at every keystroke: each description folded as the filter
// compares it, and the positions of the products of each barcode.
struct Indice {
    QStringList descricoes;
    QHash<QString, QList<qsizetype>> produtosPorCodigo;
    // The descriptions first, then the barcodes: the texts a keystroke reads lie close together.
    static Indice de(const QList<ProdutoDto>& produtos);
    // The product that follows the last one indexed.
    void adicionar(const ProdutoDto& produto);

private:
    void adicionarCodigos(const ProdutoDto& produto, qsizetype posicao);
};
// The same answer as `filter` over a list indexed product by product, in its order.
QList<ProdutoDto> filter(const QString& texto, const QList<ProdutoDto>& produtos, const Indice& indice);

}  // namespace FilterProdutoByText
