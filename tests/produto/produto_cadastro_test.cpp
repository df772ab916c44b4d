#include <gtest/gtest.h>

#include "aguardar.h"
#include "db_test.h"
#include "modules/produto/controllers/catalogo_cadastro_controllers.h"
#include "modules/produto/controllers/produto_cadastro_controller.h"
#include "modules/produto/repositories/prod_ajuste_estoque_repository_local.h"
#include "shared/classes/page_ui.h"

namespace {

// Keeps what the controller hands to its page.
class PaginaDeTeste : public IPageUi {
public:
    QCoro::Task<bool> confirm(const QString&, const QString&) override { co_return true; }
    QCoro::Task<void> showError(std::exception_ptr) override { co_return; }
    QCoro::Task<void> inProgress(const QString&, std::function<QCoro::Task<void>()> op) override { co_await op(); }
    void close(const QVariant& result) override
    {
        fechada = true;
        resultado = result;
    }
    bool fechada = false;
    QVariant resultado;
};

class ListaDeTeste : public OnDataChangedController<ProdutoDto> {
public:
    ListaDeTeste()
    {
        setOnDataChangedListener([this](const ProdutoDto& p, bool deletado) { avisos.push_back({p, deletado}); });
    }
    std::vector<std::pair<ProdutoDto, bool>> avisos;
};

class ProdutoCadastroTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        (void)db();
        s.produto = std::make_shared<ProdutoService>(std::make_shared<ProdutoRepositoryLocal>());
        s.ajusteEstoque = std::make_shared<ProdAjusteEstoqueService>(std::make_shared<ProdAjusteEstoqueRepositoryLocal>());
        s.grupo = std::make_shared<ProdGrupoService>(std::make_shared<ProdGrupoRepositoryLocal>());
        s.unidade = std::make_shared<ProdUnidadeService>(std::make_shared<ProdUnidadeRepositoryLocal>());
        s.foto = std::make_shared<ProdFotoService>(std::make_shared<ProdFotoRepositoryLocal>());
        s.composicao = std::make_shared<ProdComposicaoItemService>(
            std::make_shared<ProdComposicaoItemRepositoryLocal>(std::make_shared<ProdutoRepositoryLocal>()));
        s.lista = lista;
    }

    std::shared_ptr<ProdutoCadastroController> novoController(std::optional<ProdutoDto> dto = std::nullopt)
    {
        auto c = std::make_shared<ProdutoCadastroController>(s);
        c->ui = pagina = std::make_shared<PaginaDeTeste>();
        if (dto) {
            c->produto = ProdutoStoreFactory::fromDto(*dto);
            c->registroAbertura = dto;
        }
        aguardar(c->load());
        return c;
    }

    ProdutoDto salvarNovo(const QString& descricao, double estoque = 0, const QString& codigo = QString())
    {
        auto c = novoController();
        c->produto.peek()->setDescricao(descricao);
        c->produto.peek()->setPrecoVenda(5);
        c->produto.peek()->setQtdEstoque(estoque);
        if (!codigo.isEmpty()) c->setCodigoBarrasPrincipal(codigo);
        aguardar(c->save());
        return *c->salvo;
    }

    qint64 contar(const QString& sql) { return db().scalar(sql).toLongLong(); }

    ProdutoCadastroController::Servicos s;
    std::shared_ptr<ListaDeTeste> lista = std::make_shared<ListaDeTeste>();
    std::shared_ptr<PaginaDeTeste> pagina;
};

}  // namespace

