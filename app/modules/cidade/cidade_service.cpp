#include "modules/cidade/cidade_service.h"

CidadeService::CidadeService(std::shared_ptr<ICidadeRepositoryLocal> repository)
    : BaseService<CidadeDto>(repository), cidades_(std::move(repository))
{
}

std::vector<CidadeDto> CidadeService::getByFilters(const std::optional<QString>& descricao,
                                                   const std::optional<QString>& siglaEstado) const
{
    return cidades_->getByFilters(descricao, siglaEstado);
}

std::vector<CidadeDto> CidadeService::getContainsCodigoCidade(int numero) const
{
    return cidades_->getContainsCodigoCidade(numero);
}
