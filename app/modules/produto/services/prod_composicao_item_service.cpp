/*
 * Keeps the flavour links of multi-flavour products, locally and on the centralised base. Saving a
 * composition has two phases: prepararComposicao works out the additions and removals and passes
 * each through saveRemote, then gravarComposicaoInTransaction writes the results inside the
 * caller's transaction. Links are matched by the flavour's product id, not by their own id. The
 * iFood ids take a separate path, straight to the repository or as a patch when the centralised
 * base is active.
 */
#include "modules/produto/services/prod_composicao_item_service.h"

#include "modules/produto/dtos/produto_dto.h"

namespace {
// Two links without a flavour product both give no id and therefore compare as equal.
std::optional<QString> idSabor(const ProdComposicaoItemDto& l)
{
    return l.produtoItem ? l.produtoItem->base.id : std::nullopt;
}
}  // namespace

ProdComposicaoItemService::ProdComposicaoItemService(std::shared_ptr<ProdComposicaoItemRepositoryLocal> repository,
                                                     std::shared_ptr<IProdComposicaoItemSincService> sinc)
    : BaseService<ProdComposicaoItemDto>(repository), links_(std::move(repository)), sinc_(std::move(sinc))
{
}

std::vector<ProdComposicaoItemDto> ProdComposicaoItemService::getByProdutoComposicao(const QString& idProduto) const
{
    return links_->getByProdutoComposicao(idProduto);
}

// Unlike getByProdutoComposicao, an empty result is an error here, so the caller has at least one
// flavour to offer.
std::vector<ProdComposicaoItemDto> ProdComposicaoItemService::getSaboresParaVenda(const QString& idProduto) const
{
    std::vector<ProdComposicaoItemDto> sabores = links_->getByProdutoComposicao(idProduto);
    if (sabores.empty()) throw AppException(QStringLiteral("Nenhum sabor cadastrado para este multissabor."));
    return sabores;
}

std::vector<ProdComposicaoItemDto> ProdComposicaoItemService::getByProdutoItemComposicao(const QString& idProduto) const
{
    return links_->getByProdutoItemComposicao(idProduto);
}

// Stored links whose flavour is no longer in the current list: with A and B stored and B and C
// current, only A comes back.
std::vector<ProdComposicaoItemDto> ProdComposicaoItemService::itensDaComposicaoParaRemover(
    const std::vector<ProdComposicaoItemDto>& atuais, const std::vector<ProdComposicaoItemDto>& gravados)
{
    std::vector<ProdComposicaoItemDto> out;
    for (const ProdComposicaoItemDto& g : gravados) {
        const bool mantido = std::any_of(atuais.begin(), atuais.end(), [&](const ProdComposicaoItemDto& a) {
            return idSabor(a) == idSabor(g);
        });
        if (!mantido) out.push_back(g);
    }
    return out;
}

// With A and B stored and B and C current, C is added, B is left alone and A is marked deleted. If
// the product is not multi-flavour, nothing is added and every stored link is removed. Call it
// before opening the transaction, so that no remote call is made while one is held.
ProdComposicaoItemService::Gravacao ProdComposicaoItemService::prepararComposicao(
    const QString& idProduto, bool multissabor, const std::vector<ProdComposicaoItemDto>& atuais,
    const std::vector<ProdComposicaoItemDto>& gravados)
{
    Gravacao g;
    const std::vector<ProdComposicaoItemDto> nenhum;
    if (multissabor) {
        for (const ProdComposicaoItemDto& a : atuais) {
            // A kept flavour is not written again.
            const bool novo = std::none_of(gravados.begin(), gravados.end(),
                                           [&](const ProdComposicaoItemDto& s) { return idSabor(s) == idSabor(a); });
            if (!novo) continue;
            // Works on a copy, so the caller's list keeps its own product id and quantity.
            ProdComposicaoItemDto link = a;
            link.idProdutoComposto = idProduto;
            if (!link.qtd) link.qtd = 1.0;
            g.registros.push_back(saveRemote(link));
        }
    }
    // One time for the whole removal, so the links dropped together carry the same deletion time.
    const QDateTime agora = QDateTime::currentDateTime();
    // The empty list stands in for the current flavours when the product is not multi-flavour,
    // which makes each stored link count as removed.
    for (ProdComposicaoItemDto removido : itensDaComposicaoParaRemover(multissabor ? atuais : nenhum, gravados)) {
        removido.base.dataHoraDeletado = agora;
        g.registros.push_back(saveRemote(removido));
    }
    return g;
}

