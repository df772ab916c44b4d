/*
 * Checks the page where products are ticked for sale on iFood, from the list logic up to the push
 * it leads to. The first test drives the controller alone: load, filter, tick and ask what
 * changed. The others start the application's root on a small screen, open the page from the
 * settings page and work it mostly by keyboard. They read the result in three places: the dialogs
 * on top, the produto table and the sincronizacao_ifood queue. The queue links saving to pushing:
 * a save leaves rows there, an accepted push empties it and a declined one leaves them waiting.
 */
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include "app_module.h"
#include "fake_ifood_catalogo.h"
#include "modules/integracoes/delivery/submodules/ifood/cardapio/cardapio_ifood_controller.h"
#include "modules/integracoes/delivery/submodules/ifood/cardapio/cardapio_ifood_page.h"
#include "modules/integracoes/delivery/submodules/ifood/catalogo/sincronizacao_ifood_service.h"
#include "modules/integracoes/delivery/submodules/ifood/configuracao/configuracao_ifood_page.h"
#include "modules/integracoes/delivery/submodules/ifood/repositories/sincronizacao_ifood_repository_local.h"
#include "modules/produto/services/produto_service.h"
#include "pedidos_ifood_fixture.h"
#include "root_view.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/ui_sound.h"

namespace {

// A product without a description gives an empty string instead of being skipped, so the list
// keeps the size and order of what is displayed.
QStringList descricoes(const std::vector<CardapioIFoodController::Produto>& lista)
{
    QStringList out;
    for (const auto& p : lista) out << p->descricao.value_or(QString());
    return out;
}

// Gives an empty string when no route is up or the top one has no label named dialogContent, so a
// wait can poll it before the dialog exists.
QString textoDoTopo()
{
    auto* t = ModalRoute::top();
    auto* l = t ? t->findChild<QLabel*>(QStringLiteral("dialogContent")) : nullptr;
    return l ? l->text() : QString();
}

// Every progress dialog shown while it lives: its text and how many were up with it.
class ProgressosVistos : public QObject {
public:
    // The filter sits on the application and so sees dialogs the test has no pointer to. Recording
    // starts here, so the object has to be built before the action under watch.
    ProgressosVistos() { qApp->installEventFilter(this); }
    ~ProgressosVistos() override { qApp->removeEventFilter(this); }
    QStringList textos;
    int maximoAbertos = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // The dialog receiving the event counts whatever isVisible answers for it at this moment:
        // alone it gives 1, and opened over another visible one it gives 2.
        if (e->type() == QEvent::Show && o->objectName() == QStringLiteral("loadingDialog")) {
            auto* l = o->findChild<QLabel*>(QStringLiteral("loadingMessage"));
            textos << (l ? l->text() : QString());
            int abertos = 0;
            for (QWidget* w : QApplication::allWidgets())
                if (w->objectName() == QStringLiteral("loadingDialog") && (w == o || w->isVisible())) ++abertos;
            // Keeps the peak, since a dialog that has closed by the time of the check would no
            // longer be found.
            maximoAbertos = std::max(maximoAbertos, abertos);
        }
        // False lets the event go on to its widget; true would swallow it and the dialog would
        // miss its own show event.
        return false;
    }
};

// The order fixture's catalogue plus products that show the sort and the filter.
class CardapioIFoodTest : public PedidosIFoodFixture {
protected:
    void SetUp() override
    {
        PedidosIFoodFixture::SetUp();
        produto(QStringLiteral("agua"), QStringLiteral("Água mineral"), 3);
        produto(QStringLiteral("cpm"), QStringLiteral("Calabresa Pizza Média"), 35);
        produto(QStringLiteral("bolo"), QStringLiteral("bolo de cenoura"), 12);
        // The codes share nothing with the descriptions, 789100 for refri and 555 for bolo, so
        // finding these products by number proves that the code was searched.
        for (const auto& [id, codigo, prod] : {std::tuple{"b1", "789100", "refri"}, std::tuple{"b2", "555", "bolo"}})
            db().execute(QStringLiteral("INSERT INTO prod_cod_barras (id_prod_cod_barras, data_hora_criado, codigo_barra, id_produto) "
                                        "VALUES (?, ?, ?, ?)"),
                         {QString::fromLatin1(id), DbTime::nowText(), QString::fromLatin1(codigo), QString::fromLatin1(prod)});
        // Empties the queue after the inserts, so a later count shows only what the test's own
        // save put there.
        db().execute(QStringLiteral("DELETE FROM sincronizacao_ifood"));
    }
};

