#pragma once

#include <optional>

#include "modules/administrativo/catalogo_online/dtos/configuracao_catalogo_dto.h"

// The catalogue and digital-menu settings row, read only.
class ConfiguracaoCatalogoRepositoryLocal {
public:
    virtual ~ConfiguracaoCatalogoRepositoryLocal() = default;
    // The live settings row, none when there is none.
    virtual std::optional<ConfiguracaoCatalogoDto> getFirst() const;
};
using IConfiguracaoCatalogoRepositoryLocal = ConfiguracaoCatalogoRepositoryLocal;
