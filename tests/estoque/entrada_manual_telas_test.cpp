/*
 * Drives the manual stock-entry screens with simulated keys and clicks: the panel that adds items,
 * the registration page, the list page and the quick product registration. The fixture runs real
 * local repositories over a database with three products, and the supplier search is replaced by a
 * coroutine the test controls. One service is shared by the list and registration controllers, and
 * the registration is given the list controller so that its changes reach the list. Most actions
 * finish asynchronously, so tests start them with startTask() and wait with waitUntil() before
 * they check widgets, controllers or stored rows.
 */
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "component_test.h"
#include "modules/estoque/submodules/entrada/repositories/entrada_repository_local.h"
#include "modules/administrativo/sincronizacao/submodules/estoque/estoque_sinc_services.h"
#include "modules/estoque/submodules/entrada/stores/entrada_store.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_manual/components/adicionar_item_entrada_manual_widget.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_manual/components/cadastro_produto_entrada_manual_dialog.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_manual/controllers/cadastro_produto_entrada_manual_controller.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_manual/controllers/entrada_manual_busca_controller.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_manual/controllers/entrada_manual_cadastro_controller.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_manual/pages/entrada_manual_busca_page.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_manual/pages/entrada_manual_cadastro_page.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_manual/services/entrada_manual_service.h"
#include "modules/fornecedor/repositories/fornecedor_repository_local.h"
#include "modules/fornecedor/stores/fornecedor_store.h"
#include "modules/produto/components/busca/buscar_produto_text_form_field.h"
#include "modules/produto/components/button_add_item_widget.h"
#include "modules/produto/pages/numero_form_field.h"
#include "modules/produto/repositories/prod_ajuste_estoque_repository_local.h"
#include "modules/produto/repositories/prod_grupo_repository_local.h"
#include "modules/produto/repositories/prod_unidade_repository_local.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/produto/services/prod_grupo_service.h"
#include "modules/produto/services/prod_unidade_service.h"
#include "modules/produto/services/produto_service.h"
#include "modules/produto/stores/prod_grupo_store.h"
#include "modules/produto/stores/produto_child_stores.h"
#include "modules/produto/stores/produto_store.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/filtros/filtro_periodo_controller.h"
#include "shared/components/filtros/filtros_widget.h"
#include "shared/components/form/numeric_up_down_form_field_widget.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/button_widget.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/creation_batch.h"
#include "shared/sqflite/sqflite_helper.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// The fixed "now" of the service and the list page, which keeps the ninety-day period and the
// displayed dates the same on every run.
const QDateTime kHoje(QDate(2026, 3, 5), QTime(14, 30));

// Finds the first visible button whose text matches exactly, case included. A null root gives
// nullptr, so it can be polled with top() while no dialog is open yet.
QAbstractButton* botaoComTexto(QWidget* raiz, const QString& texto)
{
    if (!raiz) return nullptr;
    for (auto* b : raiz->findChildren<QAbstractButton*>())
        if (b->text() == texto && b->isVisible()) return b;
    return nullptr;
}

// Wraps a ready result in a task, for callbacks that must return a coroutine. The parameter is
// taken by value because the coroutine frame keeps its own copy.
QCoro::Task<std::optional<CadastroProdutoEntradaManualResultado>> pronto(std::optional<CadastroProdutoEntradaManualResultado> r)
{
    co_return r;
}

