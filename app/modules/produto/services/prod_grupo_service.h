#pragma once

#include <memory>

#include "modules/produto/repositories/prod_grupo_repository_local.h"
#include "modules/produto/services/i_prod_grupo_service.h"
#include "modules/produto/services/i_produto_sinc_services.h"
#include "shared/repositories/base_service.h"

// Groups with their subgroups, written through to the centralised base while it is active;
// without its synchronisation service the save is refused then, never stored only here.
class ProdGrupoService : public BaseService<ProdGrupoDto>, public IProdGrupoService {
public:
    explicit ProdGrupoService(std::shared_ptr<ProdGrupoRepositoryLocal> repository,
                              std::shared_ptr<IGrupoSincService> sinc = nullptr);

    std::optional<ProdGrupoDto> getById(const std::optional<QString>& id, bool deleted = false) const override
    {
        return BaseService<ProdGrupoDto>::getById(id, deleted);
    }
    std::vector<ProdGrupoDto> getGrupos() const override { return getAll(); }
    std::optional<ProdGrupoDto> getGrupoPadrao() const override;
    std::vector<ProdGrupoDto> getGruposWithSubgrupoIFood() const override;
    ProdGrupoDto getGrupoFromResponse(const QString& descricao) const override;
    // With the base active the id goes to it as a patch first, then here.
    void updateIdIFood(const ProdGrupoDto& grupo) override;
    // With the base active every live group goes to it with the ids cleared first, then the
    // ids are cleared here.
    void removerTodosIdIFood() override;

    ProdGrupoDto onPostBaseCentralizada(const ProdGrupoDto& record) override;
    ProdGrupoDto onPutBaseCentralizada(const ProdGrupoDto& record, Transaction* txn) override;
    std::optional<ProdGrupoDto> onDeleteBaseCentralizada(const ProdGrupoDto& record) override;
    void onPatchBaseCentralizada(const JsonPatchDocument& document) override;

private:
    IGrupoSincService& sinc() const;
    std::shared_ptr<ProdGrupoRepositoryLocal> grupos_;
    std::shared_ptr<IGrupoSincService> sinc_;
};
