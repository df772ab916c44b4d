/*
 * Drives the sale screen through synthetic keys and clicks on real widgets, then checks the
 * controller's state, the items of the sale and the modal on top. Tests that use abrir() seed the
 * catalogue and the register first, because abrir() builds the controller, puts the page in a host
 * widget and waits until the first filtering is over. Flows that wait for an answer are started as
 * tasks: the test finds the modal, operates it and then expects the task to be done. settle() and
 * waitUntil() give queued work a chance to run between an action and its check; some checks skip
 * them on purpose, to prove that the effect is immediate.
 */
#include "pdv_test_support.h"
#include "../venda/venda_test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTabBar>
#include <QVBoxLayout>

#include "modules/pdv/components/pdv_dialogs.h"
#include "modules/pdv/components/pdv_produtos_widgets.h"
#include "modules/pdv/components/pdv_resumo_widgets.h"
#include "modules/pdv/pages/pdv_page.h"
#include "modules/pdv/pdv_module.h"
#include "fake_balanca.h"
#include "shared/components/keyboard/numeric_keyboard_widget.h"
#include "modules/administrativo/balanca_checkout_config/stores/balanca_checkout_config_store.h"
#include "shared/components/app_theme.h"
#include "shared/components/ui_sound.h"

using namespace pdv_test;

namespace {

// Stands where the root view is: records the keys the page lets through.
class HostDeTeclas : public QWidget {
public:
    // Kept in order of arrival. A key gets here when the widgets below the host ignored it, since
    // Qt passes an ignored key event on to the parent.
    QList<int> teclas;

protected:
    // The base class is not called, so the event stays accepted and goes no further up.
    void keyPressEvent(QKeyEvent* e) override { teclas << e->key(); }
};

class PdvPageTest : public PdvFixture {
protected:
    void SetUp() override
    {
        PdvFixture::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        // Counts error beeps in place of the usual handler. The lambda holds `this`, so TearDown()
        // has to remove it before the fixture dies.
        UiSound::setBeepErrorHandler([this] { ++beeps; });
        host = std::make_unique<HostDeTeclas>();
        host->setProperty("page", true);
        // A custom QWidget subclass paints a style-sheet background only with this attribute set.
        host->setAttribute(Qt::WA_StyledBackground);
        auto* l = new QVBoxLayout(host.get());
        // Without margins the page gets exactly the size of the host, which the 700 by 700 and 701
        // by 700 layout checks depend on.
        l->setContentsMargins(0, 0, 0, 0);
    }
    // The order matters: modals are dismissed first, so that tasks waiting on them can finish
    // while the page still exists. The host then goes and takes the page with it, and the second
    // settle() lets leftover work run before the base fixture is torn down.
    void TearDown() override
    {
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
        host.reset();
        settle();
        UiSound::setBeepErrorHandler(nullptr);
        PdvFixture::TearDown();
    }
    // The sale screen of a counter sale in a window of `tamanho`, loaded with its catalogue.
    PdvPage* abrir(QSize tamanho = QSize(1100, 700))
    {
        novoController();
        // Clears the UI reference before the page exists, so the page starts from a controller
        // tied to no other UI.
        controller->setUi(nullptr);
        page = new PdvPage(controller, PdvPageArgs{}, PdvPageAmbiente{});
        // Adding the page to the layout makes it a child of the host, which owns it from here on.
        host->layout()->addWidget(page);
        host->resize(tamanho);
        host->show();
        EXPECT_EQ(rodar(page->init()), QString());
        // init() may return with a filtering still in progress; reading the products before it
        // ends would be a race.
        waitUntil([&] { return !controller->filtrando.peek(); });
        settle();
        return page;
    }
    // Saves a picture for people to look at; no test compares it. The folder comes from the
    // environment variable, or is workDir() when that is unset or empty. The host's whole window
    // is grabbed, not just the page.
    void shot(const QString& nome)
    {
        const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
        host->window()->grab().save((dir.isEmpty() ? workDir() : dir) + QLatin1Char('/') + nome + QStringLiteral(".png"));
    }
    // Joins the label texts of the top modal with "|". With no modal open the result is empty, so
    // a contains() check fails cleanly instead of touching a null pointer.
    static QString textoModal()
    {
        QStringList l;
        if (ModalRoute* r = ModalRoute::top())
            for (QLabel* label : r->findChildren<QLabel*>()) l << label->text();
        return l.join(QLatin1Char('|'));
    }
    // Searches what the controller lists at this moment, so abrir() must have run and no filter
    // may hide the product. An id that is not listed gives null.
    ProdutoPtr produto(const QString& id)
    {
        for (const ProdutoPtr& p : controller->produtos())
            if (p->base.id == id) return p;
        return nullptr;
    }

