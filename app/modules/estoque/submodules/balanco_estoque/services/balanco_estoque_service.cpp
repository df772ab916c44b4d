/*
 * Runs a stock count from the product list to the stock adjustments. carregarProdutos builds a
 * sorted list that the searches share under a mutex, so it has to run before them. saveOrUpdate
 * keeps a pending count in the local database, and finalises one in another state: it is
 * validated, sent to the server when the centralised base is active, and then written with its
 * adjustments in one transaction.
 */
#include "modules/estoque/submodules/balanco_estoque/services/balanco_estoque_service.h"

#include <algorithm>

#include <QHash>
#include <QSet>
#include <nlohmann/json.hpp>

#include "modules/estoque/submodules/balanco_estoque/repositories/balanco_estoque_repository_local.h"
#include "modules/estoque/submodules/balanco_estoque/services/balanco_estoque_sinc_service.h"
#include "modules/produto/repositories/prod_ajuste_estoque_repository_local.h"
#include "modules/produto/services/produto_service.h"
#include "modules/produto/utils/filter_produto_by_text.h"
#include "modules/coleta_dados/coleta_dados_util.h"
#include "shared/exceptions/app_exception.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/services/logger.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/utils/uuid_generator.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/string_extension.h"

namespace {

using Json = nlohmann::ordered_json;

// Validation before anything is sent or written, so the server never takes a count refused here.
void validarAntesDeEnviar(const BalancoEstoqueRepositoryLocal* repo, const BalancoEstoqueDto& b)
{
    // The caller passes the result of a dynamic_cast, which is null when the repository is another
    // implementation of the interface; the early check is then skipped.
    if (!repo) return;
    repo->validate(b, false);
    BalancoEstoqueItemRepositoryLocal itens;
    // Deleted items are left out, so an old invalid quantity on one of them doesn't block the
    // count.
    for (const BalancoEstoqueItemDto& i : b.itens)
        if (!i.base.isDeleted()) itens.validate(i, false);
}

}  // namespace

// sinc may be null when the centralised base is not used; finalizar checks it before sending.
BalancoEstoqueService::BalancoEstoqueService(std::shared_ptr<IBalancoEstoqueRepositoryLocal> repository,
                                             std::shared_ptr<ProdutoService> produtoService,
                                             std::shared_ptr<IProdAjusteEstoqueRepositoryLocal> ajustes,
                                             std::shared_ptr<IBalancoEstoqueSincService> sinc)
    : repository_(std::move(repository)), produtoService_(std::move(produtoService)), ajustes_(std::move(ajustes)), sinc_(std::move(sinc))
{
}

BalancoEstoqueService::~BalancoEstoqueService() = default;

void BalancoEstoqueService::carregarProdutos()
{
    std::vector<ProdutoDto> lidos = produtoService_->getProdutosTipoNormal();
    // Keys folded once; a missing description before every text, then code-unit order.
    std::vector<std::pair<std::optional<QString>, size_t>> chaves;
    // Sorts pairs of key and index, so accents are removed once per product rather than at each
    // comparison, and the large records move only once, at the end.
    chaves.reserve(lidos.size());
    for (size_t k = 0; k < lidos.size(); ++k)
        chaves.emplace_back(lidos[k].descricao ? std::optional<QString>(removerAcentos(*lidos[k].descricao)) : std::nullopt, k);
    // Products with equal keys keep the order they were read in. Two missing descriptions compare
    // as equal, as a strict ordering requires.
    std::stable_sort(chaves.begin(), chaves.end(), [](const auto& a, const auto& b) {
        if (!a.first || !b.first) return !a.first && b.first;
        return *a.first < *b.first;
    });
    auto lista = std::make_shared<QList<ProdutoDto>>();
    lista->reserve(static_cast<qsizetype>(lidos.size()));
    for (const auto& c : chaves) lista->append(std::move(lidos[c.second]));
    // The new list is complete before the lock is taken, and only the pointer is replaced under
    // it. A reader that already took the old list goes on with it unchanged.
    std::lock_guard lock(mutex_);
    produtos_ = std::move(lista);
}

std::vector<ProdutoDto> BalancoEstoqueService::produtos() const
{
    // Takes a reference to the current list under the lock and copies the products after releasing
    // it, so a long copy doesn't hold up a reload.
    std::shared_ptr<const QList<ProdutoDto>> lista;
    {
        std::lock_guard lock(mutex_);
        lista = produtos_;
    }
    return {lista->begin(), lista->end()};
}

