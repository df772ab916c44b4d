#pragma once

#include <memory>

#include "modules/cidade/cidade_repository_local.h"
#include "shared/repositories/base_service.h"

class ICidadeService {
public:
    virtual ~ICidadeService() = default;
    virtual std::vector<CidadeDto> getByFilters(const std::optional<QString>& descricao,
                                                const std::optional<QString>& siglaEstado) const = 0;
    virtual std::vector<CidadeDto> getContainsCodigoCidade(int numero) const = 0;
};

// Cities are not queued by triggers; with the centralised base active they travel through the
// service's hooks. Until the city contract of the synchronisation exists, the hooks are the
// base's and keep the record as it is.
class CidadeService final : public BaseService<CidadeDto>, public ICidadeService {
public:
    explicit CidadeService(std::shared_ptr<ICidadeRepositoryLocal> repository = std::make_shared<CidadeRepositoryLocal>());

    std::vector<CidadeDto> getByFilters(const std::optional<QString>& descricao,
                                        const std::optional<QString>& siglaEstado) const override;
    std::vector<CidadeDto> getContainsCodigoCidade(int numero) const override;

private:
    std::shared_ptr<ICidadeRepositoryLocal> cidades_;
};
