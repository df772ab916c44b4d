/*
 * Drives the product form's controller from load to save or delete against a real test database,
 * with a fake page and a fake list standing in for the user interface. The fixture builds one set
 * of services, and novoController opens a form on them, blank or on a stored product. Tests edit
 * the form's stores, wait for save, then check the tables with SQL or read the product back
 * through the services. Many of them open a second form on the saved record, because what has to
 * hold is what survives a reload. Refused saves are checked for both their message and the rows
 * they must not leave.
 */
#include <gtest/gtest.h>

#include "aguardar.h"
#include "db_test.h"
#include "modules/administrativo/fiscal/services/configuracao_fiscal_service.h"
#include "modules/produto/controllers/catalogo_cadastro_controllers.h"
#include "modules/produto/controllers/produto_cadastro_controller.h"
#include "modules/produto/repositories/prod_ajuste_estoque_repository_local.h"
#include "shared/classes/page_ui.h"

namespace {

// Keeps what the controller hands to its page.
class PaginaDeTeste : public IPageUi {
public:
    // Answers yes to each question, so a delete goes ahead without a user.
    QCoro::Task<bool> confirm(const QString&, const QString&) override { co_return true; }
    // Drops the error; the tests see failures as exceptions coming out of save instead.
    QCoro::Task<void> showError(std::exception_ptr) override { co_return; }
    // Awaits the operation directly, so what it throws travels on to the caller.
    QCoro::Task<void> inProgress(const QString&, std::function<QCoro::Task<void>()> op) override { co_await op(); }
    void close(const QVariant& result) override
    {
        // fechada tells a finished save from a refused one: the tests expect it to stay false
        // after an error, with the form still open.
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
        // Each notice is kept with its flag, true for a deletion and false for a save. The
        // listener captures this, so the object must stay where it was created; the fixture holds
        // it by shared_ptr.
        setOnDataChangedListener([this](const ProdutoDto& p, bool deletado) { avisos.push_back({p, deletado}); });
    }
    std::vector<std::pair<ProdutoDto, bool>> avisos;
};

class ProdutoCadastroTest : public DbTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, and db() is called for its effect alone, before any
        // repository is built.
        DbTest::SetUp();
        (void)db();
        // The services get separate repository objects, so what one writes reaches another through
        // the database.
        s.produto = std::make_shared<ProdutoService>(std::make_shared<ProdutoRepositoryLocal>());
        s.ajusteEstoque = std::make_shared<ProdAjusteEstoqueService>(std::make_shared<ProdAjusteEstoqueRepositoryLocal>());
        s.grupo = std::make_shared<ProdGrupoService>(std::make_shared<ProdGrupoRepositoryLocal>());
        s.unidade = std::make_shared<ProdUnidadeService>(std::make_shared<ProdUnidadeRepositoryLocal>());
        s.foto = std::make_shared<ProdFotoService>(std::make_shared<ProdFotoRepositoryLocal>());
        // The composition repository is given a product repository as well; the items it returns
        // carry their product, whose description the flavour test reads.
        s.composicao = std::make_shared<ProdComposicaoItemService>(
            std::make_shared<ProdComposicaoItemRepositoryLocal>(std::make_shared<ProdutoRepositoryLocal>()));
        s.complemento = std::make_shared<ProdComplementoService>(std::make_shared<ProdComplementoRepositoryLocal>());
        // One list for all controllers of a test, so its notices pile up; look at the last one
        // after several saves.
        s.lista = lista;
    }

    // Opens a form the way the page would: without a record it is a new product, with one it edits
    // that record. The returned controller has finished loading.
    std::shared_ptr<ProdutoCadastroController> novoController(std::optional<ProdutoDto> dto = std::nullopt)
    {
        auto c = std::make_shared<ProdutoCadastroController>(s);
        // pagina is replaced at each call and always belongs to the controller opened last, so
        // check fechada before opening another.
        c->ui = pagina = std::make_shared<PaginaDeTeste>();
        // Both the editable store and the opening record come from the same dto, and both must be
        // set before load runs.
        if (dto) {
            c->produto = ProdutoStoreFactory::fromDto(*dto);
            c->registroAbertura = dto;
        }
        aguardar(c->load());
        return c;
    }

    // Saves a product through the form itself, so defaults, stock adjustment and barcode follow
    // the same path as in the tests. A refused save throws out of aguardar before salvo is read.
    ProdutoDto salvarNovo(const QString& descricao, double estoque = 0, const QString& codigo = QString())
    {
        auto c = novoController();
        c->produto.peek()->setDescricao(descricao);
        c->produto.peek()->setPrecoVenda(5);
        c->produto.peek()->setQtdEstoque(estoque);
        // An empty code means that no barcode is set at all.
        if (!codigo.isEmpty()) c->setCodigoBarrasPrincipal(codigo);
        aguardar(c->save());
        return *c->salvo;
    }

    qint64 contar(const QString& sql) { return db().scalar(sql).toLongLong(); }

    // Handed to each controller when it is built, so a test that changes a service must do so
    // before novoController.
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
    // There is no stored record yet to delete.
    EXPECT_FALSE(c->canDelete());

    p.setDescricao(QStringLiteral("Coxinha"));
    p.setPrecoVenda(7.5);
    // Set while icmsConfigPadrao is still on, so neither the "500" nor the 12 may reach the row;
    // the query below expects NULL and 0.
    p.setSitTribIcms(&SituacaoTributariaIcmsDto::getByCodigo(QStringLiteral("500")));
    p.setPAliqEfetIcms(12);
    c->setCodigoBarrasPrincipal(QStringLiteral("7891000100103"));
    aguardar(c->save());

    ASSERT_TRUE(c->salvo);
    EXPECT_TRUE(pagina->fechada);
    ASSERT_EQ(lista->avisos.size(), 1u);
    // The flag is false: the list is told of a save, not of a deletion.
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
    // The first product in an empty table gets code 1.
    EXPECT_EQ(lido->codigoProduto, 1);
}

