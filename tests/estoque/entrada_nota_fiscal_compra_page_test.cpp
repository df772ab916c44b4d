/*
 * Operates the invoice page as a user would, with clicks and keys, over a fresh database holding
 * one product and one three-line invoice. A wide host shows the list beside an embedded panel, a
 * narrow one opens the panel in a dialog, and both work on the same page controller, whose state
 * the tests read next to the widgets. Since loading, saving and dialogs finish asynchronously,
 * each such step is followed by a wait on a visible condition before the next input. A last test
 * checks the messages of the quantity field without any window.
 */
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "component_test.h"
#include "entrada_nota_fixture.h"
#include "modules/estoque/submodules/entrada/repositories/entrada_repository_local.h"
#include "modules/estoque/submodules/entrada/stores/entrada_item_store.h"
#include "modules/estoque/submodules/entrada/stores/entrada_store.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_nota_fiscal_compra/controllers/produto_nota_fiscal_controller.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_nota_fiscal_compra/controllers/produtos_nota_fiscal_controller.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_nota_fiscal_compra/pages/produto_nota_fiscal_widget.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_nota_fiscal_compra/pages/produtos_nota_fiscal_page.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_nota_fiscal_compra/pages/quantidade_recebida_field.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_nota_fiscal_compra/services/entrada_nota_fiscal_compra_service.h"
#include "modules/estoque/submodules/entrada/submodules/produto_fornecedor/services/produto_fornecedor_service.h"
#include "modules/administrativo/sincronizacao/submodules/estoque/estoque_sinc_services.h"
#include "modules/estoque/submodules/nota_fiscal_compra/repositories/nota_fiscal_compra_repository_local.h"
#include "modules/estoque/submodules/nota_fiscal_compra/services/nota_fiscal_compra_service.h"
#include "modules/produto/repositories/prod_ajuste_estoque_repository_local.h"
#include "modules/produto/repositories/prod_grupo_repository_local.h"
#include "modules/produto/repositories/prod_unidade_repository_local.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/produto/services/prod_grupo_service.h"
#include "modules/produto/services/prod_unidade_service.h"
#include "shared/components/busca/busca_widget.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/button_widget.h"
#include "shared/plugins/share_plugin.h"
#include "shared/sqflite/creation_batch.h"
#include "shared/sqflite/sqflite_helper.h"

using namespace entrada_nota_teste;

namespace {

// Records what would be handed to the user.
class ShareFalso : public SharePlugin {
public:
    // Answers at once without a response. The recorded list is empty until the first call, so a
    // test can wait for it to fill.
    std::optional<SharePluginResponse> shareFiles(const QStringList& files, const QString& name, std::optional<EnumSharingMode>) override
    {
        arquivos = files;
        texto = name;
        return std::nullopt;
    }
    QStringList arquivos;
    QString texto;
};

// Uses one number for both the commercial and the taxable quantity, so in these tests the two
// differ only after the user or a link changes the received one.
Det linha(const QString& n, const QString& ean, const QString& xProd, const QString& qCom, const QString& vProd)
{
    Det d;
    d.nItem = n;
    d.cProd = QStringLiteral("C") + n;
    d.cEANTrib = ean;
    d.xProd = xProd;
    d.qCom = qCom;
    d.qTrib = qCom;
    d.vProd = vProd;
    return d;
}

// Matches on text, object name or the label of a ButtonWidget and returns the first visible hit,
// so a hidden button with the same caption is passed over. The result is null when nothing fits or
// the root is null; callers that click directly need the button to be on screen already.
QAbstractButton* botao(QWidget* raiz, const QString& texto)
{
    if (!raiz) return nullptr;
    for (auto* b : raiz->findChildren<QAbstractButton*>()) {
        auto* w = qobject_cast<ButtonWidget*>(b);
        if ((b->text() == texto || b->objectName() == texto || (w && w->label() == texto)) && b->isVisible()) return b;
    }
    return nullptr;
}

// Repositories and controllers are created in SetUp rather than inline, so that they come after
// the database has been reopened. Each test calls abrir with a size before touching page, which is
// null until then.
class NotaPageTest : public ComponentTest {
protected:
    std::shared_ptr<Database> db_;
    std::shared_ptr<EntradaRepositoryLocal> entradas;
    std::shared_ptr<ProdutoRepositoryLocal> produtos;
    std::shared_ptr<ProdutoFornecedorRepositoryLocal> links;
    std::shared_ptr<EntradaNotaFiscalCompraService> service;
    std::shared_ptr<NotaFiscalCompraRepositoryLocal> notas;
    std::shared_ptr<ProdutosNotaFiscalController> controller;
    // The page keeps a plain pointer to this object, so it must outlive the page; TearDown deletes
    // the page while the fixture still exists.
    ShareFalso share;
    ProdutosNotaFiscalPage* page = nullptr;
    QVariant escolha;

