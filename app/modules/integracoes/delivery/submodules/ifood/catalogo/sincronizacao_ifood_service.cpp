/*
 * Sends the rows waiting in the local queue to the iFood catalogue and, when asked or when the
 * catalogue has to be rebuilt, empties that catalogue and the ids stored from it. A push reads the
 * queue, checks the catalogue version, then sends groups, multi-flavour subgroups and products in
 * that order, because a product's item needs its category's id. An id iFood gives is stored
 * locally before later requests use it, and copied to the centralised base when that is active. A
 * row leaves the queue after its requests succeed, so a push that stops halfway is resumed by the
 * next one. Through a push, emUso_ holds the settings row, leituras_ the records read for the
 * products step and feitas_ the finished rows not yet deleted.
 */
#include "modules/integracoes/delivery/submodules/ifood/catalogo/sincronizacao_ifood_service.h"

#include <map>
#include <set>

#include <QThread>

#include "modules/integracoes/delivery/submodules/ifood/api/api_ifood.h"
#include "modules/integracoes/delivery/submodules/ifood/catalogo/catalogo_ifood.h"
#include "modules/integracoes/delivery/submodules/ifood/repositories/sincronizacao_ifood_repository_local.h"
#include "modules/integracoes/delivery/submodules/ifood/services/configuracao_ifood_service.h"
#include "modules/produto/repositories/prod_complemento_repository_local.h"
#include "modules/produto/repositories/prod_composicao_item_repository_local.h"
#include "modules/produto/repositories/prod_grupo_repository_local.h"
#include "shared/sqflite/sqflite_helper.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/produto/services/prod_complemento_service.h"
#include "modules/produto/services/prod_composicao_item_service.h"
#include "modules/produto/services/prod_foto_service.h"
#include "modules/produto/services/prod_grupo_service.h"
#include "modules/produto/services/produto_service.h"
#include "utilvano/exceptions/app_exception.h"

namespace {

// Blank text counts as no id, the same as an absent value, so a column holding spaces leads to a
// create and not to an update with an empty path variable.
bool temId(const std::optional<QString>& id) { return id && !id->trimmed().isEmpty(); }

bool baseAtiva() { return BaseCentralizadaContext::ativada(); }

// The merchant and catalogue ids are not given here: executar puts them in front of the variables
// passed. A request handed straight to api_ must bring its own, as atualizarCatalogId does.
ApiIFoodRequest pedido(ApiIFoodMethod metodo, const QString& path, IFoodPares variaveis = {}, std::optional<QByteArray> corpo = std::nullopt)
{
    ApiIFoodRequest r;
    r.method = metodo;
    r.path = path;
    r.pathVariables = std::move(variaveis);
    r.data = std::move(corpo);
    return r;
}

// The :merchant_id part is filled from the settings in executar, so paths built on this prefix
// have to go through it.
const QString kBase = QStringLiteral("/catalog/v2.0/merchants/:merchant_id");

// Rows done but not yet deleted: past this many they go in a commit of their own.
constexpr size_t kFeitasPorVez = 50;

}  // namespace

// What a products step reads once: only the push writes these while it runs, and it keeps the
// records in hand up to date with what it writes.
struct SincronizacaoIFoodService::Leituras {
    // Keyed by group id. The value is optional so that a group not found is remembered too and not
    // looked up again for each product.
    std::map<QString, std::optional<ProdGrupoDto>> grupos;
    struct Complementos {
        // syncOption receives these records by reference, so an iFood id gained for the first
        // product of a subgroup is seen by the next one, which then updates the option group
        // instead of creating a second.
        std::vector<ProdComplementoDto> lista;
        // Per add-on, its items as the links read them (deleted ones included).
        std::map<QString, std::vector<ProdComplementoItemDto>> itens;
    };
    // Keyed by subgroup id and filled when the first product of that subgroup is sent.
    std::map<QString, Complementos> porSubgrupo;
    // Add-ons whose copy the base got in this push.
    std::set<QString> enviados;
    // The add-ons' bodies, the same for every product of the subgroup; the key holds the
    // iFood id the body was made with.
    std::map<QString, QByteArray> corpos;
};

// During a products step montar runs once per key and later calls get the stored bytes; outside it
// the body is made on each call. The key must therefore change with whatever changes the body. Its
// first letter keeps apart bodies of one record: "G|7|abc" is add-on 7 as an option group,
// "V|7|abc" the same add-on as a link.
QByteArray SincronizacaoIFoodService::corpo(const QString& chave, const std::function<QByteArray()>& montar)
{
    if (!leituras_) return montar();
    auto it = leituras_->corpos.find(chave);
    if (it == leituras_->corpos.end()) it = leituras_->corpos.emplace(chave, montar()).first;
    return it->second;
}

SincronizacaoIFoodService::SincronizacaoIFoodService(Dependencias d) : d_(std::move(d))
{
    // These seven must be supplied; the other dependencies get defaults below.
    if (!d_.configuracao || !d_.fila || !d_.grupos || !d_.produtos || !d_.produtoService || !d_.complementos || !d_.fotos)
        throw ArgumentError(QStringLiteral("dependencias"), QStringLiteral("Must not be null"));
    // Tests or callers may pass their own wait; the default blocks the calling thread for the
    // whole time.
    if (!d_.esperar) d_.esperar = [](std::chrono::milliseconds ms) { QThread::msleep(static_cast<unsigned long>(ms.count())); };
    // The order of these defaults matters: the composition service further down is built on this
    // repository, which must exist by then.
    if (!d_.composicoes) d_.composicoes = std::make_shared<ProdComposicaoItemRepositoryLocal>(d_.produtos);
    if (!d_.complementoService) d_.complementoService = std::make_shared<ProdComplementoService>(d_.complementos);
    if (!d_.composicaoService) d_.composicaoService = std::make_shared<ProdComposicaoItemService>(d_.composicoes);
    api_ = std::make_unique<ApiIFood>(d_.configuracao);
}

// Defined in this file because destroying the unique_ptr members needs the complete types they
// point to.
SincronizacaoIFoodService::~SincronizacaoIFoodService() = default;

int SincronizacaoIFoodService::quantidadeItensParaSincronizar() { return d_.fila->count(); }

bool SincronizacaoIFoodService::podeSalvarSincronizacao(const SincronizacaoIFoodDto& dto) { return d_.fila->podeSalvarSincronizacao(dto); }

