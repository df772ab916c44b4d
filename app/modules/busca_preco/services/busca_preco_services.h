/*
 * Binds the price-check records to their repositories and to the cloud. The device service takes
 * its behaviour from a shared template, while the settings service overrides the create and update
 * hooks to send the record to the cloud and hand back its answer.
 */
#pragma once

#include <memory>

#include "modules/busca_preco/repositories/busca_preco_repository_local.h"
#include "modules/companheiros/i_companheiros_sinc_services.h"
#include "modules/companheiros/vinculacao_service.h"

// The price-check app's linked devices.
class BuscaPrecoVinculacaoService final
    : public VinculacaoCompanheiroService<BuscaPrecoVinculacaoDto, IBuscaPrecoVinculacaoSincService, AppCompanheiro::precivo> {
public:
    using VinculacaoCompanheiroService::VinculacaoCompanheiroService;
    BuscaPrecoVinculacaoDto vincularBuscaPreco(const QString& codigo) { return vincular(codigo); }
};
using IBuscaPrecoService = BuscaPrecoVinculacaoService;

// The price-check app's settings row; with the cloud active each save goes there first.
class BuscaPrecoConfigService final : public BaseService<BuscaPrecoConfigDto> {
public:
    // `sinc` may be null: the service can still be built, and the lack shows only when a hook
    // needs the cloud.
    BuscaPrecoConfigService(std::shared_ptr<IBuscaPrecoConfigRepositoryLocal> repository,
                            std::shared_ptr<IBuscaPrecoConfigSincService> sinc)
        : BaseService<BuscaPrecoConfigDto>(std::move(repository)), sinc_(std::move(sinc))
    {
    }
    BuscaPrecoConfigDto onPostBaseCentralizada(const BuscaPrecoConfigDto& r) override { return sinc().post(r); }
    // The transaction is ignored, since the cloud call takes no part in it.
    BuscaPrecoConfigDto onPutBaseCentralizada(const BuscaPrecoConfigDto& r, Transaction*) override { return sinc().put(r); }

private:
    IBuscaPrecoConfigSincService& sinc() const
    {
        // Throwing makes a cloud save without a cloud service fail with a readable message instead
        // of dereferencing null.
        if (!sinc_) throw AppException(QStringLiteral("Sincronização com o cloud não está disponível."));
        return *sinc_;
    }
    std::shared_ptr<IBuscaPrecoConfigSincService> sinc_;
};
using IBuscaPrecoConfigService = BuscaPrecoConfigService;