TEST_F(ProdutoCadastroTest, AjusteDeEstoqueSoQuandoOEstoqueMuda)
{
    // For a new product, stock going from nothing to 10 is itself a change, so this save already
    // writes the first adjustment.
    const ProdutoDto salvo = salvarNovo(QStringLiteral("Pão"), 10);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM prod_ajuste_estoque")), 1);
    ProdutoDto lido = *s.produto->getById(salvo.base.id);
    EXPECT_EQ(lido.qtdEstoque, 10);

    // Unchanged stock writes nothing; 10 -> 12 writes one adjustment of 2.
    auto c = novoController(lido);
    c->produto.peek()->setDescricao(QStringLiteral("Pão francês"));
    aguardar(c->save());
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM prod_ajuste_estoque")), 1);
    // Read again so that the next form opens on the saved name and stock and not on the older
    // copy.
    lido = *s.produto->getById(salvo.base.id);
    auto d = novoController(lido);
    d->produto.peek()->setQtdEstoque(12);
    aguardar(d->save());
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM prod_ajuste_estoque")), 2);
    // rowid settles ties when both adjustments carry the same time; without it the query could
    // return the first one, 10, in place of the 2.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT qtd_ajuste FROM prod_ajuste_estoque ORDER BY data_hora_criado DESC, rowid DESC")).toDouble(), 2);
    EXPECT_EQ(s.produto->getById(salvo.base.id)->qtdEstoque, 12);
}

