#pragma once

#include <memory>

#include "modules/administrativo/config_taxa_servico/dtos/taxa_servico_dto.h"
#include "shared/components/list/default_list.h"

class ConfigTaxaServicoBuscaController;

// "Taxas de serviço": management (a tap opens the fee) or selection (a tap returns it). The add
// button is offered to administrators only.
class ConfigTaxaServicoBuscaPage : public DefaultList<TaxaServicoDto> {
public:
    ConfigTaxaServicoBuscaPage(std::shared_ptr<ConfigTaxaServicoBuscaController> controller, bool selecao, bool podeAdicionar);
    // Name; "Taxa obrigatória" and "Gorjeta" under it when set; the value as a percentage or money.
    static ListTile tile(const TaxaServicoDto& t);
};
