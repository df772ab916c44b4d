/*
 * Holds the rules for manual entries between the screens and the repositories. Products are loaded
 * once into memory with a search index, and text searches run on that copy, so carregarProdutos()
 * has to come first. Adding and removing items changes only the entry store passed in, while
 * deletion goes to the database and, when the cloud is active, to the server before it. Broken
 * rules are reported as AppException with a message for the user.
 */
#include "modules/estoque/submodules/entrada/submodules/entrada_manual/services/entrada_manual_service.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "modules/estoque/submodules/entrada/repositories/entrada_repository_local.h"
#include "modules/estoque/submodules/entrada/services/entrada_sinc_service.h"
#include "modules/estoque/submodules/entrada/stores/entrada_store.h"
#include "modules/administrativo/sincronizacao/submodules/estoque/estoque_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/produto/produto_contracts.h"
#include "modules/produto/repositories/prod_ajuste_estoque_repository_local.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/produto/stores/produto_store.h"
#include "modules/produto/utils/filter_produto_by_text.h"
#include "shared/api/base_centralizada_api.h"
#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/utils/numero_externo.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/text_support.h"

EntradaManualService::EntradaManualService(std::shared_ptr<IEntradaRepositoryLocal> entradas,
                                           std::shared_ptr<ProdutoRepositoryLocal> produtos,
                                           std::shared_ptr<IProdAjusteEstoqueRepositoryLocal> ajustes,
                                           std::shared_ptr<IEntradaSincService> sinc, Clock agora)
    : entradas_(std::move(entradas)),
      produtosRepository_(std::move(produtos)),
      ajustes_(std::move(ajustes)),
      sinc_(std::move(sinc)),
      agora_(agora ? std::move(agora) : Clock([] { return QDateTime::currentDateTime(); }))
{
}

EntradaManualService::~EntradaManualService() = default;

void EntradaManualService::carregarProdutos()
{
    QList<ProdutoDto> lista;
    std::vector<ProdutoDto> todos = produtosRepository_->getAll();
    lista.reserve(static_cast<qsizetype>(todos.size()));
    for (ProdutoDto& p : todos) lista.append(std::move(p));
    // The index is built before the list is moved away. Both are replaced only after getAll() has
    // succeeded, so a failed reload keeps the earlier products.
    indice_ = FilterProdutoByText::Indice::de(lista);
    produtos_ = std::move(lista);
}

const QList<ProdutoDto>& EntradaManualService::carregados() const
{
    // An unset list means "not loaded" and throws; a loaded list with no products is valid and is
    // returned empty.
    if (!produtos_) throw AppException(QStringLiteral("Os produtos ainda não foram carregados."));
    return *produtos_;
}

QList<ProdutoDto> EntradaManualService::produtos() const { return carregados(); }

QList<ProdutoDto> EntradaManualService::getProdutosByText(const QString& texto) const
{
    return FilterProdutoByText::filter(texto, carregados(), indice_);
}

void EntradaManualService::adicionarNovoProduto(const ProdutoDto& produto)
{
    if (!produtos_) produtos_.emplace();
    // List and index are searched together, so a new product must enter both or text searches
    // would miss it.
    indice_.adicionar(produto);
    produtos_->append(produto);
}

void EntradaManualService::adicionarItemEntrada(EntradaStore& entrada, double precoCusto, const ProdutoDto& produto,
                                                double quantidade) const
{
    // Written as a negated comparison so that NaN is refused along with zero and negative numbers.
    // All the checks come before the first change, so a refused item leaves the entry untouched.
    if (!(precoCusto > 0)) throw AppException(QStringLiteral("Preço de custo deve ser maior que zero."));
    if (!(quantidade > 0)) throw AppException(QStringLiteral("Quantidade deve ser maior que zero."));
    // The fields' own limit (999.999.999.999), also for a value that did not come from them.
    if (!NumeroExterno::dentroDoLimite(precoCusto, NumeroExterno::kQuantidadeMaxima))
        throw AppException(QStringLiteral("Preço de custo deve ser no máximo %1.").arg(utilvano::text::formatted(NumeroExterno::kQuantidadeMaxima)));
    if (!NumeroExterno::dentroDoLimite(quantidade, NumeroExterno::kQuantidadeMaxima))
        throw AppException(QStringLiteral("Quantidade deve ser no máximo %1.").arg(utilvano::text::formatted(NumeroExterno::kQuantidadeMaxima)));
    if (!entrada.base.id) throw AppException(QStringLiteral("Entrada sem identificação."));
    EntradaItemStore::Args a;
    a.analytics = EntradaItemAnalytics{};
    a.base = BaseStoreFields();
    a.idEntrada = *entrada.base.id;
    a.precoCusto = precoCusto;
    // The quantity keeps only the stock decimals of the product: with 2 places, 1.2345 becomes
    // 1.23.
    a.quantidade = DoubleExtension::toRound(quantidade, produto.numeroCasasDecimaisEstoque);
    a.produto = ProdutoStoreFactory::fromDto(produto);
    entrada.itens.add(std::make_shared<EntradaItemStore>(std::move(a)));
}

