/*
 * Finds product groups and carries their changes to the centralised base. The hooks at the end
 * only talk to the synchronisation service, so the methods that change iFood ids send first and
 * then write the local rows themselves. An exception from the send therefore skips the local
 * write.
 */
#include "modules/produto/services/prod_grupo_service.h"

// The base class is initialised before the members, so it receives the repository before the
// pointer is moved from.
ProdGrupoService::ProdGrupoService(std::shared_ptr<ProdGrupoRepositoryLocal> repository, std::shared_ptr<IGrupoSincService> sinc)
    : BaseService<ProdGrupoDto>(repository), grupos_(std::move(repository)), sinc_(std::move(sinc))
{
}

std::optional<ProdGrupoDto> ProdGrupoService::getGrupoPadrao() const
{
    // Counted by rows: a second live group hides the default even with no live subgroup.
    if (grupos_->getNumberOfRows().value_or(0) != 1) return std::nullopt;
    return getFirst();
}

std::vector<ProdGrupoDto> ProdGrupoService::getGruposWithSubgrupoIFood() const
{
    QueryOptions o;
    // Names a subgroup column, so it relies on the repository's group query joining that table.
    o.where = QStringLiteral("prod_subgrupo.id_prod_subgrupo_ifood IS NOT NULL");
    return grupos_->getAll(o);
}

ProdGrupoDto ProdGrupoService::getGrupoFromResponse(const QString& descricao) const
{
    const QString procurado = descricao.toLower();
    // The first match wins. Without one the caller gets a group holding only the description, not
    // yet stored.
    for (ProdGrupoDto& g : getAll())
        if (g.descricao.value_or(QString()).toLower() == procurado) return g;
    ProdGrupoDto novo;
    novo.descricao = descricao;
    return novo;
}

void ProdGrupoService::updateIdIFood(const ProdGrupoDto& grupo)
{
    // The centralised base first: a refused patch leaves the id here as it was.
    if (BaseCentralizadaContext::ativada()) {
        // A missing id is sent as JSON null, which clears it there instead of leaving it out of
        // the patch.
        std::vector<Operations> ops;
        ops.push_back({QStringLiteral("IdGrupoIFood"),
                       grupo.idProdGrupoIFood ? nlohmann::ordered_json(grupo.idProdGrupoIFood->toStdString())
                                              : nlohmann::ordered_json(),
                       grupo.base.id.value_or(QString()), 0});
        updatePatch(std::move(ops));
    }
    // Needed in both cases, because this class's patch hook only sends and stores nothing.
    grupos_->updateIdIFood(grupo);
}

void ProdGrupoService::removerTodosIdIFood()
{
    if (BaseCentralizadaContext::ativada()) {
        for (ProdGrupoDto g : getAll()) {
            g.idProdGrupoIFood.reset();
            // The list is rebuilt from its items before they are edited, so the clearing works on
            // this copy's own list.
            g.prodSubgrupos = SharedList<ProdSubgrupoDto>(g.prodSubgrupos.items());
            for (ProdSubgrupoDto& s : g.prodSubgrupos) {
                s.idSubgrupoIFood.reset();
                s.idItemPizzaIFood.reset();
                s.idItemProductPizzaIFood.reset();
                s.idGrupoOpcoesTamanhosPizzaIFood.reset();
                s.idGrupoOpcoesMassasPizzaIFood.reset();
                s.idGrupoOpcoesBordasPizzaIFood.reset();
                s.idGrupoOpcoesSaboresPizzaIFood.reset();
            }
            // Groups are sent one by one; if one is refused, the local clearing below does not run
            // and a repeated call sends them all again.
            onPutBaseCentralizada(g, nullptr);
        }
    }
    grupos_->removerTodosIdIFood();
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

std::optional<ProdGrupoDto> ProdGrupoService::onDeleteBaseCentralizada(const ProdGrupoDto& record)
{
    // Every subgroup goes with the group, at the group's time, also one removed earlier.
    ProdGrupoDto copia = record;
    // A list of its own keeps the deletion times out of the caller's record.
    copia.prodSubgrupos = SharedList<ProdSubgrupoDto>(record.prodSubgrupos.items());
    for (ProdSubgrupoDto& s : copia.prodSubgrupos) s.base.dataHoraDeletado = record.base.dataHoraDeletado;
    // The deletion travels as an ordinary update that carries the deletion times.
    return sinc().put(copia);
}

void ProdGrupoService::onPatchBaseCentralizada(const JsonPatchDocument& document) { sinc().updatePatch(document); }