void SincronizacaoIFoodService::save(SincronizacaoIFoodDto& dto) { d_.fila->save(dto); }

// Reads the row anew on each call and throws when iFood was never set up. Requests go through the
// copy executar keeps in emUso_ instead.
ConfiguracaoIFoodDto SincronizacaoIFoodService::config()
{
    const std::optional<ConfiguracaoIFoodDto> c = d_.configuracao->getFirst();
    if (!c) throw AppException(QStringLiteral("Configuração do iFood não realizada."));
    return *c;
}

// For requests where no error status is acceptable: whatever the client raises goes on to the
// caller. The body is empty when a write was answered with 204.
QByteArray SincronizacaoIFoodService::executar(ApiIFoodRequest r) { return executar(std::move(r), {}).body; }

// A status listed in esperados comes back as an answer for the caller to test, as in the "status
// == 404" checks below, instead of as an exception.
ApiIFoodResposta SincronizacaoIFoodService::executar(ApiIFoodRequest r, const QList<int>& esperados)
{
    // Loaded by the first request and reused by the following ones, so a change to the stored
    // settings is not seen until emUso_ is reset. That is why atualizarCatalogId resets it after
    // saving a new catalogue id.
    if (!emUso_) emUso_ = std::make_unique<ConfiguracaoIFoodDto>(config());
    ConfiguracaoIFoodDto& c = *emUso_;
    // The two prepends leave :merchant_id first, then :catalog_id, then the request's own
    // variables. An id missing from the settings is passed as empty text.
    r.pathVariables.prepend({QStringLiteral(":catalog_id"), c.catalogId.value_or(QString())});
    r.pathVariables.prepend({QStringLiteral(":merchant_id"), c.merchantId.value_or(QString())});
    try {
        return api_->execute(r, c, esperados);
    } catch (const ApiIFoodException& e) {
        // The client raises on a 204 (the poller's "nothing new"); for a write it is plain success.
        if (e.statusCode() == 204 && r.method != ApiIFoodMethod::Get) return {204, {}};
        // Rethrown as it is, because sincronizarUmaVez chooses its recovery by the exception's
        // exact type.
        throw;
    }
}

// ---- the push ----

namespace {

// The settings row, the base address and the extra certificates are read afresh by each push
// and clearing, and forgotten at their end.
struct EsquecerAoSair {
    std::unique_ptr<ConfiguracaoIFoodDto>& emUso;
    const ApiIFood& api;
    // Guards can nest, since a push may call limparBase. Just the guard whose fixarLeituras
    // returned true releases the reads, so an inner one does not release what the outer one holds.
    bool fixou;
    EsquecerAoSair(std::unique_ptr<ConfiguracaoIFoodDto>& e, const ApiIFood& a) : emUso(e), api(a), fixou(a.fixarLeituras()) { emUso.reset(); }
    ~EsquecerAoSair()
    {
        // An inner guard resets the outer push's settings as well; the next request simply loads
        // the row again.
        emUso.reset();
        if (fixou) api.soltarLeituras();
    }
};

}  // namespace

// tentativa is the number of the first attempt, counted against the limit for timeouts. Retries
// and recoveries recurse inside the one guard made here.
void SincronizacaoIFoodService::sincronizar(int tentativa)
{
    EsquecerAoSair esquecer(emUso_, *api_);
    sincronizarUmaVez(tentativa, 0);
}

void SincronizacaoIFoodService::sincronizarUmaVez(int tentativa, int recuperacoes)
{
    // Read again by every attempt. Rows finished by an earlier one have normally left the queue by
    // then, so a retry goes on with what remains, and after a clearing it also finds the requeued
    // products.
    const std::vector<SincronizacaoIFoodDto> linhas = d_.fila->getAll();
    try {
        // With nothing queued no request is made, not even the version check.
        if (linhas.empty()) return;
        // The version may come as a JSON string: the four characters "v2" with their quotes become
        // the two characters v2 by dropping the first and the last. Unquoted text is compared as
        // it stands.
        QString versao = QString::fromUtf8(executar(pedido(ApiIFoodMethod::Get, kBase + QStringLiteral("/catalog/version")))).trimmed();
        if (versao.size() >= 2 && versao.startsWith(QLatin1Char('"')) && versao.endsWith(QLatin1Char('"'))) versao = versao.mid(1, versao.size() - 2);
        // Thrown inside the try on purpose of reaching the handler below, which upgrades the
        // catalogue and starts again.
        if (versao != QStringLiteral("v2")) throw ApiIFoodCatalogOutdatedVersion();
        std::vector<SincronizacaoIFoodDto> grupos, subgrupos, produtos;
        for (const SincronizacaoIFoodDto& l : linhas) {
            if (l.nomeEntidade == QStringLiteral("prod_grupo")) grupos.push_back(l);
            else if (l.nomeEntidade == QStringLiteral("prod_subgrupo")) subgrupos.push_back(l);
            else if (l.nomeEntidade == QStringLiteral("produto")) produtos.push_back(l);
        }
        // Groups go first so that their categories exist when products are sent; syncProduto then
        // finds the id stored and creates a category just for a group that still lacks one. Queue
        // order is kept within each list.
        sincronizarGrupos(grupos);
        sincronizarSubgrupos(subgrupos);
        sincronizarProdutos(produtos);
    } catch (const ApiIFoodCatalogNotFoundException&) {
        // Bounded: a marketplace that keeps losing the catalogue ends the push with that error.
        if (recuperacoes >= kMaximoRecuperacoesCatalogo) throw;
        // The new catalogue id must be saved before the push is repeated, or the repeat would fail
        // with the same one. Timeout attempts start again at 1, while recuperacoes grows and is
        // what bounds the recursion.
        atualizarCatalogId();
        sincronizarUmaVez(1, recuperacoes + 1);
    } catch (const ApiIFoodCatalogOutdatedVersion&) {
        // This counter is shared with the lost catalogue recovery above, so the two kinds together
        // cannot exceed the maximum.
        if (recuperacoes >= kMaximoRecuperacoesCatalogo) throw;
        ApiIFoodRequest r = pedido(ApiIFoodMethod::Post, kBase + QStringLiteral("/version/upgrade"));
        r.queryString = {{QStringLiteral("cleanMigration"), QStringLiteral("true")}};
        (void)executar(r);
        // The steps depend on each other: upgrade, wait, fetch the catalogue id, clear both sides
        // under that id, then push. An exception from one of them leaves this handler and ends the
        // push, as the sibling handlers do not cover it.
        d_.esperar(std::chrono::seconds(10));
        atualizarCatalogId();
        limparBase();
        sincronizarUmaVez(1, recuperacoes + 1);
    } catch (const ApiIFoodTimeoutException&) {
        // Starting from attempt 1, a timeout leads to attempts 2 and 3, and a timeout in the third
        // goes to the caller.
        if (tentativa >= 3) throw;
        sincronizarUmaVez(tentativa + 1, recuperacoes);
    } catch (const ApiIFoodNotFoundException&) {
        // The next push rebuilds the whole catalogue from the requeued products.
        limparBase();
        // The error still reaches the caller after a successful clearing; nothing is sent again in
        // this call.
        throw;
    }
}