// A unit created by the form is stored before the product's transaction; when that
// transaction fails, the retry must not try to insert the unit again.
TEST_F(ProdutoCadastroTest, FalhaDoProdutoNaoDeixaUnidadeNovaParaRepetir)
{
    // Takes barcode 123, so the save below fails on the product after its unit and group have been
    // stored.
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
    // The group goes first because setting it also resets the subgroup; the other way round the
    // new "Sucos" would be lost.
    aguardar(c->setGrupo(grupo));
    p.setProdSubgrupo(sub);
    p.setDescricao(QStringLiteral("Suco"));
    c->setCodigoBarrasPrincipal(QStringLiteral("123"));
    try {
        aguardar(c->save());
        // FAIL records the failure and leaves the test without throwing, so the handler below does
        // not catch it.
        FAIL() << "the duplicate barcode must be refused";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("O código de barras já está cadastrado em outro produto."));
    }
    EXPECT_FALSE(pagina->fechada);
    // Only "Outro" is there; the refused product left no row.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM produto")), 1);
    // The form is back to its copy, which knows the unit and group as stored.
    EXPECT_TRUE(c->produto.peek()->prodUnidade.peek()->base.dataHoraCriado.has_value());
    EXPECT_TRUE(c->produto.peek()->prodSubgrupo.peek()->base.dataHoraCriado.has_value());
    // The same form is used for the retry, since what is tested is the state that the failed save
    // left in it.
    c->setCodigoBarrasPrincipal(QStringLiteral("456"));
    aguardar(c->save());
    // Exactly one row of each: the retry found them already stored and did not insert them again.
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
    // The inner handler checks the text and throws again, because EXPECT_THROW checks only the
    // type and needs the exception to reach it.
    EXPECT_THROW(
        try { aguardar(multi->save()); } catch (const AppException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Informe pelo menos um produto para o multissabor."));
            throw;
        },
        AppException);

    auto c = novoController(lido);
    EXPECT_TRUE(c->canDelete());
    aguardar(c->deleteRecord());
    // The last notice is the one to check, because salvarNovo has already put its own save in the
    // list.
    EXPECT_TRUE(lista->avisos.back().second);
    EXPECT_FALSE(s.produto->getById(salvo.base.id).has_value());

    // The second argument lets deleted rows through; without it the lookup finds nothing, as the
    // line above has just shown.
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
    // A new product already has its id before the first save, so photos can point to it at once.
    // The last argument marks the principal photo.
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
    // Index 1 is the photo that is not principal. It is only marked here; the save writes the
    // deletion.
    d->produto.peek()->fotosVisiveis()[1]->deletar();
    aguardar(d->save());
    EXPECT_EQ(s.foto->getAllByIdProduto(id).size(), 1u);
    // The row stays with its deletion date while the picture bytes are set to NULL.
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
    // Covers both photos, the one removed earlier and the one deleted with the product.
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
    // Switching on creates the entry in the form at once, before any price is typed.
    EXPECT_EQ(p.precosPlataformas.size(), 1u);
    c->setUsarPrecoDiferentePlataforma(false, EnumPlataformaVenda::menuDigital);
    // An entry that was never stored is taken out completely, not kept and marked as deleted.
    EXPECT_EQ(p.precosPlataformas.size(), 0u);
    // The shown text falls back to the sale price of 10.
    EXPECT_EQ(c->precoTexto[EnumPlataformaVenda::menuDigital], QStringLiteral("10,00"));
    // A price that follows the sale price is dropped on save; one of its own is kept.
    c->setPrecoDiferentePlataforma(QStringLiteral("10,00"), EnumPlataformaVenda::catalogoOnline);
    c->setUsarPrecoDiferentePlataforma(true, EnumPlataformaVenda::iFood);
    // Text is read in Brazilian format, with the point for thousands and the comma for decimals,
    // so "1.234,56" becomes 1234.56.
    c->setPrecoDiferentePlataforma(QStringLiteral("1.234,56"), EnumPlataformaVenda::iFood);
    EXPECT_EQ(p.precoVendaIFood(), 1234.56);
    p.setVendidoNoIFood(true);
    aguardar(c->save());
    // Two entries were in the form, but the catalogoOnline one equals the sale price of 10, so
    // only the iFood one becomes a row.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM prod_preco_plataforma")), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT preco_venda FROM prod_preco_plataforma")).toDouble(), 1234.56);
}