    void SetUp() override
    {
        ComponentTest::SetUp();
        // The old connection is closed and the creation settings are changed before getDb, so that
        // the database opened for this test is created under them and carries nothing over from an
        // earlier one.
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        CreationBatch::setCityRowsSource({});
        db_ = SQFLiteHelper::getDb();
        entradas = std::make_shared<EntradaRepositoryLocal>();
        produtos = std::make_shared<ProdutoRepositoryLocal>();
        links = std::make_shared<ProdutoFornecedorRepositoryLocal>();
        service = std::make_shared<EntradaNotaFiscalCompraService>(entradas, produtos, links, std::make_shared<ProdutoFornecedorSincService>());
        notas = std::make_shared<NotaFiscalCompraRepositoryLocal>();
        controller = std::make_shared<ProdutosNotaFiscalController>(
            service, std::make_shared<NotaFiscalCompraService>(notas, std::make_shared<NotaFiscalCompraSincService>(), entradas,
                                                               std::make_shared<ProdAjusteEstoqueRepositoryLocal>()));
        // Has the barcode of the first invoice line, and is stored before the page loads so that
        // this line arrives already matched.
        inserirProduto(*db_, QStringLiteral("leite"), {QStringLiteral("7891000000024")}, QStringLiteral("Leite integral 1 L"));
        // The three lines cover three starting states: a GTIN with a stored product, no GTIN at
        // all, and a GTIN that no product inserted here has.
        NotaFiscalCompraDto n = nota({linha("1", "7891000000024", "Leite integral caixa 1 L", "12", "60.00"),
                                      linha("2", "SEM GTIN", "Queijo minas frescal kg", "2.5", "87.45"),
                                      linha("3", "7890000000093", "Manteiga com sal 200 g", "10", "79.90")});
        notas->save(n);
    }
    void TearDown() override
    {
        // The page goes first, while its controller, services and database are still there, and
        // settle lets pending events run. Only then is the local reference dropped and the
        // connection closed. Deleting a null page is harmless if abrir was never called.
        delete page;
        page = nullptr;
        settle();
        db_.reset();
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        ComponentTest::TearDown();
    }
    // Opens the page on the invoice saved in SetUp. The assertion inside ends only this helper on
    // a timeout, not the test that called it.
    void abrir(int largura, int altura)
    {
        // Sized before the page exists, so that its first layout is already the wide or the narrow
        // one.
        host.resize(largura, altura);
        page = new ProdutosNotaFiscalPage(
            controller, QStringLiteral("nf-1"),
            [this] {
                // The page gets a factory, not a controller: each call makes a new panel
                // controller, so state from one does not leak into the next, while the services
                // underneath keep using the same repositories.
                return std::make_shared<ProdutoNotaFiscalController>(
                    service, std::make_shared<ProdUnidadeService>(std::make_shared<ProdUnidadeRepositoryLocal>(), nullptr),
                    std::make_shared<ProdGrupoService>(std::make_shared<ProdGrupoRepositoryLocal>(), nullptr),
                    std::make_shared<ProdutoFornecedorService>(links), [this](const QString&, const QVariantMap&) -> QCoro::Task<QVariant> {
                        QVariant v = escolha;
                        co_return v;
                    });
            },
            &share);
        // Without margins the page receives the full width of the host, so the sizes given by the
        // tests are the ones its layout choice sees.
        if (!host.layout()) {
            auto* l = new QVBoxLayout(&host);
            l->setContentsMargins(0, 0, 0, 0);
        }
        host.layout()->addWidget(page);
        // Both conditions are needed: the loading flag can fall before the page has replaced its
        // loading widget, and findChild would then miss the list.
        ASSERT_TRUE(waitUntil([&] { return !controller->loading.peek() && !qobject_cast<LoadWidget*>(page->layoutAtual()); }));
        settle();
    }
    ListagemProdutosNotaFiscalWidget* listagem() { return page->findChild<ListagemProdutosNotaFiscalWidget*>(); }
    // The panel of the open dialog, else the embedded one.
    ProdutoNotaFiscalWidget* painel()
    {
        // Open dialogs are searched first, so a panel in a dialog wins over an embedded one. Tests
        // call this again after each step instead of keeping the pointer, as the panel may have
        // been replaced.
        for (ModalRoute* r : ModalRoute::openRoutes())
            if (auto* p = r->findChild<ProdutoNotaFiscalWidget*>()) return p;
        return page ? page->findChild<ProdutoNotaFiscalWidget*>() : nullptr;
    }
};

TEST_F(NotaPageTest, WideLayoutRegistersAnItemInTheEmbeddedPanel)
{
    abrir(1280, 720);
    ASSERT_TRUE(page->larga());
    auto* l = listagem();
    ASSERT_TRUE(l);
    ASSERT_EQ(l->lista()->count(), 3);
    // A matched row shows the stored product's name, not the invoice's "Leite integral caixa 1 L",
    // and its unit. The unmatched row below falls back to the invoice text and has no unit after
    // the received quantity.
    EXPECT_EQ(l->textosLinha(0), (QStringList{"Leite integral 1 L", "Cód. barras: 7891000000024", "Qtd. NF: 12 CX", "Qtd. produto: 12 UN"}));
    EXPECT_EQ(l->textosLinha(1), (QStringList{"Queijo minas frescal kg", "Cód. barras: Não informado", "Qtd. NF: 2,5 CX", "Qtd. produto: 2,5"}));
    EXPECT_FALSE(l->linhaVermelha(0));
    EXPECT_TRUE(l->linhaVermelha(1));
    // Two of the three lines still lack a product, which keeps cost management locked.
    EXPECT_FALSE(l->gerenciaCustosButton()->isEnabled());
    EXPECT_EQ(controller->entradaItemSelected.peek(), controller->entrada.peek()->itens.items()[0]) << "the first item is selected";
    ASSERT_TRUE(painel());
    EXPECT_FALSE(painel()->telaOpcoes()) << "a matched item opens on its form";
    shot(page, QStringLiteral("nota_fiscal_1280_item_vinculado"));

    // Down and Enter select the second item: the option screen.
    l->lista()->setFocus();
    // Fixes the starting row, so that one press of Down lands on the second item whatever was
    // current before.
    l->lista()->setCurrentRow(0);
    QTest::keyClick(l->lista(), Qt::Key_Down);
    QTest::keyClick(l->lista(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return painel() && painel()->telaOpcoes(); }));
    EXPECT_TRUE(painel()->findChild<QLabel*>(QStringLiteral("descricaoItem"))->text() == QStringLiteral("Queijo minas frescal kg"));
    EXPECT_FALSE(painel()->rodape()->isVisible());
    shot(page, QStringLiteral("nota_fiscal_1280_opcoes"));

