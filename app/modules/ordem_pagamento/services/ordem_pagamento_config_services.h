#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "modules/ordem_pagamento/repositories/ordem_pagamento_config_repository_local.h"
#include "modules/ordem_pagamento/services/i_ordem_pagamento_config_pos_sinc_service.h"
#include "shared/repositories/base_service.h"

// The company's payment-order settings row; written locally only by the synchronisation.
class IOrdemPagamentoConfigService {
public:
    virtual ~IOrdemPagamentoConfigService() = default;
    virtual std::optional<OrdemPagamentoConfigDto> primeira() const = 0;
};

class OrdemPagamentoConfigService final : public BaseService<OrdemPagamentoConfigDto>, public IOrdemPagamentoConfigService {
public:
    explicit OrdemPagamentoConfigService(
        std::shared_ptr<IOrdemPagamentoConfigRepositoryLocal> repository = std::make_shared<OrdemPagamentoConfigRepositoryLocal>())
        : BaseService<OrdemPagamentoConfigDto>(std::move(repository))
    {
    }
    std::optional<OrdemPagamentoConfigDto> primeira() const override { return getFirst(); }
};

// The terminals paired for payment orders: pairing and unpairing at the payment-order service
// and the local rows. Blocking: run off the UI thread.
class IOrdemPagamentoConfigPosService {
public:
    virtual ~IOrdemPagamentoConfigPosService() = default;
    // POST "empresa/vincularPOS" with the code, then the new row stored. A terminal whose service
    // id is already paired here is refused (the pairing at the service stays done).
    virtual OrdemPagamentoConfigPosDto vincular(const QString& codigoVinculacao) = 0;
    // POST "empresa/desvincularPOS", then the row soft-deleted; a failed call deletes nothing.
    virtual void desvincular(const OrdemPagamentoConfigPosDto& pos) = 0;
    virtual std::optional<OrdemPagamentoConfigPosDto> getBySerial(const QString& serial) const = 0;
    // The live rows, in stored order.
    virtual std::vector<OrdemPagamentoConfigPosDto> vinculados() const = 0;
    virtual OrdemPagamentoConfigPosDto salvar(OrdemPagamentoConfigPosDto pos) = 0;
};

class OrdemPagamentoConfigPosService final : public BaseService<OrdemPagamentoConfigPosDto>, public IOrdemPagamentoConfigPosService {
public:
    explicit OrdemPagamentoConfigPosService(
        std::shared_ptr<IOrdemPagamentoConfigPosRepository> repository = std::make_shared<OrdemPagamentoConfigPosRepository>(),
        std::shared_ptr<IOrdemPagamentoConfigPosSincService> sinc = nullptr);

    OrdemPagamentoConfigPosDto vincular(const QString& codigoVinculacao) override;
    void desvincular(const OrdemPagamentoConfigPosDto& pos) override;
    std::optional<OrdemPagamentoConfigPosDto> getBySerial(const QString& serial) const override;
    std::vector<OrdemPagamentoConfigPosDto> vinculados() const override;
    OrdemPagamentoConfigPosDto salvar(OrdemPagamentoConfigPosDto pos) override;

    OrdemPagamentoConfigPosDto onPostBaseCentralizada(const OrdemPagamentoConfigPosDto& record) override;
    OrdemPagamentoConfigPosDto onPutBaseCentralizada(const OrdemPagamentoConfigPosDto& record, Transaction* txn) override;
    // The deletion goes as a put of the record stamped with its deletion time.
    std::optional<OrdemPagamentoConfigPosDto> onDeleteBaseCentralizada(const OrdemPagamentoConfigPosDto& record) override;

private:
    IOrdemPagamentoConfigPosSincService& sinc() const;
    std::shared_ptr<IOrdemPagamentoConfigPosRepository> terminais_;
    std::shared_ptr<IOrdemPagamentoConfigPosSincService> sinc_;
};