TEST_F(ProdutoCadastroTest, SaboresLidosComOMultissaborEGravadosNaSuaTransacao)
{
    const ProdutoDto calabresa = salvarNovo(QStringLiteral("Calabresa"));
    const ProdutoDto mussarela = salvarNovo(QStringLiteral("Mussarela"));
    // Builds one flavour line: a composition item of quantity 1 that holds its own copy of the
    // product.
    const auto sabor = [](const ProdutoDto& p) {
        ProdComposicaoItemDto l;
        l.produtoItem = std::make_shared<ProdutoDto>(p);
        l.qtd = 1.0;
        return l;
    };
    // Names the flavours still in force, as the service returns them; retired lines do not appear,
    // so an exact list can be compared after each save.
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
    // Checked before saving: a form that opened with an empty list would retire the flavour on its
    // next save.
    EXPECT_EQ(d->produto.peek()->multissabor.peek()->produtosComposicao.size(), 1);
    aguardar(d->save());
    EXPECT_EQ(vivos(pizza), QStringList{QStringLiteral("Calabresa")});
    auto e = novoController(*s.produto->getById(pizza));
    // A reference into the form's own store, so clear and append edit what will be saved. The name
    // hides the fixture's lista inside this test.
    SharedList<ProdComposicaoItemDto>& lista = e->produto.peek()->multissabor.peek()->produtosComposicao;
    lista.clear();
    lista.append(sabor(mussarela));
    aguardar(e->save());
    EXPECT_EQ(vivos(pizza), QStringList{QStringLiteral("Mussarela")});
    // Calabresa's line is kept with a deletion date and not removed from the table.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM prod_composicao_item WHERE data_hora_deletado IS NOT NULL")), 1);

    // Plain again: no flavour left.
    auto f = novoController(*s.produto->getById(pizza));
    f->produto.peek()->setMultissaborHabilitado(false);
    aguardar(f->save());
    EXPECT_TRUE(vivos(pizza).isEmpty());
}

