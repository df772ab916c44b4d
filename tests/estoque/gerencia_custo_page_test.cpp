/*
 * Tests the cost management page from its widgets down to the database. Most tests open the page
 * over a fake finalisation service: abrir() builds an entry with three products, the window width
 * picks table or list, and the tests type, click and answer dialogs, then look at the controller's
 * rows. The last test goes through the router and the real module, so stock and price are read
 * back from the tables. Dialogs are awaited with waitUntil() before they are touched, and closed
 * before the next step.
 */
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include "component_test.h"
#include "finalizacao_fixture.h"
#include "modules/estoque/submodules/entrada/repositories/entrada_repository_local.h"
#include "modules/estoque/submodules/entrada/stores/entrada_store.h"
#include "modules/estoque/submodules/gerencia_custo/controllers/gerencia_custo_controller.h"
#include "modules/estoque/submodules/gerencia_custo/gerencia_custo_module.h"
#include "modules/estoque/submodules/gerencia_custo/gerencia_custo_rota.h"
#include "modules/estoque/submodules/gerencia_custo/pages/gerencia_custo_dialogs.h"
#include "modules/estoque/submodules/gerencia_custo/pages/gerencia_custo_large_page.h"
#include "modules/estoque/submodules/gerencia_custo/pages/gerencia_custo_page.h"
#include "modules/estoque/submodules/gerencia_custo/pages/gerencia_custo_small_page.h"
#include "modules/estoque/submodules/gerencia_custo/stores/gerencia_custo_store.h"
#include "shared/components/filtros/filtros_widget.h"
#include "shared/components/widgets/button_widget.h"
#include "shared/module/router.h"
#include "shared/sqflite/creation_batch.h"
#include "utilvano/extensions/double_extension.h"

using namespace finalizacao_teste;

namespace {

// The finalisation as the page sees it: fails while told to, else hands the entry back.
class FinalizacaoFalsa : public IEstoqueFinalizacaoEntradaService {
public:
    // Keeps the rows it was given and puts the entry into the result, so that executar() can
    // return it without any database.
    EstoqueFinalizacaoPreparada preparar(const std::vector<GerenciaCustoDto>& g, const EntradaDto& e) override
    {
        linhas = g;
        EstoqueFinalizacaoPreparada p;
        p.finalizacao.entrada = e;
        return p;
    }
    // Overwrites the rows from preparar(), so linhas holds those of the latest call to either.
    void atualizarPrecos(EstoqueFinalizacaoPreparada&, const std::vector<GerenciaCustoDto>& g) override { linhas = g; }
    EstoqueFinalizacaoEntradaDto executar(const EstoqueFinalizacaoPreparada& p) override
    {
        ++chamadas;
        // Compares first and then counts down: with falhas at 1 the first call throws and the
        // second succeeds. chamadas was raised before, so failed calls count too.
        if (falhas-- > 0) throw AppException(QStringLiteral("Banco de dados bloqueado."));
        return p.finalizacao;
    }
    std::vector<GerenciaCustoDto> linhas;
    int chamadas = 0;
    int falhas = 0;
};

// Takes null, so a wait can pass top() while no dialog is open. Hidden buttons are skipped,
// because a layout may keep one with the same text out of sight.
QAbstractButton* botao(QWidget* raiz, const QString& texto)
{
    if (!raiz) return nullptr;
    for (auto* b : raiz->findChildren<QAbstractButton*>())
        if (b->text() == texto && b->isVisible()) return b;
    return nullptr;
}

// Joins the visible labels with a bar, so a test can check that two texts are neighbours and in
// which order. Gives an empty string for null.
QString textos(QWidget* raiz)
{
    QStringList t;
    if (raiz)
        for (auto* l : raiz->findChildren<QLabel*>())
            if (l->isVisible()) t << l->text();
    return t.join(u'|');
}

class GerenciaCustoPageTest : public ComponentTest {
protected:
    // Must stay above the controller, whose initializer uses it; members are set up in order of
    // declaration.
    std::shared_ptr<FinalizacaoFalsa> service = std::make_shared<FinalizacaoFalsa>();
    std::shared_ptr<GerenciaCustoController> controller = std::make_shared<GerenciaCustoController>(service);
    GerenciaCustoPage* page = nullptr;

