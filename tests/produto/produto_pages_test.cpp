/*
 * Drives the product, group, unit and settings screens through the running root view, with clicks
 * and key events on widgets found by object name. A test opens a route, waits for the page or
 * dialog it needs, acts on it, then checks the widgets, the form's controller or the test
 * database. Pages and dialogs appear and vanish asynchronously, so steps poll with waitUntil() and
 * call settle() before reading what follows. The router's current page and ModalRoute::top() are
 * the shared state: a dialog has to be gone before the page beneath it is used again.
 */
#include <QCheckBox>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "app_controller.h"
#include "app_module.h"
#include "component_test.h"
#include "db_test.h"
#include "modules/administrativo/config_comprovantes/pages/config_comprovantes_page.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/fiscal/components/fiscal_search_widgets.h"
#include "modules/administrativo/fiscal/submodules/configuracao_fiscal_saida/configuracao_fiscal_saida_page.h"
#include "modules/administrativo/ponto_impressao_config/pages/ponto_impressao_config_busca_page.h"
#include "modules/administrativo/ponto_impressao_config/pages/ponto_impressao_config_cadastro_page.h"
#include "modules/administrativo/ponto_impressao_config/services/ponto_impressao_config_service.h"
#include "modules/dashboard/components/expansion_tile_default.h"
#include "modules/produto/components/button_add_item_widget.h"
#include "modules/produto/controllers/produto_cadastro_controller.h"
#include "modules/produto/pages/cadastro/components/produto_codigos_barras_expanded.h"
#include "modules/produto/pages/catalogo_pages.h"
#include "modules/produto/pages/produto_cadastro_page.h"
#include "modules/produto/services/prod_complemento_service.h"
#include "modules/produto/services/prod_composicao_item_service.h"
#include "root_view.h"
#include "shared/components/busca/busca_widget.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/ui_sound.h"

namespace {

// The real root view: the catalogue pages reached as the dashboard reaches them.
class ProdutoPagesTest : public DbTest {
protected:
    // The base set-up runs first because the view and the update below need the database. The
    // tutorial flag is written before any test opens the product form, which would otherwise start
    // on the tutorial.
    void SetUp() override
    {
        DbTest::SetUp();
        // The handler is set on the class, not on the view, so it outlives a test; an empty one
        // replaces it here and TearDown() resets it.
        UiSound::setBeepErrorHandler([] {});
        view.start(std::make_shared<AppModule>());
        // The product page's first-use tutorial was seen: these flows start on the form.
        db().execute(QStringLiteral("UPDATE app_config SET tutorial_cadastro_automatico_produto = 1"));
        settle();
    }
    // Undoes SetUp() in reverse: the view stops before the database under it is torn down. The
    // print point test stops the view itself, so stop() is called a second time here.
    void TearDown() override
    {
        view.stop();
        UiSound::setBeepErrorHandler(nullptr);
        DbTest::TearDown();
    }
    Router& router() { return view.router(); }
    void shot(const QString& name) { view.shot(name, workDir()); }
    // Gives null when the current page is of another type, so the same call serves as a wait
    // condition and as access to the page. A pointer taken from it should not be kept across a
    // navigation unless the test checks that the same page came back.
    template <typename P>
    P* pagina() { return dynamic_cast<P*>(router().currentPage()); }
    void abrir(const QString& path, const QVariantMap& args = {})
    {
        // The push is awaited in a detached coroutine, so the test goes on without waiting for it
        // to finish. The lambda takes its values as parameters, which are copied into the
        // coroutine's frame; captures would die with the temporary lambda while the coroutine may
        // still be suspended.
        detach([](Router* r, QString p, QVariantMap a) -> QCoro::Task<void> { co_await r->push(p, a); }(&router(), path, args));
        settle();
    }
    // Looks only inside the router's current page and gives null when no field has that name.
    // Fields of a dialog are looked up through ModalRoute::top() instead.
    QLineEdit* campo(const QString& key)
    {
        for (QLineEdit* e : router().currentPage()->findChildren<QLineEdit*>())
            if (e->objectName() == key) return e;
        return nullptr;
    }
    // Replaces a field's text by key events, so that input masks run as they do for a user: "450"
    // typed into a price becomes "4,50". The old text is selected and deleted first, because the
    // mask would otherwise mix it with the new digits. A missing field fails the test but returns
    // only from this helper, so the caller carries on.
    void digitar(const QString& key, const QString& text)
    {
        QLineEdit* e = campo(key);
        ASSERT_NE(e, nullptr) << key.toStdString();
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        for (const QChar ch : text) {
            // The event carries the character as text with no key code, which lets accented
            // letters such as the é of "Café" pass without a key of their own.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(e, &press);
        }
    }
    // Null until the product form is the current page and its controller has finished loading.
    // Waiting for a non-null result therefore means that the defaults or the stored product are
    // already in the form.
    ProdutoCadastroPage* formulario()
    {
        auto* f = pagina<ProdutoCadastroPage>();
        return f && !f->controller()->isLoading.peek() ? f : nullptr;
    }
    // Stores the company's document number, which decides whether the form shows its fiscal
    // section. Tests call it before opening the form. An existing company is updated, and a blank
    // one is filled in when there is none.
    void empresa(const QString& cpfCnpj)
    {
        auto service = view.injector.get<IDadosEmpresaService>();
        DadosEmpresaDto e = service->getFirst().value_or(DadosEmpresaDto{});
        e.cpfCnpj = cpfCnpj;
        e.nome = QStringLiteral("Padaria Teste");
        service->saveOrUpdate(e);
    }
    // Constructed with the fixture but started only in SetUp(), once the database is ready.
    RootView view;
};

}  // namespace

