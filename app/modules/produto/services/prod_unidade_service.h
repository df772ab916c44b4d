#pragma once

#include <memory>

#include <QMetaType>

#include "modules/produto/repositories/prod_unidade_repository_local.h"
#include "modules/produto/services/i_unidade_sinc_service.h"
#include "shared/repositories/base_service.h"

class IProdUnidadeService {
public:
    virtual ~IProdUnidadeService() = default;
    // The active unit "UN", the default of a new product.
    virtual std::optional<ProdUnidadeDto> getUnidadePadrao() const = 0;
    virtual std::optional<ProdUnidadeDto> getUnidadeFromDescricao(const QString& descricao) const = 0;
    // The first active unit of that name (case ignored), else a new unsaved unit of that name.
    virtual ProdUnidadeDto getUnidadeFromResponse(const QString& descricao, std::optional<int> numeroCasasDecimais) const = 0;
};

// Units, written through to the centralised base while it is active. Without a synchronisation
// service the save is refused then: a unit must never be stored only here.
class ProdUnidadeService : public BaseService<ProdUnidadeDto>, public IProdUnidadeService {
public:
    explicit ProdUnidadeService(std::shared_ptr<ProdUnidadeRepositoryLocal> repository,
                                std::shared_ptr<IUnidadeSincService> sinc = nullptr);

    std::optional<ProdUnidadeDto> getUnidadePadrao() const override;
    std::optional<ProdUnidadeDto> getUnidadeFromDescricao(const QString& descricao) const override;
    ProdUnidadeDto getUnidadeFromResponse(const QString& descricao, std::optional<int> numeroCasasDecimais) const override;

    ProdUnidadeDto onPostBaseCentralizada(const ProdUnidadeDto& record) override;
    ProdUnidadeDto onPutBaseCentralizada(const ProdUnidadeDto& record, Transaction* txn) override;
    std::optional<ProdUnidadeDto> onDeleteBaseCentralizada(const ProdUnidadeDto& record) override;

private:
    IUnidadeSincService& sinc() const;
    std::shared_ptr<ProdUnidadeRepositoryLocal> unidades_;
    std::shared_ptr<IUnidadeSincService> sinc_;
};
