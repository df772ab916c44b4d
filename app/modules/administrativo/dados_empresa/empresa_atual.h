#pragma once

#include <optional>

#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "shared/stores/observable.h"

// The company this installation works for, as the screens share it for the whole run.
class IEmpresaAtual {
public:
    virtual ~IEmpresaAtual() = default;

    // None until read (carregarDadosEmpresa) or while no company is registered.
    Observable<std::optional<DadosEmpresaDto>> dadosEmpresa;

    // Reads the company record into dadosEmpresa and returns it.
    virtual std::optional<DadosEmpresaDto> carregarDadosEmpresa() = 0;
    // The record as stored now, leaving dadosEmpresa as it is; none without the company service.
    virtual std::optional<DadosEmpresaDto> dadosEmpresaGravados() const = 0;
};
