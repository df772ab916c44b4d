#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "modules/produto/dtos/produto_dto.h"

namespace FilterProdutoByText {

// A text that is the barcode of exactly one product finds that product alone; otherwise every
// word (split at single spaces) must occur in the description, accents and case ignored.
// Results keep the order of the list; an empty or blank text finds nothing.
QList<ProdutoDto> filter(const QString& texto, const QList<ProdutoDto>& produtos);
// The same answer over descriptions folded beforehand by `normalizarDescricao`, one per product
// in the list's order: for a list searched at every keystroke.
QList<ProdutoDto> filter(const QString& texto, const QList<ProdutoDto>& produtos, const QStringList& descricoesNormalizadas);
// A description as the filter compares it: accents removed, lower case.
QString normalizarDescricao(const std::optional<QString>& descricao);

}  // namespace FilterProdutoByText
