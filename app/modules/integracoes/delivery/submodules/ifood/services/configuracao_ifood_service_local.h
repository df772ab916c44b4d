#pragma once

#include <memory>

#include "modules/integracoes/delivery/submodules/ifood/repositories/configuracao_ifood_repository_local.h"
#include "modules/integracoes/delivery/submodules/ifood/services/configuracao_ifood_service.h"
#include "shared/repositories/base_service.h"

// The marketplace settings over their table. Saves go through the centralised base while it is
// active (refused while its synchronisation service is not bound); renewed tokens stay local.
class ConfiguracaoIFoodService final : public BaseService<ConfiguracaoIFoodDto>, public IConfiguracaoIFoodService {
public:
    explicit ConfiguracaoIFoodService(
        std::shared_ptr<IConfiguracaoIFoodRepositoryLocal> repository = std::make_shared<ConfiguracaoIFoodRepositoryLocal>(),
        std::shared_ptr<IConfiguracaoIFoodSincService> sinc = nullptr);

    std::vector<ConfiguracaoIFoodDto> getAll(Transaction* txn = nullptr) override { return BaseService::getAll(txn); }
    std::optional<ConfiguracaoIFoodDto> getFirst() override { return BaseService::getFirst(); }
    ConfiguracaoIFoodDto saveOrUpdate(ConfiguracaoIFoodDto record) override;
    void updateToken(const QString& accessToken, const QString& refreshToken) override;

    ConfiguracaoIFoodDto onPostBaseCentralizada(const ConfiguracaoIFoodDto& record) override;
    ConfiguracaoIFoodDto onPutBaseCentralizada(const ConfiguracaoIFoodDto& record, Transaction* txn) override;
    // The row is never deleted.
    std::optional<ConfiguracaoIFoodDto> onDeleteBaseCentralizada(const ConfiguracaoIFoodDto& record) override;

    // A disabled integration keeps its tokens but forgets its merchant and catalogue.
    static void limparSeDesabilitado(ConfiguracaoIFoodDto& record);

private:
    IConfiguracaoIFoodSincService& sinc() const;
    std::shared_ptr<IConfiguracaoIFoodSincService> sinc_;
    std::shared_ptr<IConfiguracaoIFoodRepositoryLocal> configs_;
};
