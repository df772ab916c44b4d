#pragma once

#include <optional>

#include <QString>

#include "modules/cidade/cidade_dto.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"
#include "utilvano/utils/uf.h"

// The observable city, as the address form edits it. Only what the address store needs; the
// city module adds its screens around it.
class CidadeStore {
public:
    CidadeStore() = default;
    CidadeStore(const CidadeStore&) = delete;
    CidadeStore& operator=(const CidadeStore&) = delete;

    BaseStoreFields base;
    Observable<std::optional<int>> codCidade;
    Observable<std::optional<QString>> descricao;
    Observable<std::optional<utilvano::UF>> estado;

    // An absent record changes nothing; the state is looked up by its abbreviation.
    void fromDto(const std::optional<CidadeDto>& dto);
    CidadeDto toDto() const;
    // "Campinas-SP"; nothing while the city has no name.
    std::optional<QString> display() const;
    // Diagnostics, in the form of the other stores.
    QString toString() const;
};