TEST_F(ProdutoCadastroTest, NovoProdutoComOsPadroesEUmaTransacao)
{
    auto c = novoController();
    ProdutoStore& p = *c->produto.peek();
    // A bare database: unit "UN", the only group "Geral" with its only subgroup, origin 0.
    EXPECT_EQ(p.prodUnidade.peek()->descricao.peek(), QStringLiteral("UN"));
    EXPECT_EQ(p.prodGrupo.peek()->descricao.peek(), QStringLiteral("Geral"));
    EXPECT_EQ(p.prodSubgrupo.peek()->descricao.peek(), QStringLiteral("Geral"));
    ASSERT_TRUE(p.origemMercadoria.peek());
    EXPECT_EQ(p.origemMercadoria.peek()->codigo, 0);
    EXPECT_TRUE(c->icmsConfigPadrao.peek());
    EXPECT_FALSE(c->canDelete());

    p.setDescricao(QStringLiteral("Coxinha"));
    p.setPrecoVenda(7.5);
    p.setSitTribIcms(&SituacaoTributariaIcmsDto::getByCodigo(QStringLiteral("500")));
    p.setPAliqEfetIcms(12);
    c->setCodigoBarrasPrincipal(QStringLiteral("7891000100103"));
    aguardar(c->save());

    ASSERT_TRUE(c->salvo);
    EXPECT_TRUE(pagina->fechada);
    ASSERT_EQ(lista->avisos.size(), 1u);
    EXPECT_FALSE(lista->avisos[0].second);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM produto")), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM prod_cod_barras WHERE codigo_barra = '7891000100103'")), 1);
    // On the default the product stores no situation of its own, and no adjustment without stock.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM produto WHERE cst_icms IS NULL AND p_aliq_efet_icms = 0")), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM prod_ajuste_estoque")), 0);
    const auto lido = s.produto->getById(c->salvo->base.id);
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->descricao, QStringLiteral("Coxinha"));
    EXPECT_EQ(lido->precoVenda, 7.5);
    EXPECT_EQ(lido->codigoProduto, 1);
}

TEST_F(ProdutoCadastroTest, AjusteDeEstoqueSoQuandoOEstoqueMuda)
{
    const ProdutoDto salvo = salvarNovo(QStringLiteral("Pão"), 10);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM prod_ajuste_estoque")), 1);
    ProdutoDto lido = *s.produto->getById(salvo.base.id);
    EXPECT_EQ(lido.qtdEstoque, 10);

    // Unchanged stock writes nothing; 10 -> 12 writes one adjustment of 2.
    auto c = novoController(lido);
    c->produto.peek()->setDescricao(QStringLiteral("Pão francês"));
    aguardar(c->save());
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM prod_ajuste_estoque")), 1);
    lido = *s.produto->getById(salvo.base.id);
    auto d = novoController(lido);
    d->produto.peek()->setQtdEstoque(12);
    aguardar(d->save());
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM prod_ajuste_estoque")), 2);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT qtd_ajuste FROM prod_ajuste_estoque ORDER BY data_hora_criado DESC, rowid DESC")).toDouble(), 2);
    EXPECT_EQ(s.produto->getById(salvo.base.id)->qtdEstoque, 12);
}

// A unit created by the form is stored before the product's transaction; when that
// transaction fails, the retry must not try to insert the unit again.
TEST_F(ProdutoCadastroTest, FalhaDoProdutoNaoDeixaUnidadeNovaParaRepetir)
{
    salvarNovo(QStringLiteral("Outro"), 0, QStringLiteral("123"));
    auto c = novoController();
    ProdutoStore& p = *c->produto.peek();
    auto unidade = ProdUnidadeStoreFactory::novo();
    unidade->setDescricao(QStringLiteral("CX"));
    p.setProdUnidade(unidade);
    auto grupo = ProdGrupoStoreFactory::novo();
    grupo->setDescricao(QStringLiteral("Bebidas"));
    auto sub = ProdSubgrupoStoreFactory::novo();
    sub->setDescricao(QStringLiteral("Sucos"));
    c->setGrupo(grupo);
    p.setProdSubgrupo(sub);
    p.setDescricao(QStringLiteral("Suco"));
    c->setCodigoBarrasPrincipal(QStringLiteral("123"));
    try {
        aguardar(c->save());
        FAIL() << "the duplicate barcode must be refused";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("O código de barras já está cadastrado em outro produto."));
    }
    EXPECT_FALSE(pagina->fechada);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM produto")), 1);
    // The form is back to its copy, which knows the unit and group as stored.
    EXPECT_TRUE(c->produto.peek()->prodUnidade.peek()->base.dataHoraCriado.has_value());
    EXPECT_TRUE(c->produto.peek()->prodSubgrupo.peek()->base.dataHoraCriado.has_value());
    c->setCodigoBarrasPrincipal(QStringLiteral("456"));
    aguardar(c->save());
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM prod_unidade WHERE descricao = 'CX'")), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM prod_grupo WHERE descricao = 'Bebidas'")), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM prod_subgrupo WHERE descricao = 'Sucos'")), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM produto")), 2);
}

