/*
 * Sends add-on groups and single add-on items to the centralised base and keeps the local copy in
 * step with its answers. The group service supplies the hooks for BaseService, while the item
 * service orders the steps itself: remote call first, then the repository. Both accept a null
 * synchronisation service and throw only when something has to be sent.
 */
#include "modules/produto/services/prod_complemento_service.h"

// The base class is initialised before the members, so it takes its copy of the pointer before
// complementos_ moves it; both then share one repository.
ProdComplementoService::ProdComplementoService(std::shared_ptr<ProdComplementoRepositoryLocal> repository,
                                               std::shared_ptr<IComplementoSincService> sinc)
    : BaseService<ProdComplementoDto>(repository), complementos_(std::move(repository)), sinc_(std::move(sinc))
{
}

std::vector<ProdComplementoDto> ProdComplementoService::getByIdSubgrupo(const QString& idSubgrupo) const
{
    return complementos_->getByIdSubgrupo(idSubgrupo);
}

void ProdComplementoService::removerTodosIdIFood(const std::optional<QStringList>& idsComplementos)
{
    complementos_->removerTodosIdIFood(idsComplementos);
}

IComplementoSincService& ProdComplementoService::sinc() const
{
    if (!sinc_)
        throw AppException(QStringLiteral("A sincronização de complementos com a base centralizada não está disponível. "
                                          "O complemento não foi salvo."));
    return *sinc_;
}

ProdComplementoDto ProdComplementoService::onPostBaseCentralizada(const ProdComplementoDto& record)
{
    return sinc().post(record);
}

ProdComplementoDto ProdComplementoService::onPutBaseCentralizada(const ProdComplementoDto& record, Transaction*)
{
    return sinc().put(record);
}

// A deletion travels as a PUT of the group carrying its deletion time, so that time must already
// be set in the record.
std::optional<ProdComplementoDto> ProdComplementoService::onDeleteBaseCentralizada(const ProdComplementoDto& record)
{
    // The items go with their group, with its time.
    ProdComplementoDto copia = record;
    // The copy gets an item list of its own, so the times set below do not reach the caller's
    // record.
    copia.itens = SharedList<ProdComplementoItemDto>(record.itens.items());
    // An item deleted earlier keeps its own time.
    for (ProdComplementoItemDto& i : copia.itens)
        if (!i.base.dataHoraDeletado) i.base.dataHoraDeletado = record.base.dataHoraDeletado;
    return sinc().put(copia);
}

// ---- one item ----

ProdComplementoItemService::ProdComplementoItemService(std::shared_ptr<ProdComplementoItemRepositoryLocal> repository,
                                                       std::shared_ptr<IComplementoItemSincService> sinc)
    : itens_(std::move(repository)), sinc_(std::move(sinc))
{
}

IComplementoItemSincService& ProdComplementoItemService::sinc() const
{
    if (!sinc_)
        throw AppException(QStringLiteral("A sincronização de itens de complemento com a base centralizada não está "
                                          "disponível. O item não foi salvo."));
    return *sinc_;
}

// An answer without a record counts as a failure, so save stops before the local write.
ProdComplementoItemDto ProdComplementoItemService::onSincToCloud(const ProdComplementoItemDto& record)
{
    std::optional<ProdComplementoItemDto> resposta = sinc().post(record);
    if (!resposta) throw AppException(QStringLiteral("A base centralizada não devolveu o item de complemento salvo."));
    return std::move(*resposta);
}

// With a remote send the caller's record is replaced by the server's copy, and that copy is what
// gets stored. The same flag tells the repository which of the two cases it is.
QString ProdComplementoItemService::save(ProdComplementoItemDto& record, bool enviar)
{
    const bool remoto = enviar || BaseCentralizadaContext::ativada();
    // The remote call comes first and outside any transaction: a failure writes nothing here.
    if (remoto) record = onSincToCloud(record);
    return itens_->save(record, remoto);
}

void ProdComplementoItemService::updatePatch(std::vector<Operations> operations)
{
    // Stable, so several operations on one record keep the order the caller gave them.
    std::stable_sort(operations.begin(), operations.end(), [](const Operations& a, const Operations& b) { return a.id < b.id; });
    JsonPatchDocument doc;
    for (size_t i = 0; i < operations.size(); ++i) {
        // One id per operation, repeats included: operations for B, A, A give the ids A, A, B and,
        // if none had an index, positions 0, 1, 2.
        doc.ids.push_back(operations[i].id);
        if (!operations[i].index) operations[i].index = static_cast<int>(i);
    }
    doc.operations = std::move(operations);
    onPatchBaseCentralizada(doc);
}

// Stores what the server answered, not what was sent: a record still new here is inserted, the
// others are updated.
void ProdComplementoItemService::onPatchBaseCentralizada(const JsonPatchDocument& document)
{
    for (ProdComplementoItemDto& item : sinc().updatePatch(document)) {
        if (item.base.isNew()) itens_->save(item, true);
        else itens_->update(item, true);
    }
}
