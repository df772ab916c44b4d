#pragma once

#include <memory>
#include <optional>

#include "modules/administrativo/fiscal/repositories/configuracao_fiscal_repository_local.h"
#include "shared/repositories/base_service.h"

// The tax settings' way to the centralised base: each call sends the record as its contract and
// answers the record the base returned. Blocking: never on the UI thread.
class IConfiguracaoFiscalSincService {
public:
    static inline const QString endpoint = QStringLiteral("configuracoesfiscais");
    static inline const QString descricao = QStringLiteral("configuração fiscal");
    virtual ~IConfiguracaoFiscalSincService() = default;
    virtual ConfiguracaoFiscalDto post(const ConfiguracaoFiscalDto& record) = 0;
    virtual ConfiguracaoFiscalDto put(const ConfiguracaoFiscalDto& record) = 0;
};

class IConfiguracaoFiscalService {
public:
    virtual ~IConfiguracaoFiscalService() = default;
    virtual std::optional<ConfiguracaoFiscalDto> getFirst() const = 0;
    // Stores the row (through the centralised base first when it is active) and gives it back
    // as stored.
    virtual ConfiguracaoFiscalDto saveOrUpdate(ConfiguracaoFiscalDto& record) = 0;
};

class ConfiguracaoFiscalService final : public BaseService<ConfiguracaoFiscalDto>, public IConfiguracaoFiscalService {
public:
    explicit ConfiguracaoFiscalService(
        std::shared_ptr<IConfiguracaoFiscalRepositoryLocal> repository = std::make_shared<ConfiguracaoFiscalRepositoryLocal>(),
        std::shared_ptr<IConfiguracaoFiscalSincService> sinc = nullptr);

    std::optional<ConfiguracaoFiscalDto> getFirst() const override { return BaseService::getFirst(); }
    ConfiguracaoFiscalDto saveOrUpdate(ConfiguracaoFiscalDto& record) override { return BaseService::saveOrUpdate(record); }

    ConfiguracaoFiscalDto onPostBaseCentralizada(const ConfiguracaoFiscalDto& record) override;
    ConfiguracaoFiscalDto onPutBaseCentralizada(const ConfiguracaoFiscalDto& record, Transaction* txn) override;

private:
    IConfiguracaoFiscalSincService& sinc() const;
    std::shared_ptr<IConfiguracaoFiscalSincService> sinc_;
};
