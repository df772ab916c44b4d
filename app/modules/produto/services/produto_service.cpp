/*
 * Reads products through filtered queries and sends their changes to the centralised base or to
 * the local database. The query methods share one helper, with values bound in the order of their
 * placeholders. Code and iFood changes take one of two paths: a single patch while the base is
 * active, direct repository writes otherwise. The save hooks merge the server's answer into a copy
 * of the record. The last method clears iFood pizza ids no longer in use, telling the base before
 * it touches the local rows.
 */
#include "modules/produto/services/produto_service.h"

#include "modules/produto/services/prod_composicao_item_service.h"
#include "modules/produto/services/prod_grupo_service.h"
#include "shared/sqflite/sqflite_helper.h"

namespace {
// Builds the placeholders of an IN list, so 3 gives "?, ?, ?". Callers must bind exactly as many
// values and keep an empty list from getting here.
QString marcadores(qsizetype n)
{
    QStringList m;
    for (qsizetype i = 0; i < n; ++i) m << QStringLiteral("?");
    return m.join(QStringLiteral(", "));
}
}  // namespace

ProdutoService::ProdutoService(std::shared_ptr<ProdutoRepositoryLocal> repository, std::shared_ptr<IProdutoSincService> sinc)
    : BaseService<ProdutoDto>(repository), produtos_(std::move(repository)), sinc_(std::move(sinc))
{
}

std::vector<ProdutoDto> ProdutoService::consulta(const QString& where, const QVariantList& args, Transaction* txn) const
{
    QueryOptions o;
    o.where = where;
    o.whereArgs = args;
    o.txn = txn;
    return produtos_->getAll(o);
}

std::vector<ProdutoDto> ProdutoService::getByListIds(const QStringList& ids, Transaction* txn) const
{
    // No ids means no products; the query is skipped rather than run with an empty IN list.
    if (ids.isEmpty()) return {};
    QVariantList args;
    for (const QString& id : ids) args << id;
    return consulta(QStringLiteral("produto.id_produto in (") + marcadores(ids.size()) + QLatin1Char(')'), args, txn);
}

std::vector<ProdutoDto> ProdutoService::getByCodigoBarras(const QString& codigoBarras) const
{
    // The repository reads a blank code as no filter at all: here it is no product.
    if (codigoBarras.trimmed().isEmpty()) return {};
    return produtos_->getByFilters(codigoBarras);
}

bool ProdutoService::existsProdutoAtivo(const QString& codigoBarras) const
{
    return produtos_->existsProdutoAtivo(std::nullopt, codigoBarras);
}

std::vector<ProdutoDto> ProdutoService::getProdutosTipoNormal() const
{
    return consulta(QStringLiteral("tipo_produto_composicao = ?"), {1});
}

std::vector<ProdutoDto> ProdutoService::getApenasProdutosComEstoque() const
{
    // Stock only filters products of type 1. A type 2 product with zero stock is still returned, a
    // type 1 product with zero stock is not.
    return consulta(QStringLiteral("(qtd_estoque > ? OR tipo_produto_composicao <> ?)"), {0, 1});
}

std::vector<ProdutoDto> ProdutoService::getProdutosVendidoCatalogo() const
{
    return consulta(QStringLiteral("vendido_no_catalogo = ?"), {1});
}

std::vector<ProdutoDto> ProdutoService::getProdutosExibidosNoMenuDigital() const
{
    return consulta(QStringLiteral("exibido_no_menu_digital = ?"), {1});
}

std::vector<ProdutoDto> ProdutoService::getProdutosBalancaEtiquetadora() const
{
    // Both conditions count: an enabled product without a code is left out, as is a code whose
    // flag is off.
    return consulta(QStringLiteral("codigo_produto_balanca_etiquetadora_habilitado = ? AND "
                                   "codigo_produto_balanca_etiquetadora IS NOT NULL"),
                    {1});
}

std::vector<ProdutoDto> ProdutoService::getMultissaboresIFood(const std::optional<QStringList>& idsProdutos) const
{
    QString where = QStringLiteral("tipo_produto_composicao = ? AND vendido_no_ifood = ?");
    QVariantList args{2, 1};
    if (idsProdutos) {
        // An absent list means no restriction, while an empty one means no products.
        if (idsProdutos->isEmpty()) return {};
        where += QStringLiteral(" AND produto.id_produto in (") + marcadores(idsProdutos->size()) + QLatin1Char(')');
        // Appended after the two fixed values, because the IN placeholders come last in the
        // condition.
        for (const QString& id : *idsProdutos) args << id;
    }
    return consulta(where, args);
}