TEST_F(ProdutoCadastroTest, RecusasEExclusao)
{
    ProdutoDto salvo = salvarNovo(QStringLiteral("Bolo"));
    ProdutoDto lido = *s.produto->getById(salvo.base.id);

    auto multi = novoController();
    multi->produto.peek()->setDescricao(QStringLiteral("Pizza"));
    multi->produto.peek()->setMultissaborHabilitado(true);
    EXPECT_THROW(
        try { aguardar(multi->save()); } catch (const AppException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Informe pelo menos um produto para o multissabor."));
            throw;
        },
        AppException);

    auto c = novoController(lido);
    EXPECT_TRUE(c->canDelete());
    aguardar(c->deleteRecord());
    EXPECT_TRUE(lista->avisos.back().second);
    EXPECT_FALSE(s.produto->getById(salvo.base.id).has_value());

    ProdutoDto apagado = *s.produto->getById(salvo.base.id, true);
    auto d = novoController(apagado);
    try {
        aguardar(d->save());
        FAIL();
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Não é possível editar um produto deletado"));
    }
}

TEST_F(ProdutoCadastroTest, FotosSalvasComOProdutoEApagadasComEle)
{
    auto c = novoController();
    ProdutoStore& p = *c->produto.peek();
    p.setDescricao(QStringLiteral("Torta"));
    p.fotos.add(std::make_shared<ProdFotoStore>(std::nullopt, QByteArray("png-1"), *p.base.id, true));
    p.fotos.add(std::make_shared<ProdFotoStore>(std::nullopt, QByteArray("png-2"), *p.base.id, false));
    aguardar(c->save());
    const QString id = *c->salvo->base.id;
    const auto fotos = s.foto->getAllByIdProduto(id);
    ASSERT_EQ(fotos.size(), 2u);
    EXPECT_TRUE(fotos[0].principal);
    EXPECT_EQ(s.foto->getFotoPrincipalByIdProduto(id)->foto, QByteArray("png-1"));

    // Reopened: the photos come back, the principal one selected; one removed loses its picture.
    auto d = novoController(*s.produto->getById(id));
    ASSERT_EQ(d->produto.peek()->fotosVisiveis().size(), 2u);
    EXPECT_EQ(d->produto.peek()->fotoSelecionada()->foto.peek(), QByteArray("png-1"));
    d->produto.peek()->fotosVisiveis()[1]->deletar();
    aguardar(d->save());
    EXPECT_EQ(s.foto->getAllByIdProduto(id).size(), 1u);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM prod_foto WHERE data_hora_deletado IS NOT NULL AND foto IS NULL")), 1);

    // A photo without a product is refused.
    ProdFotoDto solta;
    solta.foto = QByteArray("x");
    try {
        s.foto->saveOrUpdate(solta);
        FAIL();
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("É necessário vincular a foto em um produto."));
    }

    // Deleting the product deletes its photos and drops their pictures.
    auto e = novoController(*s.produto->getById(id));
    aguardar(e->deleteRecord());
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM prod_foto WHERE foto IS NOT NULL")), 0);
    EXPECT_FALSE(s.foto->getFotoPrincipalByIdProduto(id).has_value());
}

