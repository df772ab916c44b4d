#pragma once

#include <memory>
#include <vector>

#include <QMetaType>

#include "modules/produto/dtos/prod_complemento_dto.h"
#include "modules/produto/dtos/prod_multissabor_dto.h"

class IProdComplementoService;
class VendaItemStore;

// The arithmetic of a multi-flavour sale line: the flavours, given as sale items, become
// fractions of one line priced by the product's mode, the add-ons spread over them and the cents
// corrected so that the line adds up; and the add-on groups offered for the chosen flavours.
class ProdComposicaoService {
public:
    using Itens = std::vector<std::shared_ptr<VendaItemStore>>;

    explicit ProdComposicaoService(std::shared_ptr<IProdComplementoService> complementos);

    // Sets the items' quantities and unit prices (in the proportional mode also their order,
    // and each item gets its own copies of its add-on entries). At least one item.
    void calcularValorQtdItensMultissabor(const ProdMultissaborDto& multissabor, Itens& itens) const;
    // The line's total over detached copies (add-ons and discounts left out); the items are
    // not changed. 0 without items.
    double calcularValorTotalMultissabor(const ProdMultissaborDto& multissabor, const Itens& itens) const;
    // The add-on groups of the chosen flavours' subgroups; groups of one name from different
    // subgroups carry their subgroup's name ("Bordas - Tradicionais").
    std::vector<ProdComplementoDto> montarComplementosMultissabor(const ProdMultissaborDto& multissabor, const Itens& itens) const;
    // What the flavour picker refuses before it builds the line.
    static void validarSabores(const ProdMultissaborDto& multissabor, const Itens& itens);

private:
    std::shared_ptr<IProdComplementoService> complementos_;
};
