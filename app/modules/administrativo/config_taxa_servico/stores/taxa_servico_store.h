/*
 * Declares the editable state of a single fee and the factory that loads it from a DTO. Callers
 * may watch the public observables or change them through the setters, then take a plain record
 * with toDto.
 */
#pragma once

#include <memory>
#include <optional>

#include "modules/administrativo/config_taxa_servico/dtos/taxa_servico_dto.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

// The fee being edited; every field may be empty until the form fills it.
class TaxaServicoStore {
public:
    TaxaServicoStore(std::optional<BaseStoreFields> base = std::nullopt, std::optional<QString> nome = std::nullopt,
                     std::optional<EnumTipoTaxaServico> tipo = std::nullopt, std::optional<double> valor = std::nullopt,
                     std::optional<bool> obrigatoria = std::nullopt, std::optional<bool> gorjeta = std::nullopt);
    // Copying is disabled, so code that shares an edit has to share this one object, and with it
    // the same observables.
    TaxaServicoStore(const TaxaServicoStore&) = delete;
    TaxaServicoStore& operator=(const TaxaServicoStore&) = delete;

    Observable<std::optional<BaseStoreFields>> base;
    Observable<std::optional<QString>> nome;
    Observable<std::optional<EnumTipoTaxaServico>> tipo;
    Observable<std::optional<double>> valor;
    Observable<std::optional<bool>> obrigatoria;
    // Can be empty right after construction, whereas tipo, valor and obrigatoria receive defaults
    // there.
    Observable<std::optional<bool>> gorjeta;

    std::optional<QString> setNome(std::optional<QString> v);
    std::optional<EnumTipoTaxaServico> setTipo(std::optional<EnumTipoTaxaServico> v);
    std::optional<double> setValor(std::optional<double> v);
    std::optional<bool> setObrigatoria(std::optional<bool> v);
    // Returns a plain bool because an empty argument is stored as false.
    bool setGorjeta(std::optional<bool> v);

    TaxaServicoDto toDto() const;
};

struct TaxaServicoStoreFactory {
    static std::shared_ptr<TaxaServicoStore> fromDto(const TaxaServicoDto& dto);
};
