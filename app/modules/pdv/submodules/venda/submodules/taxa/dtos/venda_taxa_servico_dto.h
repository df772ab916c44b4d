/*
 * Carries one fee of a sale as plain values, to and from VendaTaxaServicoStore; equality compares
 * all fields, `base` and `valorTotal` included.
 */
#pragma once

#include <optional>

#include <QString>

#include "modules/administrativo/config_taxa_servico/enums/enum_tipo_taxa_servico.h"
#include "shared/dtos/base_dto_fields.h"


// A service fee offered for a sale; `valorTotal` is what it charges.
struct VendaTaxaServicoDto {
    BaseDtoFields base;
    std::optional<QString> idVenda = std::nullopt;
    std::optional<QString> idTaxaServico = std::nullopt;
    QString nome;
    EnumTipoTaxaServico tipo = EnumTipoTaxaServico::valor;
    double valor = 0;
    bool obrigatoria = false;
    bool gorjeta = false;
    bool selecionada = false;
    // Computed by VendaTaxaServicoStore::toDto; fromDto does not read it back, since it depends on
    // the sale's base amount.
    double valorTotal = 0;

    void setParentId(const QString& id) { idVenda = id; }
    bool operator==(const VendaTaxaServicoDto&) const = default;
};