// The add-on groups of the subgroup travel in the product's transaction: a group that breaks a
// rule leaves neither the product nor its stock, photos or other groups behind.
TEST_F(ProdutoCadastroTest, ComplementosGravadosNaTransacaoDoProduto)
{
    auto c = novoController();
    ProdutoStore& p = *c->produto.peek();
    p.setDescricao(QStringLiteral("Pizza grande"));
    p.setPrecoVenda(40);
    p.setQtdEstoque(3);
    p.fotos.add(std::make_shared<ProdFotoStore>(std::nullopt, QByteArray("png"), *p.base.id, true));
    // Adding a group also selects it, and the item and limit calls act on the selected group.
    // Passing nullptr adds an item, so Catupiry and the maximum of 1 both go to "Bordas".
    c->adicionarComplemento(QStringLiteral("Bordas"), EnumTipoComplemento::borda);
    c->salvarItemComplemento(nullptr, QStringLiteral("Catupiry"), QStringLiteral("6,50"));
    c->setLimiteMaximo(1);
    // "Molhos" is now selected and is left without items on purpose, which makes the save fail.
    c->adicionarComplemento(QStringLiteral("Molhos"), EnumTipoComplemento::outro);
    EXPECT_EQ(c->complementoSelecionado()->nome.peek(), QStringLiteral("Molhos"));
    try {
        aguardar(c->save());
        FAIL() << "a group without items must be refused";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("O complemento 'Molhos' está sem itens."));
    }
    // "Bordas" is valid by itself, yet it must not be stored either: the product and its groups
    // are written together or not at all.
    for (const char* tabela : {"produto", "prod_ajuste_estoque", "prod_foto", "prod_complemento", "prod_complemento_item"})
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(tabela))), 0) << tabela;
    EXPECT_FALSE(pagina->fechada);

    // Mended, the same form saves everything at once.
    c->salvarItemComplemento(nullptr, QStringLiteral("Barbecue"), QStringLiteral("0,00"));
    aguardar(c->save());
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM produto")), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM prod_ajuste_estoque")), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM prod_foto")), 1);
    const QString subgrupo = *c->salvo->prodSubgrupo->base.id;
    auto lidos = s.complemento->getByIdSubgrupo(subgrupo);
    ASSERT_EQ(lidos.size(), 2u);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT preco FROM prod_complemento_item WHERE descricao = 'Catupiry'")).toDouble(), 6.5);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT limite_maximo FROM prod_complemento WHERE nome = 'Bordas'")).toDouble(), 1);

    // Saved again untouched, the groups are not written again.
    const QString marcas = QStringLiteral("SELECT group_concat(COALESCE(data_hora_ultima_alteracao, '-')) FROM "
                                          "(SELECT data_hora_ultima_alteracao FROM prod_complemento ORDER BY nome)");
    const QString antes = db().scalar(marcas).toString();
    auto intocado = novoController(*s.produto->getById(c->salvo->base.id));
    intocado->produto.peek()->setDescricao(QStringLiteral("Pizza grande especial"));
    aguardar(intocado->save());
    EXPECT_EQ(db().scalar(marcas).toString(), antes);
    // The groups are still loaded in the form, so the unchanged dates don't come from an empty
    // list.
    EXPECT_EQ(intocado->complementos.size(), 2u);

    // Another product of the subgroup opens with them, the first one selected; a removed item
    // and a removed group are written as deleted.
    auto d = novoController(*s.produto->getById(c->salvo->base.id));
    ASSERT_EQ(d->complementos.size(), 2u);
    ASSERT_TRUE(d->complementoSelecionado());
    // The name is remembered instead of being fixed in the test, because which group comes first
    // is not what is being checked.
    const QString primeiro = d->complementoSelecionado()->nome.peek().value_or(QString());
    // Takes out the only item of the selected group, so "Cheddar" is alone in it when the whole
    // group is removed two lines on.
    d->removeItem(0);
    d->salvarItemComplemento(nullptr, QStringLiteral("Cheddar"), QStringLiteral("5,00"));
    d->removerComplemento();
    ASSERT_TRUE(d->complementoSelecionado());
    // The selection moved to the group that is left.
    EXPECT_NE(d->complementoSelecionado()->nome.peek(), primeiro);
    aguardar(d->save());
    lidos = s.complemento->getByIdSubgrupo(subgrupo);
    ASSERT_EQ(lidos.size(), 1u);
    EXPECT_NE(lidos[0].nome, primeiro);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM prod_complemento WHERE data_hora_deletado IS NOT NULL")), 1);
    // The item added and removed before any save never reached the table.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM prod_complemento_item WHERE descricao = 'Cheddar'")), 0);
}

