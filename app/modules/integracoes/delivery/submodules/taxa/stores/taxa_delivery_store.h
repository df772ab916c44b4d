/*
 * Holds one fee in observable, optional parts while it is edited, and turns it back into a plain
 * record on request. The factory goes the other way, creating a new store from a record.
 */
#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "modules/integracoes/delivery/submodules/taxa/dtos/taxa_delivery_dto.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

// The fee being edited: no name and 0 until the form fills them.
class TaxaDeliveryStore {
public:
    explicit TaxaDeliveryStore(std::optional<BaseStoreFields> base = std::nullopt, std::optional<QString> nome = std::nullopt,
                               std::optional<double> valor = std::nullopt);
    // Copying is barred, so the store is shared through its pointer and edits reach a single
    // object.
    TaxaDeliveryStore(const TaxaDeliveryStore&) = delete;
    TaxaDeliveryStore& operator=(const TaxaDeliveryStore&) = delete;

    Observable<std::optional<BaseStoreFields>> base;
    Observable<std::optional<QString>> nome;
    Observable<std::optional<double>> valor;

    void setNome(const QString& v) { nome = v; }
    void setValor(double v) { valor = v; }

    TaxaDeliveryDto toDto() const;
    QString toString() const;
};

struct TaxaDeliveryStoreFactory {
    static std::shared_ptr<TaxaDeliveryStore> fromDto(const TaxaDeliveryDto& dto);
};