void ProdutoService::updateCodigo(const std::vector<ProdutoDto>& produtos, bool ncm)
{
    if (BaseCentralizadaContext::ativada()) {
        // All products go in one patch, one operation each. A product without the code sends JSON
        // null, so the code is cleared there.
        std::vector<Operations> ops;
        for (const ProdutoDto& p : produtos) {
            const std::optional<QString>& codigo = ncm ? p.ncm : p.cest;
            ops.push_back({ncm ? QStringLiteral("Ncm") : QStringLiteral("Cest"),
                           codigo ? nlohmann::ordered_json(codigo->toStdString()) : nlohmann::ordered_json(),
                           p.base.id.value_or(QString()), std::nullopt});
        }
        updatePatch(std::move(ops));
        // No local write happens here on this path; the patch hook stores the products that the
        // server answers with.
        return;
    }
    auto db = SQFLiteHelper::getDb();
    // One transaction for the whole list: the codes become permanent together at the commit, and
    // none do if an update throws before it.
    Transaction txn(*db);
    for (const ProdutoDto& p : produtos) {
        if (ncm) produtos_->updateNcm(p, txn);
        else produtos_->updateCest(p, txn);
    }
    txn.commit();
}

void ProdutoService::updateNcm(const std::vector<ProdutoDto>& produtos) { updateCodigo(produtos, true); }
void ProdutoService::updateCest(const std::vector<ProdutoDto>& produtos) { updateCodigo(produtos, false); }

void ProdutoService::updateIdIFood(const ProdutoDto& produto)
{
    if (!BaseCentralizadaContext::ativada()) {
        produtos_->updateIdIFood(produto);
        return;
    }
    const QString id = produto.base.id.value_or(QString());
    // The id and the sold flag travel in the same patch, so the server receives them together. An
    // absent id is sent as JSON null.
    std::vector<Operations> ops;
    ops.push_back({QStringLiteral("IdProdutoIFood"),
                   produto.idProdutoIFood ? nlohmann::ordered_json(produto.idProdutoIFood->toStdString()) : nlohmann::ordered_json(),
                   id, 0});
    ops.push_back({QStringLiteral("VendidoNoIFood"), nlohmann::ordered_json(produto.vendidoNoIFood), id, 0});
    updatePatch(std::move(ops));
}

IProdutoSincService& ProdutoService::sinc() const
{
    // A missing service is accepted at construction and only refused here, when something has to
    // be sent.
    if (!sinc_)
        throw AppException(QStringLiteral("A sincronização de produtos com a base centralizada não está disponível. "
                                          "O produto não foi salvo."));
    return *sinc_;
}

namespace {
// What the local write takes from the server's copy.
void copiarResposta(ProdutoDto& record, const ProdutoDto& answer, bool codigoBalanca)
{
    // The fields not listed here keep the values of the record that was sent. The lists are
    // replaced whole, not merged entry by entry.
    record.base = answer.base;
    record.codigosBarras = answer.codigosBarras;
    record.complementos = answer.complementos;
    record.ajustesEstoques = answer.ajustesEstoques;
    record.precosPlataforma = answer.precosPlataforma;
    record.codigoProduto = answer.codigoProduto;
    // Left out on deletion, where the record keeps its own scale code.
    if (codigoBalanca) record.codigoProdutoBalancaEtiquetadora = answer.codigoProdutoBalancaEtiquetadora;
}

void propagarExclusaoComplementos(ProdutoDto& record)
{
    // A removed add-on group passes its deletion time to its entries, replacing any time they had.
    // Entries of a live group are not touched.
    for (ProdComplementoDto& c : record.complementos)
        if (c.base.dataHoraDeletado)
            for (ProdComplementoItemDto& item : c.itens) item.base.dataHoraDeletado = c.base.dataHoraDeletado;
}
}  // namespace

ProdutoDto ProdutoService::onPostBaseCentralizada(const ProdutoDto& record)
{
    ProdutoDto copia = record;
    copiarResposta(copia, sinc().post(record), true);
    return copia;
}

