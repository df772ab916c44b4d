/*
 * Reads the links between a multi-flavour product and its flavours, and maintains their
 * marketplace topping ids. A link row holds only the flavour's product id, so the two reads fetch
 * the links first and then put in the full product from the product repository. The id updates go
 * straight to SQL and touch only id_topping_pizza_ifood.
 */
#include "modules/produto/repositories/prod_composicao_item_repository_local.h"

#include <QHash>

#include "modules/produto/repositories/prod_composicao_item_schema.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "utilvano/extensions/string_extension.h"

namespace {
// Builds the placeholders of an IN list: 3 gives "?,?,?" and 0 gives an empty text. The values
// themselves are bound separately, in the same number.
QString marcasComposicao(qsizetype n)
{
    QString m;
    for (qsizetype i = 0; i < n; ++i) m += i ? QStringLiteral(",?") : QStringLiteral("?");
    return m;
}
}  // namespace

// The product repository must not be null: both reads use it unchecked.
ProdComposicaoItemRepositoryLocal::ProdComposicaoItemRepositoryLocal(std::shared_ptr<ProdutoRepositoryLocal> produtos)
    : produtos_(std::move(produtos))
{
}

const schema::Bound<ProdComposicaoItemDto>* ProdComposicaoItemRepositoryLocal::boundTable() const
{
    return &prodComposicaoItemBound();
}

void ProdComposicaoItemRepositoryLocal::createTriggers(Batch& batch) { createProdComposicaoItemTriggers(batch); }

std::vector<ProdComposicaoItemDto> ProdComposicaoItemRepositoryLocal::getByProdutoComposicao(const QString& idProduto,
                                                                                            Transaction* txn) const
{
    QueryOptions o;
    o.where = QStringLiteral("id_produto_composto = ?");
    o.whereArgs = {idProduto};
    // Both queries run on the caller's transaction when there is one, so links and products come
    // from the same state.
    o.txn = txn;
    std::vector<ProdComposicaoItemDto> links = getAll(o);
    if (links.empty()) return links;

    QStringList ids;
    QVariantList args;
    for (const ProdComposicaoItemDto& l : links)
        if (l.produtoItem && l.produtoItem->base.id && !ids.contains(*l.produtoItem->base.id)) {
            // Two links to one flavour ask for its product once, which keeps ids and args equal in
            // length.
            ids << *l.produtoItem->base.id;
            args << *l.produtoItem->base.id;
        }
    QueryOptions p;
    p.where = QStringLiteral("produto.id_produto IN (") + marcasComposicao(ids.size()) + QLatin1Char(')');
    p.whereArgs = args;
    p.txn = txn;
    QHash<QString, std::shared_ptr<ProdutoDto>> porId;
    for (ProdutoDto& produto : produtos_->getAll(p)) {
        // Copied out before the product is moved: read inside the insert call, the id could
        // already be gone, as argument order is not fixed.
        const QString id = produto.base.id.value_or(QString());
        porId.insert(id, std::make_shared<ProdutoDto>(std::move(produto)));
    }

    std::vector<std::pair<QString, ProdComposicaoItemDto>> ordenados;
    for (ProdComposicaoItemDto& l : links) {
        // An id that was not found gives a null pointer. Links to the same flavour share one
        // ProdutoDto, so a change made through one shows in the other.
        auto produto = porId.value(l.produtoItem ? l.produtoItem->base.id.value_or(QString()) : QString());
        if (!produto) continue;  // a deleted or missing flavour is not offered
        l.produtoItem = produto;
        // The sort key is computed once per link. Compared as stored, "Água" would come after
        // "Banana"; as "agua" it comes before.
        ordenados.emplace_back(removerAcentos(produto->descricao.value_or(QString()).toLower()), std::move(l));
    }
    // Stable, so flavours with equal keys keep the order in which their links were read.
    std::stable_sort(ordenados.begin(), ordenados.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ProdComposicaoItemDto> out;
    out.reserve(ordenados.size());
    for (auto& [chave, l] : ordenados) out.push_back(std::move(l));
    return out;
}

std::vector<ProdComposicaoItemDto> ProdComposicaoItemRepositoryLocal::getByProdutoItemComposicao(const QString& idProduto) const
{
    QueryOptions o;
    o.where = QStringLiteral("id_produto_item = ?");
    o.whereArgs = {idProduto};
    // Takes in the retired links too.
    o.deleted = true;
    std::vector<ProdComposicaoItemDto> links = getAll(o);
    std::optional<ProdutoDto> produto = produtos_->getById(idProduto);
    // This replaces the product holding only an id that the row read made. Each link gets its own
    // copy here, and a link left with none cannot be written back, since the produtoItem column
    // refuses it.
    for (ProdComposicaoItemDto& l : links)
        l.produtoItem = produto ? std::make_shared<ProdutoDto>(*produto) : nullptr;
    return links;
}

void ProdComposicaoItemRepositoryLocal::removerTodosIdIFood(const std::optional<QStringList>& ids)
{
    // An absent list and an empty one mean opposite things: absent leaves out the WHERE and clears
    // the whole table, retired links included, while empty must clear nothing.
    if (ids && ids->isEmpty()) return;
    QString sql = QStringLiteral("UPDATE prod_composicao_item SET id_topping_pizza_ifood = NULL");
    QVariantList args;
    if (ids) {
        sql += QStringLiteral(" WHERE id_prod_composicao_item IN (") + marcasComposicao(ids->size()) + QLatin1Char(')');
        for (const QString& id : *ids) args << id;
    }
    try {
        SQFLiteHelper::getDb()->execute(sql, args);
    } catch (const SqliteException& e) {
        SQFLiteHelper::throwable(e, e.stackTrace(), getTableName(), std::nullopt, Operacao::Delete);
    }
}

void ProdComposicaoItemRepositoryLocal::updateIdIFood(const std::vector<ProdComposicaoItemDto>& itens)
{
    auto db = SQFLiteHelper::getDb();
    for (const ProdComposicaoItemDto& l : itens) {
        // The try sits inside the loop so that an error is reported with the id of the link that
        // failed.
        try {
            db->execute(QStringLiteral("UPDATE prod_composicao_item SET id_topping_pizza_ifood = ? WHERE id_prod_composicao_item = ?"),
                        {repo_detail::idVariant(l.idToppingPizzaIFood), repo_detail::idVariant(l.base.id)});
        } catch (const SqliteException& e) {
            SQFLiteHelper::throwable(e, e.stackTrace(), getTableName(), l.base.id, Operacao::Update);
        }
    }
}

ProdComposicaoItemRepositoryLocal::~ProdComposicaoItemRepositoryLocal() = default;

// The header declares these instantiations extern, so they have to be defined once, here, for the
// program to link.
template class BaseRepositoryLocal<ProdComposicaoItemDto>;
template class EntityRepositoryLocal<ProdComposicaoItemDto>;
template class SingleTableRepositoryLocal<ProdComposicaoItemDto>;