// Prepares the database and the two controllers for each test and restores the global settings
// afterwards. cadastro receives busca, so an entry deleted in the registration also leaves the
// list.
class EntradaManualTelasTest : public ComponentTest {
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        // Closed before the creation settings change, since produto() opens the database again
        // below and should find the settings made here.
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        CreationBatch::setCityRowsSource({});
        // Two of the three descriptions start with "Leite", so that word is ambiguous in a search,
        // while each barcode names one product.
        produto(QStringLiteral("p1"), QStringLiteral("Leite Integral"), 1, QStringLiteral("7891000000017"));
        produto(QStringLiteral("p2"), QStringLiteral("Leite Desnatado"), 2, QStringLiteral("7891000000024"));
        produto(QStringLiteral("p3"), QStringLiteral("Queijo Minas"), 3, QStringLiteral("7891000000031"));
        servico = std::make_shared<EntradaManualService>(std::make_shared<EntradaRepositoryLocal>(), std::make_shared<ProdutoRepositoryLocal>(),
                                                         std::make_shared<ProdAjusteEstoqueRepositoryLocal>(),
                                                         std::make_shared<EntradaSincService>(), [] { return kHoje; });
        busca = std::make_shared<EntradaManualBuscaController>(servico);
        // Bound to the fixture and called only when a supplier is wanted, so a test can set
        // proximoFornecedor later.
        cadastro = std::make_shared<EntradaManualCadastroController>(servico, busca, [this]() { return fornecedorEscolhido(); });
    }
    void TearDown() override
    {
        ComponentTest::TearDown();
        // The connection, the creation settings and the installed context are global, so whatever
        // is left here would reach the next test.
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        BaseCentralizadaContext::install(nullptr);
    }

    // Keeps the shared pointer in db_, so the returned reference stays valid after the call.
    Database& db() { return *(db_ = SQFLiteHelper::getDb()); }
    void produto(const QString& id, const QString& descricao, int codigo, const QString& barras)
    {
        // Unit, group and subgroup come from rows the new database already has, so no catalogue
        // needs to be built first. The unit is looked up by the name "UN", the other two are
        // whichever row comes first.
        db().execute(QStringLiteral("INSERT INTO produto (id_produto, data_hora_criado, descricao, id_prod_unidade, id_prod_subgrupo, "
                                    "id_prod_grupo, origem_mercadoria, codigo_produto) VALUES (?, '2026-01-01T10:00:00.000', ?, "
                                    "(SELECT id_prod_unidade FROM prod_unidade WHERE descricao = 'UN'), (SELECT id_prod_subgrupo FROM "
                                    "prod_subgrupo LIMIT 1), (SELECT id_prod_grupo FROM prod_grupo LIMIT 1), 0, ?)"),
                     {id, descricao, codigo});
        // The barcode is a row of its own, with an id derived from the product's: p1 gets p1-cb.
        db().execute(QStringLiteral("INSERT INTO prod_cod_barras (id_prod_cod_barras, data_hora_criado, id_produto, codigo_barra) "
                                    "VALUES (?, '2026-01-01T10:00:00.000', ?, ?)"),
                     {id + QStringLiteral("-cb"), id, barras});
    }
    FornecedorDto fornecedor()
    {
        FornecedorDto f;
        f.razaoSocial = QStringLiteral("Laticínios Serra Azul Ltda");
        f.nomeFantasia = QStringLiteral("Serra Azul");
        f.cpfCnpj = QStringLiteral("12345678000199");
        FornecedorRepositoryLocal().save(f);
        return f;
    }
    QCoro::Task<std::optional<FornecedorDto>> fornecedorEscolhido()
    {
        // Counted so that a test can prove the search was not opened. An empty proximoFornecedor
        // acts as a search that ended without a choice.
        ++buscasFornecedor;
        std::optional<FornecedorDto> f = proximoFornecedor;
        co_return f;
    }
    // A manual entry as a finalisation stores it.
    EntradaDto armazenada(const QDateTime& quando)
    {
        EntradaDto e;
        e.dataHora = quando;
        e.fornecedor = fornecedor();
        e.tipoEntrada = EnumTipoEntrada::manual;
        EntradaItemDto i;
        // Dereferenced directly, so p1 must have been stored by SetUp().
        i.produto = *ProdutoRepositoryLocal().getById(QStringLiteral("p1"));
        i.quantidade = 4;
        i.precoCusto = 2.5;
        // The total is given, not computed here: 4 at 2.50 make the 10 that the list page is
        // expected to show. Change the three values together.
        i.precoCustoTotal = 10;
        e.itens.push_back(i);
        EntradaRepositoryLocal().save(e);
        return e;
    }
    // Loads an entry into the registration controller, or starts a new one without an id. It
    // returns void because ASSERT macros need that, and a failed ASSERT leaves only this helper,
    // not the calling test.
    void carregar(std::optional<QString> id = std::nullopt)
    {
        auto out = startTask(cadastro->load(std::move(id)));
        ASSERT_TRUE(waitUntil([&] { return out->done; }));
        ASSERT_FALSE(out->error);
    }
    // Puts the widget into the host window at the given size and returns it. The host becomes its
    // parent and deletes it, so callers keep a plain pointer.
    template <typename W>
    W* noHost(W* w, int largura, int altura)
    {
        host.resize(largura, altura);
        // The layout is created on the first call and reused after that.
        auto* l = host.layout() ? host.layout() : new QVBoxLayout(&host);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(w);
        // Keyboard focus needs an active window, and many checks look at hasFocus().
        host.activateWindow();
        settle();
        return w;
    }
    // Waits for an error dialog, reads its text, closes it with its button and waits until it is
    // gone. If none appears in time the result is empty, which a test can tell from an expected
    // message.
    QString erroMostrado()
    {
        if (!waitUntil([] { return qobject_cast<ErrorDialog*>(ModalRoute::top()) != nullptr; })) return {};
        auto* d = qobject_cast<ErrorDialog*>(top());
        // Read before the click, because the dialog may not outlive its closing.
        const QString text = qobject_cast<QLabel*>(d->content())->text();
        findIn<QPushButton>(d, QStringLiteral("BtnOkErrorDialog"))->click();
        waitUntil([] { return qobject_cast<ErrorDialog*>(ModalRoute::top()) == nullptr; });
        return text;
    }
    size_t itens() const { return cadastro->entrada.peek()->itens.size(); }

    std::shared_ptr<EntradaManualService> servico;
    std::shared_ptr<EntradaManualBuscaController> busca;
    std::shared_ptr<EntradaManualCadastroController> cadastro;
    std::optional<FornecedorDto> proximoFornecedor;
    int buscasFornecedor = 0;

private:
    std::shared_ptr<Database> db_;
};