TEST_F(CardapioIFoodTest, OrdenaSemAcentosFiltraPorCodigoOuPalavrasEMarcaSoOQueMostra)
{
    auto fila = std::make_shared<SincronizacaoIFoodRepositoryLocal>();
    CardapioIFoodController c(std::make_shared<ProdutoService>(std::make_shared<ProdutoRepositoryLocal>()), nullptr);
    // The load is a task that finishes while the wait runs, so the list is read only after done
    // turns true.
    auto t = startTask(c.load());
    ASSERT_TRUE(waitUntil([&] { return t->done; }));
    EXPECT_FALSE(c.isLoading.peek());
    // Kept whole because the blank search further down has to give back exactly this list.
    const QStringList todos = descricoes(c.produtosDisplayed.peek());
    // Lower case without accents: "Água" among the a's, "bolo" before "Calabresa".
    EXPECT_EQ(todos.mid(0, 3), (QStringList{QStringLiteral("Água mineral"), QStringLiteral("bolo de cenoura"), QStringLiteral("Calabresa")}));

    struct Caso {
        QString texto;
        QStringList esperados;
    };
    // The cases run in sequence on one controller, so each also shows that a search starts from
    // the full list: 555 finds the cake although 789100 had just left only the soft drink. With
    // "pizza calabresa" the order of the words does not matter but all of them must be present, so
    // the plain "Calabresa" stays out.
    for (const Caso& caso : std::vector<Caso>{
             {QStringLiteral("789100"), {QStringLiteral("Refrigerante")}},  // one product's code, whatever its description
             {QStringLiteral("555"), {QStringLiteral("bolo de cenoura")}},
             {QStringLiteral("78910"), {}},  // part of a code is no code, and no word matches
             {QStringLiteral("pizza calabresa"), {QStringLiteral("Calabresa Pizza Média")}},
             {QStringLiteral("MÉDIA"), {QStringLiteral("Calabresa Pizza Média")}},
             {QStringLiteral("   "), todos},
         }) {
        c.filter(caso.texto);
        EXPECT_EQ(descricoes(c.produtosDisplayed.peek()), caso.esperados) << caso.texto.toStdString();
    }

    // "Selecionar todos" under a filter ticks the shown ones only.
    c.filter(QStringLiteral("pizza"));
    // Two products match "pizza", cpm and pizza. The answer refers to the rows shown, so it
    // becomes true below while the hidden products remain unticked.
    EXPECT_FALSE(c.todosMarcados());
    c.marcarTodos(true);
    EXPECT_TRUE(c.todosMarcados());
    // Dropping the filter must not lose the ticks or spread them: alterados() still gives the same
    // two products out of the full list.
    c.filter(std::nullopt);
    QStringList marcados;
    for (const ProdutoDto& p : c.alterados()) marcados << p.base.id.value_or(QString());
    EXPECT_EQ(marcados, (QStringList{QStringLiteral("cpm"), QStringLiteral("pizza")}));
    // Ticked and unticked again: nothing to save, yet the page counts as changed.
    c.marcarTodos(false);
    EXPECT_TRUE(c.alterados().empty());
    EXPECT_TRUE(c.onChanged.peek());
}