void EntradaManualService::removerItemEntrada(EntradaStore& entrada, const EntradaItemStore& item) const
{
    // Copied first, because the item may be one of those being erased and the comparison must not
    // depend on it while the vector shifts.
    const std::optional<QString> id = item.base.id;
    entrada.itens.modify([&](std::vector<std::shared_ptr<EntradaItemStore>>& v) {
        v.erase(std::remove_if(v.begin(), v.end(), [&](const auto& i) { return i->base.id == id; }), v.end());
    });
}

std::vector<EntradaSimpleDto> EntradaManualService::getEntradasManuais(const std::optional<QDateTime>& dataInicial,
                                                                       const std::optional<QDateTime>& dataFinal,
                                                                       const std::optional<QString>& idFornecedor) const
{
    // Missing dates or supplier are passed on as they are; the type is fixed to manual here.
    return entradas_->getEntradasSimple(dataInicial, dataFinal, idFornecedor, EnumTipoEntrada::manual);
}

std::optional<EntradaDto> EntradaManualService::getById(const QString& id) const { return entradas_->getById(id, true); }

// Deletion marks the entry with a time and cancels its effect on stock. With the cloud active, the
// server supplies both the marked entry and the adjustments; otherwise the adjustments are derived
// from the local ones.
void EntradaManualService::deleteEntrada(const EntradaDto& dto) const
{
    EntradaDto entrada = dto;
    entrada.base.dataHoraDeletado = agora_();
    std::vector<ProdAjusteEstoqueDto> ajustes;
    // Read once so that both branches below agree, and stock is never adjusted from both sources.
    const bool nuvem = BaseCentralizadaContext::ativada();
    // The server is asked before any local transaction: a slow answer never holds the database.
    if (nuvem) {
        const nlohmann::ordered_json resposta = BaseCentralizadaApi().put(QStringLiteral("entrada"), sinc_->createContract(entrada).toJson());
        const auto it = resposta.is_object() ? resposta.find("entrada") : resposta.end();
        std::optional<EntradaDto> daNuvem;
        if (it != resposta.end() && !it->is_null()) daNuvem = EntradaContract::daNuvem(*it).record;
        // Without a returned entry the method stops before the transaction opens, so nothing
        // changes locally.
        if (!daNuvem) throw AppException(QStringLiteral("Não foi possível obter o retorno da nuvem."));
        entrada = std::move(*daNuvem);
        // The server's record replaces the local copy, along with the time set above, so a missing
        // deletion time is filled in again.
        if (!entrada.base.dataHoraDeletado) entrada.base.dataHoraDeletado = agora_();
        const auto lista = resposta.find("ajustesEstoque");
        if (lista != resposta.end() && lista->is_array())
            for (const auto& a : *lista)
                if (auto c = ProdAjusteEstoqueContract::daNuvem(a); c.record) ajustes.push_back(std::move(*c.record));
    }

    auto db = SQFLiteHelper::getDb();
    Transaction txn(*db);
    // Each stored adjustment of the entry gets a counterpart. They are read through the open
    // transaction and collected before the entry is deleted.
    if (!nuvem && entrada.base.id) {
        QueryOptions o;
        o.where = QStringLiteral("id_entrada = ?");
        o.whereArgs = {*entrada.base.id};
        o.txn = &txn;
        for (const ProdAjusteEstoqueDto& a : ajustes_->getAll(o)) ajustes.push_back(ProdutoAjusteEstoqueFactory::criarDesajuste(a));
    }
    entradas_->deleteInTransaction(entrada, txn);
    for (ProdAjusteEstoqueDto& a : ajustes) ajustes_->saveInTransaction(a, txn, false);
    // The deletion and the stock adjustments are committed together, so stock can't end up out of
    // step with the entry.
    txn.commit();
}