// Sends keys to the panel itself, not to the product field, as a barcode scanner would while no
// field has focus. The panel has to pass them on, and Enter then searches for what was typed.
TEST_F(EntradaManualTelasTest, ScannerKeysReachTheProductTextWhileThePanelHasFocus)
{
    carregar();
    auto* painel = noHost(new AdicionarItemEntradaManualWidget(cadastro, false, {}), 640, 480);
    struct Caso {
        QString teclas;
        QString escolhido;
        bool focoNaBusca;
        QString erro;
    };
    // A full barcode selects its product. "leite" fits two products, so nothing is chosen and the
    // cursor goes to the search field. An empty text and an unknown word both end in the error
    // dialog.
    const std::vector<Caso> casos = {
        {QStringLiteral("78910000000177"), QStringLiteral("Leite Integral"), false, QString()},  // one key too many, then Backspace
        {QStringLiteral("leite"), QString(), true, QString()},
        {QString(), QString(), false, QStringLiteral("Nenhum produto encontrado.")},
        {QStringLiteral("pepsi"), QString(), false, QStringLiteral("Nenhum produto encontrado.")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.teclas.toStdString());
        // Clears what the previous case left, since a chosen product locks the field. The focus
        // then goes back to the panel, where the keys must arrive.
        painel->onClearProduto();
        painel->setFocus();
        settle();
        ASSERT_TRUE(painel->hasFocus());
        QTest::keyClicks(painel, c.teclas);
        // Only the first case has 14 keys. Backspace, also sent to the panel, must remove the
        // surplus digit and leave the 13 of the barcode.
        if (c.teclas.size() == 14) {
            QTest::keyClick(painel, Qt::Key_Backspace);
            EXPECT_EQ(painel->produtoField()->edit()->text(), QStringLiteral("7891000000017"));
        }
        QTest::keyClick(painel, Qt::Key_Return);
        // The dialog has to be closed here, or it would still be on top in the next case.
        if (!c.erro.isEmpty()) EXPECT_EQ(erroMostrado(), c.erro);
        else EXPECT_EQ(ModalRoute::top(), nullptr);
        EXPECT_EQ(painel->produtoSelecionado() ? *painel->produtoSelecionado()->descricao : QString(), c.escolhido);
        if (!c.escolhido.isEmpty()) {
            EXPECT_EQ(painel->produtoField()->edit()->text(), c.escolhido);
            // A chosen product locks the text and shows the remove button, and the cursor moves on
            // to the cost.
            EXPECT_FALSE(painel->produtoField()->fieldEnabled());
            EXPECT_TRUE(painel->produtoField()->removerButton()->isVisible());
            EXPECT_TRUE(painel->precoCustoField()->edit()->hasFocus());
            // The same product again leaves the focus where it is.
            painel->quantidadeField()->edit()->setFocus();
            painel->onSelectProduto(*ProdutoRepositoryLocal().getById(QStringLiteral("p1")));
            EXPECT_TRUE(painel->quantidadeField()->edit()->hasFocus());
        }
        if (c.focoNaBusca) EXPECT_TRUE(painel->produtoField()->edit()->hasFocus());
    }
    // Choosing a product adds no item by itself.
    EXPECT_EQ(itens(), 0u);
}

// Follows the embedded panel through a refused attempt, a changed input and a successful addition,
// then checks that it is reset for the next product.
TEST_F(EntradaManualTelasTest, AnItemIsAddedAndThePanelIsReadyForTheNext)
{
    carregar();
    auto* painel = noHost(new AdicionarItemEntradaManualWidget(cadastro, false, {}), 640, 480);
    shot(&host, QStringLiteral("entrada_manual_painel_vazio"));

    // Nothing filled: every field says why.
    painel->adicionarButton()->click();
    settle();
    EXPECT_EQ(painel->produtoField()->errorText(), QStringLiteral("Campo obrigatório"));
    EXPECT_EQ(painel->precoCustoField()->errorText(), QStringLiteral("O valor deve ser maior que 0"));
    EXPECT_EQ(painel->quantidadeField()->errorText(), QStringLiteral("O valor deve ser maior que 0"));
    // The refused attempt turns on validation while typing, so the errors below change without
    // another click.
    EXPECT_TRUE(painel->autovalidate());
    painel->produtoField()->edit()->setFocus();
    QTest::keyClicks(painel->produtoField()->edit(), QStringLiteral("xyz"));
    // Text without a chosen product has its own message, different from that of an empty field.
    EXPECT_EQ(painel->produtoField()->errorText(), QStringLiteral("Nenhum produto selecionado"));
    painel->quantidadeField()->edit()->setFocus();
    // Selecting all makes the typed text replace the current 0 instead of being added to it.
    painel->quantidadeField()->edit()->selectAll();
    QTest::keyClicks(painel->quantidadeField()->edit(), QStringLiteral("1,,5"));
    EXPECT_EQ(painel->quantidadeField()->errorText(), QStringLiteral("Formato inválido"));
    shot(&host, QStringLiteral("entrada_manual_painel_erros"));
    EXPECT_EQ(itens(), 0u);

    painel->onClearProduto();
    painel->onSelectProduto(*ProdutoRepositoryLocal().getById(QStringLiteral("p2")));
    QLineEdit* custo = painel->precoCustoField()->edit();
    custo->clear();
    // The money field fills from the cents: the keys 250 become 2,50, which is stored as 2.5
    // below.
    QTest::keyClicks(custo, QStringLiteral("250"));
    QTest::keyClick(custo, Qt::Key_Return);
    QLineEdit* qtd = painel->quantidadeField()->edit();
    EXPECT_TRUE(qtd->hasFocus()) << "Enter in the cost moves on to the quantity";
    qtd->selectAll();
    QTest::keyClicks(qtd, QStringLiteral("3"));
    QTest::keyClick(qtd, Qt::Key_Return);
    // Enter in the quantity adds the item asynchronously, so the count is awaited before the item
    // is read.
    ASSERT_TRUE(waitUntil([&] { return itens() == 1; })) << custo->text().toStdString();
    const auto& item = *cadastro->entrada.peek()->itens.items()[0];
    EXPECT_DOUBLE_EQ(item.precoCusto.peek(), 2.5);
    EXPECT_DOUBLE_EQ(item.quantidade.peek(), 3);
    EXPECT_TRUE(cadastro->alterado);
    EXPECT_EQ(custo->text(), QStringLiteral("0,00"));
    EXPECT_EQ(qtd->text(), QStringLiteral("0"));
    EXPECT_TRUE(painel->produtoField()->edit()->text().isEmpty());
    EXPECT_TRUE(painel->produtoField()->fieldEnabled());
    EXPECT_FALSE(painel->produtoField()->errorText());
    // Validation while typing is off again. Otherwise the emptied fields would show errors before
    // the next product is typed.
    EXPECT_FALSE(painel->autovalidate());
    // The focus may come back a little after the item was added, so it is awaited and not checked
    // at once.
    EXPECT_TRUE(waitUntil([&] { return painel->produtoField()->edit()->hasFocus(); }));
}