    std::unique_ptr<HostDeTeclas> host;
    // Not owned. Set by abrir() and dangling once TearDown() has reset the host.
    PdvPage* page = nullptr;
    int beeps = 0;
};

// The search text has to be emptied while Return is being handled, not in later queued work.
// Otherwise the second scan would be appended to the first, giving 26 digits that match no
// product.
TEST_F(PdvPageTest, AScannerTypingFastAddsEveryCodeAndStartsEachScanClean)
{
    catalogo();
    abrirCaixa();
    abrir();
    // Two scans back to back, no event-loop turn between the keys.
    for (int vez = 0; vez < 2; ++vez) {
        QTest::keyClicks(page, QStringLiteral("7890000000017"));
        QTest::keyClick(page, Qt::Key_Return);
    }
    // Scanning the same code twice gives two items, not one item with quantity 2. This is an
    // ASSERT because the next lines index both.
    ASSERT_EQ(itens().size(), 2u);
    EXPECT_EQ(itens()[0]->descricao.peek(), QStringLiteral("Café Expresso"));
    EXPECT_EQ(itens()[1]->descricao.peek(), QStringLiteral("Café Expresso"));
    EXPECT_TRUE(controller->textoPesquisa.peek().isEmpty());
    EXPECT_EQ(page->resumo()->linhas().size(), 2);
    EXPECT_EQ(ModalRoute::top(), nullptr);
    // A third scan whose code is unknown is refused with its own digits, not mixed with others.
    QTest::keyClicks(page, QStringLiteral("7890000000999"));
    QTest::keyClick(page, Qt::Key_Return);
    settle();
    // The message quotes the digits that were searched, so a leftover from an earlier scan would
    // show up inside the quotes.
    EXPECT_TRUE(textoModal().contains(QStringLiteral("Nenhum produto encontrado com o código de barras: '7890000000999'")))
        << textoModal().toStdString();
    // A refused code is cleared as well, leaving the next scan an empty text.
    EXPECT_TRUE(controller->textoPesquisa.peek().isEmpty());
}

TEST_F(PdvPageTest, KeysBuildTheSearchTextAndTheQuantityShortcut)
{
    catalogo();
    abrirCaixa();
    abrir();
    QTest::keyClicks(page, QStringLiteral("caf"));
    EXPECT_EQ(controller->textoPesquisa.peek(), QStringLiteral("caf"));
    EXPECT_TRUE(controller->showTextFieldBuscaProduto.peek());
    EXPECT_EQ(page->busca()->campo()->text(), QStringLiteral("caf"));
    // The page itself receives the keys and writes the controller's text; the field only mirrors
    // it, without ever taking the focus.
    EXPECT_FALSE(page->busca()->campo()->hasFocus());
    QTest::keyClick(page, Qt::Key_Backspace);
    EXPECT_EQ(controller->textoPesquisa.peek(), QStringLiteral("ca"));
    QTest::keyClick(page, Qt::Key_Backspace);
    QTest::keyClick(page, Qt::Key_Backspace);
    QTest::keyClick(page, Qt::Key_Backspace);  // on an empty text: nothing
    EXPECT_TRUE(controller->textoPesquisa.peek().isEmpty());

    // A repeated key is ignored.
    QKeyEvent repetida(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), true);
    // The event is built by hand because its last argument marks it as an auto-repeat, as when a
    // key is held down.
    QApplication::sendEvent(page, &repetida);
    EXPECT_TRUE(controller->textoPesquisa.peek().isEmpty());

    // The digits before the star become the quantity of the next item and leave the search text:
    // "12*" gives 12, an empty text and a chip reading "12x".
    QTest::keyClicks(page, QStringLiteral("12*"));
    EXPECT_EQ(controller->quantidadeItemAInserir.peek(), 12);
    EXPECT_TRUE(controller->textoPesquisa.peek().isEmpty());
    EXPECT_EQ(page->busca()->chipQuantidade()->text(), QStringLiteral("12x"));
    QTest::keyClick(page, '*');  // "*" on an empty text is a character
    EXPECT_EQ(controller->textoPesquisa.peek(), QStringLiteral("*"));

    // F9 on an empty sale does nothing; with an item it starts the payment hand-off.
    controller->setTextoPesquisa(QString());
    QTest::keyClick(page, Qt::Key_F9);
    settle();
    EXPECT_EQ(ModalRoute::top(), nullptr);
    QTest::keyClicks(page, QStringLiteral("7890000000017"));
    QTest::keyClick(page, Qt::Key_Return);
    ASSERT_EQ(itens().size(), 1u);
    // The quantity set by "12*" has outlived the lone star and the F9 without effect, and is used
    // by this scan.
    EXPECT_DOUBLE_EQ(itens()[0]->qtd.peek(), 12.0);
    QTest::keyClick(page, Qt::Key_F9);
    settle();
    EXPECT_TRUE(textoModal().contains(QStringLiteral("Pagamento indisponível nesta tela."))) << textoModal().toStdString();
}

// Two ways of typing share one search text, and they must not both handle a key. With the focus in
// the field the page has to stay out of ordinary typing, or characters could be entered twice.
TEST_F(PdvPageTest, WhileTheSearchFieldHasFocusOnlyF9AndCtrlSActHere)
{
    catalogo();
    abrirCaixa();
    abrir();
    // A widget reports focus only while its window is active, so the host is activated before the
    // field asks for the focus.
    host->activateWindow();
    QApplication::setActiveWindow(host.get());
    // A hidden field cannot take the focus; it has to be shown, and the change settled, before
    // setFocus().
    controller->setShowTextFieldBuscaProduto(true);
    settle();
    QLineEdit* campo = page->busca()->campo();
    campo->setFocus();
    ASSERT_TRUE(waitUntil([&] { return campo->hasFocus(); }));
    QTest::keyClicks(campo, QStringLiteral("pao"));
    EXPECT_EQ(controller->textoPesquisa.peek(), QStringLiteral("pao"));  // the field types, not the page
    // Keys delivered straight to the page are dropped while the field has the focus: the text
    // becomes neither "paox" nor "pa".
    QTest::keyClick(page, 'x');
    QTest::keyClick(page, Qt::Key_Backspace);
    EXPECT_EQ(controller->textoPesquisa.peek(), QStringLiteral("pao"));
    // Digits then "*" in the field set the quantity; the star never reaches the text.
    campo->clear();
    controller->setTextoPesquisa(QString());
    QTest::keyClicks(campo, QStringLiteral("3*"));
    EXPECT_EQ(controller->quantidadeItemAInserir.peek(), 3);
    EXPECT_TRUE(controller->textoPesquisa.peek().isEmpty());
    // Leaving the field gives the focus back to the page.
    campo->clearFocus();
    // The focus may come back in a later turn of the event loop, so it is awaited rather than read
    // at once.
    EXPECT_TRUE(waitUntil([&] { return page->hasFocus(); }));
}