    // Leite rose from 10 to 12 and came twice (also at 11), Queijo fell from 20 to 18, Pão stayed.
    void abrir(int largura, int altura)
    {
        // The values are id, description, cost, margin, sale price and other costs, in the order
        // ProdutoFixo declares them.
        const ProdutoFixo leite{QStringLiteral("p1"), QStringLiteral("Leite integral caixa 1 litro"), 10, 50, 15, 0};
        const ProdutoFixo queijo{QStringLiteral("p2"), QStringLiteral("Queijo minas frescal"), 20, 0, 30, 10};
        const ProdutoFixo pao{QStringLiteral("p3"), QStringLiteral("Pão de forma"), 5, 40, 7, 0};
        FornecedorDto f;
        f.nomeFantasia = QStringLiteral("Serra Azul");
        // Four items become three rows, as Leite appears twice. Its row uses 12, which is here
        // both the later and the higher cost.
        auto entrada = EntradaFactory::fromDto(
            entradaManual(f, {item(leite, 6, 11), item(queijo, 2, 18), item(leite, 6, 12), item(pao, 10, 5)}));
        host.resize(largura, altura);
        auto* l = new QVBoxLayout(&host);
        l->setContentsMargins(0, 0, 0, 0);
        // The host takes ownership through its layout, so the fixture's pointer is not deleted by
        // hand.
        page = new GerenciaCustoPage(controller, entrada);
        l->addWidget(page);
        settle();
    }
    // Null while the page shows the other layout, and likewise for lista(); check the layout
    // before using the result.
    GerenciaCustoLargePage* tabela() { return qobject_cast<GerenciaCustoLargePage*>(page->layoutAtual()); }
    GerenciaCustoSmallPage* lista() { return qobject_cast<GerenciaCustoSmallPage*>(page->layoutAtual()); }
    void digitar(QLineEdit* e, const QString& texto)
    {
        e->setFocus();
        settle();
        e->selectAll();
        // The old text is selected, so typing replaces it. For an empty text a Backspace clears
        // the selection, as keyClicks() with no characters would send nothing.
        if (texto.isEmpty()) QTest::keyClick(e, Qt::Key_Backspace);
        else QTest::keyClicks(e, texto);
        settle();
    }
};

// Covers the wide layout: how the cost cell marks a change, how price and margin follow each other
// while typing, where Enter moves, and the dialog for a product with two costs.
TEST_F(GerenciaCustoPageTest, TheTableShowsCostChangesAndRecomputesAsOneTypes)
{
    abrir(1280, 720);
    ASSERT_TRUE(page->tabela());
    QTableWidget* t = tabela()->tabela();
    QStringList cabecalho;
    for (int c = 0; c < t->columnCount(); ++c) cabecalho << t->horizontalHeaderItem(c)->text();
    EXPECT_EQ(cabecalho, (QStringList{"Produto", "Preço de custo", "Outros custos", "Margem", "Preço de venda"}));
    ASSERT_EQ(t->rowCount(), 3);
    const auto custo = [&](int r) { return t->cellWidget(r, 1)->findChild<QLabel*>(QStringLiteral("custo"))->text(); };
    EXPECT_TRUE(custo(0).contains(QStringLiteral("<s>R$\u00a010,00</s> &gt; <span style=\"color:#F44336\">R$\u00a012,00</span>"))) << custo(0).toStdString();
    EXPECT_TRUE(custo(1).contains(QStringLiteral("#1565C0"))) << custo(1).toStdString();
    EXPECT_EQ(custo(2), QStringLiteral("R$\u00a05,00"));
    // The button belongs to products entered more than once: Leite has it, Queijo does not.
    EXPECT_TRUE(t->cellWidget(0, 1)->findChild<QAbstractButton*>(QStringLiteral("itens iguais")));
    EXPECT_FALSE(t->cellWidget(1, 1)->findChild<QAbstractButton*>(QStringLiteral("itens iguais")));
    shot(&host, QStringLiteral("gerencia_custo_tabela_1280"));

    // Leite: cost 12, margin 50 kept, price 18.
    QLineEdit* preco = tabela()->precoVendaField(0);
    QLineEdit* margem = tabela()->margemField(0);
    EXPECT_EQ(preco->text(), QStringLiteral("18,00"));
    // Digits fill the field from the cents up, so 2400 reads 24,00. The margin follows: 24 * 100 /
    // 12 - 100 = 100.
    digitar(preco, QStringLiteral("2400"));
    EXPECT_EQ(preco->text(), QStringLiteral("24,00"));
    EXPECT_EQ(margem->text(), QStringLiteral("100,00"));
    EXPECT_TRUE(controller->alterado);
    // Clearing the price means 0, not an unset value, so the margin falls to 0 * 100 / 12 - 100 =
    // -100 and turns red.
    digitar(preco, QString());
    EXPECT_EQ(preco->text(), QStringLiteral("0,00"));
    EXPECT_EQ(margem->text(), DoubleExtension::moneyWithoutSymbol(-100));
    EXPECT_TRUE(margem->styleSheet().contains(QStringLiteral("#F44336")));
    digitar(margem, QStringLiteral("0"));
    EXPECT_EQ(preco->text(), QStringLiteral("12,00")) << "margin 0: the price is the total cost";
    // Zero still counts as a bad margin; the red goes away once it is positive.
    EXPECT_TRUE(margem->styleSheet().contains(QStringLiteral("#F44336")));
    // Reads as 25,00 percent, and 12 * 1.25 = 15. The style sheet must be empty again, or the
    // field would stay red.
    digitar(margem, QStringLiteral("2500"));
    EXPECT_EQ(preco->text(), QStringLiteral("15,00"));
    EXPECT_TRUE(margem->styleSheet().isEmpty());
    // Checks that the typed value reached the controller's row and not just the text of the field.
    EXPECT_DOUBLE_EQ(controller->gerenciaCustos()[0]->precoVenda.peek(), 15);

    // Enter walks down its own column and leaves the last row's field.
    margem->setFocus();
    QTest::keyClick(margem, Qt::Key_Return);
    EXPECT_TRUE(tabela()->margemField(1)->hasFocus());
    tabela()->precoVendaField(2)->setFocus();
    QTest::keyClick(tabela()->precoVendaField(2), Qt::Key_Return);
    EXPECT_FALSE(tabela()->precoVendaField(2)->hasFocus());

    // The repeated product's costs.
    t->cellWidget(0, 1)->findChild<QAbstractButton*>(QStringLiteral("itens iguais"))->click();
    ASSERT_TRUE(waitUntil([&] { return top() && top()->objectName() == QStringLiteral("produtos iguais"); }));
    const QString dialogo = textos(top());
    EXPECT_TRUE(dialogo.contains(QStringLiteral("Diferença nos Preços de Custo")));
    EXPECT_TRUE(dialogo.contains(QStringLiteral("O produto \"Leite integral caixa 1 litro\" aparece mais de uma vez com preços de custo distintos.")));
    // The leading bar and the order pin both costs as neighbouring labels, with the mark on the
    // one the row uses.
    EXPECT_TRUE(dialogo.contains(QStringLiteral("|R$\u00a011,00|R$\u00a012,00 (Utilizado)"))) << dialogo.toStdString();
    shot(&host, QStringLiteral("gerencia_custo_iguais_1280"));
    ASSERT_TRUE(botao(top(), QStringLiteral("VOLTAR")));
    botao(top(), QStringLiteral("VOLTAR"))->click();
    ASSERT_TRUE(waitUntil([&] { return !top(); }));
}

// Covers the narrow layout: the row's texts, the keypad with its separate price and margin
// buffers, its upper limit, the question about a zero price, and the switch to the table when the
// window grows.
TEST_F(GerenciaCustoPageTest, TheListOpensTheKeypadForTheSalePrice)
{
    abrir(400, 480);
    ASSERT_FALSE(page->tabela());
    ASSERT_TRUE(lista());
    QListWidget* l = lista()->lista();
    ASSERT_EQ(l->count(), 3);
    const QString primeira = textos(l->itemWidget(l->item(0)));
    EXPECT_TRUE(primeira.contains(QStringLiteral("R$\u00a018,00"))) << primeira.toStdString();
    EXPECT_TRUE(primeira.contains(QStringLiteral("Margem: 50,00%")));
    EXPECT_TRUE(primeira.contains(QStringLiteral("Outros custos: 0,00%")));
    EXPECT_TRUE(primeira.contains(QStringLiteral("P. custo: ")));
    shot(&host, QStringLiteral("gerencia_custo_lista_400"));

    l->itemWidget(l->item(0))->findChild<QAbstractButton*>(QStringLiteral("itens iguais"))->click();
    ASSERT_TRUE(waitUntil([&] { return top() && top()->objectName() == QStringLiteral("produtos iguais"); }));
    shot(&host, QStringLiteral("gerencia_custo_iguais_400"));
    top()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return !top(); }));

    // Cancelling changes nothing.
    l->setFocus();
    l->setCurrentRow(0);
    QTest::keyClick(l, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return top() && top()->objectName() == QStringLiteral("informar preco venda"); }));
    // The cast is unchecked, so the object name awaited just before is what proves the type.
    auto* d = static_cast<GerenciaCustoInformarPrecoVendaDialog*>(top());
    // The caption may be a label or a button, and either will do.
    EXPECT_TRUE(textos(d).contains(QStringLiteral("P - Preço de venda")) || botao(d, QStringLiteral("P - Preço de venda")));
    top()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return !top(); }));
    EXPECT_FALSE(controller->alterado);

    QTest::keyClick(l, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return top() && top()->objectName() == QStringLiteral("informar preco venda"); }));
    d = static_cast<GerenciaCustoInformarPrecoVendaDialog*>(top());
    // Keys append to a buffer of hundredths: 1, 2, 5, 0 make 1250, which is 12.50.
    for (const char* k : {"1", "2", "5", "0"}) d->setQuantidade(QString::fromLatin1(k));
    EXPECT_DOUBLE_EQ(d->precoVenda(), 12.5);
    // About 4.17 percent over the cost of 12. The division is not exact, hence the tolerance.
    EXPECT_NEAR(d->margem(), 12.5 * 100 / 12 - 100, 1e-9);
    // The margin keeps its own buffer: 5 then 0 gives 0,50.
    QTest::keyClick(d, Qt::Key_M);
    EXPECT_EQ(d->opcao(), 2);
    d->setQuantidade(QStringLiteral("5"));
    d->setQuantidade(QStringLiteral("0"));
    EXPECT_DOUBLE_EQ(d->margem(), 0.5);
    QTest::keyClick(d, Qt::Key_P);
    // No value means erase: the last digit goes and 1250 becomes 125, or 1.25. This also shows
    // that typing a margin left the price digits alone.
    d->setQuantidade(std::nullopt);
    EXPECT_DOUBLE_EQ(d->precoVenda(), 1.25) << "the price buffer was kept";
    shot(&host, QStringLiteral("gerencia_custo_teclado_400"));
    for (int k = 0; k < 10; ++k) d->setQuantidade(QStringLiteral("9"));
    ASSERT_TRUE(waitUntil([&] { return top() != d; }));
    EXPECT_TRUE(textos(top()).contains(QStringLiteral("999.999.999.999"))) << textos(top()).toStdString();
    top()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return top() == d; }));
    EXPECT_DOUBLE_EQ(d->precoVenda(), 1259999999.99) << "the refused key left the buffer";

    // Price 0 asks first; VOLTAR keeps the keypad.
    for (int k = 0; k < 12; ++k) d->setQuantidade(std::nullopt);
    EXPECT_DOUBLE_EQ(d->precoVenda(), 0);
    QTest::keyClick(d, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return top() != d; }));
    EXPECT_TRUE(textos(top()).contains(QStringLiteral("Item com valor zerado")));
    EXPECT_TRUE(textos(top()).contains(QStringLiteral("O item está com o preço de venda zerado.\nDeseja continuar?")));
    ASSERT_TRUE(botao(top(), QStringLiteral("VOLTAR")));
    botao(top(), QStringLiteral("VOLTAR"))->click();
    ASSERT_TRUE(waitUntil([&] { return top() == d; }));
    // VOLTAR left the keypad open and usable. The 000 key appends three zeros at once, so 2
    // becomes 2000, which is 20.00.
    d->setQuantidade(QStringLiteral("2"));
    d->setQuantidade(QStringLiteral("000"));
    ASSERT_TRUE(botao(d, QStringLiteral("CONFIRMAR")));
    botao(d, QStringLiteral("CONFIRMAR"))->click();
    ASSERT_TRUE(waitUntil([&] { return !top(); }));
    EXPECT_DOUBLE_EQ(controller->gerenciaCustos()[0]->precoVenda.peek(), 20);
    // 20 over a cost of 12 is a margin of about 66.67 percent, stored with the price when
    // confirming.
    EXPECT_NEAR(controller->gerenciaCustos()[0]->margem.peek(), 20.0 * 100 / 12 - 100, 1e-9);
    EXPECT_TRUE(controller->alterado);
    EXPECT_TRUE(textos(l->itemWidget(l->item(0))).contains(QStringLiteral("R$\u00a020,00")));

    // The window widens: the table takes over with the same rows.
    host.resize(1280, 720);
    settle();
    // The edit was made in the list, so the table must be built from the controller's rows rather
    // than from the entry.
    EXPECT_TRUE(page->tabela());
    shot(&host, QStringLiteral("gerencia_custo_tabela_editada_1280"));
}