// In the narrow window the panel opens as a route of its own and closes after one item. The Enter
// that adds the item must not act a second time on what lies beneath.
TEST_F(EntradaManualTelasTest, TheFullWindowPanelClosesAfterOneItemAndItsEnterGoesNoFurther)
{
    carregar();
    host.resize(400, 480);
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    // The task ends when the panel closes, so aberto->done later tells that it has.
    auto aberto = startTask(AdicionarItemEntradaManualWidget::show(&host, cadastro, {}));
    ASSERT_TRUE(waitUntil([&] { return top() && top()->objectName() == QStringLiteral("AdicionarItemEntradaManualTelaCheia"); }));
    auto* painel = top()->findChild<AdicionarItemEntradaManualWidget*>();
    ASSERT_NE(painel, nullptr);
    // The panel may sit in a window other than host, so that one must be active too before keys
    // and focus work.
    painel->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(painel->window()));
    painel->onSelectProduto(*ProdutoRepositoryLocal().getById(QStringLiteral("p1")));
    QLineEdit* custo = painel->precoCustoField()->edit();
    custo->setFocus();
    custo->selectAll();
    QTest::keyClicks(custo, QStringLiteral("250"));
    QLineEdit* qtd = painel->quantidadeField()->edit();
    qtd->setFocus();
    qtd->selectAll();
    QTest::keyClicks(qtd, QStringLiteral("2"));
    QTest::keyClick(qtd, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return aberto->done; }));
    // Gives leftover key events time to be delivered; a second search would then show up as a
    // dialog.
    settle();
    // The Enter that added the item must not search again once the panel has closed.
    EXPECT_EQ(top(), nullptr) << erroMostrado().toStdString();
    // Two items would mean that Enter was handled twice.
    EXPECT_EQ(itens(), 1u);
}

// Replaces the registration dialog by a callback that answers at once, to check what the panel
// hands over and what it does with the result.
TEST_F(EntradaManualTelasTest, AProductRegisteredOnTheFlyBecomesAnItemAndIsFoundLater)
{
    carregar();
    ProdutoDto novo = ProdutoDto::novo();
    novo.descricao = QStringLiteral("Iogurte Natural");
    QStringList recebido;
    // Captures recebido by reference, so recebido must outlive the panel's use of the callback.
    // The arguments are the search text, the layout and the current texts of the cost and quantity
    // fields.
    AdicionarItemEntradaManualWidget::CadastrarProduto cadastrar = [&](QWidget*, QString texto, bool telaCheia, QString custo, QString qtd) {
        recebido = {texto, telaCheia ? QStringLiteral("tela cheia") : QStringLiteral("embutido"), custo, qtd};
        return pronto(CadastroProdutoEntradaManualResultado{3.5, novo, 2});
    };
    auto* painel = noHost(new AdicionarItemEntradaManualWidget(cadastro, false, cadastrar), 640, 480);
    painel->produtoField()->edit()->setFocus();
    QTest::keyClicks(painel->produtoField()->edit(), QStringLiteral("iogurte"));
    ASSERT_TRUE(painel->produtoField()->cadastrarButton()->isVisible());
    painel->produtoField()->cadastrarButton()->click();
    // The item appears without a click on the add button, because the result already holds
    // product, cost 3.5 and quantity 2.
    ASSERT_TRUE(waitUntil([&] { return itens() == 1; }));
    EXPECT_EQ(recebido, (QStringList{QStringLiteral("iogurte"), QStringLiteral("embutido"), QStringLiteral("0,00"), QStringLiteral("0")}));
    EXPECT_DOUBLE_EQ(cadastro->entrada.peek()->itens.items()[0]->precoCusto.peek(), 3.5);
    // The test itself never stores the product, so the search finds it only if the controller has
    // taken it in.
    EXPECT_EQ(cadastro->getProdutosByText(QStringLiteral("iogurte")).size(), 1);
    EXPECT_TRUE(painel->produtoField()->edit()->text().isEmpty());
}

