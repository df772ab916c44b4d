/*
 * Expands the fourth batch and spells out the same pieces for ProdComposicaoItemSincService.
 */
#include "modules/administrativo/sincronizacao/submodules/entidades/entidades_sinc_services.h"

QUELVO_SINC_BASES_LOTE_4(QUELVO_SINC_BASES_DEFINIR)

template class BaseSincService<ProdComposicaoItemDto, ProdComposicaoItemContract>;
template class EntidadeSincService<ProdComposicaoItemDto, ProdComposicaoItemContract, ProdComposicaoItemRepositoryLocal>;
template class EntidadeComCarga<ProdComposicaoItemDto, ProdComposicaoItemContract, ProdComposicaoItemRepositoryLocal>;
// The trailing 0 selects the private constructor. It calls getTableName() on the repository, so a
// null r is replaced before delegating.
ProdComposicaoItemSincService::ProdComposicaoItemSincService(std::shared_ptr<ProdComposicaoItemRepositoryLocal> r)
    : ProdComposicaoItemSincService(
          r ? std::move(r) : std::make_shared<ProdComposicaoItemRepositoryLocal>(std::make_shared<ProdutoRepositoryLocal>()), 0)
{
}
ProdComposicaoItemSincService::~ProdComposicaoItemSincService() = default;
