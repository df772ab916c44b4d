/*
 * Keeps the tax settings in observable fields while they are edited, with a factory to make a
 * store from a record and toDto() to turn it back into one.
 */
#pragma once

#include <memory>
#include <optional>

#include "modules/administrativo/fiscal/dtos/configuracao_fiscal_dto.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

// The default tax settings as the tax page edits them.
class ConfiguracaoFiscalStore {
public:
    ConfiguracaoFiscalStore() = default;
    // Not copyable, so an edited store is shared through shared_ptr and there is one set of
    // values.
    ConfiguracaoFiscalStore(const ConfiguracaoFiscalStore&) = delete;
    ConfiguracaoFiscalStore& operator=(const ConfiguracaoFiscalStore&) = delete;

    BaseStoreFields base;
    // Null means no situation chosen. The pointer is not owned; it refers to an entry of the fixed
    // list.
    Observable<const SituacaoTributariaIcmsDto*> sitTribIcms{nullptr};
    Observable<std::optional<double>> pRedBcEfetIcms;
    Observable<std::optional<double>> pAliqEfetIcms;
    Observable<const SituacaoTributariaPisCofinsDto*> sitTribPisCofins{nullptr};

    // The setters check nothing: clearing the percentages for a CSOSN other than 500 is left to
    // the controller's save().
    void setSitTribIcms(const SituacaoTributariaIcmsDto* v) { sitTribIcms = v; }
    void setPRedBcEfetIcms(std::optional<double> v) { pRedBcEfetIcms = v; }
    void setPAliqEfetIcms(std::optional<double> v) { pAliqEfetIcms = v; }
    void setSitTribPisCofins(const SituacaoTributariaPisCofinsDto* v) { sitTribPisCofins = v; }

    ConfiguracaoFiscalDto toDto() const;
};

struct ConfiguracaoFiscalStoreFactory {
    // None for none.
    static std::shared_ptr<ConfiguracaoFiscalStore> fromDto(const std::optional<ConfiguracaoFiscalDto>& dto);
    // A fresh identity and every field empty.
    static std::shared_ptr<ConfiguracaoFiscalStore> novo();
};
