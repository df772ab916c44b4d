#pragma once

#include <optional>

#include <QMetaType>
#include <QString>

#include "modules/administrativo/config_taxa_servico/enums/enum_tipo_taxa_servico.h"
#include "shared/dtos/base_dto_fields.h"

// A configured service fee: a percentage of the attendance or a fixed amount.
struct TaxaServicoDto {
    BaseDtoFields base;
    std::optional<QString> nome = std::nullopt;
    EnumTipoTaxaServico tipo = EnumTipoTaxaServico::percentual;
    double valor = 0;
    bool obrigatoria = false;
    bool gorjeta = false;

    bool operator==(const TaxaServicoDto&) const = default;
};