// Asks the client directly with the merchant id from a freshly read row, because emUso_ may still
// hold the catalogue id being replaced. Without a settings row it returns quietly; without a
// merchant id, or with an empty catalogue list, it throws and the stored id stays.
void SincronizacaoIFoodService::atualizarCatalogId()
{
    std::optional<ConfiguracaoIFoodDto> c = d_.configuracao->getFirst();
    if (!c) return;
    if (!temId(c->merchantId)) throw AppException(QStringLiteral("É necessário identificar a loja primeiro."));
    const std::vector<QString> catalogos = CatalogoIFood::catalogos(api_->execute(pedido(
        ApiIFoodMethod::Get, QStringLiteral("/catalog/v2.0/merchants/:merchantId/catalogs"), {{QStringLiteral(":merchantId"), *c->merchantId}})));
    if (catalogos.empty()) throw AppException(QStringLiteral("Nenhum catálogo foi encontrado."));
    // The first of the list is taken: an answer with A and B stores A.
    c->catalogId = catalogos.front();
    d_.configuracao->saveOrUpdate(*c);
    // Forces the next request to load the row just saved.
    emUso_.reset();
}

// A row is deleted after its category is through, so an exception leaves it and the rows behind it
// queued. A row whose group is no longer found is just deleted.
void SincronizacaoIFoodService::sincronizarGrupos(const std::vector<SincronizacaoIFoodDto>& linhas)
{
    for (const SincronizacaoIFoodDto& l : linhas) {
        if (const std::optional<ProdGrupoDto> grupo = d_.grupos->getById(l.idEntidade, true)) syncCategoria(*grupo);
        d_.fila->deleteRow(l);
    }
}

void SincronizacaoIFoodService::sincronizarSubgrupos(const std::vector<SincronizacaoIFoodDto>& linhas)
{
    auto db = SQFLiteHelper::getDb();
    for (const SincronizacaoIFoodDto& l : linhas) {
        std::optional<ProdSubgrupoDto> subgrupo;
        // The subgroup is reached through its group: the query finds the group's id, and the
        // subgroup is then picked from that group's list. When either is missing nothing is sent
        // and the row is still removed below.
        const QString idGrupo =
            db->scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_subgrupo WHERE id_prod_subgrupo = ?"), {l.idEntidade}).toString();
        if (const std::optional<ProdGrupoDto> grupo = idGrupo.isEmpty() ? std::nullopt : d_.grupos->getById(idGrupo, true))
            for (const ProdSubgrupoDto& s : grupo->prodSubgrupos)
                if (s.base.id == l.idEntidade) subgrupo = s;
        if (subgrupo) {
            // A category left without its pizza product is made again from nothing.
            if (temId(subgrupo->idSubgrupoIFood) && !temId(subgrupo->idItemProductPizzaIFood)) {
                excluirCategoria(*subgrupo->idSubgrupoIFood);
                // These resets touch the copy in hand, not the table. They make syncPizza treat
                // the pizza as new and store the ids of its answer, and they keep the last branch
                // from deleting the same category a second time.
                subgrupo->idSubgrupoIFood.reset();
                subgrupo->idItemPizzaIFood.reset();
                subgrupo->idGrupoOpcoesTamanhosPizzaIFood.reset();
                subgrupo->idGrupoOpcoesMassasPizzaIFood.reset();
                subgrupo->idGrupoOpcoesBordasPizzaIFood.reset();
                subgrupo->idGrupoOpcoesSaboresPizzaIFood.reset();
            }
            // Stays empty for a deleted subgroup, which then takes the branch that removes its
            // category.
            std::vector<ProdutoDto> pizzas;
            if (!subgrupo->base.isDeleted()) {
                // Live products sold on iFood are chosen here, and the fixed order makes each push
                // list them the same way while their descriptions do not change.
                const auto rows = db->query(QStringLiteral("SELECT id_produto FROM produto WHERE id_prod_subgrupo = ? AND tipo_produto_composicao = 2 "
                                                           "AND vendido_no_ifood = 1 AND data_hora_deletado IS NULL ORDER BY descricao, id_produto"),
                                            {*subgrupo->base.id});
                for (const auto& r : rows)
                    if (std::optional<ProdutoDto> p = d_.produtos->getById(r.optText(u"id_produto"))) {
                        // The flavour rows are loaded separately because CatalogoIFood::pizza
                        // builds the toppings from them.
                        if (p->prodMultissabor)
                            p->prodMultissabor->produtosComposicao = SharedList<ProdComposicaoItemDto>(d_.composicoes->getByProdutoComposicao(*p->base.id));
                        pizzas.push_back(std::move(*p));
                    }
            }
            if (!pizzas.empty()) {
                std::vector<ProdComplementoDto> complementos = d_.complementos->getByIdSubgrupo(*subgrupo->base.id, false);
                // Takes the first add-on of the given type in the repository's order and returns a
                // copy. When there is none the exception comes before syncPizza sends anything,
                // and the row stays queued until the add-on is registered.
                auto primeiro = [&](EnumTipoComplemento tipo, const QString& nome) {
                    for (ProdComplementoDto& c : complementos)
                        if (c.tipoComplemento == tipo) return c;
                    throw AppException(QStringLiteral("É necessário cadastrar pelo menos um complemento do tipo \"%1\" para o subgrupo \"%2\" "
                                                      "sincronizar os multissabores no iFood.")
                                           .arg(nome, subgrupo->descricao.value_or(QString())));
                };
                const ProdComplementoDto massa = primeiro(EnumTipoComplemento::massa, QStringLiteral("Massa"));
                const ProdComplementoDto borda = primeiro(EnumTipoComplemento::borda, QStringLiteral("Borda"));
                syncPizza(borda, massa, pizzas, *subgrupo);
            } else if (temId(subgrupo->idSubgrupoIFood)) {
                // No pizza is left to sell, so the whole category goes.
                excluirCategoria(*subgrupo->idSubgrupoIFood);
            }
        }
        // Runs for each row, including one whose subgroup was not found, and before the deletion,
        // so a failure here keeps the row queued.
        d_.produtoService->limparIdsPizzaInutilizados(*d_.grupos, *d_.composicaoService);
        d_.fila->deleteRow(l);
    }
}

