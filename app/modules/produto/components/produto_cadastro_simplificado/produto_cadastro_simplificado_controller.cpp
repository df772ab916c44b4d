#include "modules/produto/components/produto_cadastro_simplificado/produto_cadastro_simplificado_controller.h"

#include <QVariantMap>

#include "modules/produto/components/busca/produto_busca_widget_controller.h"
#include "modules/produto/services/prod_foto_service.h"
#include "modules/produto/services/prod_grupo_service.h"
#include "modules/produto/services/prod_unidade_service.h"
#include "modules/produto/services/produto_service.h"
#include "shared/classes/background.h"
#include "shared/classes/routing.h"
#include "shared/components/busca/busca_rota.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"

namespace {
bool preenchido(const std::optional<QString>& t) { return t && !t->trimmed().isEmpty(); }
}  // namespace

ProdutoCadastroSimplificadoController::ProdutoCadastroSimplificadoController(Servicos servicos) : s_(std::move(servicos))
{
    produto = ProdutoStoreFactory::novo();
}

QCoro::Task<void> ProdutoCadastroSimplificadoController::atribuirValoresBase(ProdutoDto base)
{
    setLoadingForm(true);
    std::exception_ptr falha;
    try {
        auto p = produto.peek();
        const bool unidadeBase = preenchido(base.prodUnidade->descricao);
        const bool grupoBase = preenchido(base.prodGrupo->descricao);
        struct Padroes {
            std::optional<ProdUnidadeDto> unidade;
            std::optional<ProdGrupoDto> grupo;
        };
        auto unidades = s_.unidade;
        auto grupos = s_.grupo;
        auto ler = [unidades, grupos, unidadeBase, grupoBase] {
            return Padroes{!unidadeBase && unidades ? unidades->getUnidadePadrao() : std::nullopt,
                           !grupoBase && grupos ? grupos->getGrupoPadrao() : std::nullopt};
        };
        QCoro::Task<Padroes> lendo = Background::run(ler);
        const Padroes padroes = co_await std::move(lendo);
        if (unidadeBase) p->setProdUnidade(ProdUnidadeStoreFactory::fromDto(*base.prodUnidade));
        else if (padroes.unidade) p->setProdUnidade(ProdUnidadeStoreFactory::fromDto(*padroes.unidade));
        if (grupoBase) p->setProdGrupo(ProdGrupoStoreFactory::fromDto(*base.prodGrupo));
        else if (padroes.grupo) p->setProdGrupo(ProdGrupoStoreFactory::fromDto(*padroes.grupo));
        if (preenchido(base.prodSubgrupo->descricao)) {
            p->setProdSubgrupo(ProdSubgrupoStoreFactory::fromDto(*base.prodSubgrupo));
        } else if (const auto vivos = p->prodGrupo.peek()->subgrupos(); vivos.size() == 1) {
            p->setProdSubgrupo(vivos.front());
        }
        p->setOrigemMercadoria(&OrigemMercadoriaDto::lista().front());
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
    p->fotos.set({std::make_shared<ProdFotoStore>(std::nullopt, *bytes, p->base.id.value_or(QString()), true)});
}

void ProdutoCadastroSimplificadoController::aplicarGrupo(std::shared_ptr<ProdGrupoStore> grupo)
{
    auto p = produto.peek();
    p->setProdGrupo(grupo);
    if (p->prodSubgrupo.peek()->idProdGrupo == grupo->base.id) return;
    const auto vivos = grupo->subgrupos();
    p->setProdSubgrupo(vivos.size() == 1 ? vivos.front() : ProdSubgrupoStoreFactory::novo());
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
    if (store->idProdGrupo != p->prodGrupo.peek()->base.id && s_.grupo) {
        auto grupos = s_.grupo;
        const std::optional<QString> id = store->idProdGrupo;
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
        p->setDescricao(descricao);
        p->setPrecoVenda(precoVenda);
        ProdutoDto registro = p->toDto();
        std::vector<ProdFotoDto> fotos;
        for (const auto& f : p->fotos.items()) {
            ProdFotoDto d = f->toDto();
            d.idProduto = registro.base.id;
            fotos.push_back(std::move(d));
        }
        Servicos s = s_;
        auto transacao = [s, registro, fotos]() mutable {
            auto remoto = s.produto->saveRemote(registro);
            std::vector<BaseService<ProdFotoDto>::RemoteSave> fotosRemotas;
            for (const ProdFotoDto& f : fotos) fotosRemotas.push_back(s.foto->saveRemote(f));
            auto db = SQFLiteHelper::getDb();
            Transaction txn(*db);
            ProdutoDto gravado = s.produto->saveOrUpdateInTransaction(remoto, txn);
            for (auto& f : fotosRemotas) s.foto->saveOrUpdateInTransaction(f, txn);
            txn.commit();
            return gravado;
        };
        QCoro::Task<ProdutoDto> gravando = Background::run(transacao);
        salvo = co_await std::move(gravando);
        if (s_.lista) s_.lista->notifyOnDataChanged(salvo, false);
    } catch (...) {
        falha = std::current_exception();
    }
    setLoading(false);
    if (falha) std::rethrow_exception(falha);
    co_return salvo;
}