// The menu page through the real root, from the settings page, by keyboard.
class CardapioIFoodRotaTest : public CardapioIFoodTest {
protected:
    void SetUp() override
    {
        // The configuration is saved with its catalogue before the root starts, so the pages find
        // iFood already set up when they load it.
        CardapioIFoodTest::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        // An empty handler takes the place of the error beep during the test; TearDown puts the
        // default back with nullptr.
        UiSound::setBeepErrorHandler([] {});
        catalogo = std::make_unique<test_support::FakeCatalogoIFood>(*fake);
        catalogo->addCatalogo("m-1", "cat-1");
        config.catalogId = QStringLiteral("cat-1");
        config = service->saveOrUpdate(config);
        view.start(std::make_shared<AppModule>(), QSize(1280, 720));
        settle();
    }
    void TearDown() override
    {
        // The root stops first, while the database and the fake server its pages use are still
        // there.
        view.stop();
        UiSound::setBeepErrorHandler(nullptr);
        CardapioIFoodTest::TearDown();
    }
    // Takes one picture per window size, so "ifood_cardapio" gives ifood_cardapio_400 and
    // ifood_cardapio_1280. The layout is left to settle after each resize, before the picture.
    void shots(const QString& nome)
    {
        for (QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
            view.window.resize(tamanho);
            settle();
            view.shot(nome + QStringLiteral("_%1").arg(tamanho.width()), workDir());
        }
        // Back to the starting size, so the steps that follow do not depend on whether pictures
        // were taken.
        view.window.resize(1280, 720);
        settle();
    }
    // Goes through the settings page and its button as a user would. It uses EXPECT because the
    // fatal ASSERT forms need a function returning void; on failure it returns null and the caller
    // asserts on that.
    CardapioIFoodPage* abrir()
    {
        startTask(view.router().push(QStringLiteral("/configuracoes/configuracao_ifood/")));
        ConfiguracaoIFoodPage* config = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (config = dynamic_cast<ConfiguracaoIFoodPage*>(view.router().currentPage())) != nullptr; }));
        if (!config) return nullptr;
        // Space on a disabled button does nothing, so the key is sent only after the page has
        // enabled it.
        EXPECT_TRUE(waitUntil([&] { return config->cardapioButton()->isEnabled(); }, 5000));
        config->cardapioButton()->setFocus();
        QTest::keyClick(config->cardapioButton(), Qt::Key_Space);
        CardapioIFoodPage* page = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (page = dynamic_cast<CardapioIFoodPage*>(view.router().currentPage())) != nullptr; }));
        // The page becomes current before its products are in, so the list must also have stopped
        // loading and hold rows.
        if (page) EXPECT_TRUE(waitUntil([&] { return !page->carregando() && page->lista()->count() > 0; }, 5000));
        return page;
    }
    std::unique_ptr<test_support::FakeCatalogoIFood> catalogo;
    RootView view;
};

TEST_F(CardapioIFoodRotaTest, SearchTickSaveAndPushByKeyboard)
{
    CardapioIFoodPage* page = abrir();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(view.router().currentPath(), QStringLiteral("/configuracoes/configuracao_ifood/cardapio_ifood"));
    shots(QStringLiteral("ifood_cardapio"));

    // Search, then Space on the shown row.
    page->searchBar()->searchButton()->click();
    // Keys sent to a field that is still hidden could be lost, so typing waits until the search
    // field is on screen.
    ASSERT_TRUE(waitUntil([&] { return page->searchBar()->field()->isVisible(); }));
    QTest::keyClicks(page->searchBar()->field(), QStringLiteral("burguer"));
    // The list follows the typed text with some delay; ticking row 0 earlier could mark another
    // product.
    ASSERT_TRUE(waitUntil([&] { return page->lista()->count() == 1; }, 3000));
    page->lista()->setFocus();
    page->lista()->setCurrentRow(0);
    QTest::keyClick(page->lista(), Qt::Key_Space);
    ASSERT_EQ(page->lista()->item(0)->checkState(), Qt::Checked);
    // With the burger as the only row shown, ticking it amounts to ticking all, and the "select
    // all" box has to follow.
    EXPECT_TRUE(page->selecionarTodos()->isChecked());
    shots(QStringLiteral("ifood_cardapio_busca"));

    page->salvarButton()->setFocus();
    QTest::keyClick(page->salvarButton(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([] { return textoDoTopo() == QStringLiteral("Atualizar o cardápio no iFood?"); }, 5000));
    shots(QStringLiteral("ifood_cardapio_atualizar"));
    // The question comes after the save: the flag is already stored and the row queued while the
    // dialog is still open.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT vendido_no_ifood FROM produto WHERE id_produto = 'hamb'")).toInt(), 1);
    EXPECT_EQ(SincronizacaoIFoodRepositoryLocal().count(), 1) << "the trigger queued the product";
    // Tab order: "NÃO ATUALIZAR" then "ATUALIZAR"; the second closes with true.
    QPushButton* atualizar = nullptr;
    for (QPushButton* b : ModalRoute::top()->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("ATUALIZAR")) atualizar = b;
    ASSERT_NE(atualizar, nullptr);
    atualizar->setFocus();
    QTest::keyClick(atualizar, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([] { return textoDoTopo() == QStringLiteral("Cardápio sincronizado!"); }, 10000)) << textoDoTopo().toStdString();
    // A finished push leaves no row behind, and the product now carries the id iFood gave it.
    EXPECT_EQ(SincronizacaoIFoodRepositoryLocal().count(), 0);
    EXPECT_FALSE(db().scalar(QStringLiteral("SELECT id_produto_ifood FROM produto WHERE id_produto = 'hamb'")).toString().isEmpty());
    QTest::keyClick(ModalRoute::top(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return dynamic_cast<ConfiguracaoIFoodPage*>(view.router().currentPage()) != nullptr; }, 5000));
}

