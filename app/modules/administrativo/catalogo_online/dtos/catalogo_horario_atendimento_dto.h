/*
 * A value record for one interval of one weekday; the defaulted comparison covers every field, so
 * two periods with equal hours but different parents are unequal.
 */
#pragma once

#include <optional>

#include <QString>

#include "modules/administrativo/catalogo_online/dtos/catalogo_enums.h"
#include "shared/dtos/base_dto_fields.h"
#include "utilvano/utils/time_of_day.h"

// One opening period of the online catalogue (config_catalogo_horario_atendimento).
struct CatalogoHorarioAtendimentoDto {
    BaseDtoFields base;
    std::optional<QString> idConfiguracaoCatalogo;
    std::optional<EnumDiaAtendimento> diaDaSemana;
    utilvano::TimeOfDayWithTimeZone inicio{0, 0, 0};
    utilvano::TimeOfDayWithTimeZone fim{0, 0, 0};
    // Links the period to its settings row by that row's id.
    void setParentId(const QString& id) { idConfiguracaoCatalogo = id; }
    bool operator==(const CatalogoHorarioAtendimentoDto&) const = default;
};