// Goes through finalising three times: refused at the margin question, accepted but failing in the
// service, and accepted with success. The page and its rows must survive the first two.
TEST_F(GerenciaCustoPageTest, FinalisingAsksAboutMarginsAndKeepsThePageOnAnError)
{
    abrir(1280, 720);
    // With Pão at 0 the question speaks of one product; once Queijo goes to -1 below, the same
    // question must turn to the plural.
    controller->gerenciaCustos()[2]->setMargem(0);
    service->falhas = 1;
    // finalizar() waits for the answers to its dialogs, so it runs detached while the test gives
    // them.
    detach(page->finalizar());
    ASSERT_TRUE(waitUntil([&] { return top() != nullptr; }));
    EXPECT_TRUE(textos(top()).contains(QStringLiteral("Existe produto com margem menor ou igual a zero. Deseja continuar mesmo assim?")));
    shot(&host, QStringLiteral("gerencia_custo_margem_1280"));
    // Closing the question counts as a no. executar() is not reached, so the one planned failure
    // is still there for the next attempt.
    top()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return !top(); }));
    settle();
    EXPECT_EQ(service->chamadas, 0) << "refused: nothing is finalised";

    controller->gerenciaCustos()[1]->setMargem(-1);
    detach(page->finalizar());
    ASSERT_TRUE(waitUntil([&] { return botao(top(), QStringLiteral("CONTINUAR")) != nullptr; }));
    EXPECT_TRUE(textos(top()).startsWith(QStringLiteral("Existem produtos")) || textos(top()).contains(QStringLiteral("|Existem produtos")));
    botao(top(), QStringLiteral("CONTINUAR"))->click();
    ASSERT_TRUE(waitUntil([&] { return textos(top()).contains(QStringLiteral("Banco de dados bloqueado.")); }, 5000));
    EXPECT_TRUE(textos(top()).contains(QStringLiteral("Ops!")));
    top()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return !top(); }));
    // After the error there is no result and the three rows are still in place, which is what
    // makes a second try possible.
    EXPECT_FALSE(page->resultado());
    EXPECT_EQ(controller->gerenciaCustos().size(), 3u);

    // The margins have not changed, so the question comes up again. The planned failure is used up
    // and this run succeeds, bringing the calls to two.
    detach(page->finalizar());
    ASSERT_TRUE(waitUntil([&] { return botao(top(), QStringLiteral("CONTINUAR")) != nullptr; }));
    botao(top(), QStringLiteral("CONTINUAR"))->click();
    ASSERT_TRUE(waitUntil([&] { return page->resultado().has_value(); }, 5000));
    EXPECT_EQ(service->chamadas, 2);
    EXPECT_EQ(service->linhas.size(), 3u);
}