// The counter's main road: a shop owner on a bare install adds a product from the list.
TEST_F(ProdutoPagesTest, CadastraProdutoPelaListaEmInstalacaoNova)
{
    abrir(QStringLiteral("/produto/"));
    auto* lista = pagina<DefaultList<ProdutoDto>>();
    ASSERT_NE(lista, nullptr);
    // The list loads on its own time; "empty" tells a finished load without rows from one still
    // running.
    ASSERT_TRUE(waitUntil([&] { return lista->bodyState() == QStringLiteral("empty"); }));
    lista->fab()->click();
    ASSERT_TRUE(waitUntil([&] { return formulario() != nullptr; }));
    settle();
    // A new form comes with the default unit, group and subgroup already chosen, so the user can
    // save without visiting those lookups.
    EXPECT_EQ(campo(QStringLiteral("Busca widget unidade"))->text(), QStringLiteral("UN"));
    EXPECT_EQ(campo(QStringLiteral("Busca widget grupo"))->text(), QStringLiteral("Geral"));
    EXPECT_EQ(campo(QStringLiteral("Busca widget subgrupo"))->text(), QStringLiteral("Geral"));

    digitar(QStringLiteral("TextForm descricao"), QStringLiteral("Café coado"));
    // The mask fills from the right with two decimals: "200" is 2,00 and "5000" is a margin of
    // 50,00. The sale price follows as 2,00 plus 50 percent, which is 3,00.
    digitar(QStringLiteral("TextForm preco custo"), QStringLiteral("200"));
    digitar(QStringLiteral("TextForm margem"), QStringLiteral("5000"));
    ASSERT_TRUE(waitUntil([&] { return campo(QStringLiteral("TextForm preco venda"))->text() == QStringLiteral("3,00"); }));
    // Now the other direction: typing the sale price recalculates the margin. From a cost of 2,00
    // to 4,50 the gain is 2,50, or 125,00 percent.
    digitar(QStringLiteral("TextForm preco venda"), QStringLiteral("450"));
    EXPECT_EQ(campo(QStringLiteral("TextForm preco venda"))->text(), QStringLiteral("4,50"));
    ASSERT_TRUE(waitUntil([&] { return campo(QStringLiteral("TextForm margem"))->text() == QStringLiteral("125,00"); }));
    // Stock is not read as hundredths: "12" stays twelve units, as the stored quantity and the
    // reopened form confirm below.
    digitar(QStringLiteral("TextForm estoque"), QStringLiteral("12"));
    // The code as a scanner gives it: digits and Return into the barcode dialog.
    formulario()->codigosBarras()->adicionarButton()->click();
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() && ModalRoute::top()->objectName() == QStringLiteral("AdicionarCodigoBarrasDialog"); }));
    settle();
    // The dialog's key widget receives the digits itself, not a line edit, and Return both ends
    // the code and closes the dialog.
    QWidget* teclado = ModalRoute::top()->findChild<QWidget*>(QStringLiteral("Teclado codigo barras"));
    ASSERT_NE(teclado, nullptr);
    QTest::keyClicks(teclado, QStringLiteral("7896005800016"));
    QTest::keyClick(teclado, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }));
    settle();
    shot(QStringLiteral("produto_novo"));

    formulario()->salvarButton()->click();
    // A finished save means two things at once: the list is the current page again and no dialog
    // is left over it. A refused save would leave the form in place and fail here.
    ASSERT_TRUE(waitUntil([&] { return pagina<DefaultList<ProdutoDto>>() != nullptr && ModalRoute::top() == nullptr; }, 5000));
    // The page is looked up again instead of using the pointer taken before the form was opened.
    lista = pagina<DefaultList<ProdutoDto>>();
    ASSERT_EQ(lista->shown().size(), 1u);
    // This is a reference to the shown row, so its checks are done before the searches below
    // change what the list shows.
    const ProdutoDto& p = lista->shown().front();
    EXPECT_EQ(p.descricao, QStringLiteral("Café coado"));
    EXPECT_EQ(p.precoVenda, 4.5);
    EXPECT_EQ(p.precoCusto, 2);
    EXPECT_EQ(p.prodUnidade->descricao, QStringLiteral("UN"));
    EXPECT_EQ(p.prodGrupo->descricao, QStringLiteral("Geral"));
    settle();
    shot(QStringLiteral("produto_lista"));

    // Stored: the row, its barcode and the first stock adjustment.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM prod_cod_barras WHERE codigo_barra = '7896005800016'")).toInt(), 1);
    // There is no WHERE clause because the product just saved is the only row in the table.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT qtd_estoque FROM produto")).toDouble(), 12);

    // The search finds it by word (accents folded) and by its barcode.
    EXPECT_EQ(lista->shown().size(), 1u);
    lista->search(QStringLiteral("cafe"));
    EXPECT_EQ(lista->shown().size(), 1u);
    lista->search(QStringLiteral("7896005800016"));
    EXPECT_EQ(lista->shown().size(), 1u);
    lista->search(QStringLiteral("chá"));
    EXPECT_EQ(lista->shown().size(), 0u);
    // An empty search brings the row back after "chá" hid it; tapRow(0) below needs a row to tap.
    lista->search(QString());

    // Edited from the list: the same product, with "Excluir".
    lista->tapRow(0);
    ASSERT_TRUE(waitUntil([&] { return formulario() != nullptr; }));
    settle();
    // A stored product can be deleted, so its form has the delete button.
    EXPECT_NE(formulario()->excluirButton(), nullptr);
    EXPECT_EQ(formulario()->clonarButton(), nullptr);
    EXPECT_EQ(campo(QStringLiteral("TextForm estoque"))->text(), QStringLiteral("12"));
    EXPECT_NE(formulario()->findChild<QPushButton*>(QStringLiteral("Codigo barras 7896005800016")), nullptr);
    shot(QStringLiteral("produto_editado_cpf"));
}