// Expects the result of prepararComposicao; when nothing changed the list is empty and nothing is
// written.
void ProdComposicaoItemService::gravarComposicaoInTransaction(Gravacao& gravacao, Transaction& txn)
{
    for (RemoteSave& r : gravacao.registros) saveOrUpdateInTransaction(r, txn);
}

void ProdComposicaoItemService::removerTodosIdIFood(const std::optional<QStringList>& ids) { links_->removerTodosIdIFood(ids); }

// While the centralised base is active the ids go out as patch operations instead of being written
// directly to the repository.
void ProdComposicaoItemService::updateIdIFood(const std::vector<ProdComposicaoItemDto>& itens)
{
    if (!BaseCentralizadaContext::ativada()) {
        links_->updateIdIFood(itens);
        return;
    }
    std::vector<Operations> ops;
    // A missing iFood id is sent as a JSON null, so removing an id is passed on as well and not
    // skipped.
    for (const ProdComposicaoItemDto& l : itens)
        ops.push_back({QStringLiteral("IdToppingPizzaIFood"),
                       l.idToppingPizzaIFood ? nlohmann::ordered_json(l.idToppingPizzaIFood->toStdString()) : nlohmann::ordered_json(),
                       l.base.id.value_or(QString()), std::nullopt});
    updatePatch(std::move(ops));
}

IProdComposicaoItemSincService& ProdComposicaoItemService::sinc() const
{
    if (!sinc_)
        throw AppException(QStringLiteral("A sincronização dos sabores com a base centralizada não está disponível. "
                                          "O multissabor não foi salvo."));
    return *sinc_;
}

// If the answer names a different flavour from the one sent, the answer's flavour is kept;
// otherwise the record's fuller object replaces it.
ProdComposicaoItemDto ProdComposicaoItemService::onPostBaseCentralizada(const ProdComposicaoItemDto& record)
{
    ProdComposicaoItemDto resposta = sinc().post(record);
    // The answer names the flavour by id; the flavour in full stays with the record.
    if (!resposta.produtoItem || resposta.produtoItem->base.id == idSabor(record)) resposta.produtoItem = record.produtoItem;
    return resposta;
}

// Follows the same flavour rule as the post, and also serves deletions.
ProdComposicaoItemDto ProdComposicaoItemService::onPutBaseCentralizada(const ProdComposicaoItemDto& record, Transaction*)
{
    ProdComposicaoItemDto resposta = sinc().put(record);
    if (!resposta.produtoItem || resposta.produtoItem->base.id == idSabor(record)) resposta.produtoItem = record.produtoItem;
    return resposta;
}

// A removal is a PUT of the link with its deletion time, which prepararComposicao has set by then.
std::optional<ProdComposicaoItemDto> ProdComposicaoItemService::onDeleteBaseCentralizada(const ProdComposicaoItemDto& record)
{
    return onPutBaseCentralizada(record, nullptr);
}

// Writes the server's copies locally, inserting those that are new here and updating the rest.
void ProdComposicaoItemService::onPatchBaseCentralizada(const JsonPatchDocument& document)
{
    for (ProdComposicaoItemDto& l : sinc().updatePatch(document)) {
        if (l.base.isNew()) links_->save(l, true);
        else links_->update(l, true);
    }
}