TEST_F(ProdutoCadastroTest, ComplementosRecusamNomesETiposRepetidos)
{
    auto c = novoController();
    // Leaves three groups, with "Adicionais" selected. Two of kind outro are accepted, while the
    // cases below show that massa may occur only once.
    c->adicionarComplemento(QStringLiteral("Massas"), EnumTipoComplemento::massa);
    c->salvarItemComplemento(nullptr, QStringLiteral("Fina"), QStringLiteral("0,00"));
    c->adicionarComplemento(QStringLiteral("Extras"), EnumTipoComplemento::outro);
    c->adicionarComplemento(QStringLiteral("Adicionais"), EnumTipoComplemento::outro);
    struct Caso {
        std::function<void()> acao;
        QString erro;
    };
    // Names are compared without case or outer spaces, so " extras " clashes with "Extras". The
    // last two cases change the selected "Adicionais": one takes a used name, the other keeps its
    // own name but takes a used kind.
    const std::vector<Caso> casos = {
        {[&] { c->adicionarComplemento(QStringLiteral(" extras "), EnumTipoComplemento::outro); },
         QStringLiteral("Complemento já inserido.")},
        {[&] { c->adicionarComplemento(QStringLiteral("Outra massa"), EnumTipoComplemento::massa); },
         QStringLiteral("Complemento do tipo Massa já inserido.")},
        {[&] { c->alterarComplemento(QStringLiteral("MASSAS"), EnumTipoComplemento::outro); },
         QStringLiteral("Já existe um complemento com essa descrição.")},
        {[&] { c->alterarComplemento(QStringLiteral("Adicionais"), EnumTipoComplemento::massa); },
         QStringLiteral("Já existe um complemento do tipo Massa.")},
    };
    for (const Caso& k : casos) {
        try {
            k.acao();
            // ADD_FAILURE, unlike FAIL, does not return, so the remaining cases still run.
            ADD_FAILURE() << k.erro.toStdString();
        } catch (const AppException& e) {
            EXPECT_EQ(e.message(), k.erro);
        }
        // Neither a refused addition nor a refused change may alter the number of groups.
        EXPECT_EQ(c->complementos.size(), 3u);
    }
    // Kept as it is, a change is accepted; the selected one is the last one added.
    c->alterarComplemento(QStringLiteral("Adicionais"), EnumTipoComplemento::outro);
    c->salvarItemComplemento(nullptr, QStringLiteral("Bacon"), QStringLiteral("1.234,56"));
    // Holding the stored item lets later calls pass it back, which edits that item instead of
    // adding one.
    auto bacon = c->complementoSelecionado()->itens.items().front();
    EXPECT_EQ(bacon->preco.peek(), 1234.56);
    c->salvarItemComplemento(nullptr, QStringLiteral("Ovo"), QStringLiteral("2,00"));
    try {
        // " OVO" matches "Ovo", an item other than the one being edited, so the rename is refused.
        c->salvarItemComplemento(bacon, QStringLiteral(" OVO"), QStringLiteral("3,00"));
        ADD_FAILURE();
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Já existe um item com essa descrição."));
    }
    EXPECT_EQ(bacon->descricao.peek(), QStringLiteral("Bacon"));
    // Keeping its own name is no clash, so only the price changes, from 1234.56 to 3.
    c->salvarItemComplemento(bacon, QStringLiteral("Bacon"), QStringLiteral("3,00"));
    EXPECT_EQ(bacon->preco.peek(), 3);

    // A deleted group of a kind no longer counts; deleting the last one leaves none selected.
    c->selecionarComplemento(c->complementos.items().front());
    c->removerComplemento();
    c->adicionarComplemento(QStringLiteral("Massa nova"), EnumTipoComplemento::massa);
    // "Extras", "Adicionais" and "Massa nova" remain, so three removals empty the selection.
    for (int i = 0; i < 3; ++i) c->removerComplemento();
    EXPECT_EQ(c->complementoSelecionado(), nullptr);
    // With nothing selected the limit reads as 0 and doesn't fail.
    EXPECT_EQ(c->limiteMinimo(), 0);
}