// A 404 is accepted: a category already gone gives the wanted result, and raising it would make
// the push clear everything.
void SincronizacaoIFoodService::excluirCategoria(const QString& idCategoria)
{
    executar(pedido(ApiIFoodMethod::Delete, kBase + QStringLiteral("/catalogs/:catalog_id/categories/:category_id"),
                    {{QStringLiteral(":category_id"), idCategoria}}),
             {404});
}

// One PUT carries the whole pizza, for a first push and for later ones alike; what differs is
// whether the answer's ids get stored. Topping ids are written on every push, since flavours may
// have been added since the last.
void SincronizacaoIFoodService::syncPizza(const ProdComplementoDto& borda, const ProdComplementoDto& massa, const std::vector<ProdutoDto>& produtos,
                                          const ProdSubgrupoDto& subgrupo)
{
    const QByteArray resposta =
        executar(pedido(ApiIFoodMethod::Put, kBase + QStringLiteral("/items"), {}, CatalogoIFood::pizza(subgrupo, borda, massa, produtos)));
    // An answer without a body is an error here even with a success status, because the ids to
    // store would be lost.
    if (resposta.trimmed().isEmpty()) throw AppException(QStringLiteral("Não foi possível sincronizar o produto do tipo pizza."));
    const CatalogoIFood::RespostaPizza r = CatalogoIFood::lerPizza(resposta);
    auto db = SQFLiteHelper::getDb();
    // Stored before anything else is sent: an interrupted push updates this pizza, never a second one.
    if (!temId(subgrupo.idItemPizzaIFood) && r.itemId) {
        // An id the answer lacks is written as NULL, not as empty text.
        auto valor = [](const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); };
        db->execute(QStringLiteral("UPDATE prod_subgrupo SET id_item_pizza_ifood = ?, id_item_product_pizza_ifood = ?, id_prod_subgrupo_ifood = ?, "
                                   "id_grupo_opcoes_tamanhos_pizza_ifood = ?, id_grupo_opcoes_massas_pizza_ifood = ?, "
                                   "id_grupo_opcoes_bordas_pizza_ifood = ?, id_grupo_opcoes_sabores_pizza_ifood = ? "
                                   "WHERE id_prod_subgrupo = ?"),
                    {valor(r.itemId), valor(r.productId), valor(r.categoryId), valor(r.tamanhos), valor(r.massas), valor(r.bordas), valor(r.sabores),
                     *subgrupo.base.id});
        // The subgroup's ids travel inside its group's record, so the group is what gets sent.
        // enviarGrupos reads it again and so picks up the ids written just above.
        enviarGrupos({db->scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_subgrupo WHERE id_prod_subgrupo = ?"), {*subgrupo.base.id}).toString()});
    }
    if (r.toppings.empty()) return;
    {
        // The topping ids are committed together, and the block closes the transaction before
        // enviarToppings contacts the base.
        Transaction txn(*db);
        for (const auto& [sabor, opcao] : r.toppings)
            db->execute(QStringLiteral("UPDATE prod_composicao_item SET id_topping_pizza_ifood = ? WHERE id_prod_composicao_item = ?"), {opcao, sabor});
        txn.commit();
    }
    // The ids become optional because enviarToppings also serves the clearing, where no id is
    // passed.
    std::vector<std::pair<QString, std::optional<QString>>> toppings;
    for (const auto& [sabor, opcao] : r.toppings) toppings.emplace_back(sabor, opcao);
    enviarToppings(toppings);
}

// ---- the centralised base's copies ----
// iFood already holds what these ids name: each is written here first (a lost id would make a
// second entity there), then sent. A refused send stops the push with its row still queued, and
// the next push writes and sends it again.

void SincronizacaoIFoodService::enviarGrupos(const QStringList& idsGrupos)
{
    // Without an active base there is no copy to keep, so this and the following three methods do
    // nothing and callers need not check first.
    if (!baseAtiva()) return;
    for (const QString& id : idsGrupos)
        if (const std::optional<ProdGrupoDto> g = id.isEmpty() ? std::nullopt : d_.grupos->getById(id, true))
            d_.grupos->onPutBaseCentralizada(*g, nullptr);
}

// Sends the add-on with its full list of items, read from the repository at this moment, so local
// id changes must be stored before the call. With semIds the iFood ids are removed from the copy
// sent, while the local rows keep theirs.
void SincronizacaoIFoodService::enviarComplemento(const QString& idComplemento, bool semIds)
{
    if (!baseAtiva()) return;
    if (const std::optional<ProdComplementoDto> c = d_.complementos->getById(idComplemento, true)) {
        ProdComplementoDto copia = *c;
        copia.itens = SharedList<ProdComplementoItemDto>(d_.complementos->itens().getAllByIdComplemento(idComplemento));
        if (semIds) {
            copia.idProdComplementoIFood.reset();
            for (ProdComplementoItemDto& i : copia.itens) i.idProdComplementoItemIFood.reset();
        }
        d_.complementoService->onPutBaseCentralizada(copia, nullptr);
    }
}

// Each record carries just the flavour row's id and its option id. An absent option id, as
// limparBaseUmaVez passes, stands for clearing it.
void SincronizacaoIFoodService::enviarToppings(const std::vector<std::pair<QString, std::optional<QString>>>& toppings)
{
    if (!baseAtiva() || toppings.empty()) return;
    std::vector<ProdComposicaoItemDto> itens;
    itens.reserve(toppings.size());
    for (const auto& [sabor, opcao] : toppings) {
        ProdComposicaoItemDto l;
        l.base.id = sabor;
        l.idToppingPizzaIFood = opcao;
        itens.push_back(std::move(l));
    }
    d_.composicaoService->updateIdIFood(itens);
}

void SincronizacaoIFoodService::enviarIdsProdutosLimpos(const QStringList& idsProdutos)
{
    if (!baseAtiva() || idsProdutos.isEmpty()) return;
    std::vector<Operations> ops;
    ops.reserve(size_t(idsProdutos.size()));
    // A default-constructed ordered_json is null, so each product's operation carries null as the
    // new IdProdutoIFood.
    for (const QString& id : idsProdutos) ops.push_back({QStringLiteral("IdProdutoIFood"), nlohmann::ordered_json(), id, std::nullopt});
    d_.produtoService->updatePatch(std::move(ops));
}

// For each product the steps are: the product and its category item, then each add-on of its
// subgroup, the add-on's items as options, and last the add-on's link to the product. The row
// counts as done after all of them.
void SincronizacaoIFoodService::sincronizarProdutos(const std::vector<SincronizacaoIFoodDto>& linhas)
{
    Leituras leituras;
    leituras_ = &leituras;
    // leituras is a local object, so the member pointer must be cleared on every way out,
    // exceptions included. Being declared later, fim is destroyed first, before the maps go.
    struct Fim {
        Leituras*& l;
        ~Fim() { l = nullptr; }
    } fim{leituras_};
    try {
        for (const SincronizacaoIFoodDto& l : linhas) {
            if (std::optional<ProdutoDto> p = d_.produtos->getById(l.idEntidade, true)) {
                // The iFood price reads live platform prices only.
                auto& precos = p->precosPlataforma.items();
                // remove_if moves the live prices to the front and erase cuts off the rest; this
                // changes the record in memory, not the table.
                precos.erase(std::remove_if(precos.begin(), precos.end(), [](const auto& x) { return x.base.isDeleted(); }), precos.end());
                syncProduto(*p);
                // After syncProduto an id remains when the product is on sale there. One that was
                // removed, or is not sold on iFood, needs no add-ons.
                if (!p->base.isDeleted() && temId(p->idProdutoIFood)) {
                    const QString idSubgrupo = p->prodSubgrupo->base.id.value_or(QString());
                    auto it = leituras.porSubgrupo.find(idSubgrupo);
                    if (it == leituras.porSubgrupo.end()) {
                        // Loaded once per subgroup. The items are read separately from those in
                        // each add-on's own record, hence the copying of ids between the two lists
                        // below.
                        Leituras::Complementos cs;
                        cs.lista = d_.complementos->getByIdSubgrupo(idSubgrupo, true);
                        for (const ProdComplementoDto& c : cs.lista)
                            cs.itens[c.base.id.value_or(QString())] = d_.complementos->itens().getAllByIdComplemento(c.base.id.value_or(QString()));
                        it = leituras.porSubgrupo.emplace(idSubgrupo, std::move(cs)).first;
                    }
                    // By reference, so the id syncOption sets stays in the cache. With two
                    // products in a subgroup, the first creates the option group and gets X; the
                    // second finds X and sends an update.
                    for (ProdComplementoDto& c : it->second.lista) {
                        syncOption(c);
                        // A deleted add-on has just had its option group removed by syncOption, so
                        // there is nothing to link.
                        if (c.base.isDeleted()) continue;
                        std::vector<ProdComplementoItemDto>& itens = it->second.itens[c.base.id.value_or(QString())];
                        // The links see the ids the add-on's items just got.
                        for (ProdComplementoItemDto& item : itens)
                            for (const ProdComplementoItemDto& feito : c.itens)
                                if (feito.base.id == item.base.id) item.idProdComplementoItemIFood = feito.idProdComplementoItemIFood;
                        // Options are put in the group before the group is linked to the product;
                        // items without an iFood id cannot be named in the path and are left out.
                        for (const ProdComplementoItemDto& item : itens)
                            if (!item.base.isDeleted() && temId(item.idProdComplementoItemIFood)) linkOptionGroupWithOptionItem(c, item);
                        linkOptionGroupWithProduto(c, *p);
                    }
                }
            }
            feitas_.push_back(l);
            // Forty-nine finished rows may wait here and the fiftieth triggers a commit. An id
            // written by gravar in between takes the waiting rows along in its own commit, which
            // starts the count again.
            if (feitas_.size() >= kFeitasPorVez) concluirFeitas();
        }
        concluirFeitas();
    } catch (...) {
        // The rows finished before the failure leave the queue all the same.
        try {
            // A second failure is swallowed so that the first exception, whose type decides the
            // recovery, is the one rethrown. Rows not deleted stay queued and are sent again.
            concluirFeitas();
        } catch (...) {
        }
        throw;
    }
}

// Within a products step the stored reading is returned, so whoever changes a group must erase its
// entry first, as syncProduto does after creating a category.
std::optional<ProdGrupoDto> SincronizacaoIFoodService::grupoDe(const std::optional<QString>& idGrupo)
{
    if (!leituras_) return d_.grupos->getById(idGrupo, true);
    const QString chave = idGrupo.value_or(QString());
    auto it = leituras_->grupos.find(chave);
    if (it == leituras_->grupos.end()) it = leituras_->grupos.emplace(chave, d_.grupos->getById(idGrupo, true)).first;
    return it->second;
}

void SincronizacaoIFoodService::removerFeitas()
{
    while (!feitas_.empty()) {
        const SincronizacaoIFoodDto l = feitas_.front();
        // The row leaves the list before its deletion is tried. If that fails it stays in the
        // queue and a later call goes on with the next row instead of stopping on the same one.
        feitas_.erase(feitas_.begin());
        d_.fila->deleteRow(l);
    }
}

// Joins an id write with the deletion of the finished rows, so both cost a single commit. If
// escrita throws, neither the deletions nor the commit are reached.
void SincronizacaoIFoodService::gravar(const std::function<void()>& escrita)
{
    auto db = SQFLiteHelper::getDb();
    Transaction txn(*db);
    escrita();
    // The id is committed whatever becomes of the rows' deletion.
    std::exception_ptr erro;
    try {
        removerFeitas();
    } catch (...) {
        erro = std::current_exception();
    }
    txn.commit();
    // Raised after the commit, so the push stops but the id iFood gave is kept.
    if (erro) std::rethrow_exception(erro);
}

void SincronizacaoIFoodService::concluirFeitas()
{
    if (feitas_.empty()) return;
    // An empty write: gravar then does nothing but delete the finished rows in one transaction.
    gravar([] {});
}

// ---- entities ----

void SincronizacaoIFoodService::syncCategoria(ProdGrupoDto grupo)
{
    // The two flags give four cases: live without id is created, live with id updated, deleted
    // with id removed there, and deleted without id sends nothing. The group is a copy, so the
    // caller does not see the new id and has to read the group again.
    const bool excluido = grupo.base.isDeleted();
    const bool id = temId(grupo.idProdGrupoIFood);
    const QByteArray corpo = CatalogoIFood::categoria(grupo);
    try {
        if (!excluido && !id) {
            const QByteArray r = executar(pedido(ApiIFoodMethod::Post, kBase + QStringLiteral("/catalogs/:catalog_id/categories"), {}, corpo));
            grupo.idProdGrupoIFood = CatalogoIFood::idDaResposta(r, QStringLiteral("da categoria"));
        } else if (!excluido) {
            executar(pedido(ApiIFoodMethod::Patch, kBase + QStringLiteral("/catalogs/:catalog_id/categories/:category_id"),
                            {{QStringLiteral(":category_id"), *grupo.idProdGrupoIFood}}, corpo));
        } else if (id) {
            executar(pedido(ApiIFoodMethod::Delete, kBase + QStringLiteral("/catalogs/:catalog_id/categories/:category_id"),
                            {{QStringLiteral(":category_id"), *grupo.idProdGrupoIFood}}));
            grupo.idProdGrupoIFood.reset();
        }
    } catch (const ApiIFoodException& e) {
        // A 409 is turned into a message naming the category, its description cut to 100
        // characters. Other errors keep their type for the handlers of the push.
        if (e.statusCode() != 409) throw;
        throw ApiIFoodException(QStringLiteral("Categoria \"%1\" já foi cadastrada no iFood.\nVerifique se não possui uma categoria com a mesma "
                                               "descrição no iFood.")
                                    .arg(grupo.descricao.value_or(QString()).left(100)),
                                e.response());
    }
    // With the base active its patch comes second: a refused patch must not lose a category
    // iFood already holds (the next push would be refused as a second one of that name).
    if (baseAtiva()) ProdGrupoRepositoryLocal().updateIdIFood(grupo);
    d_.grupos->updateIdIFood(grupo);
}

void SincronizacaoIFoodService::excluirItemDaCategoria(const QString& idCategoria, const QString& idProduto)
{
    // Without a category id the path would have an empty part, and there is no category to take
    // the item from.
    if (idCategoria.trimmed().isEmpty()) return;
    // An item already gone is what was asked for.
    executar(pedido(ApiIFoodMethod::Delete, kBase + QStringLiteral("/categories/:category_id/products/:product_id"),
                    {{QStringLiteral(":category_id"), idCategoria}, {QStringLiteral(":product_id"), idProduto}}),
             {404});
}

// No status is excused here: a product not found raises an error, unlike the category and option
// group deletions.
void SincronizacaoIFoodService::excluirProduto(const QString& idProduto)
{
    executar(pedido(ApiIFoodMethod::Delete, kBase + QStringLiteral("/products/:product_id"), {{QStringLiteral(":product_id"), idProduto}}));
}

// Changes p in place: the id it gains or loses tells sincronizarProdutos whether to go on with the
// add-ons.
void SincronizacaoIFoodService::syncProduto(ProdutoDto& p)
{
    // The category first, once: the group is read as stored, so a second product of it finds the id.
    std::optional<ProdGrupoDto> grupo = grupoDe(p.prodGrupo->base.id);
    if (grupo && !temId(grupo->idProdGrupoIFood) && !grupo->base.isDeleted()) {
        syncCategoria(*grupo);
        // The cached record still lacks the id, as syncCategoria worked on its own copy. Without
        // this erase the next line would return it and the item would be sent with an empty
        // category.
        if (leituras_) leituras_->grupos.erase(p.prodGrupo->base.id.value_or(QString()));
        grupo = grupoDe(p.prodGrupo->base.id);
    }
    const QString idCategoria = grupo ? grupo->idProdGrupoIFood.value_or(QString()) : QString();
    const bool id = temId(p.idProdutoIFood);
    const bool excluido = p.base.isDeleted();
    // Being deleted and no longer being sold on iFood are handled alike. The item leaves the
    // category before the product itself is deleted.
    if (id && (excluido || !p.vendidoNoIFood)) {
        excluirItemDaCategoria(idCategoria, *p.idProdutoIFood);
        excluirProduto(*p.idProdutoIFood);
        p.idProdutoIFood.reset();
        // With the base active the service is called outside a local transaction, and the finished
        // rows wait for a later commit; without it they are deleted together with this write.
        if (baseAtiva()) d_.produtoService->updateIdIFood(p);
        else gravar([&] { d_.produtoService->updateIdIFood(p); });
        return;
    }
    if (excluido || !p.vendidoNoIFood) return;
    const std::optional<ProdFotoDto> foto = d_.fotos->getFotoPrincipalByIdProduto(p.base.id.value_or(QString()));
    if (!id) {
        const QByteArray r = executar(pedido(ApiIFoodMethod::Post, kBase + QStringLiteral("/products"), {}, CatalogoIFood::produto(p, foto)));
        p.idProdutoIFood = CatalogoIFood::idDaResposta(r, QStringLiteral("do produto"));
        // Stored before the next request: an interrupted push never creates it twice. Here
        // first, also with the base active, whose patch may be refused.
        const bool base = baseAtiva();
        // The local write is committed first and the base is told after it. The flag is read once
        // so that both steps follow the same choice.
        gravar([&] {
            if (base) d_.produtos->updateIdIFood(p);
            else d_.produtoService->updateIdIFood(p);
        });
        if (base) d_.produtoService->updateIdIFood(p);
    } else {
        executar(pedido(ApiIFoodMethod::Put, kBase + QStringLiteral("/products/:product_id"), {{QStringLiteral(":product_id"), *p.idProdutoIFood}},
                        CatalogoIFood::produto(p, foto)));
    }
    const QString item = kBase + QStringLiteral("/categories/:category_id/products/:product_id");
    const IFoodPares vars = {{QStringLiteral(":category_id"), idCategoria}, {QStringLiteral(":product_id"), *p.idProdutoIFood}};
    // A push stopped between the product's create and its item's leaves a product the category
    // does not hold yet: the item is created then, instead of failing every push.
    if (!id) {
        executar(pedido(ApiIFoodMethod::Post, item, vars, CatalogoIFood::item(p)));
    } else if (executar(pedido(ApiIFoodMethod::Patch, item, vars, CatalogoIFood::item(p)), {404}).status == 404) {
        executar(pedido(ApiIFoodMethod::Post, item, vars, CatalogoIFood::item(p)));
    }
}

void SincronizacaoIFoodService::syncOption(ProdComplementoDto& c)
{
    // Kept to tell after the requests whether the id was gained, lost or left alone.
    const std::optional<QString> antes = c.idProdComplementoIFood;
    const bool id = temId(c.idProdComplementoIFood);
    const bool excluido = c.base.isDeleted();
    if (id && excluido) {
        executar(pedido(ApiIFoodMethod::Delete, kBase + QStringLiteral("/optionGroups/:option_group_id"),
                        {{QStringLiteral(":option_group_id"), *c.idProdComplementoIFood}}),
                 {404});
        c.idProdComplementoIFood.reset();
    } else if (!id && !excluido) {
        const QByteArray r = executar(pedido(ApiIFoodMethod::Post, kBase + QStringLiteral("/optionGroups"), {}, CatalogoIFood::complemento(c)));
        c.idProdComplementoIFood = CatalogoIFood::idDaResposta(r, QStringLiteral("do complemento"));
    } else if (id) {
        // The same update is sent again for each product of the subgroup, so its body comes from
        // the cache. The create above makes its body directly, as it was made without an iFood id
        // and would not be reused.
        executar(pedido(ApiIFoodMethod::Patch, kBase + QStringLiteral("/optionGroups/:option_group_id"),
                        {{QStringLiteral(":option_group_id"), *c.idProdComplementoIFood}},
                        corpo(QStringLiteral("G|%1|%2").arg(c.base.id.value_or(QString()), *c.idProdComplementoIFood),
                              [&] { return CatalogoIFood::complemento(c); })));
    }
    // Only a changed id is written: an unchanged one would cost each product of the subgroup a commit.
    const bool mudou = c.idProdComplementoIFood != antes;
    if (mudou) d_.complementos->updateIdIFood(c);
    // Runs for a deleted add-on too: each item is handled by its own deletion mark, not by that of
    // the add-on.
    const bool itensMudaram = syncItensComplemento(c);
    // Sent once per push at least, changed or not: a copy the base refused before is mended by
    // the next push.
    const bool primeiraVez = !leituras_ || leituras_->enviados.insert(c.base.id.value_or(QString())).second;
    // insert reports true the first time an add-on is seen, so of three products sharing one, the
    // first sends the copy and the others do so just when an id changed. Outside a products step
    // it is sent on each call.
    if (mudou || itensMudaram || primeiraVez) enviarComplemento(*c.base.id);
}

// iFood holds add-on items as products, so they are created, updated and deleted through the
// products paths. Returns true when at least one id was gained or lost, which makes syncOption
// send the add-on to the base.
bool SincronizacaoIFoodService::syncItensComplemento(ProdComplementoDto& c)
{
    bool mudou = false;
    for (ProdComplementoItemDto& item : c.itens.items()) {
        const std::optional<QString> antes = item.idProdComplementoItemIFood;
        const bool id = temId(item.idProdComplementoItemIFood);
        const bool excluido = item.base.isDeleted();
        if (id && excluido) {
            excluirProduto(*item.idProdComplementoItemIFood);
            item.idProdComplementoItemIFood.reset();
        } else if (!id && !excluido) {
            // Sent without a photo and flagged as an add-on item. As with the option group, the
            // body of a create is not cached.
            const QByteArray r = executar(
                pedido(ApiIFoodMethod::Post, kBase + QStringLiteral("/products"), {},
                       CatalogoIFood::produto(CatalogoIFood::produtoDeItemComplemento(item), std::nullopt, true)));
            item.idProdComplementoItemIFood = CatalogoIFood::idDaResposta(r, QStringLiteral("do item do complemento"));
        } else if (id) {
            executar(pedido(ApiIFoodMethod::Put, kBase + QStringLiteral("/products/:product_id"),
                            {{QStringLiteral(":product_id"), *item.idProdComplementoItemIFood}},
                            corpo(QStringLiteral("P|%1|%2").arg(item.base.id.value_or(QString()), *item.idProdComplementoItemIFood), [&] {
                                return CatalogoIFood::produto(CatalogoIFood::produtoDeItemComplemento(item), std::nullopt, true);
                            })));
        }
        // An item that was updated, or had nothing to send, keeps its id and costs no write.
        if (item.idProdComplementoItemIFood == antes) continue;
        d_.complementos->itens().updateIdIFood(item);
        mudou = true;
    }
    return mudou;
}

// An existing link is replaced, not changed: it is deleted and made again, which brings its
// current limits to iFood.
void SincronizacaoIFoodService::linkOptionGroupWithProduto(const ProdComplementoDto& c, const ProdutoDto& p)
{
    const IFoodPares vars = {{QStringLiteral(":option_group_id"), c.idProdComplementoIFood.value_or(QString())},
                             {QStringLiteral(":product_id"), p.idProdutoIFood.value_or(QString())}};
    const QString path = kBase + QStringLiteral("/optionGroups/:option_group_id/products/:product_id");
    // this-> is required because the variable being declared hides the method of the same name.
    const QByteArray corpo = this->corpo(QStringLiteral("V|%1|%2").arg(c.base.id.value_or(QString()), c.idProdComplementoIFood.value_or(QString())),
                                         [&] { return CatalogoIFood::vinculo(c); });
    // No link to undo: none is made (a product new to iFood ends here).
    if (executar(pedido(ApiIFoodMethod::Delete, path, vars, corpo), {404}).status == 404) return;
    executar(pedido(ApiIFoodMethod::Post, path, vars, corpo));
}

void SincronizacaoIFoodService::linkOptionGroupWithOptionItem(const ProdComplementoDto& c, const ProdComplementoItemDto& item)
{
    const IFoodPares vars = {{QStringLiteral(":option_group_id"), c.idProdComplementoIFood.value_or(QString())},
                             {QStringLiteral(":product_id"), item.idProdComplementoItemIFood.value_or(QString())}};
    const QString path = kBase + QStringLiteral("/optionGroups/:option_group_id/products/:product_id/option");
    // The key holds the item's ids and not the group's, since the body is made from the item
    // alone.
    const QByteArray corpo =
        this->corpo(QStringLiteral("O|%1|%2").arg(item.base.id.value_or(QString()), item.idProdComplementoItemIFood.value_or(QString())),
                    [&] { return CatalogoIFood::itemComplemento(item); });
    // Held already: changed instead, once; a second conflict fails instead of repeating.
    if (executar(pedido(ApiIFoodMethod::Post, path, vars, corpo), {409}).status == 409)
        executar(pedido(ApiIFoodMethod::Patch, path, vars, corpo));
}

// ---- clearing ----

void SincronizacaoIFoodService::limparBase()
{
    // A clearing can run by itself or inside a push; its own guard makes it start from freshly
    // read settings in both cases.
    EsquecerAoSair esquecer(emUso_, *api_);
    limparBaseUmaVez(0);
}

// Each step empties iFood or informs the base before the matching local ids are erased. A failure
// midway thus leaves the later steps' ids in place, and another run starts from the first step and
// finds less to delete.
void SincronizacaoIFoodService::limparBaseUmaVez(int recuperacoes)
{
    try {
        // 1. Products, a page of 200 at a time until none is left.
        for (;;) {
            // Page 1 is requested every time because deleting its products moves the rest forward.
            // With 450 products the rounds delete 200, 200 and 50, and a fourth request finds
            // none.
            ApiIFoodRequest r = pedido(ApiIFoodMethod::Get, kBase + QStringLiteral("/products"));
            r.queryString = {{QStringLiteral("limit"), QStringLiteral("200")}, {QStringLiteral("page"), QStringLiteral("1")}};
            const CatalogoIFood::Pagina pagina = CatalogoIFood::paginaDeProdutos(executar(r));
            // The second test ends the loop when a count comes without ids; otherwise nothing
            // would be deleted and the same page would be asked for without end.
            if (pagina.count <= 0 || pagina.ids.empty()) break;
            for (const QString& id : pagina.ids) excluirProduto(id);
        }
        auto db = SQFLiteHelper::getDb();
        // Returns the first column of each row, or an empty list when no base is active, which
        // turns the sends that use it into no-ops.
        auto textos = [&db](const QString& sql) {
            QStringList out;
            if (!baseAtiva()) return out;
            for (const auto& r : db->query(sql)) out << r.value(0).toString();
            return out;
        };
        // With the base active it is told first, each id it holds cleared.
        enviarIdsProdutosLimpos(textos(QStringLiteral("SELECT id_produto FROM produto WHERE COALESCE(id_produto_ifood, '') <> '' ORDER BY id_produto")));
        // Must follow the query above, which finds the products by the very ids erased here.
        d_.produtos->removerTodosIdIFood();
        // 2. The pizzas' product and topping ids.
        {
            std::vector<std::pair<QString, std::optional<QString>>> toppings;
            for (const QString& id : textos(QStringLiteral("SELECT id_prod_composicao_item FROM prod_composicao_item WHERE "
                                                           "COALESCE(id_topping_pizza_ifood, '') <> '' ORDER BY id_prod_composicao_item")))
                toppings.emplace_back(id, std::nullopt);
            enviarToppings(toppings);
        }
        d_.produtos->removerTodosIdPizzaIFood();
        // 3. Add-on items (and, at step 5, the add-ons); the base gets the cleared add-ons first.
        const QStringList complementosComId = textos(QStringLiteral(
            "SELECT c.id_prod_complemento FROM prod_complemento c WHERE COALESCE(c.id_prod_complemento_ifood, '') <> '' OR EXISTS (SELECT 1 FROM "
            "prod_complemento_item i WHERE i.id_prod_complemento = c.id_prod_complemento AND COALESCE(i.id_prod_complemento_item_ifood, '') <> '') "
            "ORDER BY c.id_prod_complemento"));
        // The local rows still hold their ids at this point, so the copies are sent with the ids
        // stripped.
        for (const QString& id : complementosComId) enviarComplemento(id, true);
        // Items were created at iFood as products, so step 1 has already removed them there. The
        // add-ons keep their own ids until their option groups are deleted in step 5.
        d_.complementos->itens().removerTodosIdIFood();
        // 4. Categories.
        {
            ApiIFoodRequest r = pedido(ApiIFoodMethod::Get, kBase + QStringLiteral("/catalogs/:catalog_id/categories"));
            r.queryString = {{QStringLiteral("include_items"), QStringLiteral("false")}};
            // A 404 on one category is accepted, so one that disappeared after the list was read
            // does not stop the clearing.
            for (const QString& id : CatalogoIFood::ids(executar(r)))
                executar(pedido(ApiIFoodMethod::Delete, kBase + QStringLiteral("/categories/:category_id"), {{QStringLiteral(":category_id"), id}}),
                         {404});
            d_.grupos->removerTodosIdIFood();
            // The pizzas lived in those categories: their subgroups start afresh.
            SQFLiteHelper::getDb()->execute(QStringLiteral(
                "UPDATE prod_subgrupo SET id_prod_subgrupo_ifood = NULL, id_item_pizza_ifood = NULL, id_item_product_pizza_ifood = NULL, "
                "id_grupo_opcoes_tamanhos_pizza_ifood = NULL, id_grupo_opcoes_massas_pizza_ifood = NULL, id_grupo_opcoes_bordas_pizza_ifood = NULL, "
                "id_grupo_opcoes_sabores_pizza_ifood = NULL WHERE id_prod_subgrupo_ifood IS NOT NULL OR id_item_pizza_ifood IS NOT NULL"));
        }
        // 5. Option groups.
        {
            ApiIFoodRequest r = pedido(ApiIFoodMethod::Get, kBase + QStringLiteral("/optionGroups"));
            r.queryString = {{QStringLiteral("includeOptions"), QStringLiteral("false")}};
            for (const QString& id : CatalogoIFood::ids(executar(r)))
                executar(pedido(ApiIFoodMethod::Delete, kBase + QStringLiteral("/optionGroups/:option_group_id"),
                                {{QStringLiteral(":option_group_id"), id}}),
                         {404});
            // Erased after the option groups are gone from iFood; an error in the loop leaves the
            // local ids as they were.
            d_.complementos->removerTodosIdIFood();
        }
        // 6. Every product sold there queued again.
        d_.produtos->recarregarProdutosParaSincronizacaoIFood();
    } catch (const ApiIFoodCatalogNotFoundException&) {
        // The clearing has its own count, starting at 0 on each limparBase call. After a new
        // catalogue id is stored it begins again from step 1, where the steps already done find
        // little or nothing left.
        if (recuperacoes >= kMaximoRecuperacoesCatalogo) throw;
        atualizarCatalogId();
        limparBaseUmaVez(recuperacoes + 1);
    }
}
