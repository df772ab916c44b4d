#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "modules/administrativo/base_centralizada/dtos/dispositivo_cliente_dto.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

// One dispositivo_cliente row as the device identification screen edits it.
class DispositivoClienteStore {
public:
    struct Campos {
        std::optional<BaseStoreFields> base;
        std::optional<int> codigoDispositivo;
        std::optional<QString> idDispositivo;
        QString nome;
        std::optional<int> numeroSerieNfce;
    };

    DispositivoClienteStore() : DispositivoClienteStore(Campos{}) {}
    explicit DispositivoClienteStore(Campos campos);
    DispositivoClienteStore(const DispositivoClienteStore&) = delete;
    DispositivoClienteStore& operator=(const DispositivoClienteStore&) = delete;

    BaseStoreFields base;
    Observable<std::optional<int>> codigoDispositivo;
    Observable<QString> nome;
    Observable<std::optional<QString>> idDispositivo;
    Observable<std::optional<int>> numeroSerieNfce;

    void setNome(const QString& valor) { nome = valor; }
    // Nothing for no record; else the same store takes the record's identity and values.
    void fromDto(const std::optional<DispositivoClienteDto>& dto);
    DispositivoClienteDto toDto() const;
    // A new store with a copy of the common fields and the same values.
    std::unique_ptr<DispositivoClienteStore> clone() const;
    QString toString() const;
};