// Walks one registration page through its states: new and empty, with items, without and with a
// supplier, emptied again and narrow. Each part builds on the state the previous one left, so the
// order matters.
TEST_F(EntradaManualTelasTest, RegistrationPageLayoutsButtonsAndLeaving)
{
    auto* page = noHost(new EntradaManualCadastroPage(cadastro, std::nullopt, {}), 1280, 720);
    // The page starts the loading itself, and its widgets are meaningful only once that has ended.
    ASSERT_TRUE(waitUntil([&] { return !cadastro->loading.peek(); }));
    EXPECT_FALSE(page->excluirButton()->isVisible()) << "a new entry cannot be deleted";
    EXPECT_TRUE(page->largo());
    EXPECT_FALSE(page->listagem()->gerenciaCustosButton()->isEnabled());
    EXPECT_EQ(page->listagem()->fornecedorButton()->text(), QStringLiteral("Selecionar"));
    EXPECT_EQ(page->listagem()->fornecedorLabel()->text(), QStringLiteral("Nenhum fornecedor informado"));
    EXPECT_TRUE(page->podeSair()) << "nothing changed: no question";

    // 720 is the last narrow width and 721 the first wide one, so both sides of the limit are
    // tried along with a phone and a desktop size.
    for (int largura : {400, 720, 721, 1280}) {
        host.resize(largura, 600);
        settle();
        EXPECT_EQ(page->largo(), largura > 720) << largura;
    }

    // The first item replaces the empty view: no scroll then.
    cadastro->scrollDelayMs = 10;
    cadastro->adicionarEntradaItem(2.5, *ProdutoRepositoryLocal().getById(QStringLiteral("p1")), 4);
    settle();
    EXPECT_TRUE(page->listagem()->gerenciaCustosButton()->isEnabled());
    EXPECT_EQ(page->listagem()->linhas(), 1);
    // 4 at 2.50 give 10, formatted by the same function the page is compared with elsewhere.
    EXPECT_EQ(page->listagem()->totalLabel()->text(), DoubleExtension::money(10));
    QWidget* linha = page->listagem()->linha(0);
    ASSERT_NE(linha, nullptr);
    EXPECT_EQ(linha->findChild<QLabel*>(QStringLiteral("quantidadeCusto"))->text(),
              cadastro->entrada.peek()->itens.items()[0]->quantidadeDisplay.peek() + QStringLiteral(" x ") + DoubleExtension::money(2.5));

    // Later items on a visible list scroll it to its end.
    host.resize(1280, 720);
    settle();
    // Twelve more rows do not fit the height, which gives the list something to scroll.
    for (int i = 0; i < 12; ++i) cadastro->adicionarEntradaItem(1, *ProdutoRepositoryLocal().getById(QStringLiteral("p3")), 1);
    QScrollBar* barra = page->listagem()->scrollArea()->verticalScrollBar();
    // maximum() > 0 is needed: in a list without overflow value and maximum are both 0 and would
    // count as scrolled to the end.
    EXPECT_TRUE(waitUntil([&] { return barra->maximum() > 0 && barra->value() == barra->maximum(); }));

    // Set only now; the supplier search returns it when the button is clicked further down.
    proximoFornecedor = fornecedor();
    proximoFornecedor->nomeFantasia = QStringLiteral("Serra Azul");
    shot(&host, QStringLiteral("entrada_manual_cadastro_1280"));

    // Without supplier the cost management asks; "VOLTAR" changes nothing.
    page->listagem()->gerenciaCustosButton()->click();
    ASSERT_TRUE(waitUntil([&] { return top() != nullptr; }));
    QAbstractButton* voltar = botaoComTexto(top(), QStringLiteral("VOLTAR"));
    ASSERT_NE(voltar, nullptr);
    EXPECT_NE(botaoComTexto(top(), QStringLiteral("SELECIONAR FORNECEDOR")), nullptr);
    voltar->click();
    ASSERT_TRUE(waitUntil([&] { return top() == nullptr; }));
    // "VOLTAR" must not have opened the supplier search.
    EXPECT_EQ(buscasFornecedor, 0);
    EXPECT_FALSE(cadastro->entrada.peek()->fornecedor.peek());

    page->listagem()->fornecedorButton()->click();
    // The choice comes from a coroutine, so the store is awaited before the labels are read.
    ASSERT_TRUE(waitUntil([&] { return cadastro->entrada.peek()->fornecedor.peek() != nullptr; }));
    settle();
    EXPECT_EQ(page->listagem()->fornecedorButton()->text(), QStringLiteral("Alterar"));
    EXPECT_EQ(page->listagem()->fornecedorLabel()->text(), QStringLiteral("Serra Azul"));

    // Removing every item keeps the change: leaving asks.
    while (itens() > 0) page->listagem()->linha(0)->findChild<QToolButton*>(QStringLiteral("Remover"))->click(), settle();
    EXPECT_EQ(page->listagem()->linhas(), 0);
    // podeSair() answers false at once and opens the question, so the dialog has to be awaited
    // afterwards.
    EXPECT_FALSE(page->podeSair());
    ASSERT_TRUE(waitUntil([&] { return top() != nullptr; }));
    QAbstractButton* continuar = botaoComTexto(top(), QStringLiteral("Continuar editando"));
    ASSERT_NE(continuar, nullptr);
    continuar->click();
    EXPECT_TRUE(waitUntil([&] { return top() == nullptr; }));

    host.resize(400, 480);
    settle();
    shot(&host, QStringLiteral("entrada_manual_cadastro_400"));
    // In the narrow layout an add button opens the panel as a full window.
    ASSERT_NE(page->listagem()->adicionarButton(), nullptr);
    page->listagem()->adicionarButton()->click();
    ASSERT_TRUE(waitUntil([&] { return top() && top()->objectName() == QStringLiteral("AdicionarItemEntradaManualTelaCheia"); }));
    settle();
    shot(&host, QStringLiteral("entrada_manual_painel_tela_cheia_400"));
    findIn<QToolButton>(top(), QStringLiteral("Fechar"))->click();
    EXPECT_TRUE(waitUntil([&] { return top() == nullptr; }));
    // Closing the panel with its own button adds nothing.
    EXPECT_EQ(itens(), 0u);
}