TEST_F(GerenciaCustoPageTest, TheFilterPanelAppliesAndCloses)
{
    abrir(400, 480);
    page->filtrosButton()->click();
    ASSERT_TRUE(waitUntil([&] { return top() && top()->objectName() == QStringLiteral("Filtros drawer"); }));
    auto* filtro = top()->findChild<GerenciaCustoFiltroWidget*>();
    ASSERT_TRUE(filtro);
    EXPECT_TRUE(filtro->todos()->isChecked());
    EXPECT_TRUE(textos(top()).contains(QStringLiteral("Produtos")));
    // Changes the choice inside the panel; the controller's value must not move until the filter
    // button is clicked.
    filtro->alterados()->click();
    EXPECT_FALSE(controller->apenasComPrecoCustoAlterado.peek()) << "only applying changes the page";
    shot(&host, QStringLiteral("gerencia_custo_filtros_400"));
    ASSERT_TRUE(top()->findChild<FiltrosWidget*>());
    top()->findChild<FiltrosWidget*>()->filtrarButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !top(); }));
    EXPECT_TRUE(controller->apenasComPrecoCustoAlterado.peek());
    // Leite went up and Queijo went down, so both count as changed.
    EXPECT_EQ(lista()->lista()->count(), 2) << "Pão kept its cost";

    page->filtrosButton()->click();
    ASSERT_TRUE(waitUntil([&] { return top() && top()->findChild<GerenciaCustoFiltroWidget*>(); }));
    EXPECT_TRUE(top()->findChild<GerenciaCustoFiltroWidget*>()->alterados()->isChecked()) << "the panel starts at the page's choice";
    top()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return !top(); }));

    // Brings up the margin question in the narrow window for its picture. It is dismissed, so
    // nothing is finalised.
    controller->gerenciaCustos()[0]->setMargem(-5);
    detach(page->finalizar());
    ASSERT_TRUE(waitUntil([&] { return botao(top(), QStringLiteral("CONTINUAR")) != nullptr; }));
    shot(&host, QStringLiteral("gerencia_custo_margem_400"));
    top()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return !top(); }));
}