TEST_F(ProdutoPagesTest, CamposRecusamValoresInvalidos)
{
    abrir(QStringLiteral("/produto/adicionar"));
    ASSERT_TRUE(waitUntil([&] { return formulario() != nullptr; }));
    settle();
    // The digits are read as hundredths, so this is 1.000.000.000.000,00, just above the limit of
    // 999.999.999.999.
    digitar(QStringLiteral("TextForm preco venda"), QStringLiteral("100000000000000"));
    formulario()->salvarButton()->click();
    settle();
    // Gathers the messages of all fields at once. The description was left blank, so a
    // required-field message is expected beside the one about the maximum.
    QStringList erros;
    for (FormField* f : formulario()->form().fields())
        if (auto e = f->errorText()) erros << *e;
    EXPECT_TRUE(erros.contains(QStringLiteral("Campo obrigatório")));
    EXPECT_TRUE(erros.contains(QStringLiteral("O valor máximo é 999.999.999.999")));
    // Validation has to stop the save before anything is written.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM produto")).toInt(), 0);
    // A text the mask would never make (pasted past it) is no number.
    campo(QStringLiteral("TextForm outros custos"))->setText(QStringLiteral("1,2,3"));
    // Validation runs again on this press, now with the malformed text in the field.
    formulario()->salvarButton()->click();
    settle();
    // Without clearing, messages of the first attempt would stay in the list and blur what the
    // second one reported.
    erros.clear();
    for (FormField* f : formulario()->form().fields())
        if (auto e = f->errorText()) erros << *e;
    EXPECT_TRUE(erros.contains(QStringLiteral("Formato inválido"))) << erros.join(QLatin1Char('|')).toStdString();
    // Puts a valid figure back, so the malformed text does not disturb the price calculation
    // below.
    digitar(QStringLiteral("TextForm outros custos"), QStringLiteral("0"));

    // The margin keeps a leading minus; -0,00 is 0,00.
    digitar(QStringLiteral("TextForm preco custo"), QStringLiteral("1000"));
    digitar(QStringLiteral("TextForm margem"), QStringLiteral("1200"));
    QLineEdit* margem = campo(QStringLiteral("TextForm margem"));
    // The minus is sent with the cursor at the start, where a sign is accepted in front of the
    // masked 12,00.
    margem->setCursorPosition(0);
    QKeyEvent menos(QEvent::KeyPress, Qt::Key_Minus, Qt::NoModifier, QStringLiteral("-"));
    QApplication::sendEvent(margem, &menos);
    EXPECT_EQ(campo(QStringLiteral("TextForm margem"))->text(), QStringLiteral("-12,00"));
    EXPECT_EQ(formulario()->controller()->produto.peek()->margem.peek(), -12);
    // A margin of -12 percent on a cost of 10,00 takes off 1,20 and leaves 8,80.
    EXPECT_EQ(formulario()->controller()->produto.peek()->precoVenda.peek(), 8.8);
}

TEST_F(ProdutoPagesTest, FiscalSoParaCnpjComCsosn)
{
    empresa(QStringLiteral("11.222.333/0001-81"));
    abrir(QStringLiteral("/produto/adicionar"));
    // Waits for the section as well as the form. isVisibleTo() asks whether the section would show
    // inside the form, so the answer does not depend on the window being on screen.
    ASSERT_TRUE(waitUntil([&] { return formulario() != nullptr && formulario()->fiscal()->isVisibleTo(formulario()); }));
    auto* f = formulario();
    auto* secao = f->fiscal();
    // The section starts collapsed, and the link inside it can only count as visible once the tile
    // is open.
    qobject_cast<ExpansionTileDefault*>(secao)->toggle();
    settle();
    // The link opens the default tax page; back from it, the defaults are read again.
    auto* link = secao->findChild<QPushButton*>(QStringLiteral("ACESSAR CONFIGURAÇÃO FISCAL PADRÃO"));
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->isVisibleTo(f));
    EXPECT_EQ(campo(QStringLiteral("Busca widget cst pis cofins"))->text(),
              SituacaoTributariaPisCofinsDto::getByCodigo(QStringLiteral("99")).display());
    // Changes the stored default while the form is open. The field showed 99 a moment ago and
    // should show 01 only because the form reads the defaults again on return.
    db().execute(QStringLiteral("UPDATE config_fiscal SET cst_pis_cofins = '01'"));
    link->click();
    ASSERT_TRUE(waitUntil([&] { return pagina<ConfiguracaoFiscalSaidaPage>() != nullptr; }));
    settle();
    router().pop();
    // The same form object has to come back, not a rebuilt one; the pointers to the section and
    // the link taken above are used again afterwards.
    ASSERT_TRUE(waitUntil([&] { return formulario() == f; }));
    settle();
    EXPECT_EQ(campo(QStringLiteral("Busca widget cst pis cofins"))->text(),
              SituacaoTributariaPisCofinsDto::getByCodigo(QStringLiteral("01")).display());
    auto* financeiro = secao->findChild<QCheckBox*>(QStringLiteral("Produto financeiro"));
    financeiro->click();
    settle();
    EXPECT_FALSE(link->isVisibleTo(f)) << "not for a financial product";
    // A second click clears the mark again, so the rest of the test goes on with an ordinary
    // product.
    financeiro->click();
    settle();
    EXPECT_TRUE(link->isVisibleTo(f));
    auto* icmsPadrao = secao->findChild<QCheckBox*>(QStringLiteral("Utilizar ICMS padrão"));
    ASSERT_NE(icmsPadrao, nullptr);
    EXPECT_TRUE(icmsPadrao->isChecked());
    // Giving up the default ICMS lets the product carry its own tax situation, which is set to 500
    // below.
    icmsPadrao->click();
    settle();
    EXPECT_FALSE(f->controller()->icmsConfigPadrao.peek());
    // Own production with a CSOSN outside the allowed ones is refused by the product rules.
    f->controller()->produto.peek()->setSitTribIcms(&SituacaoTributariaIcmsDto::getByCodigo(QStringLiteral("500")));
    // The tax situation was set on the record directly, past its search field, so the fiscal texts
    // have to be refreshed by hand. The effective rate field is then expected to be visible.
    f->atualizarTextosFiscais();
    EXPECT_TRUE(campo(QStringLiteral("TextForm aliquota icms efetiva"))->isVisibleTo(f));
    secao->findChild<QCheckBox*>(QStringLiteral("Produção própria"))->click();
    digitar(QStringLiteral("TextForm descricao"), QStringLiteral("Pão de queijo"));
    settle();
    // Tall enough to show the whole form down to the fiscal section.
    view.window.resize(1100, 1900);
    settle();
    shot(QStringLiteral("produto_novo_cnpj"));
    // Returns to the usual size once the picture is taken.
    view.window.resize(1100, 700);
    settle();
    // The product rules of the database refuse the combination (a trigger of this test stands for them).
    db().execute(QStringLiteral("CREATE TRIGGER teste_csosn BEFORE INSERT ON produto WHEN new.producao_propria = 1 "
                                "BEGIN SELECT RAISE(ABORT, 'CSOSN inválido para produtos de produção própria.'); END"));
    // CSOSN 500 asks for the CEST: the field says so and the save stops there until it is typed.
    auto* cest = f->findChild<TextFormField*>();
    for (TextFormField* t : f->findChildren<TextFormField*>())
        if (t->edit()->objectName() == QStringLiteral("TextForm cest")) cest = t;
    ASSERT_TRUE(cest && cest->edit()->objectName() == QStringLiteral("TextForm cest"));
    // The asterisk in the label marks the field as required while the CSOSN is 500.
    EXPECT_EQ(cest->labelText(), QStringLiteral("* Código CEST"));
    f->salvarButton()->click();
    ASSERT_TRUE(waitUntil([&] { return cest->errorText().has_value(); }));
    EXPECT_EQ(*cest->errorText(), QStringLiteral("Obrigatório para o CSOSN 500."));
    // The missing CEST stops the save in the form, before the trigger could come into play.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM produto")).toInt(), 0);
    digitar(QStringLiteral("TextForm cest"), QStringLiteral("1709600"));
    settle();
    f->salvarButton()->click();
    // With the CEST filled in, the insert reaches the trigger, whose refusal comes back as a
    // dialog. Waiting for its buttons avoids searching a dialog that is not built yet.
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != nullptr && ModalRoute::top()->findChildren<QPushButton*>().size() > 0; }));
    QPushButton* detalhes = nullptr;
    for (QPushButton* b : ModalRoute::top()->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("DETALHES")) detalhes = b;
    ASSERT_NE(detalhes, nullptr) << "the CSOSN error shows its details";
    shot(QStringLiteral("produto_csosn"));
    detalhes->click();
    settle();
    shot(QStringLiteral("produto_csosn_detalhes"));
    // ABORT undoes the insert, so the refused product leaves no row behind.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM produto")).toInt(), 0);
}

