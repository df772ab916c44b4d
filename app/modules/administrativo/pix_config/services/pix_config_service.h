#pragma once

#include <memory>

#include "modules/administrativo/pix_config/repositories/config_pix_repository_local.h"
#include "shared/repositories/base_service.h"

class ConfiguracaoCatalogoFormasPagamentoService;

// The PIX settings' way to the centralised base (endpoint "PixConfig").
class IPixConfigSincService {
public:
    virtual ~IPixConfigSincService() = default;
    virtual PixConfigDto post(const PixConfigDto& record) = 0;
    virtual PixConfigDto put(const PixConfigDto& record) = 0;
};

// Saves the one PIX settings row: the online catalogue keeps a payment method first, then one
// transaction (the centralised base's call before it, when active).
class PixConfigService final : public BaseService<PixConfigDto> {
public:
    PixConfigService(std::shared_ptr<IPixConfigRepositoryLocal> repository,
                     std::shared_ptr<ConfiguracaoCatalogoFormasPagamentoService> formasPagamento,
                     std::shared_ptr<IPixConfigSincService> sinc = nullptr);

    PixConfigDto saveOrUpdate(PixConfigDto record);

    PixConfigDto onPostBaseCentralizada(const PixConfigDto& record) override;
    PixConfigDto onPutBaseCentralizada(const PixConfigDto& record, Transaction* txn) override;

private:
    IPixConfigSincService& sinc() const;
    std::shared_ptr<IPixConfigRepositoryLocal> configs_;
    std::shared_ptr<ConfiguracaoCatalogoFormasPagamentoService> formasPagamento_;
    std::shared_ptr<IPixConfigSincService> sinc_;
};
