/*
 * Tests the city form and the city list by driving real widgets with keys and clicks, then
 * checking the messages, the database rows and the page on screen. The form tests build one page
 * and its controller through the fixture's helpers and save without a button, by calling the form
 * and then the controller. The list and search tests start a whole root view instead and reach
 * their pages through its router. Saving, deleting and navigation run as tasks, so results are
 * read only after waiting for them.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>

#include "app_module.h"
#include "cliente_fixture.h"
#include "component_test.h"
#include "modules/cidade/cidade_busca_controller.h"
#include "modules/cidade/cidade_cadastro_controller.h"
#include "modules/cidade/cidade_cadastro_page.h"
#include "root_view.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/form/uf_form_field_widget.h"

namespace {

class CidadePagesTest : public ClienteFixture {
protected:
    // The base fixture is set up first and torn down last. The empty beep handler keeps validation
    // errors silent during the run.
    void SetUp() override
    {
        ClienteFixture::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        UiSound::setBeepErrorHandler([] {});
    }
    void TearDown() override
    {
        // Open dialogs are dismissed and pending events settled before the page is destroyed, so
        // no modal is left over a page that is gone.
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
        page.reset();
        UiSound::setBeepErrorHandler(nullptr);
        ClienteFixture::TearDown();
    }
    // Shows a form for a new city when given nullopt, or for editing the given one. The returned
    // pointer is owned by the fixture and is valid until the page is reset or this is called
    // again.
    CidadeCadastroPage* abrir(std::optional<CidadeDto> cidade, bool admin = true)
    {
        // The flag is captured by value because the controller keeps the callback after this
        // function returns.
        controller = std::make_shared<CidadeCadastroController>(std::make_shared<CidadeService>(), nullptr,
                                                                [admin] { return admin; });
        page = std::make_unique<CidadeCadastroPage>(controller, cidade);
        page->resize(400, 480);
        page->show();
        // Qt gives a widget keyboard focus only while its window is active, and the typing helper
        // relies on setFocus.
        page->activateWindow();
        (void)QTest::qWaitForWindowActive(page.get());
        settle();
        return page.get();
    }
    // Replaces the field's content: the old text is selected and deleted first, so a second call
    // does not append. Keys are sent one by one, so the field's own input limits apply as they do
    // for a user.
    void digitar(QLineEdit* e, const QString& texto)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, texto);
    }
    // Returns an empty string on success, otherwise the error message. A failed validation stops
    // before the controller is called and reports the first field's error, or "?" if that field
    // has none; in the new city form this is how a bad code shows up.
    QString salvar()
    {
        if (!page->form().validate()) return page->form().fields().front()->errorText().value_or(QStringLiteral("?"));
        page->form().save();
        auto r = startTask(controller->save());
        waitUntil([&] { return r->done; });
        if (!r->error) return {};
        try {
            std::rethrow_exception(r->error);
        } catch (const AppException& e) {
            return e.message();
        }
        return QStringLiteral("?");
    }
    std::shared_ptr<CidadeCadastroController> controller;
    std::unique_ptr<CidadeCadastroPage> page;
};

}  // namespace

TEST_F(CidadePagesTest, NovaCidadeComUfPadraoECodigo)
{
    auto* p = abrir(std::nullopt);
    digitar(p->codigo()->edit(), QStringLiteral("123456"));
    digitar(p->descricao()->edit(), QStringLiteral("Vila Nova"));
    EXPECT_EQ(salvar(), QStringLiteral("Código IBGE inválido"));
    digitar(p->codigo()->edit(), QStringLiteral("0123456"));
    EXPECT_EQ(salvar(), QStringLiteral("Código IBGE inválido"));  // the number has six digits
    // The field drops the eighth digit as it is typed, leaving 1234567, which then saves.
    digitar(p->codigo()->edit(), QStringLiteral("12345678"));
    EXPECT_EQ(p->codigo()->text(), QStringLiteral("1234567"));
    const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
    page->grab().save((dir.isEmpty() ? workDir() : dir) + QStringLiteral("/cidade_form_novo_400.png"));
    EXPECT_EQ(salvar(), QString());
    // The state was never touched, so AC is the form's initial choice.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT sigla_estado FROM cidade WHERE codigo_cidade = 1234567")).toString(),
              QStringLiteral("AC"));
}

TEST_F(CidadePagesTest, SoAdministradorCadastraMasQualquerUmEdita)
{
    auto* p = abrir(std::nullopt, false);
    digitar(p->codigo()->edit(), QStringLiteral("1234567"));
    digitar(p->descricao()->edit(), QStringLiteral("Vila Nova"));
    EXPECT_EQ(salvar(), QStringLiteral("Apenas usuários administradores podem cadastrar cidades."));
    // The count is still that of the fixture's two cities, so the refused save inserted nothing.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM cidade")).toInt(), 2);
    page.reset();

    CidadeService service;
    auto campinas = service.getById(QStringLiteral("campinas"));
    ASSERT_TRUE(campinas);
    // Same non-administrator, but with an existing record: the save now goes through.
    p = abrir(campinas, false);
    EXPECT_EQ(p->uf()->uf().sigla(), QStringLiteral("SP"));
    digitar(p->descricao()->edit(), QStringLiteral("Campinas das Flores"));
    EXPECT_EQ(salvar(), QString());
    EXPECT_EQ(service.getById(QStringLiteral("campinas"))->descricao, QStringLiteral("Campinas das Flores"));
}

TEST_F(CidadePagesTest, ExcluirCidadeEmUsoFicaNaPagina)
{
    ClienteService clientes;
    ClienteDto ana = cliente(QStringLiteral("Ana"), std::nullopt, {endereco(QStringLiteral("Casa"), true)});
    clientes.saveOrUpdate(ana);
    abrir(CidadeService().getById(QStringLiteral("campinas")));
    auto r = startTask(controller->deleteRecord());
    ASSERT_TRUE(waitUntil([&] { return r->done; }));
    // Must hold before the rethrow, since rethrowing a null exception pointer is undefined.
    ASSERT_TRUE(r->error);
    try {
        std::rethrow_exception(r->error);
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Há cliente(s) utilizando esta cidade."));
    }
}

// From the form itself: "Excluir", confirmed, shows the trigger's refusal in "Ops!" and the page and the city stay.
TEST_F(CidadePagesTest, ExcluirPeloFormularioMostraARecusaEmOps)
{
    ClienteDto ana = cliente(QStringLiteral("Ana"), std::nullopt, {endereco(QStringLiteral("Casa"), true)});
    ClienteService().saveOrUpdate(ana);
    auto* p = abrir(CidadeService().getById(QStringLiteral("campinas")));
    QToolButton* excluir = nullptr;
    // The button is looked up by object name on every poll, and the pointer is assigned inside the
    // condition.
    ASSERT_TRUE(waitUntil([&] { return (excluir = p->findChild<QToolButton*>(QStringLiteral("Excluir"))) != nullptr; }));
    excluir->click();
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() != nullptr; }));
    QPushButton* deletar = nullptr;
    for (QPushButton* b : ModalRoute::top()->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Deletar")) deletar = b;
    ASSERT_NE(deletar, nullptr);
    deletar->click();
    // Asks for the top route on each call, because the confirmation gives way to the error dialog.
    // With no dialog open it returns an empty string, so polling simply goes on.
    auto titulo = [] {
        auto* l = ModalRoute::top() ? ModalRoute::top()->findChild<QLabel*>(QStringLiteral("dialogTitle")) : nullptr;
        return l ? l->text() : QString();
    };
    ASSERT_TRUE(waitUntil([&] { return titulo() == QStringLiteral("Ops!"); }, 5000));
    auto* texto = ModalRoute::top()->findChild<QLabel*>(QStringLiteral("dialogContent"));
    ASSERT_NE(texto, nullptr);
    EXPECT_EQ(texto->text(), QStringLiteral("Há cliente(s) utilizando esta cidade."));
    ModalRoute::top()->dismiss();
    settle();
    EXPECT_TRUE(p->isVisible());
    EXPECT_TRUE(CidadeService().getById(QStringLiteral("campinas")).has_value());
}

// The list from the settings: search open, a tap opens the form, "Adicionar" for an administrator.
TEST_F(CidadePagesTest, ListaAbreOFormulario)
{
    RootView view;
    view.start(std::make_shared<AppModule>());
    settle();
    auto r = startTask(view.router().push(QStringLiteral("/configuracoes/cidade/")));
    settle();
    auto* lista = dynamic_cast<DefaultList<CidadeDto>*>(view.router().currentPage());
    ASSERT_NE(lista, nullptr);
    ASSERT_TRUE(waitUntil([&] { return lista->bodyState() == QStringLiteral("rows"); }));
    EXPECT_TRUE(lista->fab() && lista->fab()->isVisible());
    // Neither city has "sp" in its name, so the search also covers the state.
    lista->search(QStringLiteral("sp"));
    EXPECT_EQ(lista->shown().size(), 2u);
    // Typed without the accent, it still finds "Bárbara".
    lista->search(QStringLiteral("barbara"));
    ASSERT_EQ(lista->shown().size(), 1u);
    // The file name takes the width, as in cidades_lista_1280. The loop ends at 400x480, so the
    // row is tapped in the narrow layout.
    for (QSize tamanho : {QSize(1280, 720), QSize(400, 480)}) {
        view.window.resize(tamanho);
        settle();
        view.shot(QStringLiteral("cidades_lista_%1").arg(tamanho.width()), workDir());
    }
    lista->tapRow(0);
    ASSERT_TRUE(waitUntil([&] { return dynamic_cast<CidadeCadastroPage*>(view.router().currentPage()) != nullptr; }));
    auto* form = dynamic_cast<CidadeCadastroPage*>(view.router().currentPage());
    EXPECT_EQ(form->descricao()->text(), QStringLiteral("Santa Bárbara dOeste"));
    for (QSize tamanho : {QSize(1280, 720), QSize(400, 480)}) {
        view.window.resize(tamanho);
        settle();
        view.shot(QStringLiteral("cidade_form_%1").arg(tamanho.width()), workDir());
    }
    view.stop();
}

// The search opened with a typed name starts filtered by it; typing goes on in its field, Down goes
// into the rows and Enter picks the current one, by keyboard alone.
TEST_F(CidadePagesTest, BuscaAbertaComOTextoDigitadoEEscolhidaPeloTeclado)
{
    RootView view;
    view.start(std::make_shared<AppModule>(), QSize(400, 480));
    settle();
    // The task finishes with the picked city as its value, so it is awaited only after Enter.
    auto r = startTask(view.router().push(QStringLiteral("/configuracoes/cidade/buscar"), {{QStringLiteral("pesquisa"), QStringLiteral("S")}}));
    DefaultList<CidadeDto>* lista = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        lista = dynamic_cast<DefaultList<CidadeDto>*>(view.router().currentPage());
        return lista && lista->bodyState() == QStringLiteral("rows");
    }));
    QLineEdit* pesquisa = lista->searchBar()->field();
    ASSERT_TRUE(waitUntil([&] { return pesquisa->hasFocus(); }));
    EXPECT_EQ(pesquisa->text(), QStringLiteral("S"));
    // Focus must leave the initial "S" unselected: typing "anta B" then gives "Santa B", whereas a
    // selected "S" would be overwritten.
    QTest::keyClicks(pesquisa, QStringLiteral("anta B"));
    settle();
    EXPECT_EQ(pesquisa->text(), QStringLiteral("Santa B"));
    ASSERT_EQ(lista->shown().size(), 1u);
    view.shot(QStringLiteral("cidade_busca_digitada_400"), workDir());
    QTest::keyClick(pesquisa, Qt::Key_Down);
    settle();
    // Enter goes to the list view, so focus must have moved there from the field first.
    ASSERT_TRUE(lista->listView()->hasFocus());
    QTest::keyClick(lista->listView(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return r->done; }));
    ASSERT_TRUE(r->value.has_value());
    EXPECT_EQ(r->value->value<CidadeDto>().descricao, QStringLiteral("Santa Bárbara dOeste"));
    view.stop();
}