// The origin of the goods is chosen on its search page; back leaves the field as it was.
TEST_F(ProdutoPagesTest, OrigemPelaPaginaDeBusca)
{
    empresa(QStringLiteral("11.222.333/0001-81"));
    abrir(QStringLiteral("/produto/adicionar"));
    ASSERT_TRUE(waitUntil([&] { return formulario() != nullptr && formulario()->fiscal()->isVisibleTo(formulario()); }));
    auto* f = formulario();
    qobject_cast<ExpansionTileDefault*>(f->fiscal())->toggle();
    settle();
    QLineEdit* origem = campo(QStringLiteral("Busca widget origem mercadoria"));
    ASSERT_NE(origem, nullptr);
    // Kept to prove that Escape changes nothing in the field.
    const QString antes = origem->text();
    // Return on the focused field opens the search page as a modal route; without the focus the
    // key might not be handled as the user's would.
    origem->setFocus();
    QTest::keyClick(origem, Qt::Key_Return);
    // Checks for the search widget inside the route, so that some other dialog on top would not
    // satisfy the wait.
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() && ModalRoute::top()->findChild<OrigemMercadoriaSearchWidget*>(); }));
    QTest::keyClick(ModalRoute::top(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr; }));
    EXPECT_EQ(origem->text(), antes);

    origem->setFocus();
    QTest::keyClick(origem, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() && ModalRoute::top()->findChild<OrigemMercadoriaSearchWidget*>(); }));
    // This local name hides the fixture's pagina() template for the rest of the test.
    auto* pagina = ModalRoute::top()->findChild<OrigemMercadoriaSearchWidget*>();
    pagina->setBusca(QStringLiteral("8"));
    ASSERT_EQ(pagina->lista()->count(), 2);  // code 8, and code 0 whose text names it
    pagina->lista()->setCurrentRow(1);
    // Selecting a row is not yet a choice; the search page acts on the activation signal, which is
    // emitted by hand in place of a double click or Return. Row 1 is code 8, since code 0 comes
    // first.
    emit pagina->lista()->itemActivated(pagina->lista()->item(1));
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr; }));
    EXPECT_EQ(origem->text(), OrigemMercadoriaDto::lista()[8].display());
    // The record keeps a pointer to an entry of the fixed list, so the address is compared and not
    // just the text.
    EXPECT_EQ(f->controller()->produto.peek()->origemMercadoria.peek(), &OrigemMercadoriaDto::lista()[8]);
}

TEST_F(ProdutoPagesTest, CpfNaoMostraFiscal)
{
    empresa(QStringLiteral("123.456.789-09"));
    abrir(QStringLiteral("/produto/adicionar"));
    // There is no appearance to wait for when the section should stay hidden, so the test waits
    // for the loaded form, lets it settle and only then checks.
    ASSERT_TRUE(waitUntil([&] { return formulario() != nullptr; }));
    settle();
    EXPECT_FALSE(formulario()->fiscal()->isVisibleTo(formulario()));
    shot(QStringLiteral("produto_novo_cpf"));
}

