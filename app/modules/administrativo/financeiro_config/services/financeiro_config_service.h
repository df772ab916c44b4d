/*
 * Declares the service behind the settings, which joins the generic record operations with the
 * narrow read interface other modules use. Writes to the centralised base go through an optional
 * synchronisation service.
 */
#pragma once

#include <memory>

#include "modules/administrativo/financeiro_config/financeiro_config_repository_local.h"
#include "modules/administrativo/financeiro_config/services/i_financeiro_config_service.h"
#include "shared/repositories/base_service.h"

class FinanceiroConfigService final : public BaseService<FinanceiroConfigDto>, public IFinanceiroConfigService {
public:
    // With no arguments it makes its own local repository and has no synchronisation, so
    // centralised posts and puts throw.
    explicit FinanceiroConfigService(
        std::shared_ptr<IFinanceiroConfigRepositoryLocal> repository = std::make_shared<FinanceiroConfigRepositoryLocal>(),
        std::shared_ptr<IFinanceiroConfigSincService> sinc = nullptr);

    FinanceiroConfigDto get() const override;

    FinanceiroConfigDto onPostBaseCentralizada(const FinanceiroConfigDto& record) override;
    FinanceiroConfigDto onPutBaseCentralizada(const FinanceiroConfigDto& record, Transaction* txn) override;
    // The settings are never deleted.
    std::optional<FinanceiroConfigDto> onDeleteBaseCentralizada(const FinanceiroConfigDto& record) override;

private:
    // Throws AppException instead of returning when sinc_ is null.
    IFinanceiroConfigSincService& sinc() const;
    // May be null; reach it through sinc().
    std::shared_ptr<IFinanceiroConfigSincService> sinc_;
    // The same object the base service holds, kept here under its specific type to call
    // validate().
    std::shared_ptr<IFinanceiroConfigRepositoryLocal> configs_;
};