// Sends the same two keys along both routes, first to the page and then to the focused field. They
// must climb to the host either way, because the view above the page is the one meant to act on
// them.
TEST_F(PdvPageTest, EscapeAndF11GoOnToTheRootViewAndTypeNothing)
{
    catalogo();
    abrirCaixa();
    abrir();
    QTest::keyClick(page, Qt::Key_F11);
    QTest::keyClick(page, Qt::Key_Escape);
    host->activateWindow();
    QApplication::setActiveWindow(host.get());
    controller->setShowTextFieldBuscaProduto(true);
    settle();
    QLineEdit* campo = page->busca()->campo();
    campo->setFocus();
    ASSERT_TRUE(waitUntil([&] { return campo->hasFocus(); }));
    QTest::keyClick(campo, Qt::Key_F11);
    QTest::keyClick(campo, Qt::Key_Escape);
    // Comparing the whole list also proves that each key arrives once and in order; handling by
    // both the field and the page would add or lose entries.
    EXPECT_EQ(host->teclas, (QList<int>{Qt::Key_F11, Qt::Key_Escape, Qt::Key_F11, Qt::Key_Escape}));
    EXPECT_TRUE(controller->textoPesquisa.peek().isEmpty());
    EXPECT_EQ(ModalRoute::top(), nullptr);
}

// Landscape means strictly wider than tall: 1100 by 700 and 701 by 700 qualify, 700 by 700 does
// not. The tab bar is absent in the first landscape layout and appears after the switch to
// portrait, so abas() must be checked for null before use.
TEST_F(PdvPageTest, LayoutFollowsTheShapeOfTheWindow)
{
    catalogo();
    abrirCaixa();
    abrir(QSize(1100, 700));
    EXPECT_TRUE(page->landscape());
    EXPECT_EQ(page->abas(), nullptr);
    QTest::keyClicks(page, QStringLiteral("7891000100103"));
    QTest::keyClick(page, Qt::Key_Return);
    QTest::keyClicks(page, QStringLiteral("7890000000017"));
    QTest::keyClick(page, Qt::Key_Return);
    settle();
    shot(QStringLiteral("pdv_landscape"));
    host->resize(700, 700);  // a square is portrait
    settle();
    EXPECT_FALSE(page->landscape());
    ASSERT_NE(page->abas(), nullptr);
    EXPECT_EQ(page->abas()->tabText(0), QStringLiteral("Produtos"));
    EXPECT_EQ(page->abas()->tabText(1), QStringLiteral("Resumo"));
    // The badge belongs to the portrait tab bar, so it is used only before the window turns back
    // to landscape.
    auto* badge = page->abas()->findChild<QLabel*>(QStringLiteral("badgeResumo"));
    ASSERT_NE(badge, nullptr);
    // Both scanned items are still active, hence "2". The number follows items that are not
    // cancelled, as the hidden badge further down shows.
    EXPECT_EQ(badge->text(), QStringLiteral("2"));
    EXPECT_FALSE(badge->isHidden());
    shot(QStringLiteral("pdv_portrait_produtos"));
    page->abas()->setCurrentIndex(1);
    settle();
    // Choosing a tab is also written to the controller, which holds the index of the active view.
    EXPECT_EQ(controller->pageViewItemActive.peek(), 1);
    shot(QStringLiteral("pdv_portrait_resumo"));
    for (const VendaItemPtr& i : itens()) i->cancelado.setValue(true);  // only cancelled items: no badge
    settle();
    EXPECT_TRUE(badge->isHidden());
    host->resize(701, 700);
    settle();
    EXPECT_TRUE(page->landscape());
}

TEST_F(PdvPageTest, GridColumnsFollowTheWidth)
{
    // Each case is width, columns and tile width, where the tile is the width divided by the
    // columns so that no strip is left over: 599 / 5 = 119.8. At 600 the count drops from 5 to 4
    // and tiles grow to 150. A width of 100 still gets one column.
    const std::vector<std::tuple<int, int, double>> casos = {{599, 5, 119.8}, {600, 4, 150.0}, {100, 1, 100.0}, {1200, 8, 150.0}};
    for (const auto& [largura, colunas, tile] : casos) {
        const auto [c, w] = ProdutosView::colunasParaLargura(largura);
        EXPECT_EQ(c, colunas) << largura;
        EXPECT_DOUBLE_EQ(w, tile) << largura;
    }
}

