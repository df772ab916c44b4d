#pragma once

#include <vector>

#include <QString>

#include "modules/administrativo/catalogo_online/dtos/catalogo_enums.h"
#include "shared/dtos/base_dto_fields.h"

// The digital account settings row (config_conta_digital). The token is a secret: it never
// reaches a log or an error text.
struct ContaDigitalConfigDto {
    BaseDtoFields base;
    bool habilitado = false;
    QString token;
    // What the online catalogue charges through the account, in the order chosen.
    std::vector<EnumCatalogoFormaPagamento> catalogoFormasPagamento;
    bool operator==(const ContaDigitalConfigDto&) const = default;
};