// Opens a stored entry, deletes it through the page and follows the deletion into the list and the
// database. A second controller then asks for an id that does not exist.
TEST_F(EntradaManualTelasTest, AStoredEntryLoadsWithItsDeleteButtonAndAMissingOneFails)
{
    const EntradaDto e = armazenada(kHoje.addDays(-2));
    auto* page = noHost(new EntradaManualCadastroPage(cadastro, e.base.id, {}), 1280, 720);
    ASSERT_TRUE(waitUntil([&] { return !cadastro->loading.peek(); }));
    settle();
    EXPECT_TRUE(page->excluirButton()->isVisible());
    EXPECT_EQ(page->listagem()->linhas(), 1);
    EXPECT_EQ(page->listagem()->fornecedorLabel()->text(), QStringLiteral("Serra Azul"));
    EXPECT_FALSE(cadastro->alterado) << "loading is no change";
    EXPECT_TRUE(page->podeSair());

    // "Excluir a entrada?" / "EXCLUIR": deleted here and gone from the list without a reload.
    auto lendo = startTask(busca->load(std::nullopt, std::nullopt, std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return lendo->done; }));
    // The row must be in the list first, or its disappearance after the deletion would prove
    // nothing.
    ASSERT_EQ(busca->entradas.size(), 1u);
    page->excluirButton()->click();
    ASSERT_TRUE(waitUntil([&] { return botaoComTexto(top(), QStringLiteral("EXCLUIR")) != nullptr; }));
    botaoComTexto(top(), QStringLiteral("EXCLUIR"))->click();
    ASSERT_TRUE(waitUntil([&] { return busca->entradas.size() == 0; }));
    // The second argument lets the lookup return deleted rows too: the entry is marked as deleted,
    // not removed from the table.
    EXPECT_TRUE(EntradaRepositoryLocal().getById(e.base.id, true)->base.isDeleted());
    // An entry's adjustments and their reversals add up to 0. With no rows SUM gives NULL, which
    // is read as 0 as well.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT SUM(qtd_ajuste) FROM prod_ajuste_estoque")).toDouble(), 0);

    auto outro = std::make_shared<EntradaManualCadastroController>(servico, busca);
    auto out = startTask(outro->load(QStringLiteral("nao-existe")));
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    // The failure arrives as the task's error, so it is read from there and not from a dialog.
    EXPECT_EQ(ErrorDialog::textOf(out->error), QStringLiteral("Não foi possível buscar a entrada."));
    // The loading flag must fall after a failure too, or the page would go on waiting.
    EXPECT_FALSE(outro->loading.peek());
}