std::vector<ProdutoDto> BalancoEstoqueService::getProdutosByText(const QString& texto) const
{
    std::shared_ptr<const QList<ProdutoDto>> lista;
    {
        std::lock_guard lock(mutex_);
        lista = produtos_;
    }
    const QList<ProdutoDto> achados = FilterProdutoByText::filter(texto, *lista);
    return {achados.begin(), achados.end()};
}

std::vector<ProdutoDto> BalancoEstoqueService::buscarProdutosSemContagem(const QStringList& idsGrupos, const QStringList& idsProdutosContados) const
{
    std::shared_ptr<const QList<ProdutoDto>> lista;
    {
        std::lock_guard lock(mutex_);
        lista = produtos_;
    }
    const QSet<QString> grupos(idsGrupos.begin(), idsGrupos.end());
    const QSet<QString> contados(idsProdutosContados.begin(), idsProdutosContados.end());
    std::vector<ProdutoDto> out;
    for (const ProdutoDto& p : *lista) {
        // Only an exact zero is skipped: a product with a stock of -3 is still listed, since it
        // also differs from an empty shelf.
        if (p.qtdEstoque == 0) continue;
        if (contados.contains(p.base.id.value_or(QString()))) continue;
        // An empty group list means all groups, in line with how a count stores its groups.
        if (!grupos.isEmpty()) {
            const QString idGrupo = p.prodGrupo->base.id.value_or(QString());
            if (!grupos.contains(idGrupo)) continue;
        }
        out.push_back(p);
    }
    return out;
}

bool BalancoEstoqueService::existeProdutosNaoAdicionados(const QStringList& idsGrupos, const QStringList& idsProdutosContados) const
{
    // Shares the rule of the list itself, so the answer can't disagree with what
    // buscarProdutosSemContagem returns, at the cost of building that list.
    return !buscarProdutosSemContagem(idsGrupos, idsProdutosContados).empty();
}

std::vector<BalancoEstoqueDto> BalancoEstoqueService::filtrar(const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim,
                                                              const std::vector<EnumStatusBalancoEstoque>& status) const
{
    // No product is given, so each count comes with its live items rather than those of a single
    // product.
    return repository_->filtrar(inicio, fim, std::nullopt, status);
}

BalancoEstoqueDto BalancoEstoqueService::saveOrUpdate(const BalancoEstoqueDto& balanco)
{
    // A state other than pendente leads to finalizar. The collection call comes after either path
    // has committed and is not reached if it throws.
    BalancoEstoqueDto r = balanco.status == EnumStatusBalancoEstoque::pendente ? salvarPendente(balanco) : finalizar(balanco);
    ColetaDadosUtil::balancoEstoqueFinalizarOuSalvar(r);
    return r;
}

// Never sent to the centralised base: a pending count stays on this device.
BalancoEstoqueDto BalancoEstoqueService::salvarPendente(BalancoEstoqueDto b)
{
    auto db = SQFLiteHelper::getDb();
    Transaction txn(*db);
    // An id alone doesn't prove the row is here, so its presence is checked within the same
    // transaction; a count with an unknown id is inserted instead of updated.
    if (!b.base.isNew() && repository_->dataExists(b.base.id, &txn)) repository_->updateInTransaction(b, txn, false);
    else repository_->saveInTransaction(b, txn, false);
    txn.commit();
    return b;
}

