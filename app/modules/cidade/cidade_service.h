#pragma once

#include <memory>

#include "modules/cidade/cidade_repository_local.h"
#include "modules/cidade/i_cidade_sinc_service.h"
#include "shared/repositories/base_service.h"

class ICidadeService {
public:
    virtual ~ICidadeService() = default;
    virtual std::vector<CidadeDto> getByFilters(const std::optional<QString>& descricao,
                                                const std::optional<QString>& siglaEstado) const = 0;
    virtual std::vector<CidadeDto> getContainsCodigoCidade(int numero) const = 0;
};

// Cities are not queued by triggers; with the centralised base active they travel through the
// service's hooks, and the server's copy is what is stored. Without a sync service bound an
// active base refuses the save.
class CidadeService final : public BaseService<CidadeDto>, public ICidadeService {
public:
    explicit CidadeService(std::shared_ptr<ICidadeRepositoryLocal> repository = std::make_shared<CidadeRepositoryLocal>(),
                           std::shared_ptr<ICidadeSincService> sinc = nullptr);

    CidadeDto onPostBaseCentralizada(const CidadeDto& record) override;
    CidadeDto onPutBaseCentralizada(const CidadeDto& record, Transaction* txn) override;
    std::optional<CidadeDto> onDeleteBaseCentralizada(const CidadeDto& record) override;

    std::vector<CidadeDto> getByFilters(const std::optional<QString>& descricao,
                                        const std::optional<QString>& siglaEstado) const override;
    std::vector<CidadeDto> getContainsCodigoCidade(int numero) const override;

private:
    ICidadeSincService& sinc() const;

    std::shared_ptr<ICidadeRepositoryLocal> cidades_;
    std::shared_ptr<ICidadeSincService> sinc_;
};
