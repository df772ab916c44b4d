#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "shared/dtos/base_dto_fields.h"

// The common fields as a store holds them. A store has an identity from the moment it exists
// (so children built in memory can point to it); whether it was ever saved is told by
// `dataHoraCriado`. Plain, not observable: a store that must react to a change of its common
// fields replaces the whole holder in an observable of its own.
class BaseStoreFields {
public:
    struct Campos {
        std::optional<QString> id = std::nullopt;
        std::optional<QDateTime> dataHoraCriado = std::nullopt;
        std::optional<QDateTime> dataHoraDeletado = std::nullopt;
        std::optional<QDateTime> dataHoraUltimaAlteracao = std::nullopt;
    };

    // A fresh identity (UUID v1) and no timestamps.
    BaseStoreFields() : BaseStoreFields(Campos{}) {}
    // Timestamps kept as given; a new UUID v1 when `id` is absent.
    explicit BaseStoreFields(Campos campos);

    std::optional<QString> id = std::nullopt;
    std::optional<QDateTime> dataHoraCriado = std::nullopt;
    std::optional<QDateTime> dataHoraDeletado = std::nullopt;
    std::optional<QDateTime> dataHoraUltimaAlteracao = std::nullopt;

    BaseDtoFields toBaseDtoFields() const;
    // Takes over the record's identity and timestamps (absent ones too); an absent record
    // changes nothing, a record without id gives a new one.
    void fromBaseDtoFields(const std::optional<BaseDtoFields>& fields);
    // Built through the constructor, so a holder whose id was cleared yields a fresh one.
    BaseStoreFields clone() const;
    // A new identity for a record to be saved as a new row; only the deleted state is kept.
    BaseStoreFields novaIdentidade() const;
    bool isDeleted() const { return dataHoraDeletado.has_value(); }
};