// A long list reaches the view a batch at a time, so a filtering lays out and paints a bounded
// number of tiles; scrolling to the end brings the next batch until every product is there.
TEST_F(PdvPageTest, TheProductGridTakesALongListInBatchesAsItScrolls)
{
    // Taken from the model so that the expected counts stay right if the batch size changes.
    const int lote = ProdutosListModel::kLote;
    auto lista = [](int n) {
        std::vector<ProdutoPtr> v;
        for (int i = 0; i < n; ++i) {
            auto p = std::make_shared<ProdutoDto>();
            p->base.id = QStringLiteral("p%1").arg(i);
            p->descricao = QStringLiteral("Produto %1").arg(i);
            v.push_back(p);
        }
        return v;
    };
    // A bare view with the same model and delegate types, so the result depends on this geometry
    // and not on the page's layout.
    QListView view;
    ProdutosListModel model;
    ProdutoDelegate delegate;
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    view.setUniformItemSizes(true);
    view.setViewMode(QListView::IconMode);
    view.setMovement(QListView::Static);
    view.setWrapping(true);
    // With a 620 by 500 view this leaves at most 4 columns and about 4 rows on screen, some 16
    // tiles. The view must not be able to show a whole batch, or it could ask for more before any
    // scrolling.
    view.setGridSize(QSize(150, 160));
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.resize(620, 500);
    view.show();

    model.setProdutos(lista(10));
    settle();
    EXPECT_EQ(model.rowCount(), 10);
    // Ten products fit into the first batch, so nothing remains to be fetched.
    EXPECT_FALSE(model.canFetchMore({}));

    // Two full batches and a rest of 17: the row count goes from one batch to two and then to n,
    // which takes exactly two scrolls.
    const int n = 2 * lote + 17;
    model.setProdutos(lista(n));
    settle();
    // total() counts the whole filtered list, while rowCount() counts the rows handed to the view
    // so far.
    EXPECT_EQ(model.total(), static_cast<size_t>(n));
    EXPECT_EQ(model.rowCount(), lote);  // the shown tiles are far fewer than a batch
    int passos = 0;
    // `passos` grows only while rows are missing, because && stops at the first false condition;
    // it therefore ends as the number of scrolls made. The limit of 10 ends the loop if a batch
    // never arrives.
    while (model.rowCount() < n && passos++ < 10) {
        // Qt's item views call fetchMore() when the scroll bar reaches its maximum and the model
        // says there is more.
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        settle();
    }
    EXPECT_EQ(model.rowCount(), n);
    EXPECT_EQ(passos, 2);
    EXPECT_EQ(model.produto(n - 1)->base.id, QStringLiteral("p%1").arg(n - 1));
    // A new filtering starts again from one batch.
    model.setProdutos(lista(n));
    // Checked without settle(): the reset to one batch happens inside setProdutos().
    EXPECT_EQ(model.rowCount(), lote);
}

// The multi-flavour section and the product grid show the filtered list split by kind, for the
// whole catalogue, a search, a group and a barcode alike, and again when the filter is cleared.
TEST_F(PdvPageTest, TheTwoProductSectionsFollowEveryFiltering)
{
    catalogo();
    abrirCaixa();
    abrir();
    auto* multi = page->findChild<ProdutosView*>(QStringLiteral("produtos multissabores"));
    auto* normais = page->findChild<ProdutosView*>(QStringLiteral("scroll produtos"));
    ASSERT_NE(multi, nullptr);
    ASSERT_NE(normais, nullptr);
    // Walks total() rather than rowCount(), so products not yet handed to the view count too. The
    // ids are sorted because order is not under test, which means the expected lists must be
    // written in sorted order.
    auto ids = [](ProdutosView* v) {
        QStringList l;
        for (size_t i = 0; i < v->modelo()->total(); ++i) l << v->modelo()->produto(static_cast<int>(i))->base.id.value_or(QString());
        l.sort();
        return l;
    };
    auto filtrar = [&](const QString& texto) {
        controller->setTextoPesquisa(texto);
        // Fires the clock by hand, so the filtering that follows a text change starts without
        // waiting out a real delay.
        relogio.disparar();
        waitUntil([&] { return !controller->filtrando.peek(); });
        settle();
    };
    QStringList todos;
    // Every product expected in the plain grid; pizza is left out because it belongs to the
    // multi-flavour section.
    for (const QString& id : {paoDeQueijo, queijoComPao, cafe, suco1, suco2, sacola, queijoKg, presunto, semEstoque}) todos << id;
    todos.sort();

    EXPECT_EQ(ids(multi), QStringList{pizza});
    EXPECT_EQ(ids(normais), todos);
    EXPECT_FALSE(multi->isHidden());

    filtrar(QStringLiteral("suco"));
    EXPECT_TRUE(ids(multi).isEmpty());
    EXPECT_EQ(ids(normais), (QStringList{suco1, suco2}));
    // A section with nothing to show is hidden, not left as an empty area.
    EXPECT_TRUE(multi->isHidden());

    filtrar(QStringLiteral("pizza"));
    EXPECT_EQ(ids(multi), QStringList{pizza});
    EXPECT_TRUE(ids(normais).isEmpty());

    // The barcode is set as search text with no Return, so it narrows the grid and adds no item to
    // the sale.
    filtrar(QStringLiteral("7890000000017"));
    EXPECT_TRUE(ids(multi).isEmpty());
    EXPECT_EQ(ids(normais), QStringList{cafe});

    filtrar(QString());
    EXPECT_EQ(ids(multi), QStringList{pizza});
    EXPECT_EQ(ids(normais), todos);

    // The group is copied out of the controller's list. The ASSERT below stops the test if it was
    // not there, since a default group would otherwise be selected.
    ProdGrupoDto grupoPaes;
    for (const ProdGrupoDto& g : controller->grupos.items())
        if (g.base.id == paes) grupoPaes = g;
    ASSERT_EQ(grupoPaes.base.id, paes);
    EXPECT_EQ(rodar(controller->selecionarGrupo(grupoPaes)), QString());
    settle();
    EXPECT_TRUE(ids(multi).isEmpty());
    EXPECT_EQ(ids(normais), (QStringList{paoDeQueijo, queijoComPao}));
}

