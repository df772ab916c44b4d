#pragma once

#include <optional>

#include <QString>

#include "shared/dtos/base_dto_fields.h"

// The table, tab or walk-in attendance a sale belongs to.
struct VendaAtendimentoDto {
    BaseDtoFields base;
    std::optional<QString> idVenda = std::nullopt;
    std::optional<QString> idMesa = std::nullopt;
    std::optional<QString> idComanda = std::nullopt;
    QString identificador;
    bool emFechamento = false;
    int versao = 1;

    void setParentId(const QString& id) { idVenda = id; }
    bool operator==(const VendaAtendimentoDto&) const = default;
};
