/*
 * Carries a device row between its DTO and observable fields that can be edited: fromDto loads it,
 * toDto builds the row from the current values. Both translate between the forms in which store
 * and row express a missing value.
 */
#include "modules/administrativo/base_centralizada/stores/dispositivo_cliente_store.h"

DispositivoClienteStore::DispositivoClienteStore(Campos c)
    : base(c.base ? std::move(*c.base) : BaseStoreFields()), codigoDispositivo(c.codigoDispositivo), nome(c.nome),
      idDispositivo(c.idDispositivo), numeroSerieNfce(c.numeroSerieNfce)
{
}

void DispositivoClienteStore::fromDto(const std::optional<DispositivoClienteDto>& dto)
{
    // No record means no change: the values already in the store stay and are not cleared.
    if (!dto) return;
    action([&] {
        base.fromBaseDtoFields(dto->base);
        codigoDispositivo = std::optional<int>(dto->codigoDispositivo);
        nome = dto->nome.value_or(QString());
        // An empty id is held as absent, and toDto turns it back into an empty text. A missing
        // name, in contrast, comes back as empty text.
        idDispositivo = dto->idDispositivo.isEmpty() ? std::nullopt : std::optional<QString>(dto->idDispositivo);
        numeroSerieNfce = dto->numeroSerieNfce;
    });
}

DispositivoClienteDto DispositivoClienteStore::toDto() const
{
    DispositivoClienteDto d;
    d.base = base.toBaseDtoFields();
    // The record's code is never empty: a store without one keeps the record's first code.
    if (codigoDispositivo.peek()) d.codigoDispositivo = *codigoDispositivo.peek();
    d.nome = nome.peek();
    d.idDispositivo = idDispositivo.peek().value_or(QString());
    d.numeroSerieNfce = numeroSerieNfce.peek();
    return d;
}

std::unique_ptr<DispositivoClienteStore> DispositivoClienteStore::clone() const
{
    // Campos is filled by position, with idDispositivo before nome, unlike the order of the
    // store's own fields.
    return std::make_unique<DispositivoClienteStore>(
        Campos{base.clone(), codigoDispositivo.peek(), idDispositivo.peek(), nome.peek(), numeroSerieNfce.peek()});
}

QString DispositivoClienteStore::toString() const
{
    const auto numero = [](const std::optional<int>& v) { return v ? QString::number(*v) : QStringLiteral("null"); };
    return QStringLiteral("codigoDispositivo: %1,\nnome: %2,\nidDispositivo: %3,\nnumeroSerieNfce: %4")
        .arg(numero(codigoDispositivo.peek()), nome.peek(), idDispositivo.peek().value_or(QStringLiteral("null")),
             numero(numeroSerieNfce.peek()));
}