// catalogo() is left out on purpose. isVisible() is true only when all the parents are shown too,
// so both notices must really be on screen.
TEST_F(PdvPageTest, AnEmptyCatalogueOffersToRegisterAProduct)
{
    abrirCaixa();
    abrir();
    auto* vazio = page->findChild<QWidget*>(QStringLiteral("Nenhum produto cadastrado"));
    ASSERT_NE(vazio, nullptr);
    EXPECT_TRUE(vazio->isVisible());
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("Nenhum item adicionado"))->isVisible());
    shot(QStringLiteral("pdv_catalogo_vazio"));
}

// abrirCaixa() is left out, so the page loads its catalogue with no open register.
TEST_F(PdvPageTest, ClosedRegisterShowsItsNoticeAndNoPaymentButton)
{
    catalogo();
    abrir();
    settle();
    // These widgets have no meta-object of their own: found by name.
    auto* aviso = dynamic_cast<CaixaFechadoWidget*>(page->resumo()->findChild<QWidget*>(QStringLiteral("CaixaFechadoWidget")));
    ASSERT_NE(aviso, nullptr);
    EXPECT_TRUE(aviso->isVisible());
    auto* bar = dynamic_cast<PdvBottomWidget*>(page->resumo()->findChild<QWidget*>(QStringLiteral("PDV Bottom Widget")));
    ASSERT_NE(bar, nullptr);
    // isVisibleTo(bar) asks whether the button would show if the bar did. A false result therefore
    // means the button itself is hidden, not merely something above it.
    EXPECT_FALSE(bar->botaoPagamento()->isVisibleTo(bar));
    // Closes whatever modal is open by now, so that the picture shows the page itself.
    for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
    settle();
    shot(QStringLiteral("pdv_caixa_fechado"));
}

TEST_F(PdvPageTest, ItemMenuAndTheDeleteQuestion)
{
    catalogo();
    abrirCaixa();
    abrir();
    QTest::keyClicks(page, QStringLiteral("7890000000017"));
    QTest::keyClick(page, Qt::Key_Return);
    settle();
    ASSERT_EQ(page->resumo()->linhas().size(), 1);
    ResumoItemWidget* linha = page->resumo()->linhas().first();
    // The menu runs as a task that waits for a choice; awaiting it here would block the test
    // before it could click anything.
    auto menu = startTask(page->abrirMenuItem(linha->item(), linha->mapToGlobal(QPoint(20, 20))));
    settle();
    ASSERT_NE(ModalRoute::top(), nullptr);
    // Gathers the names of the menu entries, so that a failure can print what the menu did offer.
    QStringList textos;
    for (auto* b : ModalRoute::top()->findChildren<QWidget*>())
        if (!b->objectName().isEmpty()) textos << b->objectName();
    EXPECT_TRUE(textos.contains(QStringLiteral("menu Quantidade"))) << textos.join(',').toStdString();
    EXPECT_TRUE(textos.contains(QStringLiteral("menu Complementos")));
    EXPECT_TRUE(textos.contains(QStringLiteral("menu Deletar item")));
    shot(QStringLiteral("pdv_menu_item"));
    auto* deletar = ModalRoute::top()->findChild<QWidget*>(QStringLiteral("menu Deletar item"));
    ASSERT_NE(deletar, nullptr);
    QTest::mouseClick(deletar, Qt::LeftButton);
    // The question is a modal of its own that follows the menu, so it is awaited by name: just
    // waiting for some modal could match the menu itself.
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() && ModalRoute::top()->objectName() == QStringLiteral("Deletar item"); }));
    shot(QStringLiteral("pdv_deletar_item"));
    auto* botao = ModalRoute::top()->findChild<QPushButton*>(QStringLiteral("Btn deletar item"));
    ASSERT_NE(botao, nullptr);
    QTest::mouseClick(botao, Qt::LeftButton);
    // The menu's task covers the whole chain and ends only after the delete question has been
    // answered.
    ASSERT_TRUE(waitUntil([&] { return menu->done; }));
    // Deleting marks the item as cancelled and keeps it in the sale, so it can still be read at
    // index 0.
    EXPECT_TRUE(itens()[0]->cancelado.peek());
    settle();
    // A cancelled line opens no menu.
    auto outra = startTask(page->abrirMenuItem(itens()[0], QPoint(10, 10)));
    // No settle() in between: for a cancelled item the task ends before its first wait.
    EXPECT_TRUE(outra->done);
    EXPECT_EQ(ModalRoute::top(), nullptr);
}