TEST_F(CardapioIFoodRotaTest, LeavingWithChangesAsksAndNotUpdatingKeepsTheProductQueued)
{
    CardapioIFoodPage* page = abrir();
    ASSERT_NE(page, nullptr);
    page->selecionarTodos()->setFocus();
    QTest::keyClick(page->selecionarTodos(), Qt::Key_Space);
    QTest::keyClick(page->selecionarTodos(), Qt::Key_Space);
    // Ticked and unticked: nothing to save, but leaving asks.
    view.router().maybePop();
    // Looks through all labels of the top route instead of the dialogContent one, and through an
    // empty list while no route is up yet.
    ASSERT_TRUE(waitUntil([] {
        for (QLabel* l : ModalRoute::top() ? ModalRoute::top()->findChildren<QLabel*>() : QList<QLabel*>())
            if (l->text() == QStringLiteral("Suas alterações não foram salvas.")) return true;
        return false;
    }));
    shots(QStringLiteral("ifood_cardapio_sair"));
    QTest::keyClick(ModalRoute::top(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }));
    EXPECT_EQ(view.router().currentPage(), page) << "Esc stays";

    // The third press leaves everything ticked after tick and untick, so this time there is
    // something to save.
    QTest::keyClick(page->selecionarTodos(), Qt::Key_Space);
    view.router().maybePop();
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() != nullptr; }));
    QPushButton* salvar = nullptr;
    for (QPushButton* b : ModalRoute::top()->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Salvar")) salvar = b;
    ASSERT_NE(salvar, nullptr);
    // Built just before the click, so the list holds only the progress dialogs that the save
    // itself opens.
    ProgressosVistos progressos;
    salvar->click();
    ASSERT_TRUE(waitUntil([] { return textoDoTopo() == QStringLiteral("Atualizar o cardápio no iFood?"); }, 10000))
        << textoDoTopo().toStdString() << " / " << (ModalRoute::top() ? ModalRoute::top()->metaObject()->className() : "none");
    // The sheet's "Salvar" leads to the page's own saving dialog alone, never one inside another.
    EXPECT_EQ(progressos.textos, QStringList{QStringLiteral("Salvando produtos...")});
    EXPECT_EQ(progressos.maximoAbertos, 1);
    QTest::keyClick(ModalRoute::top(), Qt::Key_Escape);
    EXPECT_EQ(textoDoTopo(), QStringLiteral("Atualizar o cardápio no iFood?")) << "a tap outside or Esc does not close it";
    QPushButton* nao = nullptr;
    for (QPushButton* b : ModalRoute::top()->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("NÃO ATUALIZAR")) nao = b;
    ASSERT_NE(nao, nullptr);
    nao->click();
    ASSERT_TRUE(waitUntil([&] { return dynamic_cast<ConfiguracaoIFoodPage*>(view.router().currentPage()) != nullptr; }, 5000));
    // No search was active, so "select all" reached every product not deleted, and the flagged
    // ones must be as many as those.
    const int total = db().scalar(QStringLiteral("SELECT COUNT(*) FROM produto WHERE data_hora_deletado IS NULL")).toInt();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM produto WHERE vendido_no_ifood = 1")).toInt(), total);
    EXPECT_GT(SincronizacaoIFoodRepositoryLocal().count(), 0) << "queued for the next push";
    EXPECT_EQ(fake->contar("GET", "/catalog/v2.0/merchants/m-1/catalog/version"), 0u) << "iFood not asked";
}

}  // namespace
