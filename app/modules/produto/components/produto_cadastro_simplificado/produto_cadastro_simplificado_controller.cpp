/*
 * Holds the product being created and carries out the dialog's actions on it. Template values,
 * lookups and the photo all change the same product store; save() turns that store into records
 * and writes them on a background thread. The two loading flags are raised around the long steps
 * and lowered again on failure before the exception goes on to the caller.
 */
#include "modules/produto/components/produto_cadastro_simplificado/produto_cadastro_simplificado_controller.h"

#include <QVariantMap>

#include "modules/produto/components/busca/produto_busca_widget_controller.h"
#include "modules/produto/services/prod_foto_service.h"
#include "modules/produto/services/prod_grupo_service.h"
#include "modules/produto/services/prod_unidade_service.h"
#include "modules/produto/services/produto_service.h"
#include "modules/produto/services/valores_base_produto.h"
#include "shared/classes/background.h"
#include "shared/classes/routing.h"
#include "shared/components/busca/busca_rota.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"

ProdutoCadastroSimplificadoController::ProdutoCadastroSimplificadoController(Servicos servicos) : s_(std::move(servicos))
{
    // The other methods dereference the store unchecked, so it must exist from the start.
    produto = ProdutoStoreFactory::novo();
}

QCoro::Task<void> ProdutoCadastroSimplificadoController::atribuirValoresBase(ProdutoDto base)
{
    setLoadingForm(true);
    // The exception is kept until the flag is lowered; otherwise a failure would leave the form
    // showing its loader.
    std::exception_ptr falha;
    try {
        co_await ValoresBaseProduto::atribuir(produto.peek(), std::move(base), s_.unidade, s_.grupo);
    } catch (...) {
        falha = std::current_exception();
    }
    setLoadingForm(false);
    if (falha) std::rethrow_exception(falha);
}

void ProdutoCadastroSimplificadoController::setImagem(const std::optional<QByteArray>& bytes)
{
    auto p = produto.peek();
    if (!bytes) {
        p->fotos.set({});
        return;
    }
    // Replaces the whole list, so there is never more than one photo. A product without an id
    // gives an empty one here, and save() sets the link again.
    p->fotos.set({std::make_shared<ProdFotoStore>(std::nullopt, *bytes, p->base.id.value_or(QString()), true)});
}

void ProdutoCadastroSimplificadoController::aplicarGrupo(std::shared_ptr<ProdGrupoStore> grupo)
{
    ValoresBaseProduto::aplicarGrupo(*produto.peek(), std::move(grupo));
}

QCoro::Task<std::shared_ptr<ProdUnidadeStore>> ProdutoCadastroSimplificadoController::selecionarUnidade()
{
    auto buscando = ProdutoBusca::buscarUnidade();
    std::shared_ptr<ProdUnidadeStore> store = co_await std::move(buscando);
    if (store) produto.peek()->setProdUnidade(store);
    co_return store;
}

QCoro::Task<std::shared_ptr<ProdGrupoStore>> ProdutoCadastroSimplificadoController::selecionarGrupo()
{
    auto buscando = ProdutoBusca::buscarGrupo();
    std::shared_ptr<ProdGrupoStore> store = co_await std::move(buscando);
    // Goes through aplicarGrupo() rather than the plain setter, so the subgroup is adjusted to the
    // new group. A lookup closed without a choice changes nothing.
    if (store) aplicarGrupo(store);
    co_return store;
}

QCoro::Task<std::shared_ptr<ProdSubgrupoStore>> ProdutoCadastroSimplificadoController::selecionarSubgrupo()
{
    auto p = produto.peek();
    auto buscando = ProdutoBusca::buscarSubgrupo(p->prodGrupo.peek(), std::static_pointer_cast<IProdGrupoService>(s_.grupo));
    std::shared_ptr<ProdSubgrupoStore> store = co_await std::move(buscando);
    if (!store) co_return store;
    p->setProdSubgrupo(store);
    // The chosen subgroup may belong to another group. With group A set and a subgroup of B
    // picked, B is read by id and becomes the group. If B is not found or there is no group
    // service, A stays.
    if (store->idProdGrupo != p->prodGrupo.peek()->base.id && s_.grupo) {
        auto grupos = s_.grupo;
        const std::optional<QString> id = store->idProdGrupo;
        // Captures the service and the id by value, as it runs on another thread.
        auto ler = [grupos, id] { return grupos->getById(id); };
        QCoro::Task<std::optional<ProdGrupoDto>> lendo = Background::run(ler);
        const std::optional<ProdGrupoDto> dono = co_await std::move(lendo);
        if (dono) p->setProdGrupo(ProdGrupoStoreFactory::fromDto(*dono));
    }
    co_return store;
}

QCoro::Task<ProdutoDto> ProdutoCadastroSimplificadoController::save(QString descricao, double precoVenda)
{
    setLoading(true);
    std::exception_ptr falha;
    ProdutoDto salvo;
    try {
        auto p = produto.peek();
        // Description and price live in the dialog's fields until now, so they enter the store
        // only here.
        p->setDescricao(descricao);
        p->setPrecoVenda(precoVenda);
        ProdutoDto registro = p->toDto();
        std::vector<ProdFotoDto> fotos;
        for (const auto& f : p->fotos.items()) {
            ProdFotoDto d = f->toDto();
            // Links each photo to the record being saved, whatever id its store was created with.
            d.idProduto = registro.base.id;
            fotos.push_back(std::move(d));
        }
        // The job works on copies of the services, the record and the photos, so it touches
        // neither the controller nor the stores from the other thread.
        Servicos s = s_;
        auto transacao = [s, registro, fotos]() mutable {
            // The saveRemote() calls come before the transaction is opened: if one throws, nothing
            // has been written locally, and the database is not held while they run.
            auto remoto = s.produto->saveRemote(registro);
            std::vector<BaseService<ProdFotoDto>::RemoteSave> fotosRemotas;
            for (const ProdFotoDto& f : fotos) fotosRemotas.push_back(s.foto->saveRemote(f));
            auto db = SQFLiteHelper::getDb();
            Transaction txn(*db);
            ProdutoDto gravado = s.produto->saveOrUpdateInTransaction(remoto, txn);
            for (auto& f : fotosRemotas) s.foto->saveOrUpdateInTransaction(f, txn);
            // Reached only after the product and its photo have both been written; an exception
            // before this skips the commit.
            txn.commit();
            return gravado;
        };
        QCoro::Task<ProdutoDto> gravando = Background::run(transacao);
        salvo = co_await std::move(gravando);
        // Announces the record only once it is committed. The list controller is optional.
        if (s_.lista) s_.lista->notifyOnDataChanged(salvo, false);
    } catch (...) {
        falha = std::current_exception();
    }
    setLoading(false);
    if (falha) std::rethrow_exception(falha);
    co_return salvo;
}