TEST_F(PdvPageTest, AMultiFlavourItemIsOneLineWithoutQuantityAndDeletingItCancelsEveryFlavour)
{
    catalogo();
    abrirCaixa();
    abrir();
    const VendaStorePtr v = controller->venda.peek();
    // One composition shared by the three flavours. The link is set both ways below: each item
    // points to the composition, and the composition lists its items.
    auto composicao = std::make_shared<VendaItemComposicaoStore>(VendaItemComposicaoStore::Campos{
        .descricao = QStringLiteral("Pizza 3 sabores"), .idProduto = QStringLiteral("pizza"), .qtd = 1});
    std::vector<VendaItemPtr> sabores;
    for (const char* sabor : {"calabresa", "frango", "mussarela"}) {
        // Each flavour is a third of a unit, so together they make one pizza.
        auto i = VendaItemStoreFactory::novo(venda_test::produto(sabor, 45), 1.0 / 3, *v->base.peek().id);
        i->composicao = composicao;
        composicao->itens.add(i);
        sabores.push_back(i);
    }
    // The three additions are grouped in one action, as they make up a single line of the summary.
    action([&] {
        for (const VendaItemPtr& i : sabores) v->adicionarItem(i);
    });
    QTest::keyClicks(page, QStringLiteral("7890000000017"));
    QTest::keyClick(page, Qt::Key_Return);
    settle();
    // Three flavours and a coffee: two lines, the composition's first.
    ASSERT_EQ(page->resumo()->linhas().size(), 2);
    // The composition's line is represented by its first flavour, so the menu below is opened with
    // that item alone.
    EXPECT_EQ(page->resumo()->linhas()[0]->item(), sabores[0]);
    shot(QStringLiteral("pdv_multissabor"));
    ResumoItemWidget* linha = page->resumo()->linhas().first();
    auto menu = startTask(page->abrirMenuItem(linha->item(), linha->mapToGlobal(QPoint(20, 20))));
    settle();
    ASSERT_NE(ModalRoute::top(), nullptr);
    // The quantity entry is absent for a composition, unlike the menu of a plain item.
    EXPECT_EQ(ModalRoute::top()->findChild<QWidget*>(QStringLiteral("menu Quantidade")), nullptr);
    auto* deletar = ModalRoute::top()->findChild<QWidget*>(QStringLiteral("menu Deletar item"));
    ASSERT_NE(deletar, nullptr);
    QTest::mouseClick(deletar, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() && ModalRoute::top()->objectName() == QStringLiteral("Deletar item"); }));
    QTest::mouseClick(ModalRoute::top()->findChild<QPushButton*>(QStringLiteral("Btn deletar item")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return menu->done; }));
    // The line carried only the first flavour, so cancelling the other two proves that the
    // deletion goes through the shared composition.
    for (const VendaItemPtr& i : sabores) EXPECT_TRUE(i->cancelado.peek());
    // The coffee was scanned last and must not be touched.
    EXPECT_FALSE(itens().back()->cancelado.peek());
    settle();
    EXPECT_EQ(page->resumo()->linhas().size(), 2);  // cancelled items stay in the sale
}

TEST_F(PdvPageTest, PriceKeypadBuildsCentsAndNamesItsBound)
{
    catalogo();
    abrirCaixa();
    abrir();
    // Adding this product asks for its price, so the task stays pending until the dialog is
    // confirmed.
    auto adicao = startTask(controller->adicionarProduto(produto(sacola)));
    ASSERT_TRUE(waitUntil([] { return dynamic_cast<InformarPrecoVendaDialog*>(ModalRoute::top()) != nullptr; }));
    auto* d = dynamic_cast<InformarPrecoVendaDialog*>(ModalRoute::top());
    // Looks up the label again at each call, so it reads the text as it is after the latest key.
    auto valor = [&] { return d->findChild<QLabel*>(QStringLiteral("valorProduto"))->text(); };
    // Keys push digits in from the right as cents: 1, 12 and 125 read 0,01, 0,12 and 1,25, and
    // "00" makes 12500, or 125,00. A key without a value erases the last digit, back to 1250, or
    // 12,50. The space after "R$" is a no-break space; an ordinary one would not match.
    const std::vector<std::pair<std::optional<QString>, QString>> teclas = {
        {QStringLiteral("1"), QStringLiteral("R$\u00a00,01")}, {QStringLiteral("2"), QStringLiteral("R$\u00a00,12")},
        {QStringLiteral("5"), QStringLiteral("R$\u00a01,25")}, {QStringLiteral("00"), QStringLiteral("R$\u00a0125,00")},
        {std::nullopt, QStringLiteral("R$\u00a012,50")},
    };
    for (const auto& [k, esperado] : teclas) {
        d->tecla(k);
        EXPECT_EQ(valor(), esperado);
    }
    settle();
    shot(QStringLiteral("pdv_preco_dialog"));
    // Three erasures take 1250 to 125, 12 and 1, which reads 0,01.
    d->tecla(std::nullopt);
    d->tecla(std::nullopt);
    d->tecla(std::nullopt);
    EXPECT_EQ(valor(), QStringLiteral("R$\u00a00,01"));
    d->tecla(std::nullopt);  // one digit left: 0,00
    EXPECT_EQ(valor(), QStringLiteral("R$\u00a00,00"));
    // Twelve nines are 999999999999 cents, the highest amount accepted.
    for (int i = 0; i < 12; ++i) d->tecla(QStringLiteral("9"));
    EXPECT_EQ(valor(), QStringLiteral("R$\u00a09.999.999.999,99"));
    // A thirteenth digit is refused with an error that names the bound, and the amount stays as it
    // was.
    EXPECT_EQ(falha([&] { d->tecla(QStringLiteral("9")); }), QStringLiteral("O valor máximo é 9.999.999.999,99"));
    EXPECT_EQ(valor(), QStringLiteral("R$\u00a09.999.999.999,99"));
    // Erases the twelve digits to get back to zero.
    for (int i = 0; i < 12; ++i) d->tecla(std::nullopt);
    d->confirmar();  // 0,00: refused, the dialog stays
    settle();
    EXPECT_FALSE(adicao->done);
    // The refusal may have put another modal on top; everything except the price dialog is
    // dismissed so that typing can go on.
    for (ModalRoute* r : ModalRoute::openRoutes())
        if (r != d) r->dismiss();
    settle();
    // 3 followed by 50 makes 350 cents, which reaches the item as 3.5.
    d->tecla(QStringLiteral("3"));
    d->tecla(QStringLiteral("50"));
    d->confirmar();
    ASSERT_TRUE(waitUntil([&] { return adicao->done; }));
    ASSERT_EQ(itens().size(), 1u);
    EXPECT_DOUBLE_EQ(itens()[0]->valorUnitario.peek(), 3.5);
}

