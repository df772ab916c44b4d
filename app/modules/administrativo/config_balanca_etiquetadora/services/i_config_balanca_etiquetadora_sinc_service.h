#pragma once

#include "modules/administrativo/config_balanca_etiquetadora/dtos/config_balanca_etiquetadora_dto.h"

// The label-scale settings' way to the centralised base ("configBalancaEtiquetadora"); the
// synchronisation binds it. The record sent comes back as the base stored it.
class IConfigBalancaEtiquetadoraSincService {
public:
    virtual ~IConfigBalancaEtiquetadoraSincService() = default;
    virtual ConfigBalancaEtiquetadoraDto post(const ConfigBalancaEtiquetadoraDto& config) = 0;
    virtual ConfigBalancaEtiquetadoraDto put(const ConfigBalancaEtiquetadoraDto& config) = 0;
};