ProdutoDto ProdutoService::onPutBaseCentralizada(const ProdutoDto& record, Transaction*)
{
    ProdutoDto copia = record;
    // Must come before the send, so the server receives the entries of a removed group as removed
    // too.
    propagarExclusaoComplementos(copia);
    copiarResposta(copia, sinc().put(copia), true);
    return copia;
}

std::optional<ProdutoDto> ProdutoService::onDeleteBaseCentralizada(const ProdutoDto& record)
{
    ProdutoDto copia = record;
    // Bar codes and platform prices take the product's deletion time. Add-on groups do not: they
    // only pass their own time down, if they have one.
    for (ProdCodBarrasDto& c : copia.codigosBarras) c.base.dataHoraDeletado = copia.base.dataHoraDeletado;
    for (ProdPrecoPlataformaDto& p : copia.precosPlataforma) p.base.dataHoraDeletado = copia.base.dataHoraDeletado;
    propagarExclusaoComplementos(copia);
    copiarResposta(copia, sinc().put(copia), false);
    return copia;
}

void ProdutoService::onPatchBaseCentralizada(const JsonPatchDocument& document)
{
    // The answer decides between insert and update, as the server may return a product this
    // database does not have yet.
    for (ProdutoDto& p : sinc().updatePatch(document)) {
        if (p.base.isNew()) produtos_->save(p, true);
        else produtos_->update(p, true);
    }
}