TEST_F(PdvPageTest, LargeQuantityConfirmationBeepsOnEnter)
{
    abrirCaixa();
    abrir();
    auto r = startTask(ConfirmarQuantidadeDialog::show(page, 0, 1500));
    ASSERT_TRUE(waitUntil([] { return dynamic_cast<ConfirmarQuantidadeDialog*>(ModalRoute::top()) != nullptr; }));
    auto* d = dynamic_cast<ConfirmarQuantidadeDialog*>(ModalRoute::top());
    EXPECT_EQ(d->campo()->text(), QStringLiteral("1.500"));
    // Return only beeps and leaves the question open; it takes an explicit confirmation to accept
    // the quantity.
    QTest::keyClick(d, Qt::Key_Return);
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(r->done);
    d->confirmar();
    ASSERT_TRUE(waitUntil([&] { return r->done; }));
    // The outer optional is the task's result and the inner one the dialog's answer, so 1500.0 has
    // to be wrapped twice to compare.
    EXPECT_EQ(r->value, std::optional<std::optional<double>>(1500.0));
}

TEST_F(PdvPageTest, ModuleSharesOneControllerAndOpensACounterSale)
{
    catalogo();
    abrirCaixa();
    Injector inj;
    BindingScope& raiz = inj.pushScope("root");
    // Bindings made from here go into the root scope, until the building scope is reset to null
    // below.
    inj.setBuilding(&raiz);
    inj.bindInstance<IDadosEmpresaService>(empresa);
    inj.bindInstance<IAppConfigService>(appConfig);
    inj.bindInstance<IConfigBalancaEtiquetadoraService>(balanca);
    inj.setBuilding(nullptr);
    PdvModule modulo;
    BindingScope& escopo = modulo.start(inj, "pdv");
    // Two requests must yield the same controller, or the page and the rest of the module would
    // work on different sales.
    EXPECT_EQ(inj.get<PdvController>(), inj.get<PdvController>());
    RouteArgs a;
    a.path = QStringLiteral("/pdv/");
    a.injector = &inj;
    // The route's page factory returns a widget with no parent; the host becomes its owner when it
    // is added to the layout.
    QWidget* w = modulo.routes().front().page(a);
    auto* p = dynamic_cast<PdvPage*>(w);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->controller(), inj.get<PdvController>());
    host->layout()->addWidget(p);
    host->resize(1000, 640);
    host->show();
    // Nothing in this test calls init(), so the page has to load the catalogue by itself once it
    // is in use. The longer limit leaves time for that.
    ASSERT_TRUE(waitUntil([&] { return !p->controller()->produtos().empty() && !p->controller()->filtrando.peek(); }, 5000));
    EXPECT_TRUE(p->controller()->isNegociacao());
    EXPECT_TRUE(p->controller()->temCaixaAberto.peek());
    // The page goes before the scopes because it uses the controller they provide. Deleting it
    // also takes it out of the host, so TearDown() does not delete it again. The scopes are then
    // popped innermost first.
    delete p;
    settle();
    inj.popScope(escopo);
    inj.popScope(raiz);
}

}  // namespace

