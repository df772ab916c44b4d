#include "modules/produto/services/prod_grupo_service.h"

ProdGrupoService::ProdGrupoService(std::shared_ptr<ProdGrupoRepositoryLocal> repository, std::shared_ptr<IGrupoSincService> sinc)
    : BaseService<ProdGrupoDto>(std::move(repository)), sinc_(std::move(sinc))
{
}

std::optional<ProdGrupoDto> ProdGrupoService::getGrupoPadrao() const
{
    std::vector<ProdGrupoDto> grupos = getAll();
    if (grupos.size() != 1) return std::nullopt;
    return grupos.front();
}

IGrupoSincService& ProdGrupoService::sinc() const
{
    if (!sinc_)
        throw AppException(QStringLiteral("A sincronização de grupos com a base centralizada não está disponível. "
                                          "O grupo não foi salvo."));
    return *sinc_;
}

ProdGrupoDto ProdGrupoService::onPostBaseCentralizada(const ProdGrupoDto& record) { return sinc().post(record); }
ProdGrupoDto ProdGrupoService::onPutBaseCentralizada(const ProdGrupoDto& record, Transaction*) { return sinc().put(record); }
std::optional<ProdGrupoDto> ProdGrupoService::onDeleteBaseCentralizada(const ProdGrupoDto& record) { return sinc().put(record); }