// Checks the default period of the list, its filters in both layouts and the reports by which the
// registration changes rows without a reload.
TEST_F(EntradaManualTelasTest, ListPageLoadsTheLastNinetyDaysAndFollowsTheRegistration)
{
    // One entry on each side of the ninety-day limit: 120 days old is left out, 3 days old is
    // shown.
    const EntradaDto antiga = armazenada(kHoje.addDays(-120));
    const EntradaDto recente = armazenada(kHoje.addDays(-3));
    auto* page = noHost(new EntradaManualBuscaPage(busca, [] { return kHoje; }), 400, 480);
    ASSERT_TRUE(waitUntil([&] { return !busca->loading.peek(); }));
    settle();
    // The period starts at midnight ninety days before kHoje and ends in the last second of that
    // day, so entries made later that day still count.
    EXPECT_EQ(page->periodo().dataHoraInicial.peek(), QDateTime(QDate(2025, 12, 5), QTime(0, 0)));
    EXPECT_EQ(page->periodo().dataHoraFinal.peek(), QDateTime(kHoje.date(), QTime(23, 59, 59)));
    ASSERT_EQ(page->linhas(), 1) << "the 120-day-old entry lies outside the period";
    QWidget* linha = page->linha(0);
    EXPECT_EQ(linha->findChild<QLabel*>(QStringLiteral("dataHora"))->text(), kHoje.addDays(-3).toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    EXPECT_EQ(linha->findChild<QLabel*>(QStringLiteral("nomeFantasia"))->text(), QStringLiteral("Serra Azul"));
    EXPECT_EQ(linha->findChild<QLabel*>(QStringLiteral("valorTotal"))->text(), DoubleExtension::money(10));
    EXPECT_TRUE(page->filtros()->filterAction()->isVisible());
    shot(&host, QStringLiteral("entrada_manual_lista_400"));
    page->filtros()->openDrawer();
    settle();
    shot(&host, QStringLiteral("entrada_manual_lista_filtros_400"));
    ASSERT_NE(page->filtros()->drawerPanel(), nullptr);

    // A refused period keeps the rows.
    page->periodo().setDataHoraInicial(kHoje);
    page->periodo().setDataHoraFinal(kHoje.addDays(-1));
    // Started and not awaited, because the task may stay open until the error dialog is closed,
    // which erroMostrado() does.
    auto filtrando = startTask(page->onAplicarFiltros());
    EXPECT_EQ(erroMostrado(), QStringLiteral("Data inicial deve ser menor ou igual a data final."));
    EXPECT_EQ(page->linhas(), 1);
    EXPECT_FALSE(busca->loading.peek());

    // The registration's reports: a replaced row keeps its place, a new one is appended.
    auto substituta = EntradaFactory::fromDto(EntradaFactory::recriarIds(recente));
    // The new row has other ids, so the id it replaces is passed along; that is how the list finds
    // the place to keep.
    busca->notifyOnDataChanged(*substituta, recente.base.id);
    auto fora = EntradaFactory::fromDto(antiga);
    // Without a replaced id the row is appended, even though this entry lies outside the chosen
    // period. The reports are not filtered.
    busca->notifyOnDataChanged(*fora, std::nullopt);
    settle();
    ASSERT_EQ(busca->entradas.size(), 2u);
    // The replaced row is still first, so the order was kept.
    EXPECT_EQ(busca->entradas.items()[0].idEntrada, *substituta->base.id);
    EXPECT_EQ(busca->entradas.items()[1].idEntrada, *antiga.base.id);
    EXPECT_EQ(page->linhas(), 2);
    busca->notifyOnDataRemoved(*substituta->base.id);
    busca->notifyOnDataRemoved(*antiga.base.id);
    settle();
    EXPECT_EQ(page->linhas(), 0);
    EXPECT_NE(page->findChild<NenhumRegistroWidget*>(), nullptr);

    // Routes still open are closed before the window widens, so none covers the wide layout.
    for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
    host.resize(1280, 720);
    settle();
    EXPECT_FALSE(page->filtros()->filterAction()->isVisible());
    EXPECT_NE(page->filtros()->sidePanel(), nullptr);
    // The add button keeps clear of the side panel's "Filtrar" once the window widens.
    auto* fab = page->findChild<QToolButton*>(QStringLiteral("FAB"));
    ASSERT_NE(fab, nullptr);
    auto* filtrar = page->filtros()->sidePanel()->findChild<QAbstractButton*>(QStringLiteral("Btn filtrar"));
    ASSERT_NE(filtrar, nullptr);
    // Gives a widget's rectangle in host coordinates. The button and the panel have different
    // parents, so their own positions cannot be compared directly.
    const auto naJanela = [&](QWidget* w) { return QRect(w->mapTo(&host, QPoint()), w->size()); };
    EXPECT_FALSE(naJanela(fab).intersects(naJanela(filtrar)));
    // The button must also lie wholly inside the window, as being pushed outside it would avoid
    // the overlap too.
    EXPECT_TRUE(QRect(QPoint(), host.size()).contains(naJanela(fab)));
    busca->notifyOnDataChanged(*EntradaFactory::fromDto(recente), std::nullopt);
    settle();
    shot(&host, QStringLiteral("entrada_manual_lista_1280"));
}

// Loads the quick registration with different search texts and checks which field takes them and
// which defaults are chosen. It then tries a subgroup that does not belong to the group.
TEST_F(EntradaManualTelasTest, QuickRegistrationTakesTheSearchTextAndTheDefaults)
{
    auto unidades = std::make_shared<ProdUnidadeService>(std::make_shared<ProdUnidadeRepositoryLocal>(), nullptr);
    auto grupos = std::make_shared<ProdGrupoService>(std::make_shared<ProdGrupoRepositoryLocal>(), nullptr);
    auto produtos = std::make_shared<ProdutoService>(std::make_shared<ProdutoRepositoryLocal>(), nullptr);
    struct Caso {
        QString texto;
        QString descricao;
        QString codigo;
    };
    // After trimming, a text of digits only becomes the barcode. With a space inside it counts as
    // a description, and an empty text fills neither.
    const std::vector<Caso> casos = {
        {QStringLiteral("  7891000000999  "), QString(), QStringLiteral("7891000000999")},
        {QStringLiteral("789 100"), QStringLiteral("789 100"), QString()},
        {QString(), QString(), QString()},
    };
    for (const Caso& c : casos) {
        // A new controller for each case, so no text or barcode carries over.
        auto ctrl = std::make_shared<CadastroProdutoEntradaManualController>(unidades, grupos, produtos);
        auto out = startTask(ctrl->load(c.texto));
        ASSERT_TRUE(waitUntil([&] { return out->done; }));
        auto p = ctrl->produto.peek();
        EXPECT_EQ(p->descricao.peek(), c.descricao) << c.texto.toStdString();
        const auto& codigos = p->codigosBarras->items();
        // An absent barcode and an empty one both compare as an empty string, which is what the
        // last two cases expect.
        EXPECT_EQ(codigos.empty() ? QString() : codigos.front()->codigoBarra.peek().value_or(QString()), c.codigo);
        EXPECT_EQ(p->prodGrupo.peek()->descricao.peek(), QStringLiteral("Geral")) << "the only group";
        EXPECT_FALSE(p->prodSubgrupo.peek()->descricao.peek().value_or(QString()).isEmpty()) << "with its only subgroup";
        EXPECT_EQ(p->prodUnidade.peek()->descricao.peek(), QStringLiteral("UN"));
        EXPECT_FALSE(ctrl->loading.peek());
    }

    // A subgroup of another group is refused and the product keeps its own.
    CadastroProdutoEntradaManualController::Buscas b;
    // Ignores the group it is given and offers a subgroup whose idProdGrupo names another one.
    b.subgrupo = [](std::shared_ptr<ProdGrupoStore>) -> QCoro::Task<std::shared_ptr<ProdSubgrupoStore>> {
        ProdSubgrupoDto s;
        s.descricao = QStringLiteral("Alheio");
        s.idProdGrupo = QStringLiteral("outro-grupo");
        co_return ProdSubgrupoStoreFactory::fromDto(s);
    };
    auto ctrl = std::make_shared<CadastroProdutoEntradaManualController>(unidades, grupos, produtos, b);
    auto carregado = startTask(ctrl->load(QString()));
    ASSERT_TRUE(waitUntil([&] { return carregado->done; }));
    const auto antes = ctrl->produto.peek()->prodSubgrupo.peek();
    auto escolha = startTask(ctrl->selecionarSubgrupo());
    ASSERT_TRUE(waitUntil([&] { return escolha->done; }));
    EXPECT_EQ(ErrorDialog::textOf(escolha->error), QStringLiteral("Subgrupo não está associado ao grupo"));
    // Compares the pointers: the product must still hold the same subgroup object, not just an
    // equal one.
    EXPECT_EQ(ctrl->produto.peek()->prodSubgrupo.peek(), antes);
}

// Runs the dialog once as a window over the wide page and once as a full screen. Each time the
// first save is refused for a barcode in use, and the second succeeds once the barcode is emptied.
TEST_F(EntradaManualTelasTest, QuickRegistrationDialogSavesOrShowsTheCataloguesRefusal)
{
    auto unidades = std::make_shared<ProdUnidadeService>(std::make_shared<ProdUnidadeRepositoryLocal>(), nullptr);
    auto grupos = std::make_shared<ProdGrupoService>(std::make_shared<ProdGrupoRepositoryLocal>(), nullptr);
    auto produtos = std::make_shared<ProdutoService>(std::make_shared<ProdutoRepositoryLocal>(), nullptr);
    for (bool telaCheia : {false, true}) {
        SCOPED_TRACE(telaCheia);
        host.resize(telaCheia ? 400 : 1280, telaCheia ? 480 : 720);
        settle();
        auto ctrl = std::make_shared<CadastroProdutoEntradaManualController>(unidades, grupos, produtos);
        // The barcode of an active product: the catalogue refuses, the dialog stays.
        auto out = startTask(CadastroProdutoEntradaManualDialog::show(&host, ctrl, QStringLiteral("7891000000017"), telaCheia,
                                                                      QStringLiteral("12,50"), QStringLiteral("3")));
        // The dialog can be on top before its controller has loaded, so both conditions are
        // awaited before the fields are read.
        ASSERT_TRUE(waitUntil([&] { return top() && !ctrl->loading.peek(); }));
        settle();
        ModalRoute* d = top();
        // The search text was a barcode, so it fills that field and leaves the description empty.
        EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("Código de barras"))->text(), QStringLiteral("7891000000017"));
        EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("Preço de custo"))->text(), QStringLiteral("12,50"));
        EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("Quantidade"))->text(), QStringLiteral("3"));
        QLineEdit* descricao = d->findChild<QLineEdit*>(QStringLiteral("Descrição"));
        EXPECT_TRUE(descricao->text().isEmpty());
        // The first round's product stays in the database, so the second round saves under another
        // description.
        QTest::keyClicks(descricao, telaCheia ? QStringLiteral("Iogurte Morango") : QStringLiteral("Iogurte Natural"));
        shot(&host, telaCheia ? QStringLiteral("entrada_manual_cadastro_produto_400") : QStringLiteral("entrada_manual_cadastro_produto_1280"));
        // The two layouts confirm through different buttons: a "Salvar" tool button on the full
        // screen, "CONFIRMAR" in the dialog.
        auto confirmar = [&] {
            if (telaCheia) findIn<QToolButton>(d, QStringLiteral("Salvar"))->click();
            else botaoComTexto(d, QStringLiteral("CONFIRMAR"))->click();
        };
        confirmar();
        EXPECT_EQ(erroMostrado(), QStringLiteral("O código de barras já está cadastrado em outro produto."));
        // The same route must still be on top, as d is used again below.
        ASSERT_EQ(top(), d) << "the dialog stays with what was typed";
        EXPECT_FALSE(out->done);

        QLineEdit* codigo = d->findChild<QLineEdit*>(QStringLiteral("Código de barras"));
        codigo->clear();
        confirmar();
        // The task ends only with the successful save, after which the dialog's widgets must no
        // longer be touched.
        ASSERT_TRUE(waitUntil([&] { return out->done; }));
        // Two levels: the outer value says that the task returned, the inner one that the dialog
        // gave a result and was not left without one.
        ASSERT_TRUE(out->value && *out->value);
        const CadastroProdutoEntradaManualResultado& r = **out->value;
        // The text "12,50" handed to show() is parsed with a decimal comma and comes back as 12.5.
        EXPECT_DOUBLE_EQ(r.precoCustoEntrada, 12.5);
        EXPECT_DOUBLE_EQ(r.quantidadeEntrada, 3);
        EXPECT_TRUE(r.produto.codigosBarras.items().empty()) << "an emptied barcode stores none";
        ASSERT_TRUE(ProdutoRepositoryLocal().getById(r.produto.base.id)) << "stored in the catalogue";
        EXPECT_EQ(r.produto.descricao, telaCheia ? QStringLiteral("Iogurte Morango") : QStringLiteral("Iogurte Natural"));
    }
}

}  // namespace
