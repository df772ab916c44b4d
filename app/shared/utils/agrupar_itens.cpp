/*
 * Merges equal sale items into single lines and returns the lines sorted by description. Each item
 * is compared with the lines built so far: a match adds its amounts to that line, otherwise it
 * starts a new one. Lines keep their add-on key and first discount beside the item, since both are
 * needed for later comparisons. Sorting happens last, on indices, so the items themselves move
 * only once.
 */
#include "shared/utils/agrupar_itens.h"

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

#include "utilvano/extensions/string_extension.h"

namespace {

using ComplementoKey = std::vector<QString>;

// One add-on entry as a text that tells absent from empty and cannot run into its neighbour.
QString entradaKey(const std::optional<QString>& idComplemento, const std::optional<QString>& descricao)
{
    // The length prefix marks where a text ends: "ab" gives "v2:ab", an empty text "v0:" and an
    // absent one "n".
    auto part = [](const std::optional<QString>& t) {
        return t ? u'v' + QString::number(t->size()) + u':' + *t : QStringLiteral("n");
    };
    return part(idComplemento) + part(descricao);
}

// The add-on entries in a canonical order: two lists are equal as multisets exactly when their
// sorted forms are equal. (Entry-by-entry containment would merge A,A with A,B and print an
// add-on the customer never ordered.)
ComplementoKey complementoKey(const VendaItemDto& item)
{
    ComplementoKey key;
    key.reserve(static_cast<size_t>(item.vendaItemComplementoItems.size()));
    for (const auto& c : item.vendaItemComplementoItems) key.push_back(entradaKey(c.idComplemento, c.descricao));
    std::sort(key.begin(), key.end());
    return key;
}

struct Linha {
    VendaItemDto item;
    ComplementoKey complementos;
    // The discount of one row of the group. The line's own discount is the running sum, and
    // comparing against it would stop equal discounted rows from merging after the second.
    double descontoReaisDoItem;
};

bool podeAgrupar(const Linha& linha, const VendaItemDto& item, const ComplementoKey& complementos)
{
    const VendaItemDto& l = linha.item;
    // Items whose unit has decimal places always keep their own line.
    if (item.casasDecimaisUnidade > 0) return false;
    // Amounts are compared exactly, without tolerance. With three rows discounted by 2, the line's
    // sum is 4 after the second, yet the third still matches because the stored row discount
    // remains 2.
    return item.idVendaItemComposicao == l.idVendaItemComposicao && item.idProduto == l.idProduto &&
           item.valorUnitario == l.valorUnitario && item.observacao == l.observacao &&
           item.vendaItemComplementoItems.size() == l.vendaItemComplementoItems.size() &&
           item.descontoReais == linha.descontoReaisDoItem && item.cancelado == l.cancelado && complementos == linha.complementos;
}

double orZero(const std::optional<double>& v) { return v.value_or(0.0); }

void somar(VendaItemDto& linha, const VendaItemDto& item)
{
    // Only amounts are added up; the unit price, description and other fields stay those of the
    // first row.
    linha.qtd += item.qtd;
    linha.valorTotalBruto += item.valorTotalBruto;
    linha.valorTotalLiquido += item.valorTotalLiquido;
    linha.valorTotalOperacao += item.valorTotalOperacao;
    linha.descontoReais += item.descontoReais;
    linha.comissaoReais += item.comissaoReais;
    if (linha.valorTotalComplementos) *linha.valorTotalComplementos += orZero(item.valorTotalComplementos);
    // An absent amount counts as zero, so after a merge these three fields hold a value even if
    // both sides had none.
    linha.taxaEntregaReaisOperacao = orZero(linha.taxaEntregaReaisOperacao) + orZero(item.taxaEntregaReaisOperacao);
    linha.taxaServicoReaisOperacao = orZero(linha.taxaServicoReaisOperacao) + orZero(item.taxaServicoReaisOperacao);
    linha.descontoReaisOperacao = orZero(linha.descontoReaisOperacao) + orZero(item.descontoReaisOperacao);
}

QString chaveOrdem(const VendaItemDto& linha, const QList<VendaItemComposicaoDto>& composicoes)
{
    // Rows of one composition share its description as sort key, which brings them together; an id
    // not found in the list falls back to the row's own description.
    if (linha.idVendaItemComposicao) {
        for (const auto& c : composicoes)
            if (c.base.id == linha.idVendaItemComposicao) return removerAcentos(c.descricao.value_or(QString()));
    }
    return removerAcentos(linha.descricao.value_or(QString()));
}

}  // namespace

QList<VendaItemDto> AgruparItens::agruparItensVenda(const QList<VendaItemDto>& itens,
                                                    const QList<VendaItemComposicaoDto>& composicoes)
{
    std::vector<Linha> linhas;
    linhas.reserve(static_cast<size_t>(itens.size()));
    for (const auto& original : itens) {
        VendaItemDto item = original.clone();
        ComplementoKey complementos = complementoKey(item);
        // Composition rows skip the search and keep their own lines. They are no merge target
        // either, because podeAgrupar compares this id and a row without one cannot equal them.
        if (!item.idVendaItemComposicao) {
            auto alvo = std::find_if(linhas.begin(), linhas.end(),
                                     [&](const Linha& l) { return podeAgrupar(l, item, complementos); });
            if (alvo != linhas.end()) {
                somar(alvo->item, item);
                continue;
            }
        }
        // Read before the item is moved into the line.
        const double desconto = item.descontoReais;
        linhas.push_back(Linha{std::move(item), std::move(complementos), desconto});
    }

    std::vector<QString> chaves;
    chaves.reserve(linhas.size());
    // Computed once per line, at the same index as in `linhas`, instead of at each comparison of
    // the sort.
    for (const auto& l : linhas) chaves.push_back(chaveOrdem(l.item, composicoes));
    std::vector<size_t> ordem(linhas.size());
    std::iota(ordem.begin(), ordem.end(), size_t{0});
    // Stable, so lines with equal keys stay in order of first appearance: keys b, a, b give the
    // order 1, 0, 2.
    std::stable_sort(ordem.begin(), ordem.end(), [&](size_t a, size_t b) { return chaves[a] < chaves[b]; });

    QList<VendaItemDto> out;
    out.reserve(static_cast<qsizetype>(linhas.size()));
    // Each index occurs exactly once in `ordem`, so no line is read after being moved from.
    for (size_t i : ordem) out.append(std::move(linhas[i].item));
    return out;
}