TEST_F(ProdutoPagesTest, GruposSubgruposEUnidades)
{
    abrir(QStringLiteral("/prod_grupo/"));
    auto* grupos = pagina<DefaultList<ProdGrupoDto>>();
    ASSERT_NE(grupos, nullptr);
    // "rows", not "empty": a new database already has the group Geral.
    ASSERT_TRUE(waitUntil([&] { return grupos->bodyState() == QStringLiteral("rows"); }));
    grupos->fab()->click();
    ASSERT_TRUE(waitUntil([&] { return pagina<ProdGrupoCadastroPage>() != nullptr; }));
    settle();
    auto* form = pagina<ProdGrupoCadastroPage>();
    digitar(QStringLiteral("TextForm descricao"), QStringLiteral("Bebidas"));
    // No subgroup yet: refused.
    form->salvarButton()->click();
    // The refusal comes as a dialog over the form; it is dismissed so that the form can be used
    // again.
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != nullptr; }));
    ModalRoute::top()->dismiss();
    settle();
    form->subgrupos()->findChild<QToolButton*>(QStringLiteral("Adicionar subgrupo"))->click();
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != nullptr; }));
    // The field belongs to the dialog, so campo(), which searches the page, would not find it.
    QLineEdit* e = ModalRoute::top()->findChild<QLineEdit*>(QStringLiteral("TextForm descricao subgrupo"));
    ASSERT_NE(e, nullptr);
    e->setText(QStringLiteral("Sucos"));
    QTest::keyClick(e, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr; }));
    settle();
    shot(QStringLiteral("grupo_cadastro"));
    form->salvarButton()->click();
    ASSERT_TRUE(waitUntil([&] { return pagina<DefaultList<ProdGrupoDto>>() != nullptr && ModalRoute::top() == nullptr; }, 5000));
    grupos = pagina<DefaultList<ProdGrupoDto>>();
    // The default group plus the one just saved.
    ASSERT_EQ(grupos->shown().size(), 2u);
    settle();
    shot(QStringLiteral("grupo_lista"));

    // The subgroup lookup of the new group, with its own add button.
    const ProdGrupoDto bebidas = grupos->shown().front();
    // The new group is expected in the first row. It was copied out of the list, so it stays
    // usable as the argument of the next route.
    EXPECT_EQ(bebidas.descricao, QStringLiteral("Bebidas"));
    // The lookup takes its parent group from the route arguments: a list under the key "arguments"
    // whose first item is the group.
    abrir(QStringLiteral("/produto/buscar_subgrupo"), {{QStringLiteral("arguments"), QVariantList{QVariant::fromValue(bebidas)}}});
    auto* subgrupos = pagina<DefaultList<ProdSubgrupoDto>>();
    ASSERT_NE(subgrupos, nullptr);
    ASSERT_TRUE(waitUntil([&] { return subgrupos->bodyState() == QStringLiteral("rows"); }));
    settle();
    shot(QStringLiteral("subgrupo_lista"));
    router().pop();
    settle();

    abrir(QStringLiteral("/prod_unidade/"));
    auto* unidades = pagina<DefaultList<ProdUnidadeDto>>();
    ASSERT_NE(unidades, nullptr);
    ASSERT_TRUE(waitUntil([&] { return unidades->bodyState() == QStringLiteral("rows"); }));
    // The name KG has no 3 in it, so finding it shows that the search looks at more than the name.
    unidades->search(QStringLiteral("3"));
    QStringList achadas;
    for (const auto& u : unidades->shown()) achadas << u.descricao.value_or(QString());
    EXPECT_TRUE(achadas.contains(QStringLiteral("KG")));
    unidades->search(QString());
    settle();
    shot(QStringLiteral("unidade_lista"));
    unidades->fab()->click();
    ASSERT_TRUE(waitUntil([&] { return pagina<ProdUnidadeCadastroPage>() != nullptr; }));
    settle();
    auto* unidade = pagina<ProdUnidadeCadastroPage>();
    // Weighing at the till is off for a unit without decimals. Typing 3 decimals both enables the
    // box and ticks it, as checked below.
    EXPECT_FALSE(unidade->pesarNoCaixa()->isEnabled());
    digitar(QStringLiteral("TextForm casas decimais"), QStringLiteral("3"));
    settle();
    EXPECT_TRUE(unidade->pesarNoCaixa()->isEnabled());
    EXPECT_TRUE(unidade->pesarNoCaixa()->isChecked());
    digitar(QStringLiteral("TextForm descricao"), QStringLiteral("Pacote"));
    shot(QStringLiteral("unidade_cadastro"));
}

namespace {
// Joins the non-empty labels of the top dialog with "|", or gives an empty text when no dialog is
// open. Callers can poll it safely while a dialog is still on its way, search it for a phrase, or
// split it at "|" to compare one whole label.
QString textoDoDialogo()
{
    QStringList textos;
    if (ModalRoute::top())
        for (QLabel* l : ModalRoute::top()->findChildren<QLabel*>())
            if (!l->text().isEmpty()) textos << l->text();
    return textos.join(QLatin1Char('|'));
}
}  // namespace

