/*
 * Declares the observable edit state of one institution and the factory that makes it, blank or
 * from a DTO.
 */
#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "modules/administrativo/instituicao_financeira/dtos/instituicao_financeira_dto.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

class InstituicaoFinanceiraStore {
public:
    InstituicaoFinanceiraStore() = default;
    // Copying is disabled, so a duplicate has to be made through clone, which builds a new store
    // and fills it.
    InstituicaoFinanceiraStore(const InstituicaoFinanceiraStore&) = delete;
    InstituicaoFinanceiraStore& operator=(const InstituicaoFinanceiraStore&) = delete;

    BaseStoreFields base;
    // Optional, so a name that was not given differs from an empty one.
    Observable<std::optional<QString>> nome;
    Observable<std::optional<QString>> cnpj;
    Observable<bool> padrao{false};

    void setNome(std::optional<QString> value);
    void setCnpj(std::optional<QString> value);
    void setPadrao(bool value);
    // An independent copy: editing it leaves this one as it is.
    std::shared_ptr<InstituicaoFinanceiraStore> clone() const;
    InstituicaoFinanceiraDto toDto() const;
};

struct InstituicaoFinanceiraStoreFactory {
    // Fresh identity, no creation time, nothing filled.
    static std::shared_ptr<InstituicaoFinanceiraStore> novo();
    // Takes over the DTO's common fields too, so unlike novo the store stands for the same record.
    static std::shared_ptr<InstituicaoFinanceiraStore> fromDto(const InstituicaoFinanceiraDto& dto);
};