TEST_F(ProdutoCadastroTest, PrecosPorPlataforma)
{
    auto c = novoController();
    ProdutoStore& p = *c->produto.peek();
    p.setDescricao(QStringLiteral("Lanche"));
    p.setPrecoVenda(10);
    // Switched on and off before a save: never written.
    c->setUsarPrecoDiferentePlataforma(true, EnumPlataformaVenda::menuDigital);
    EXPECT_EQ(p.precosPlataformas.size(), 1u);
    c->setUsarPrecoDiferentePlataforma(false, EnumPlataformaVenda::menuDigital);
    EXPECT_EQ(p.precosPlataformas.size(), 0u);
    EXPECT_EQ(c->precoTexto[EnumPlataformaVenda::menuDigital], QStringLiteral("10,00"));
    // A price that follows the sale price is dropped on save; one of its own is kept.
    c->setPrecoDiferentePlataforma(QStringLiteral("10,00"), EnumPlataformaVenda::catalogoOnline);
    c->setUsarPrecoDiferentePlataforma(true, EnumPlataformaVenda::iFood);
    c->setPrecoDiferentePlataforma(QStringLiteral("1.234,56"), EnumPlataformaVenda::iFood);
    EXPECT_EQ(p.precoVendaIFood(), 1234.56);
    p.setVendidoNoIFood(true);
    aguardar(c->save());
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM prod_preco_plataforma")), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT preco_venda FROM prod_preco_plataforma")).toDouble(), 1234.56);
}

TEST_F(ProdutoCadastroTest, SaboresLidosComOMultissaborEGravadosNaSuaTransacao)
{
    const ProdutoDto calabresa = salvarNovo(QStringLiteral("Calabresa"));
    const ProdutoDto mussarela = salvarNovo(QStringLiteral("Mussarela"));
    const auto sabor = [](const ProdutoDto& p) {
        ProdComposicaoItemDto l;
        l.produtoItem = std::make_shared<ProdutoDto>(p);
        l.qtd = 1.0;
        return l;
    };
    const auto vivos = [this](const QString& id) {
        QStringList nomes;
        for (const auto& l : s.composicao->getByProdutoComposicao(id)) nomes << *l.produtoItem->descricao;
        return nomes;
    };

    auto c = novoController();
    c->produto.peek()->setDescricao(QStringLiteral("Pizza"));
    c->produto.peek()->setPrecoVenda(5);
    c->produto.peek()->setMultissaborHabilitado(true);
    c->produto.peek()->multissabor.peek()->produtosComposicao.append(sabor(calabresa));
    aguardar(c->save());
    const QString pizza = *c->salvo->base.id;
    EXPECT_EQ(vivos(pizza), QStringList{QStringLiteral("Calabresa")});

    // Opened again it shows its flavour and saves without losing it; a changed list writes the
    // new flavour and retires the dropped one.
    auto d = novoController(*s.produto->getById(pizza));
    ASSERT_TRUE(d->produto.peek()->multissabor.peek());
    EXPECT_EQ(d->produto.peek()->multissabor.peek()->produtosComposicao.size(), 1);
    aguardar(d->save());
    EXPECT_EQ(vivos(pizza), QStringList{QStringLiteral("Calabresa")});
    auto e = novoController(*s.produto->getById(pizza));
    SharedList<ProdComposicaoItemDto>& lista = e->produto.peek()->multissabor.peek()->produtosComposicao;
    lista.clear();
    lista.append(sabor(mussarela));
    aguardar(e->save());
    EXPECT_EQ(vivos(pizza), QStringList{QStringLiteral("Mussarela")});
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM prod_composicao_item WHERE data_hora_deletado IS NOT NULL")), 1);

    // Plain again: no flavour left.
    auto f = novoController(*s.produto->getById(pizza));
    f->produto.peek()->setMultissaborHabilitado(false);
    aguardar(f->save());
    EXPECT_TRUE(vivos(pizza).isEmpty());
}
