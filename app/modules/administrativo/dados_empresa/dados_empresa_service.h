#pragma once

#include <optional>

#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"

// The company record; the company module implements it.
class IDadosEmpresaService {
public:
    virtual ~IDadosEmpresaService() = default;
    virtual std::optional<DadosEmpresaDto> getFirst() = 0;
};
