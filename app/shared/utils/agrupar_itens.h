#pragma once

#include <QList>

#include "modules/pdv/submodules/venda/dtos/venda_item_dto.h"

// Merges equal item rows of a sale into the lines that receipts, fiscal documents and the
// payment page show. Works on copies; the sale's records are never changed.
namespace AgruparItens {

// Lines sorted by description (that of the composition for its items), accents removed, in
// code-unit order. Items of a composition and items sold in fractional units are never merged;
// other items merge when product, unit price, observation, per-row discount, cancelled state
// and the add-on list (as a multiset) are equal.
QList<VendaItemDto> agruparItensVenda(const QList<VendaItemDto>& itens, const QList<VendaItemComposicaoDto>& composicoes);

}  // namespace AgruparItens