    botao(painel(), QStringLiteral("Cadastrar produto"))->click();
    // Waiting for the focus as well ensures the form has finished opening before the next keys are
    // sent.
    ASSERT_TRUE(waitUntil([&] { return painel() && !painel()->telaOpcoes() && painel()->descricao()->edit()->hasFocus(); }));
    EXPECT_EQ(painel()->grupo()->text(), QStringLiteral("Geral"));
    EXPECT_EQ(painel()->subgrupo()->text(), QStringLiteral("Geral"));
    EXPECT_EQ(painel()->unidade()->text(), QStringLiteral("UN"));
    EXPECT_TRUE(painel()->rodape()->isVisible());
    // Open input locks the page: sharing, deleting and cost management stay disabled until it is
    // saved or dropped.
    EXPECT_TRUE(controller->editandoProduto.peek());
    EXPECT_FALSE(page->compartilharButton()->isEnabled());
    EXPECT_FALSE(page->excluirButton()->isEnabled());
    EXPECT_FALSE(l->gerenciaCustosButton()->isEnabled());
    shot(page, QStringLiteral("nota_fiscal_1280_cadastro"));

    // Typed like a user: the quantity field refuses what is no quantity, then takes 3.
    QLineEdit* qtd = painel()->quantidade()->edit();
    qtd->setFocus();
    qtd->selectAll();
    // Backspace on the selected text empties the field, so the first Salvar must be refused with
    // the required-field message and the form must stay open for the 3 typed next.
    QTest::keyClick(qtd, Qt::Key_Backspace);
    botao(painel(), QStringLiteral("Salvar"))->click();
    settle();
    EXPECT_EQ(painel()->quantidade()->errorText(), QStringLiteral("Campo obrigatório"));
    QTest::keyClicks(qtd, QStringLiteral("3"));
    botao(painel(), QStringLiteral("Salvar"))->click();
    // The end of editing marks the save as done; the panel must then stay on the form, as the item
    // now has a product.
    ASSERT_TRUE(waitUntil([&] { return !controller->editandoProduto.peek() && painel() && !painel()->telaOpcoes(); }));
    auto item = controller->entrada.peek()->itens.items()[1];
    EXPECT_TRUE(item->produtoVinculado.peek());
    EXPECT_DOUBLE_EQ(item->quantidade.peek(), 3);
    // The line total of 87.45 over the 3 typed in, not over the 2.5 on the invoice, gives 29.15.
    EXPECT_DOUBLE_EQ(item->precoCusto.peek(), 29.15);
    EXPECT_FALSE(l->linhaVermelha(1));
    EXPECT_TRUE(page->compartilharButton()->isEnabled());
    shot(page, QStringLiteral("nota_fiscal_1280_cadastrado"));
}

