#pragma once

#include <optional>

#include <QString>

#include "shared/dtos/base_dto_fields.h"

// One row of the change queue: which entity changed and how. The queue key lives in `base.id`
// as text; `base.dataHoraCriado` is the moment it was queued. The server's change records carry
// the same fields (SincronizacaoContract).
struct SincronizacaoDto {
    BaseDtoFields base;
    std::optional<QString> nomeEntidade;
    std::optional<QString> idEntidade;
    std::optional<QString> operacao;  // "insert", "update" (a change record also knows "delete")

    bool operator==(const SincronizacaoDto&) const = default;
};