namespace {

// A weighed product with the checkout scale on: the weight read becomes the quantity; a failed
// reading offers reading again or typing the weight, by keyboard alone.
TEST_F(PdvPageTest, AWeighedItemTakesTheScalesWeightOrTheTypedOne)
{
    using test_support::FakeBalanca;
    using Passo = FakeBalanca::Passo;
    catalogo();
    abrirCaixa();
    // Marks the KG unit as weighed at the checkout. This runs before abrir(), so the catalogue is
    // loaded with the flag already set.
    db().execute(QStringLiteral("UPDATE prod_unidade SET pesada_no_caixa = 1 WHERE descricao = 'KG'"));
    // Hides the fixture's member of the same name for the rest of this test.
    FakeBalanca balanca;
    // The answers are consumed in this order: 1.25 for the first item, a negative reading for the
    // second, 0.5 for its new reading, and an overweight one for the third. Both frame endings are
    // used, as is a weight with and without a decimal point.
    balanca.roteiro({Passo::responder(FakeBalanca::quadroEtx("01250")), Passo::responder(FakeBalanca::quadroEtx("NNNNN")),
                     Passo::responder(FakeBalanca::quadroCr("00.500")), Passo::responder(FakeBalanca::quadroEtx("SSSSS"))});
    BalancaCheckoutConfigDto cfg = BalancaCheckoutConfigStoreFactory::padrao()->toDto();
    cfg.habilitada = true;
    cfg.modeloBalanca = EnumModeloBalanca::toledo;
    // The fake scale's path stands in for the port, so the reading goes through the ordinary
    // configuration.
    cfg.porta = QString::fromStdString(balanca.caminho());
    // Each request plays the next answer: a look before a loaded machine delivered one would read
    // again and take the next answer for this item. Half a second is room enough.
    cfg.sleep = 500;
    // Stored before abrir(), so the page opens with the scale already enabled.
    BalancaCheckoutConfigService().saveOrUpdate(cfg);
    abrir();

    auto primeiro = startTask(controller->adicionarProduto(produto(queijoKg)));
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != nullptr; }));
    EXPECT_TRUE(textoModal().contains(QStringLiteral("Pesando produto..."))) << textoModal().toStdString();
    // The reading ends by itself, with no key pressed. On a timeout the modal's text is printed,
    // since it tells where the flow stopped.
    ASSERT_TRUE(waitUntil([&] { return primeiro->done; }, 10000)) << textoModal().toStdString();
    ASSERT_FALSE(primeiro->error);
    ASSERT_EQ(itens().size(), 1u);
    EXPECT_DOUBLE_EQ(itens()[0]->qtd.peek(), 1.25);

    // A negative weight: "Ops!" with its text; LER NOVAMENTE reads 0.5.
    auto segundo = startTask(controller->adicionarProduto(produto(queijoKg)));
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() && ModalRoute::top()->objectName() == QStringLiteral("Ops balanca"); }, 5000));
    EXPECT_TRUE(textoModal().contains(QStringLiteral("Peso negativo.\nValor retornado pela balança: \"NNNNN\""))) << textoModal().toStdString();
    for (const QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
        host->resize(tamanho);
        settle();
        shot(QStringLiteral("pdv_balanca_ops_%1").arg(tamanho.width()));
    }
    // Keyboard focus needs an active window, and the Tab walk below relies on
    // QApplication::focusWidget().
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    // Tab within the dialog from where its keys go.
    auto tabAte = [](ModalRoute* r, QWidget* alvo) {
        // With nothing focused, the modal gets the focus first, so that there is a widget to send
        // Tab to.
        if (!QApplication::focusWidget()) r->setFocus();
        // The focused widget is looked up again for each Tab. Eight steps bound the walk if the
        // target cannot be reached, and the caller's ASSERT then reports it.
        for (int i = 0; i < 8 && QApplication::focusWidget() != alvo; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    };
    ModalRoute* ops = ModalRoute::top();
    auto* lerNovamente = ops->findChild<QWidget*>(QStringLiteral("Btn ler novamente"));
    ASSERT_NE(lerNovamente, nullptr);
    tabAte(ops, lerNovamente);
    ASSERT_EQ(QApplication::focusWidget(), lerNovamente);
    // Space presses the focused button, so no mouse is involved.
    QTest::keyClick(lerNovamente, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return segundo->done; }, 5000));
    ASSERT_FALSE(segundo->error);
    ASSERT_EQ(itens().size(), 2u);
    EXPECT_DOUBLE_EQ(itens()[1]->qtd.peek(), 0.5);

    // "Peso acima": PREENCHER MANUALMENTE opens the quantity dialog over it; the typed weight stays.
    auto terceiro = startTask(controller->adicionarProduto(produto(queijoKg)));
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() && ModalRoute::top()->objectName() == QStringLiteral("Ops balanca"); }, 5000));
    auto* manual = ModalRoute::top()->findChild<QWidget*>(QStringLiteral("Btn preencher manualmente"));
    ASSERT_NE(manual, nullptr);
    tabAte(ModalRoute::top(), manual);
    ASSERT_EQ(QApplication::focusWidget(), manual);
    QTest::keyClick(manual, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() && ModalRoute::top()->objectName() == QStringLiteral("informar quantidade"); }));
    // Typed into the keypad, which takes the keys of the dialog.
    auto* teclado = ModalRoute::top()->findChild<NumericKeyboardWidget*>();
    ASSERT_NE(teclado, nullptr);
    // The digits fill in thousandths: 750 is taken as 0.75.
    QTest::keyClicks(teclado->focusNode(), QStringLiteral("750"));
    QTest::keyClick(teclado->focusNode(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return terceiro->done; }, 5000));
    ASSERT_FALSE(terceiro->error);
    ASSERT_EQ(itens().size(), 3u);
    EXPECT_DOUBLE_EQ(itens()[2]->qtd.peek(), 0.75);
    // One confirmation closes both the quantity dialog and the scale's dialog beneath it.
    EXPECT_EQ(ModalRoute::top(), nullptr);
    // One request for the first item, two for the second and one for the third: typing the weight
    // asks nothing more of the scale.
    EXPECT_EQ(balanca.requisicoes(), 4);
}

}  // namespace