void ProdutoService::limparIdsPizzaInutilizados(ProdGrupoService& grupoService, ProdComposicaoItemService& composicaoService)
{
    auto db = SQFLiteHelper::getDb();
    // Every subgroup with a pizza category, and whether one of its multi-flavour products is
    // still sold there (then it keeps its ids).
    const auto rows = db->query(QStringLiteral(
        "SELECT s.id_prod_subgrupo, s.id_prod_grupo, EXISTS (SELECT 1 FROM produto p WHERE p.id_prod_subgrupo = s.id_prod_subgrupo AND "
        "p.tipo_produto_composicao = 2 AND p.vendido_no_ifood = 1 AND p.data_hora_deletado IS NULL) AS vendido FROM prod_subgrupo s "
        "WHERE COALESCE(s.id_prod_subgrupo_ifood, '') <> ''"));
    // Leaving here also guarantees that the IN lists built from these subgroups are never empty.
    // Removed products do not count as sold in the query above.
    if (rows.empty()) return;
    // `args`: every such subgroup, whose products not sold lose their ids; `ids`: those cleared.
    QVariantList args;
    QVariantList ids;
    QStringList grupos;
    for (const auto& r : rows) {
        const QString sub = r.optText(u"id_prod_subgrupo").value_or(QString());
        args << sub;
        // Column 2 is the sold flag. If subgroup A still sells and B does not, `args` holds A and
        // B but `ids` only B: A keeps its own ids, while its unsold products are still cleaned.
        if (r.value(2).toInt() != 0) continue;
        ids << sub;
        const QString g = r.optText(u"id_prod_grupo").value_or(QString());
        // A group is listed once even if several of its subgroups are cleared, so it is sent once.
        if (!grupos.contains(g)) grupos << g;
    }
    const QString m = marcadores(args.size());
    // With the base active it is told first (iFood no longer holds these): a refused send leaves
    // the ids here, so the next subgroup row finds them again.
    if (BaseCentralizadaContext::ativada()) {
        // Each link is paired with an absent topping id, which is what clears it. The selection
        // matches the local update further down, so both sides drop the same ids.
        std::vector<std::pair<QString, std::optional<QString>>> toppings;
        QStringList produtos;
        for (const auto& r : db->query(QStringLiteral("SELECT id_prod_composicao_item FROM prod_composicao_item WHERE id_topping_pizza_ifood IS NOT NULL AND "
                                                      "id_produto_composto IN (SELECT id_produto FROM produto WHERE tipo_produto_composicao = 2 AND "
                                                      "vendido_no_ifood = 0 AND id_prod_subgrupo IN (") + m + QStringLiteral("))"),
                                       args))
            toppings.emplace_back(r.optText(u"id_prod_composicao_item").value_or(QString()), std::nullopt);
        // Read before anything is sent, so this list does not depend on what the answers change
        // locally.
        for (const auto& r : db->query(QStringLiteral("SELECT id_produto FROM produto WHERE id_produto_ifood IS NOT NULL AND tipo_produto_composicao = 2 "
                                                      "AND vendido_no_ifood = 0 AND id_prod_subgrupo IN (") + m + QLatin1Char(')'),
                                       args))
            produtos << r.optText(u"id_produto").value_or(QString());
        // Without affected links or products no empty patch is sent.
        if (!toppings.empty()) {
            std::vector<ProdComposicaoItemDto> itens;
            itens.reserve(toppings.size());
            for (const auto& [sabor, opcao] : toppings) {
                // Only the record id and the topping id are filled, the two values this patch is
                // about.
                ProdComposicaoItemDto l;
                l.base.id = sabor;
                l.idToppingPizzaIFood = opcao;
                itens.push_back(std::move(l));
            }
            composicaoService.updateIdIFood(itens);
        }
        if (!produtos.isEmpty()) {
            std::vector<Operations> ops;
            ops.reserve(size_t(produtos.size()));
            // The JSON null removes the product's id. The sold flag is not sent, since these
            // products were selected for already having it off.
            for (const QString& id : produtos) ops.push_back({QStringLiteral("IdProdutoIFood"), nlohmann::ordered_json(), id, std::nullopt});
            updatePatch(std::move(ops));
        }
        for (const QString& idGrupo : grupos) {
            // Asks with `deleted` set, because the subgroup query does not filter out removed
            // rows. A group that is still not found is skipped.
            std::optional<ProdGrupoDto> g = grupoService.getById(idGrupo, true);
            if (!g) continue;
            g->prodSubgrupos = SharedList<ProdSubgrupoDto>(g->prodSubgrupos.items());
            // The group is sent with its full subgroup list; those outside `ids` go with their
            // iFood ids intact.
            for (ProdSubgrupoDto& sg : g->prodSubgrupos)
                if (ids.contains(sg.base.id.value_or(QString()))) {
                    sg.idSubgrupoIFood.reset();
                    sg.idItemPizzaIFood.reset();
                    sg.idItemProductPizzaIFood.reset();
                    sg.idGrupoOpcoesTamanhosPizzaIFood.reset();
                    sg.idGrupoOpcoesMassasPizzaIFood.reset();
                    sg.idGrupoOpcoesBordasPizzaIFood.reset();
                    sg.idGrupoOpcoesSaboresPizzaIFood.reset();
                }
            // The hook is called directly because it only sends. Its answer is dropped, and the
            // local columns are cleared by the statement below.
            grupoService.onPutBaseCentralizada(*g, nullptr);
        }
    }
    // Each step keeps its own result. The change time is left alone: these writes record the
    // push's own results and must not queue anything again.
    if (!ids.isEmpty())
        db->execute(QStringLiteral("UPDATE prod_subgrupo SET id_prod_subgrupo_ifood = NULL, id_item_pizza_ifood = NULL, id_item_product_pizza_ifood = NULL, "
                                   "id_grupo_opcoes_tamanhos_pizza_ifood = NULL, id_grupo_opcoes_massas_pizza_ifood = NULL, "
                                   "id_grupo_opcoes_bordas_pizza_ifood = NULL, id_grupo_opcoes_sabores_pizza_ifood = NULL "
                                   "WHERE id_prod_subgrupo IN (") + marcadores(ids.size()) + QLatin1Char(')'),
                        ids);
    // Uses `args`, not `ids`: an unsold product loses its toppings even where another product
    // keeps the subgroup in use.
    db->execute(QStringLiteral("UPDATE prod_composicao_item SET id_topping_pizza_ifood = NULL WHERE "
                               "id_topping_pizza_ifood IS NOT NULL AND id_produto_composto IN (SELECT id_produto FROM produto WHERE "
                               "tipo_produto_composicao = 2 AND vendido_no_ifood = 0 AND id_prod_subgrupo IN (") + m + QStringLiteral("))"),
                args);
    // The product's own flag decides, so a product still sold keeps its id here. Rows already
    // without an id are not written again.
    db->execute(QStringLiteral("UPDATE produto SET id_produto_ifood = NULL WHERE id_produto_ifood IS NOT NULL AND "
                               "tipo_produto_composicao = 2 AND vendido_no_ifood = 0 AND id_prod_subgrupo IN (") + m + QLatin1Char(')'),
                args);
}