// The add-on groups of the subgroup made on the form with their dialogs, then the multi-flavour
// switch taking over the figures; the groups reach the database with the product.
TEST_F(ProdutoPagesTest, ComplementosESaboresNoFormulario)
{
    abrir(QStringLiteral("/produto/adicionar"));
    ASSERT_TRUE(waitUntil([&] { return formulario() != nullptr; }));
    settle();
    auto* f = formulario();
    // The tile starts collapsed; its add button is reached after opening it.
    f->findChild<ExpansionTileDefault*>(QStringLiteral("Complementos do subgrupo"))->toggle();
    settle();
    f->findChild<QToolButton*>(QStringLiteral("Adicionar complemento"))->click();
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != nullptr; }));
    // Confirmed empty: the dialog stays with its message.
    QPushButton* confirmar = nullptr;
    // The button is found by its caption, and the loop leaves null behind if no caption matches.
    for (QPushButton* b : ModalRoute::top()->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("CONFIRMAR")) confirmar = b;
    ASSERT_NE(confirmar, nullptr);
    confirmar->click();
    settle();
    // The dialog must survive the refused confirmation, because the button pointer found above is
    // clicked again once the fields are filled.
    ASSERT_NE(ModalRoute::top(), nullptr);
    EXPECT_TRUE(textoDoDialogo().contains(QStringLiteral("Campo obrigatório")));
    shot(QStringLiteral("complemento_dialogo"));
    ModalRoute::top()->findChild<QLineEdit*>(QStringLiteral("TextForm descricao complemento"))->setText(QStringLiteral("Bordas"));
    ModalRoute::top()->findChild<QRadioButton*>(QStringLiteral("Tipo Borda"))->click();
    confirmar->click();
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr; }));
    settle();
    auto c = f->controller();
    // A group just added becomes the selected one, which is where the next item will go.
    ASSERT_NE(c->complementoSelecionado(), nullptr);
    EXPECT_EQ(c->complementoSelecionado()->tipoComplemento.peek(), EnumTipoComplemento::borda);

    f->findChild<QPushButton*>(QStringLiteral("Adicionar item ao complemento"))->click();
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != nullptr; }));
    ModalRoute::top()->findChild<QLineEdit*>(QStringLiteral("TextForm descricao item complemento"))->setText(QStringLiteral("Catupiry"));
    QLineEdit* preco = ModalRoute::top()->findChild<QLineEdit*>(QStringLiteral("TextForm preco item complemento"));
    ASSERT_NE(preco, nullptr);
    // The price goes through key events so that its mask runs: "12345" becomes 123,45. The
    // description above has no such need and is set directly.
    preco->setFocus();
    preco->selectAll();
    QTest::keyClick(preco, Qt::Key_Delete);
    QTest::keyClicks(preco, QStringLiteral("12345"));
    EXPECT_EQ(preco->text(), QStringLiteral("123,45"));
    shot(QStringLiteral("complemento_item_dialogo"));
    QTest::keyClick(preco, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr; }));
    settle();
    // The controller holds the parsed number, not the masked text.
    EXPECT_EQ(c->complementoSelecionado()->itens.items().front()->preco.peek(), 123.45);
    EXPECT_NE(f->findChild<QWidget*>(QStringLiteral("Item Catupiry")), nullptr);

    // A second crust group is refused over the page, the groups as they were.
    f->findChild<QToolButton*>(QStringLiteral("Adicionar complemento"))->click();
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != nullptr; }));
    ModalRoute::top()->findChild<QLineEdit*>(QStringLiteral("TextForm descricao complemento"))->setText(QStringLiteral("Outra"));
    ModalRoute::top()->findChild<QRadioButton*>(QStringLiteral("Tipo Borda"))->click();
    // Return in the name field confirms the dialog as the button does.
    QTest::keyClick(ModalRoute::top()->findChild<QLineEdit*>(QStringLiteral("TextForm descricao complemento")), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return textoDoDialogo().contains(QStringLiteral("Complemento do tipo Borda já inserido.")); }));
    ModalRoute::top()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr; }));
    // The refused group must not have been added before the check on its type.
    EXPECT_EQ(c->complementos.size(), 1u);

    // A tap on the selected chip offers "Alterar" and "Deletar"; deleting selects the last one left.
    c->adicionarComplemento(QStringLiteral("Extras"), EnumTipoComplemento::outro);
    // The group was added through the controller, without its dialog, so the page needs a moment
    // to build the chip looked up next.
    settle();
    QPushButton* extras = f->findChild<QPushButton*>(QStringLiteral("Complemento Extras"));
    ASSERT_NE(extras, nullptr);
    extras->click();
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() && ModalRoute::top()->findChild<QWidget*>(QStringLiteral("menu Deletar")); }));
    EXPECT_NE(ModalRoute::top()->findChild<QWidget*>(QStringLiteral("menu Alterar")), nullptr);
    // Menu entries are plain widgets and not buttons, hence a mouse click on the widget where
    // click() would be used elsewhere.
    QTest::mouseClick(ModalRoute::top()->findChild<QWidget*>(QStringLiteral("menu Deletar")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr; }));
    settle();
    // With Extras gone the selection moves to Bordas. A selection left pointing at the deleted
    // group would be caught here.
    ASSERT_NE(c->complementoSelecionado(), nullptr);
    EXPECT_EQ(c->complementoSelecionado()->nome.peek(), QStringLiteral("Bordas"));
    EXPECT_EQ(f->findChild<QPushButton*>(QStringLiteral("Complemento Extras")), nullptr);

    digitar(QStringLiteral("TextForm descricao"), QStringLiteral("Pizza média"));
    digitar(QStringLiteral("TextForm preco venda"), QStringLiteral("3990"));
    view.window.resize(1100, 1500);
    settle();
    shot(QStringLiteral("produto_complementos"));

    // Multi-flavour: the figures go to 0 and their fields off; the add-ons give way to the note.
    f->findChild<ExpansionTileDefault*>(QStringLiteral("Multissabor"))->toggle();
    f->findChild<QCheckBox*>(QStringLiteral("Habilitar multissabor"))->click();
    settle();
    // The sale price is locked while the product has several flavours; further down the same
    // switch unlocks it again.
    EXPECT_FALSE(campo(QStringLiteral("TextForm preco venda"))->isEnabled());
    EXPECT_TRUE(f->findChild<QLabel*>(QStringLiteral("Nota complementos"))->isVisibleTo(f));
    EXPECT_TRUE(f->findChild<QRadioButton*>(QStringLiteral("Proporcional"))->isChecked());
    // The zero arrives after the click, so it is polled for and not read at once.
    ASSERT_TRUE(waitUntil([&] { return campo(QStringLiteral("TextForm preco venda"))->text() == QStringLiteral("0,00"); }));
    shot(QStringLiteral("produto_multissabor"));
    f->findChild<QCheckBox*>(QStringLiteral("Habilitar multissabor"))->click();
    settle();
    EXPECT_TRUE(campo(QStringLiteral("TextForm preco venda"))->isEnabled());
    // The price was set to zero by the switch, so 39,90 is typed again before saving.
    digitar(QStringLiteral("TextForm preco venda"), QStringLiteral("3990"));
    view.window.resize(1100, 700);
    settle();

    f->salvarButton()->click();
    ASSERT_TRUE(waitUntil([&] { return pagina<ProdutoCadastroPage>() == nullptr && ModalRoute::top() == nullptr; }, 5000));
    // The stored number 3 stands for the crust type, the same value that tipoComplementoByValue()
    // turns into borda.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM prod_complemento WHERE nome = 'Bordas' AND tipo_complemento = 3")).toInt(), 1);
    // Only Bordas may be stored: Outra was refused and Extras was deleted before the save.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM prod_complemento")).toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT preco FROM prod_complemento_item WHERE descricao = 'Catupiry'")).toDouble(), 123.45);
}