TEST_F(NotaPageTest, NarrowLayoutOpensThePanelAsADialogAndSharesTheXml)
{
    abrir(400, 480);
    ASSERT_FALSE(page->larga());
    // With no embedded panel beside the list, nothing is selected until a row is tapped.
    EXPECT_FALSE(controller->entradaItemSelected.peek());
    shot(page, QStringLiteral("nota_fiscal_400_lista"));
    auto* l = listagem();
    // A settled item: the form, the save button always there.
    detach(l->tocar(0));
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() && painel(); }));
    EXPECT_FALSE(painel()->telaOpcoes());
    EXPECT_TRUE(painel()->salvarDialogo()->isVisible());
    shot(page, QStringLiteral("nota_fiscal_400_dialogo_vinculado"));
    botao(painel(), QStringLiteral("Salvar"))->click();
    ASSERT_TRUE(waitUntil([&] { return !ModalRoute::top(); })) << "saving without a change just closes";
    // Lets the closed dialog finish its remaining events before the next row is tapped.
    settle();
    detach(l->tocar(1));
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() && painel(); }));
    EXPECT_TRUE(painel()->telaOpcoes());
    EXPECT_FALSE(painel()->salvarDialogo()->isVisible()) << "nothing to save on the option screen";
    shot(page, QStringLiteral("nota_fiscal_400_dialogo_opcoes"));
    botao(painel(), QStringLiteral("Cadastrar produto"))->click();
    // The last condition checks that the form appeared in the dialog holding the panel and that no
    // second one lies on top of it.
    ASSERT_TRUE(waitUntil([&] { return painel() && !painel()->telaOpcoes() && ModalRoute::top() == ModalRoute::of(painel()); }));
    shot(page, QStringLiteral("nota_fiscal_400_dialogo_cadastro"));
    EXPECT_TRUE(controller->editandoProduto.peek());
    botao(painel(), QStringLiteral("Fechar"))->click();
    ASSERT_TRUE(waitUntil([&] { return !ModalRoute::top(); }));
    // Waited for separately, since the editing flag may fall a little after the dialog has gone.
    EXPECT_TRUE(waitUntil([&] { return !controller->editandoProduto.peek(); })) << "closing drops the input";
    EXPECT_FALSE(controller->entrada.peek()->itens.items()[1]->produtoVinculado.peek());

    // Back to wide selects the first item again.
    host.resize(1280, 720);
    ASSERT_TRUE(waitUntil([&] { return page->larga(); }));
    // The embedded panel is back and needs an item, so the selection returns to the first one and
    // not to the row tapped last.
    EXPECT_EQ(controller->entradaItemSelected.peek(), controller->entrada.peek()->itens.items()[0]);

    page->compartilharButton()->click();
    // The click may return before the file is handed over; the recorded list filling up is the
    // signal that it was.
    ASSERT_TRUE(waitUntil([&] { return !share.arquivos.isEmpty(); }));
    EXPECT_EQ(share.texto, QStringLiteral("XML da nota fiscal ") + estoque_teste::kChave);
    // Compares just the end of the path, leaving the directory open.
    EXPECT_TRUE(share.arquivos.front().endsWith(estoque_teste::kChave + QStringLiteral(".xml")));
}

// The function is called on the class itself, so no widget, fixture or database is needed.
TEST(QuantidadeRecebidaTest, MessagesInOrder)
{
    struct Caso {
        QString texto;
        std::optional<QString> msg;
    };
    for (const Caso& c : {Caso{"", QStringLiteral("Campo obrigatório")}, Caso{"  ", QStringLiteral("Campo obrigatório")},
                          Caso{"1,2,3", QStringLiteral("Formato inválido")}, Caso{"0", QStringLiteral("Valor deve ser maior que zero")},
                          Caso{"0,000", QStringLiteral("Valor deve ser maior que zero")},
                          Caso{"1.000.000.000.000", QStringLiteral("O valor máximo é 999.999.999.999")}, Caso{"24,5", std::nullopt},
                          Caso{"999.999.999.999", std::nullopt}})
        EXPECT_EQ(QuantidadeRecebidaField::mensagem(c.texto), c.msg) << c.texto.toStdString();
}

}  // namespace
