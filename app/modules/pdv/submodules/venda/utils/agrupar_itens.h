#pragma once

#include <memory>
#include <vector>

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

// One merged line over the given rows, which must outlive it: the first row itself, or its sum
// once another row merged into it (only then is a row copied).
struct LinhaAgrupada {
    const VendaItemDto* primeira = nullptr;
    std::unique_ptr<VendaItemDto> somada;
    const VendaItemDto& item() const { return somada ? *somada : *primeira; }
};
// The same lines, in the same order, without copying the rows.
std::vector<LinhaAgrupada> agruparLinhas(const std::vector<const VendaItemDto*>& itens, const QList<VendaItemComposicaoDto>& composicoes);

}  // namespace AgruparItens