// The unit rules of the database reach the user word for word.
TEST_F(ProdutoPagesTest, MensagensDaUnidadeChegamInteiras)
{
    abrir(QStringLiteral("/prod_unidade/adicionar"));
    ASSERT_TRUE(waitUntil([&] { return pagina<ProdUnidadeCadastroPage>() != nullptr; }));
    settle();
    // UN already exists in a new database, so this name is a duplicate.
    digitar(QStringLiteral("TextForm descricao"), QStringLiteral("UN"));
    pagina<ProdUnidadeCadastroPage>()->salvarButton()->click();
    ASSERT_TRUE(waitUntil([&] { return textoDoDialogo().contains(QStringLiteral("unidade")); }, 5000));
    // One label holds the message as the rule gives it, nothing added or cut.
    EXPECT_TRUE(textoDoDialogo().split(QLatin1Char('|')).contains(QStringLiteral("Já existe uma unidade cadastrada com esta descrição.")))
        << textoDoDialogo().toStdString();
    shot(QStringLiteral("unidade_repetida"));
    ModalRoute::top()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr; }));
    // The refused save leaves the original unit as the only one with this name.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM prod_unidade WHERE descricao = 'UN'")).toInt(), 1);
}

// A stored product opened for editing: the fiscal section for a CNPJ only; its subgroup's
// add-on groups and, for a multi-flavour one, its flavours come with it.
TEST_F(ProdutoPagesTest, EditadoComCnpjECpf)
{
    // These services are built directly on the local repositories, to prepare the stored data
    // without going through any page.
    ProdutoService produtos(std::make_shared<ProdutoRepositoryLocal>());
    ProdComposicaoItemService sabores(std::make_shared<ProdComposicaoItemRepositoryLocal>(std::make_shared<ProdutoRepositoryLocal>()));
    // Saves a simple product and returns the stored record, whose id the rows below refer to. The
    // default unit and group are dereferenced unchecked, so both must exist in the new database,
    // and the group needs at least one subgroup.
    const auto novo = [&](const QString& nome, double preco) {
        ProdutoDto p = ProdutoDto::novo();
        p.descricao = nome;
        p.precoVenda = preco;
        p.prodUnidade = *ProdUnidadeService(std::make_shared<ProdUnidadeRepositoryLocal>()).getUnidadePadrao();
        const ProdGrupoDto geral = *ProdGrupoService(std::make_shared<ProdGrupoRepositoryLocal>()).getGrupoPadrao();
        p.prodGrupo = geral;
        p.prodSubgrupo = geral.prodSubgrupos.items().front();
        p.origemMercadoria = &OrigemMercadoriaDto::lista().front();
        return produtos.saveOrUpdate(p);
    };
    const ProdutoDto calabresa = novo(QStringLiteral("Calabresa"), 42);
    const ProdutoDto portuguesa = novo(QStringLiteral("Portuguesa"), 45.5);
    ProdComplementoDto bordas;
    bordas.nome = QStringLiteral("Bordas");
    bordas.tipoComplemento = EnumTipoComplemento::borda;
    // Add-on groups belong to a subgroup and not to a product, so every product made here, all
    // under the same one, comes with Bordas.
    bordas.idProdSubgrupo = calabresa.prodSubgrupo->base.id;
    for (const char* d : {"Catupiry", "Cheddar"}) {
        ProdComplementoItemDto i;
        i.descricao = QString::fromUtf8(d);
        i.preco = 8;
        bordas.itens.append(i);
    }
    // One save stores the group together with its two items, so they are appended before it.
    ProdComplementoService(std::make_shared<ProdComplementoRepositoryLocal>()).saveOrUpdate(bordas);
    ProdutoDto pizza = ProdutoDto::novo();
    pizza = novo(QStringLiteral("Pizza meia a meia"), 0);
    pizza.tipoProdutoComposicao = EnumTipoProdutoComposicao::multissabor;
    pizza.prodMultissabor = std::make_shared<ProdMultissaborDto>();
    // The pizza was saved once as an ordinary product to obtain this id. It is then saved again as
    // a multi-flavour product, since both its settings and its flavour rows need the id.
    pizza.prodMultissabor->idProduto = pizza.base.id;
    pizza.prodMultissabor->limiteSabores = 2;
    pizza.prodMultissabor->formaCalculoMultissabor = EnumFormaCalculoMultissabor::maiorPreco;
    pizza = produtos.saveOrUpdate(pizza);
    // Each row ties one flavour to the pizza; the pizza is the composed product and the flavour
    // its item.
    for (const ProdutoDto& s : {calabresa, portuguesa}) {
        ProdComposicaoItemDto l;
        l.idProdutoComposto = pizza.base.id;
        l.produtoItem = std::make_shared<ProdutoDto>(s);
        l.qtd = 1.0;
        sabores.saveOrUpdate(l);
    }

    // One opening of the edit form: the company's document, the product's id, whether the fiscal
    // section is expected, and the name of the picture.
    struct Caso {
        QString documento;
        QString produto;
        bool fiscal;
        QString shot;
    };
    // The two cases pair a CNPJ with a simple product and a CPF with the multi-flavour one, so
    // each round checks a different mix of sections.
    for (const Caso& k : {Caso{QStringLiteral("11.222.333/0001-81"), *calabresa.base.id, true, QStringLiteral("produto_editado_cnpj")},
                          Caso{QStringLiteral("123.456.789-09"), *pizza.base.id, false, QStringLiteral("produto_editado_multissabor_cpf")}}) {
        empresa(k.documento);
        // The product is read from the database for each round, so the form receives what was
        // stored and not the record built above.
        abrir(QStringLiteral("/produto/atualizar"), {{QStringLiteral("produto"), QVariant::fromValue(*produtos.getById(k.produto))}});
        ASSERT_TRUE(waitUntil([&] { return formulario() != nullptr; }));
        settle();
        auto* f = formulario();
        EXPECT_EQ(f->fiscal()->isVisibleTo(f), k.fiscal) << k.documento.toStdString();
        f->findChild<ExpansionTileDefault*>(QStringLiteral("Complementos do subgrupo"))->toggle();
        f->findChild<ExpansionTileDefault*>(QStringLiteral("Multissabor"))->toggle();
        // The fiscal tile is opened only where the company's document makes it visible.
        if (k.fiscal) f->findChild<ExpansionTileDefault*>(QStringLiteral("Fiscal"))->setExpanded(true);
        view.window.resize(1100, k.fiscal ? 2000 : 1700);
        settle();
        shot(k.shot);
        view.window.resize(1100, 700);
        if (k.fiscal) {
            EXPECT_NE(f->findChild<QWidget*>(QStringLiteral("Item Catupiry")), nullptr);
        } else {
            // Flavours are numbered from 1 in the object names; the rule and the limit ticked
            // below come from the settings saved with the pizza.
            EXPECT_NE(f->findChild<QWidget*>(QStringLiteral("Sabor 1")), nullptr);
            EXPECT_TRUE(f->findChild<QRadioButton*>(QStringLiteral("Maior preço"))->isChecked());
            EXPECT_TRUE(f->findChild<QCheckBox*>(QStringLiteral("Limitar quantidade de sabores"))->isChecked());
        }
        // The change flag is cleared before going back, so the form leaves as an unedited one and
        // the next round can open its own.
        f->controller()->formChanged = false;
        router().pop();
        settle();
    }
}