BalancoEstoqueDto BalancoEstoqueService::finalizar(BalancoEstoqueDto b)
{
    validarAntesDeEnviar(dynamic_cast<const BalancoEstoqueRepositoryLocal*>(repository_.get()), b);
    const bool ativada = BaseCentralizadaContext::ativada();
    std::vector<ProdAjusteEstoqueDto> ajustes;
    bool ajustesDoServidor = false;
    if (ativada) {
        if (!sinc_) throw AppException(QStringLiteral("Serviço de sincronização do balanço de estoque não disponível."));
        // Outside any transaction: a slow server never holds the database.
        BalancoEstoqueFinalizado remoto = sinc_->finalizar(b);
        // From here on the server's version replaces the local one, so the ids and values written
        // below are those the server returned.
        b = std::move(remoto.balancoEstoque);
        ajustes = std::move(remoto.ajustesEstoque);
        // If the server sends no adjustments, they are calculated here just as without a
        // centralised base.
        ajustesDoServidor = !ajustes.empty();
    }
    try {
        auto db = SQFLiteHelper::getDb();
        Transaction txn(*db);
        if (b.base.isNew()) {
            // A new count receives its id from the save, and the returned record must carry it so
            // that a later save finds the row.
            b.base.id = repository_->saveInTransaction(b, txn, ativada);
        } else if (repository_->dataExists(b.base.id, &txn)) {
            repository_->updateInTransaction(b, txn, ativada);
        } else if (ativada) {
            // The server's count is new to this database.
            repository_->saveInTransaction(b, txn, ativada);
        } else {
            repository_->updateInTransaction(b, txn, ativada);
        }
        // Calculated inside the transaction, so the stock is read through the same connection that
        // writes the adjustments and both are committed together.
        if (!ajustesDoServidor) ajustes = calcularAjustes(b, txn);
        for (ProdAjusteEstoqueDto& a : ajustes) {
            // A server adjustment may already be stored on this device, in which case it is
            // updated rather than inserted twice. Adjustments calculated here have fresh ids and
            // go straight to the insert.
            if (ajustesDoServidor && !a.base.isNew() && ajustes_->dataExists(a.base.id, &txn)) ajustes_->updateInTransaction(a, txn, ativada);
            else ajustes_->saveInTransaction(a, txn, ativada);
        }
        // An optional callback that runs with everything written and nothing committed; an
        // AppException thrown from it is handled like a failed write.
        if (antesDoCommit) antesDoCommit();
        txn.commit();
    } catch (const AppException& e) {
        // Without the centralised base nothing exists outside this database, so the original error
        // is enough. With it, the user must learn that the count is already finalised elsewhere.
        if (!ativada) throw;
        // The server holds the finalised count; the next synchronisation brings it here.
        Logger::saveLogFile(QStringLiteral("Balanço de estoque %1 finalizado na base centralizada e não gravado neste dispositivo: %2")
                                .arg(b.base.id.value_or(QString()), e.message()));
        throw AppException(QStringLiteral("O balanço de estoque foi finalizado na base centralizada, mas não foi gravado neste dispositivo: "
                                          "%1\nEle será recebido na próxima sincronização.")
                               .arg(e.message()));
    }
    return b;
}

std::vector<ProdAjusteEstoqueDto> BalancoEstoqueService::calcularAjustes(const BalancoEstoqueDto& b, Transaction& txn) const
{
    // The hash has no stable order, so ordem keeps the ids as first met and the adjustments come
    // out in item order. A product on several items is summed: 3 and 2 give 5.
    QStringList ordem;
    QHash<QString, double> somas;
    for (const BalancoEstoqueItemDto& i : b.itens) {
        if (i.base.isDeleted()) continue;
        const QString id = i.produto().base.id.value_or(QString());
        auto it = somas.find(id);
        if (it == somas.end()) {
            somas.insert(id, i.qtdEstoque);
            ordem << id;
        } else {
            *it += i.qtdEstoque;
        }
    }
    QStringList ids;
    // Blank ids are left out of the query but stay in ordem, so the loop below finds no stock for
    // them and throws.
    for (const QString& id : ordem)
        if (!id.trimmed().isEmpty()) ids << id;
    // Only the stock: the full records of thousands of products cost more than the writes.
    const QHash<QString, ProdutoRepositoryLocal::Estoque> produtos = produtoService_->getEstoquesByIds(ids, &txn);
    const QString idDispositivo = BaseCentralizadaContext::idDispositivo();
    std::vector<ProdAjusteEstoqueDto> out;
    out.reserve(static_cast<size_t>(ordem.size()));
    for (const QString& id : ordem) {
        auto p = produtos.find(id);
        // One missing product stops the whole finalisation, as the exception leaves before the
        // commit.
        if (p == produtos.end()) throw AppException(QStringLiteral("Produto não encontrado."));
        ProdAjusteEstoqueDto a;
        a.base = BaseDtoFields{};
        a.base.id = UuidGenerator::v1();
        a.idProduto = id;
        a.idDispositivo = idDispositivo;
        // The adjustment is the difference between counted and current stock, not the counted
        // amount: 5 counted against 8 in stock gives -3. A difference of zero still produces a
        // record.
        a.qtdAjuste = DoubleExtension::toRound(somas.value(id) - p->qtdEstoque, p->numeroCasasDecimaisEstoque);
        out.push_back(std::move(a));
    }
    return out;
}

void BalancoEstoqueService::deleteRecord(const BalancoEstoqueDto& balanco)
{
    auto db = SQFLiteHelper::getDb();
    Transaction txn(*db);
    // For a count stored as finished, the delete trigger on the table raises an error here, so the
    // commit below is not reached.
    repository_->deleteInTransaction(balanco, txn);
    txn.commit();
}
