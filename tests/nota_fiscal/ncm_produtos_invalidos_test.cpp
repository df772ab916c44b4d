/*
 * Checks the screen that lists products whose NCM is missing or unknown to the ncm_config table
 * and gives them a new code, from the controller up to the keyboard. The controller loads the
 * products, filters what is displayed, applies a code to the selected ones and writes the changes
 * on save, after which a reload drops the products that became valid. The code dialogs are driven
 * alone, each returning an optional that is empty on cancel. The page tests run the whole
 * application view over the same products, so load, selection, dialog, save and leaving are seen
 * together.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

#include "../cupomaro/aguardar.h"
#include "app_module.h"
#include "component_test.h"
#include "db_test.h"
#include "modules/administrativo/ncm_config/ncm_config_service.h"
#include "modules/ncm_produtos_invalidos/controllers/ncm_produtos_invalidos_controller.h"
#include "modules/ncm_produtos_invalidos/pages/ncm_produtos_invalidos_page.h"
#include "modules/ncm_produtos_invalidos/stores/produto_alteracao_ncm_store.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/produto/services/produto_service.h"
#include "root_view.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/dialogs/editar_ncm_dialog.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/ui_sound.h"

namespace {

// A product without a description gives an empty string, so the result keeps one item per store
// and the order can be compared as a whole.
QStringList descricoes(const std::vector<NcmProdutosInvalidosController::Store>& lista)
{
    QStringList out;
    for (const auto& s : lista) out << s->produto().descricao.value_or(QString());
    return out;
}

// Six products without a known NCM and one the table knows.
class NcmProdutosInvalidosTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Only these two codes are known. A product with 99999999 is therefore as invalid as one
        // with no code, and 11111111 keeps Café off the list.
        db().execute(QStringLiteral("INSERT INTO ncm_config (id_ncm_config, sigla_estado, codigo_ncm, excecao) "
                                    "VALUES ('n1', 'SP', '11111111', '0'), ('n2', 'SP', '22222222', '0')"));
        // Inserted out of alphabetical order, so the sorted lists expected by the tests cannot
        // come from the order of insertion.
        salvar(QStringLiteral("Feijão preto"), {QStringLiteral("789200")}, QStringLiteral("99999999"));
        salvar(QStringLiteral("Arroz tipo 1"), {QStringLiteral("789100")});
        salvar(QStringLiteral("Água mineral"), {});
        salvar(QStringLiteral("Açúcar cristal"), {});
        salvar(QStringLiteral("Sal grosso"), {QStringLiteral("555")});
        salvar(QStringLiteral("Sal"), {});
        salvar(QStringLiteral("Café"), {}, QStringLiteral("11111111"));
    }
    // A product needs a unit, a group and a subgroup, so their ids are taken from rows the test
    // database already has. Leaving out ncm stores a product without a code.
    ProdutoDto salvar(const QString& descricao, const QStringList& codigos, const std::optional<QString>& ncm = std::nullopt)
    {
        ProdutoDto p = ProdutoDto::novo();
        p.descricao = descricao;
        p.prodUnidade->base.id = db().scalar(QStringLiteral("SELECT id_prod_unidade FROM prod_unidade WHERE descricao = 'UN'")).toString();
        p.prodGrupo->base.id = db().scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_grupo LIMIT 1")).toString();
        p.prodSubgrupo->base.id = db().scalar(QStringLiteral("SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1")).toString();
        p.origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
        for (const QString& c : codigos) p.codigosBarras.append(ProdCodBarrasDto{c});
        p.ncm = ncm;
        ProdutoRepositoryLocal().save(p);
        return p;
    }
    std::shared_ptr<INcmConfigService> servico()
    {
        return std::make_shared<NcmConfigService>(std::make_shared<ProdutoService>(std::make_shared<ProdutoRepositoryLocal>()));
    }
    // Looks through all loaded products, not only the displayed ones, so a row hidden by a search
    // is found too. The tests use the result at once, so the description must belong to a loaded
    // product.
    static NcmProdutosInvalidosController::Store de(NcmProdutosInvalidosController& c, const QString& descricao)
    {
        for (const auto& s : c.produtos())
            if (s->produto().descricao == descricao) return s;
        return nullptr;
    }
    // Reads the column directly, past the controller and its stores. A product without a code
    // gives an empty string.
    QString ncmGravado(const QString& descricao)
    {
        return db().scalar(QStringLiteral("SELECT ncm FROM produto WHERE descricao = ?"), {descricao}).toString();
    }
};

// The search works on what was loaded; two products sharing a barcode (the database refuses
// it, a list from elsewhere need not) come from a list of its own.
struct Lista : INcmConfigService {
    // Filled by the test before load() and returned as it is, with no check of the codes.
    std::vector<ProdutoDto> produtos;
    void fillNcmConfig(const std::optional<QString>&) override {}
    std::vector<ProdutoDto> buscarProdutosNcmInvalido() override { return produtos; }
};

TEST(NcmProdutosInvalidosBusca, ByBarcodeThenByWordsWithoutAccentsSorted)
{
    auto lista = std::make_shared<Lista>();
    const std::pair<QString, QStringList> produtos[] = {
        {"Feijão preto", {"789200"}}, {"Arroz tipo 1", {"300"}}, {"Água mineral", {}},
        {"Açúcar cristal", {}},       {"Sal grosso", {"555"}},   {"Sal", {"555"}},
        {"Copo 300ml", {}},
    };
    for (const auto& [descricao, codigos] : produtos) {
        ProdutoDto p;
        // The description doubles as the id, which gives each product a distinct one without a
        // database.
        p.base.id = descricao;
        p.descricao = descricao;
        for (const QString& c : codigos) p.codigosBarras.append(ProdCodBarrasDto{c});
        lista->produtos.push_back(p);
    }
    NcmProdutosInvalidosController c(lista);
    aguardar(c.load());
    // The order ignores accents: Água comes before Arroz, although a plain comparison of character
    // codes would put Á after every unaccented letter.
    const QStringList todos{"Açúcar cristal", "Água mineral", "Arroz tipo 1", "Copo 300ml", "Feijão preto", "Sal", "Sal grosso"};
    EXPECT_EQ(descricoes(c.produtosDisplayed.peek()), todos);
    EXPECT_FALSE(c.loading.peek());

    // A barcode must match the whole text, while words are looked up one by one in the
    // descriptions. So "300" finds Arroz by its barcode and Copo 300ml by its word, but "300
    // feijao" is no barcode, and Arroz drops out while Feijão preto comes in. Extra spaces and
    // capitals do not matter, and a repeated word does not repeat a row.
    const struct {
        QString texto;
        QStringList esperado;
    } casos[] = {
        {QStringLiteral("789200"), {"Feijão preto"}},
        {QStringLiteral("300"), {"Arroz tipo 1", "Copo 300ml"}},  // by barcode, then by word
        {QStringLiteral("300 feijao"), {"Copo 300ml", "Feijão preto"}},
        {QStringLiteral("555"), {}},  // shared by two: neither by barcode
        {QStringLiteral("agua  ARROZ"), {"Água mineral", "Arroz tipo 1"}},
        {QStringLiteral("sal sal"), {"Sal", "Sal grosso"}},
        {QStringLiteral("água"), {}},  // the word keeps its accent
        {QStringLiteral("  "), todos},
        {QString(), todos},
    };
    for (const auto& k : casos) {
        // A null string in the table stands for a search with no value at all; the text of two
        // spaces is passed on as text. Both must show the full list again.
        c.search(k.texto.isNull() ? std::nullopt : std::optional<QString>(k.texto));
        EXPECT_EQ(descricoes(c.produtosDisplayed.peek()), k.esperado) << k.texto.toStdString();
        EXPECT_FALSE(c.loading.peek());
    }
}

TEST_F(NcmProdutosInvalidosTest, NewCodeReachesHiddenSelectedProductsAndSaveReloads)
{
    NcmProdutosInvalidosController c(servico());
    aguardar(c.load());
    // Ticked while visible and then hidden by the search for "arroz", so the new code has to come
    // from the selection and not from the displayed rows.
    de(c, QStringLiteral("Sal"))->setSelecionado(true);
    c.search(QStringLiteral("arroz"));
    c.produtosDisplayed.peek().front()->setSelecionado(true);
    // A blank code is ignored, even with two products selected.
    c.alterarNcmProdutosSelecionados(QStringLiteral("  "));
    EXPECT_FALSE(c.changed());
    c.alterarNcmProdutosSelecionados(QStringLiteral("22222222"));
    EXPECT_EQ(de(c, QStringLiteral("Sal"))->ncm.peek(), QStringLiteral("22222222")) << "selected while hidden";
    EXPECT_FALSE(de(c, QStringLiteral("Sal grosso"))->alterado.peek());
    // Set on the store itself, without selecting it. Saving accepts a code the table does not
    // know, but the product stays on the list after the reload.
    de(c, QStringLiteral("Feijão preto"))->setNcm(QStringLiteral("33333333"));  // still unknown to the table
    EXPECT_TRUE(c.changed());

    aguardar(c.salvar());
    EXPECT_FALSE(c.changed());
    EXPECT_EQ(ncmGravado(QStringLiteral("Sal")), QStringLiteral("22222222"));
    EXPECT_EQ(ncmGravado(QStringLiteral("Arroz tipo 1")), QStringLiteral("22222222"));
    EXPECT_EQ(ncmGravado(QStringLiteral("Feijão preto")), QStringLiteral("33333333"));
    aguardar(c.load());
    // Six products less Sal and Arroz, which now have a known code. The earlier search no longer
    // narrows the display after load().
    EXPECT_EQ(descricoes(c.produtosDisplayed.peek()), (QStringList{"Açúcar cristal", "Água mineral", "Feijão preto", "Sal grosso"}));

    // A failed save writes nothing and keeps the changes to save again.
    de(c, QStringLiteral("Sal grosso"))->setNcm(QStringLiteral("11111111"));
    de(c, QStringLiteral("Água mineral"))->setNcm(QStringLiteral("11111111"));
    // With its row gone, the update of Água mineral fails. Sal grosso is changed in the same save,
    // so its column must stay empty whichever of the two is written first.
    db().execute(QStringLiteral("DELETE FROM produto WHERE descricao = 'Água mineral'"));
    EXPECT_THROW(aguardar(c.salvar()), std::exception);
    EXPECT_TRUE(c.changed());
    // The store stays marked as altered, which is what lets a second salvar() pick it up again.
    EXPECT_TRUE(de(c, QStringLiteral("Sal grosso"))->alterado.peek());
    EXPECT_EQ(ncmGravado(QStringLiteral("Sal grosso")), QString());
}

class EditarNcmDialogTest : public ComponentTest {
protected:
    // Starts the dialog without waiting for its answer and returns once it is on top. The outcome
    // is completed later, when the test confirms or cancels, so the caller keeps it and checks
    // done.
    std::shared_ptr<Outcome<std::optional<QString>>> abrir(std::optional<QString> ncm = std::nullopt)
    {
        auto r = startTask(EditarNcmDialog::show(&host, std::move(ncm)));
        waitUntil([&] { return dialogo() != nullptr; });
        return r;
    }
    // Null when the route on top is of another kind, so it also tells whether the dialog is open.
    EditarNcmDialog* dialogo() { return qobject_cast<EditarNcmDialog*>(ModalRoute::top()); }
};

TEST_F(EditarNcmDialogTest, KeypadLimitsValidationAndResult)
{
    auto r = abrir();
    EditarNcmDialog* d = dialogo();
    ASSERT_TRUE(d);
    // "00" goes in whole or not at all: after 1234567 it would make nine digits, so nothing is
    // added, while 123456 becomes 12345600. A key with no value erases the last digit and does
    // nothing on an empty field.
    const struct {
        QString antes;
        std::optional<QString> tecla;
        QString depois;
    } teclas[] = {
        {"1234567", QStringLiteral("00"), "1234567"},
        {"123456", QStringLiteral("00"), "12345600"},
        {"12345678", QStringLiteral("9"), "12345678"},
        {"1", std::nullopt, ""},
        {"", std::nullopt, ""},
        {"12", std::nullopt, "1"},
    };
    for (const auto& t : teclas) {
        d->campo()->setText(t.antes);
        d->tecla(t.tecla);
        EXPECT_EQ(d->campo()->text(), t.depois) << t.antes.toStdString();
    }
    // Typed into the field: digits only, at most eight.
    d->campo()->setText(QString());
    d->campo()->edit()->setFocus();
    // The letter is dropped and the 9 arrives when eight digits are already there, which leaves
    // 12345678.
    QTest::keyClicks(d->campo()->edit(), QStringLiteral("12a3456789"));
    EXPECT_EQ(d->campo()->text(), QStringLiteral("12345678"));

    const struct {
        QString texto;
        QString erro;
    } invalidos[] = {{"", "Campo obrigatório"}, {"1234567", "NCM deve conter 8 dígitos."}};
    for (const auto& k : invalidos) {
        d->campo()->setText(k.texto);
        d->confirmar();
        settle();
        // A refused confirmation keeps the dialog open and its task pending; only the message
        // under the field changes.
        EXPECT_FALSE(r->done);
        EXPECT_EQ(d->campo()->errorText(), k.erro);
    }
    // Seven digits again, so the last message still applies until the keypad adds the eighth.
    d->campo()->setText(QStringLiteral("2106909"));
    d->tecla(QStringLiteral("0"));
    EXPECT_EQ(d->campo()->errorText(), std::nullopt) << "the message goes once the code is whole";
    QTest::keyClick(d, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return r->done; }));
    EXPECT_EQ(r->value.value(), QStringLiteral("21069090"));

    // Opened with a code it shows it; Escape returns nothing.
    auto s = abrir(QStringLiteral("11111111"));
    ASSERT_TRUE(dialogo());
    EXPECT_EQ(dialogo()->campo()->text(), QStringLiteral("11111111"));
    shot(dialogo(), QStringLiteral("editar_ncm"));
    QTest::keyClick(dialogo(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return s->done; }));
    // The task finished with a result, but the optional inside it is empty. That is how a caller
    // recognises a cancel.
    EXPECT_FALSE(s->value.value().has_value());
}

// The CEST dialog shares the NCM dialog's builder: seven digits, and an empty field confirms "".
TEST_F(EditarNcmDialogTest, CestDialogTakesSevenDigitsOrNoneAndAnswersEmptyNotNull)
{
    auto r = startTask(EditarCestDialog::show(QStringLiteral("0100100"), &host));
    EditarCestDialog* d = nullptr;
    // The assignment inside the condition keeps the pointer from the very check that found the
    // dialog on top.
    ASSERT_TRUE(waitUntil([&] { return (d = qobject_cast<EditarCestDialog*>(ModalRoute::top())) != nullptr; }));
    EXPECT_EQ(d->regras().titulo, QStringLiteral("Digite o código do CEST"));
    EXPECT_EQ(d->campo()->text(), QStringLiteral("0100100"));
    for (const QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
        host.resize(tamanho);
        settle();
        shot(d, QStringLiteral("editar_cest_%1").arg(tamanho.width()));
    }
    // Same rule as for the NCM with a limit of seven: 123456 plus "00" would be eight digits and
    // is refused, 12345 plus "00" is exactly seven.
    const struct {
        QString antes;
        std::optional<QString> tecla;
        QString depois;
    } teclas[] = {
        {"123456", QStringLiteral("00"), "123456"},
        {"12345", QStringLiteral("00"), "1234500"},
        {"1234567", QStringLiteral("8"), "1234567"},
        {"1", std::nullopt, ""},
    };
    for (const auto& t : teclas) {
        d->campo()->setText(t.antes);
        d->tecla(t.tecla);
        EXPECT_EQ(d->campo()->text(), t.depois) << t.antes.toStdString();
    }
    d->campo()->setText(QStringLiteral("123456"));
    d->confirmar();
    settle();
    EXPECT_FALSE(r->done);
    EXPECT_EQ(d->campo()->errorText(), QStringLiteral("CEST deve conter 7 dígitos."));
    shot(d, QStringLiteral("editar_cest_erro"));
    // Emptied by the keypad, Enter (the keypad holds the focus) confirms an empty code.
    for (int i = 0; i < 6; ++i) d->tecla(std::nullopt);
    EXPECT_EQ(d->campo()->text(), QString());
    QTest::keyClick(d, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return r->done; }));
    // An empty code is an answer, a present but empty string, so a caller can tell clearing the
    // CEST from cancelling the dialog.
    ASSERT_TRUE(r->value.value().has_value());
    EXPECT_EQ(*r->value.value(), QString());

    // Escape cancels: nothing, not "".
    auto s = startTask(EditarCestDialog::show(std::nullopt, &host));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<EditarCestDialog*>(ModalRoute::top()) != nullptr; }));
    QTest::keyClick(ModalRoute::top(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return s->done; }));
    EXPECT_FALSE(s->value.value().has_value());
}

class NcmProdutosInvalidosPageTest : public NcmProdutosInvalidosTest {
protected:
    void SetUp() override
    {
        NcmProdutosInvalidosTest::SetUp();
        // Beep errors go to a handler that does nothing while the page is being driven.
        UiSound::setBeepErrorHandler([] {});
    }
    void TearDown() override
    {
        // The view is stopped before the database fixture is torn down, because its pages work on
        // that database.
        view.stop();
        // The handler is set through a static call and would otherwise outlive this test.
        UiSound::setBeepErrorHandler(nullptr);
        NcmProdutosInvalidosTest::TearDown();
    }
    NcmProdutosInvalidosPage* abrir(QSize tamanho)
    {
        view.start(std::make_shared<AppModule>(), tamanho);
        // The settings page is opened first, so the page pushed on top of it has somewhere to
        // return to when it is left.
        view.router().navigate(QStringLiteral("/configuracoes"));
        settle();
        aberta = startTask(view.router().push(QStringLiteral("/configuracoes/ncm_produtos_invalidos")));
        NcmProdutosInvalidosPage* p = nullptr;
        // Being the current page is not enough: the load runs on its own, and the list may be read
        // only once the state is "rows".
        waitUntil([&] { return (p = dynamic_cast<NcmProdutosInvalidosPage*>(view.router().currentPage())) && p->estado() == QStringLiteral("rows"); });
        return p;
    }
    void tamanho(int w, int h)
    {
        view.window.resize(w, h);
        settle();
    }
    void foto(const QString& nome) { view.shot(nome, workDir()); }
    // Waits for a route of type W to come to the top, since dialogs open some time after the key
    // or click. Null once the time is up, so callers assert the result. With ModalRoute as W,
    // whatever route is on top will do.
    template <typename W>
    W* topo()
    {
        W* d = nullptr;
        waitUntil([&] { return (d = qobject_cast<W*>(ModalRoute::top())) != nullptr; }, 5000);
        return d;
    }
    RootView view;
    std::shared_ptr<Outcome<QVariant>> aberta;
};

// Keyboard only: tick rows, give them a code, save, and leave with a change unsaved.
TEST_F(NcmProdutosInvalidosPageTest, SelectEditSaveAndLeave)
{
    NcmProdutosInvalidosPage* page = abrir(QSize(400, 480));
    ASSERT_TRUE(page);
    QListWidget* lista = page->lista();
    ASSERT_EQ(lista->count(), 6);
    foto(QStringLiteral("ncm_lista_400"));
    // With nothing selected there is nothing to edit, so the button is hidden; ticking a row
    // brings it out.
    EXPECT_TRUE(page->editarButton()->isHidden());

    lista->setFocus();
    // Rows follow the sorted order: Açúcar, Água, Arroz, Feijão, Sal, Sal grosso, numbered from 0.
    lista->setCurrentRow(2);  // Arroz
    QTest::keyClick(lista, Qt::Key_Space);
    QTest::keyClick(lista, Qt::Key_Down);
    QTest::keyClick(lista, Qt::Key_Space);  // Feijão
    settle();
    EXPECT_EQ(lista->item(2)->checkState(), Qt::Checked);
    EXPECT_EQ(lista->item(3)->checkState(), Qt::Checked);
    // Two of six rows are ticked, which is not all of them.
    EXPECT_FALSE(page->selecionarTodos()->isChecked());
    ASSERT_TRUE(page->editarButton()->isVisible());
    // The item carries the texts it shows under its own roles, +4 for the NCM and +5 for the
    // barcode. The space after the code is part of the text.
    EXPECT_EQ(lista->item(3)->data(Qt::UserRole + 4).toString(), QStringLiteral("NCM: 99999999 "));
    EXPECT_EQ(lista->item(0)->data(Qt::UserRole + 4).toString(), QStringLiteral("Sem NCM"));
    EXPECT_EQ(lista->item(0)->data(Qt::UserRole + 5).toString(), QStringLiteral("Sem cód. de barras"));
    EXPECT_EQ(lista->item(5)->data(Qt::UserRole + 5).toString(), QStringLiteral("Cód. barras: 555"));

    page->editarButton()->setFocus();
    QTest::keyClick(page->editarButton(), Qt::Key_Space);
    auto* dialogo = topo<EditarNcmDialog>();
    ASSERT_TRUE(dialogo);
    foto(QStringLiteral("ncm_dialogo_400"));
    // Keys go to whatever widget the dialog gave the focus to, so this also checks that typing
    // works without a click first.
    QTest::keyClicks(dialogo->focusWidget(), QStringLiteral("22222222"));
    QTest::keyClick(dialogo->focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return ModalRoute::openRoutes().isEmpty(); }));
    // The row shows the new code before anything is saved; the database is read only after the
    // save.
    EXPECT_EQ(lista->item(2)->data(Qt::UserRole + 4).toString(), QStringLiteral("NCM: 22222222 "));
    tamanho(1280, 720);
    foto(QStringLiteral("ncm_alterado_1280"));

    // Saved from the bar: the loading text, "Salvo com sucesso", and the reload without the two.
    page->salvarButton()->setFocus();
    QTest::keyClick(page->salvarButton(), Qt::Key_Space);
    auto* ok = topo<DefaultDialog>();
    ASSERT_TRUE(ok);
    ASSERT_TRUE(waitUntil([&] { return ok->findChild<QLabel*>() && !ok->findChildren<QLabel*>().isEmpty(); }));
    foto(QStringLiteral("ncm_salvo_1280"));
    QTest::keyClick(ModalRoute::top(), Qt::Key_Return);
    // Closing the message is not the end: the reload follows, and the list shrinks from six rows
    // to four once Arroz and Feijão have a known code.
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::openRoutes().isEmpty() && lista->count() == 4; }, 5000));
    EXPECT_EQ(ncmGravado(QStringLiteral("Arroz tipo 1")), QStringLiteral("22222222"));

    // "Selecionar todos" over the shown rows only.
    page->searchBar()->searchButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page->searchBar()->searchOpen(); }));
    QTest::keyClicks(page->searchBar()->field(), QStringLiteral("sal"));
    // The filter is applied some time after the typing, so the count is awaited before the rows
    // are ticked.
    ASSERT_TRUE(waitUntil([&] { return lista->count() == 2; }));
    page->selecionarTodos()->setFocus();
    QTest::keyClick(page->selecionarTodos(), Qt::Key_Space);
    settle();
    EXPECT_TRUE(page->selecionarTodos()->isChecked());
    int marcados = 0;
    // Counts over all four loaded products. A result of 2 shows that the rows hidden by the search
    // were left alone.
    for (const auto& s : page->controller()->produtos()) marcados += s->selecionado.peek();
    EXPECT_EQ(marcados, 2);

    // Leaving with a change asks; "Cancelar" stays, "Descartar" leaves without writing.
    page->controller()->alterarNcmProdutosSelecionados(QStringLiteral("11111111"));
    // False means the page did not leave; it opens the question instead, which topo() then waits
    // for.
    EXPECT_FALSE(view.router().maybePop());
    ModalRoute* folha = topo<ModalRoute>();
    ASSERT_TRUE(folha);
    foto(QStringLiteral("ncm_sair_1280"));
    QPushButton* cancelar = nullptr;
    QPushButton* descartar = nullptr;
    // The sheet's buttons are told apart by their text, so a new label there has to be followed
    // here.
    for (QPushButton* b : folha->findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("Cancelar")) cancelar = b;
        if (b->text() == QStringLiteral("Descartar")) descartar = b;
    }
    ASSERT_TRUE(cancelar && descartar);
    cancelar->click();
    ASSERT_TRUE(waitUntil([] { return ModalRoute::openRoutes().isEmpty(); }));
    // The same page object is still current, so the pending change is kept and the next attempt to
    // leave asks again.
    EXPECT_EQ(view.router().currentPage(), page);
    EXPECT_FALSE(view.router().maybePop());
    folha = topo<ModalRoute>();
    ASSERT_TRUE(folha);
    for (QPushButton* b : folha->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Descartar")) b->click();
    ASSERT_TRUE(waitUntil([&] { return !dynamic_cast<NcmProdutosInvalidosPage*>(view.router().currentPage()); }));
    // The discarded code never reached the table: Sal still has none.
    EXPECT_EQ(ncmGravado(QStringLiteral("Sal")), QString());
}

}  // namespace
