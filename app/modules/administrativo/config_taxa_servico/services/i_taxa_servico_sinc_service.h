#pragma once

#include "modules/administrativo/config_taxa_servico/dtos/taxa_servico_dto.h"

// The fees' way to the centralised base ("taxaServico"); the synchronisation binds it. The
// record sent comes back as the base stored it.
class ITaxaServicoSincService {
public:
    virtual ~ITaxaServicoSincService() = default;
    virtual TaxaServicoDto post(const TaxaServicoDto& taxa) = 0;
    virtual TaxaServicoDto put(const TaxaServicoDto& taxa) = 0;
};
