/*
 * Keeps a store's identity and timestamps and exchanges them with the DTO form. The constructor
 * fills in a missing id, and clone and novaIdentidade rely on that by going through it.
 */
#include "shared/stores/base_store_fields.h"

#include "shared/utils/uuid_generator.h"

BaseStoreFields::BaseStoreFields(Campos campos)
    : id(campos.id ? std::move(campos.id) : std::optional<QString>(UuidGenerator::v1())),
      dataHoraCriado(std::move(campos.dataHoraCriado)),
      dataHoraDeletado(std::move(campos.dataHoraDeletado)),
      dataHoraUltimaAlteracao(std::move(campos.dataHoraUltimaAlteracao))
{
}

BaseDtoFields BaseStoreFields::toBaseDtoFields() const
{
    return BaseDtoFields{id, dataHoraCriado, dataHoraDeletado, dataHoraUltimaAlteracao};
}

void BaseStoreFields::fromBaseDtoFields(const std::optional<BaseDtoFields>& fields)
{
    if (!fields) return;
    // The current id is not a fallback here: a record without one replaces it with a generated id.
    id = fields->id ? fields->id : std::optional<QString>(UuidGenerator::v1());
    dataHoraDeletado = fields->dataHoraDeletado;
    dataHoraUltimaAlteracao = fields->dataHoraUltimaAlteracao;
    dataHoraCriado = fields->dataHoraCriado;
}

BaseStoreFields BaseStoreFields::clone() const
{
    return BaseStoreFields(Campos{id, dataHoraCriado, dataHoraDeletado, dataHoraUltimaAlteracao});
}

BaseStoreFields BaseStoreFields::novaIdentidade() const
{
    // Leaving `id` out makes the constructor generate one; the absent creation time marks the copy
    // as never saved.
    return BaseStoreFields(Campos{.dataHoraDeletado = dataHoraDeletado});
}