// Through the router and the real module: opened with the entry, finalised into the database,
// closed with the finalisation; leaving after an edit asks first.
class GerenciaCustoRotaTest : public ComponentTest {
protected:
    // Closes any open database first, so that the test opens its own. The city source is replaced
    // after the defaults are restored, since the other order would undo it.
    void SetUp() override
    {
        ComponentTest::SetUp();
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        CreationBatch::setCityRowsSource({});
    }
    // Closes the database and puts the creation defaults back, so the replaced city source does
    // not reach later tests.
    void TearDown() override
    {
        ComponentTest::TearDown();
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
    }
};

// Mounts the real module under /gerencia_custo and a blank page at the root, to which the router
// can return.
class RaizTeste : public Module {
public:
    std::vector<ModuleRoute> routes() const override
    {
        return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs&) { return new QWidget; }),
                ModuleRoute::nested(QStringLiteral("/gerencia_custo"), [] { return std::make_shared<GerenciaCustoModule>(); })};
    }
};

// Needs the product and the supplier in the database, because the real service writes stock and
// prices there. The page is opened twice: once finalised, once left without a result.
TEST_F(GerenciaCustoRotaTest, ThePageFinalisesThroughItsModuleAndClosesWithTheResult)
{
    auto db = SQFLiteHelper::getDb();
    const ProdutoFixo leite{QStringLiteral("p1"), QStringLiteral("Leite"), 10, 50, 15, 0};
    inserirProduto(*db, leite);
    const FornecedorDto f = salvarFornecedor(QStringLiteral("Serra Azul"), QStringLiteral("12345678000199"));
    auto* pilha = new QStackedWidget(&host);
    auto* l = new QVBoxLayout(&host);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(pilha);
    Injector injector;
    Router router(pilha, injector, std::make_shared<RaizTeste>());
    router.navigate(QStringLiteral("/"));

    // Left after an edit: the discard sheet first, and "Continuar editando" stays.
    auto entrada = EntradaFactory::fromDto(entradaManual(f, {item(leite, 4, 12)}));
    // The pushed route finishes when its page closes, so the task is started and kept, and done,
    // error and value are read from it later.
    auto aberta = startTask(router.push(QStringLiteral("/gerencia_custo/"), GerenciaCustoRota::argumentos(entrada)));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<GerenciaCustoPage*>(router.currentPage()); }));
    auto* page = qobject_cast<GerenciaCustoPage*>(router.currentPage());
    // Stands in for an edit. maybePop() then answers false and asks, and the page must remain the
    // current one.
    page->controller()->alterado = true;
    EXPECT_FALSE(router.maybePop());
    ASSERT_TRUE(waitUntil([&] { return botao(top(), QStringLiteral("Continuar editando")) != nullptr; }));
    botao(top(), QStringLiteral("Continuar editando"))->click();
    ASSERT_TRUE(waitUntil([&] { return !top(); }));
    EXPECT_EQ(router.currentPage(), page);

    // The cost of 12 keeps its margin of 50 percent, so no margin question stands in the way. The
    // longer wait leaves time for the database work.
    page->finalizarButton()->click();
    ASSERT_TRUE(waitUntil([&] { return aberta->done; }, 10000));
    ASSERT_FALSE(aberta->error);
    const auto r = GerenciaCustoRota::resultado(*aberta->value);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->entrada.base.id, entrada->base.id);
    // The product was inserted with stock 0 and the entry brings 4. The new price is 12 plus 50
    // percent, which is 18.
    EXPECT_DOUBLE_EQ(estoque(*db, leite.id), 4);
    EXPECT_DOUBLE_EQ(db->scalar(QStringLiteral("SELECT preco_venda FROM produto WHERE id_produto = 'p1'")).toDouble(), 18);

    // Left without an edit, it closes at once with no result.
    auto outra = startTask(router.push(QStringLiteral("/gerencia_custo/"), GerenciaCustoRota::argumentos(EntradaFactory::fromDto(
                                                                               entradaManual(f, {item(leite, 1, 12)})))));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<GerenciaCustoPage*>(router.currentPage()); }));
    // With no edit there is nothing to ask, so the page closes at once and returns true.
    EXPECT_TRUE(router.maybePop());
    ASSERT_TRUE(waitUntil([&] { return outra->done; }));
    EXPECT_FALSE(GerenciaCustoRota::resultado(*outra->value));
    // Still 4 and not 5: the second entry, of one unit, was never finalised and so must not touch
    // the stock.
    EXPECT_DOUBLE_EQ(estoque(*db, leite.id), 4);
}

}  // namespace