// The product's print point comes from the print point lookup mounted under the products, and
// the settings area reaches the print point and receipt settings screens.
TEST_F(ProdutoPagesTest, ThePrintPointOfAProductIsChosenFromTheLookupAndCleared)
{
    auto pontos = view.injector.get<IPontoImpressaoConfigService>();
    // The save is called on the concrete service, so the injected interface is cast to it; the
    // check fails if the module binds another implementation.
    auto servico = std::dynamic_pointer_cast<PontoImpressaoConfigService>(pontos);
    ASSERT_TRUE(servico);
    PontoImpressaoConfigDto cozinha;
    cozinha.descricao = QStringLiteral("Cozinha");
    // The saved record is kept because its id is compared with the chosen print point at the end.
    cozinha = servico->saveOrUpdate(cozinha);

    abrir(QStringLiteral("/produto/adicionar"));
    ASSERT_TRUE(waitUntil([&] { return formulario() != nullptr; }));
    settle();
    QLineEdit* ponto = campo(QStringLiteral("Busca widget ponto impressao"));
    ASSERT_NE(ponto, nullptr);
    EXPECT_TRUE(ponto->text().isEmpty());
    // The lookup opens as a page of the router and not as a dialog, so the wait below looks at the
    // current page, and also at its rows, which load afterwards.
    QTest::mouseClick(ponto, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        auto* l = pagina<PontoImpressaoConfigBuscaPage>();
        return l && l->bodyState() == QStringLiteral("rows");
    }));
    // The same lookup is pictured narrow and wide; the window keeps the second size for the rest
    // of the test.
    for (const QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
        view.window.resize(tamanho);
        settle();
        shot(QStringLiteral("produto_busca_ponto_%1x%2").arg(tamanho.width()).arg(tamanho.height()));
    }
    pagina<PontoImpressaoConfigBuscaPage>()->tapRow(0);
    // Choosing a row returns to the form by itself, with no pop() from the test.
    ASSERT_TRUE(waitUntil([&] { return formulario() != nullptr; }));
    settle();
    EXPECT_EQ(campo(QStringLiteral("Busca widget ponto impressao"))->text(), QStringLiteral("Cozinha"));
    auto c = formulario()->controller();
    // A choice made on a lookup page counts as an edit of the form, just as typing would.
    ASSERT_TRUE(c->formChanged);
    ASSERT_TRUE(c && c->produto.peek()->pontoImpressao.peek());
    // The form's record must hold the chosen print point itself, not merely show its name.
    EXPECT_EQ(c->produto.peek()->pontoImpressao.peek()->base.id, cozinha.base.id);
    shot(QStringLiteral("produto_com_ponto"));
    // Stops the view while the form still has an unsaved change, so shutting down is exercised in
    // that state too.
    view.stop();
}

TEST_F(ProdutoPagesTest, TheSettingsAreaOpensThePrintPointAndReceiptScreens)
{
    // Each route is opened on top of the one before, with no pop between them; only the newest
    // page is the current one that pagina() sees.
    abrir(QStringLiteral("/configuracoes/ponto_impressao_config/"));
    ASSERT_TRUE(waitUntil([&] { return pagina<PontoImpressaoConfigBuscaPage>() != nullptr; }));
    abrir(QStringLiteral("/configuracoes/ponto_impressao_config/adicionar"));
    ASSERT_TRUE(waitUntil([&] { return pagina<PontoImpressaoConfigCadastroPage>() != nullptr; }));
    // A new print point has nothing to delete: either there is no button or it is hidden. The null
    // check comes first, so isVisible() is not called on a missing button.
    EXPECT_FALSE(pagina<PontoImpressaoConfigCadastroPage>()->excluirButton() &&
                 pagina<PontoImpressaoConfigCadastroPage>()->excluirButton()->isVisible());
    abrir(QStringLiteral("/configuracoes/config_comprovantes/"));
    ASSERT_TRUE(waitUntil([&] { return pagina<ConfigComprovantesPage>() != nullptr; }));
}