// A chosen subgroup brings its own add-ons, none selected; a group without a single subgroup
// leaves the product with none.
TEST_F(ProdutoCadastroTest, SubgrupoEscolhidoTrazSeusComplementos)
{
    ProdGrupoDto bebidas;
    bebidas.descricao = QStringLiteral("Bebidas");
    for (const char* nome : {"Sucos", "Refrigerantes"}) {
        ProdSubgrupoDto sub;
        sub.descricao = QString::fromUtf8(nome);
        bebidas.prodSubgrupos.append(sub);
    }
    // The returned copy replaces the local one because it carries the stored ids, which the add-on
    // group below needs for its subgroup.
    bebidas = s.grupo->saveOrUpdate(bebidas);
    ProdComplementoDto gelo;
    gelo.nome = QStringLiteral("Gelo");
    gelo.idProdSubgrupo = bebidas.prodSubgrupos.items()[0].base.id;
    ProdComplementoItemDto com;
    com.descricao = QStringLiteral("Com gelo");
    gelo.itens.append(com);
    s.complemento->saveOrUpdate(gelo);

    auto c = novoController();
    // The new product starts on the default subgroup, which has no add-ons; "Gelo" belongs to
    // another one.
    EXPECT_EQ(c->complementos.size(), 0u);
    aguardar(c->setGrupo(ProdGrupoStoreFactory::fromDto(bebidas)));
    // "Bebidas" has two subgroups, so none is picked for the user. With a single one, as in
    // "Geral", it comes filled in.
    EXPECT_FALSE(c->produto.peek()->prodSubgrupo.peek()->descricao.peek().has_value());
    aguardar(c->setSubGrupo(ProdSubgrupoStoreFactory::fromDto(bebidas.prodSubgrupos.items()[0])));
    ASSERT_EQ(c->complementos.size(), 1u);
    EXPECT_EQ(c->complementoSelecionado(), nullptr);
    c->clearProdSubgrupo();
    EXPECT_EQ(c->complementos.size(), 0u);
}

// A product on the defaults shows the default tax row, read again after the tax page closes;
// one of its own keeps its situation, and the saved product still stores none.
TEST_F(ProdutoCadastroTest, OsPadroesFiscaisVemDaConfiguracaoPadraoELidosDeNovo)
{
    // Must be set before the controller is built. Being a function, it reads the table again at
    // each call, which is what lets the refreshes below see the updated row.
    s.configFiscal = [] { return ConfiguracaoFiscalService().getFirst(); };
    auto c = novoController();
    ProdutoStore& p = *c->produto.peek();
    ASSERT_TRUE(p.sitTribIcms.peek());
    EXPECT_EQ(p.sitTribIcms.peek()->codigo, QStringLiteral("500"));
    EXPECT_EQ(p.sitTribPisCofins.peek()->codigo, QStringLiteral("99"));

    // Changes the row behind the open form, as the tax page would; the form shows nothing new
    // until the two refresh calls.
    db().execute(QStringLiteral("UPDATE config_fiscal SET p_aliq_efet_icms = 7.5, cst_pis_cofins = '01'"));
    c->atualizarIcmsPadrao();
    c->atualizarPisCofinsPadrao();
    EXPECT_EQ(p.pAliqEfetIcms.peek(), 7.5);
    EXPECT_EQ(p.sitTribPisCofins.peek()->codigo, QStringLiteral("01"));

    db().execute(QStringLiteral("UPDATE config_fiscal SET cst_icms = '102', p_aliq_efet_icms = NULL"));
    // Leaves the default for PIS/COFINS before choosing "07", so the next refresh must change ICMS
    // alone.
    c->setPisCofinsConfigPadrao(false);
    p.setSitTribPisCofins(&SituacaoTributariaPisCofinsDto::getByCodigo(QStringLiteral("07")));
    c->atualizarIcmsPadrao();
    c->atualizarPisCofinsPadrao();
    EXPECT_EQ(p.sitTribIcms.peek()->codigo, QStringLiteral("102"));
    // A NULL rate in the default row shows as 0, replacing the earlier 7.5.
    EXPECT_EQ(p.pAliqEfetIcms.peek(), 0.0);
    // The default row still says "01", so "07" shows that the refresh skipped a product with its
    // own situation.
    EXPECT_EQ(p.sitTribPisCofins.peek()->codigo, QStringLiteral("07"));

    p.setDescricao(QStringLiteral("Pastel"));
    p.setPrecoVenda(6);
    aguardar(c->save());
    // The form shows ICMS "102" only as the default, so the column stays NULL, while the product's
    // own "07" is stored.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM produto WHERE cst_icms IS NULL AND cst_pis_cofins = '07'")), 1);
}
