/*
 * Tests the company registration page, chiefly by running the application in a RootView and using
 * it as a person would. The page tests open the form by route, type into its fields, then compare
 * the router stack and the dados_empresa row with what is expected. The task returned by a push
 * finishes when the page closes, so its done flag tells a completed save or discard from a refused
 * one. Two tests call the controller's save without a window to check its phone and tax table
 * rules, and one checks the logo reader alone. A second fixture runs the first registration with
 * the full city list and a CEP server that cannot be reached.
 */
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QBuffer>
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QListView>
#include <QTest>
#include <QToolButton>

#include "app_controller.h"
#include "app_module.h"
#include "db_test.h"
#include "modules/administrativo/dados_empresa/dados_empresa_page.h"
#include "modules/cidade/cidade_data_loader.h"
#include "modules/cidade/endereco/endereco_widget.h"
#include "root_view.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_theme.h"
#include "shared/components/busca/busca_widget.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/form/cep_form_field_widget.h"
#include "shared/components/form/checkbox_form_field.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/form/telefone_form_field_widget.h"
#include "shared/components/list/default_list.h"
#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/creation_batch.h"
#include "shared/utils/perform_action.h"

namespace {

class DadosEmpresaPageTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        // The addresses in these tests point to this row by its id, floripa.
        db().execute(QStringLiteral("INSERT INTO cidade (id_cidade, codigo_cidade, descricao, sigla_estado) VALUES "
                                    "('floripa', 4205407, 'Florianópolis', 'SC')"));
    }
    void TearDown() override
    {
        // The application is stopped while the database is still there, since its pages and
        // services work on it.
        view.stop();
        DbTest::TearDown();
    }
    // Null whenever another page is on top, so the waits also use it to ask whether the form is
    // open. The pointer lasts as long as the page: fetch it again after the form was closed and
    // reopened.
    DadosEmpresaPage* pagina() { return qobject_cast<DadosEmpresaPage*>(view.router().currentPage()); }
    // Sends real key events after clearing, so masks and change handlers run as they do for a
    // user. An empty text just clears the field.
    void digitar(QLineEdit* edit, const QString& texto)
    {
        edit->clear();
        QTest::keyClicks(edit, texto);
    }
    void shot(const QString& nome) { view.shot(nome, QStringLiteral("/tmp")); }
    // A complete stored company (natural person), so the start goes straight to the dashboard.
    void gravarEmpresa()
    {
        // Saved through the service, not by SQL, so the row has the form the application itself
        // writes. There is no logo and no legal name.
        DadosEmpresaDto r;
        r.nome = QStringLiteral("Padaria Central");
        r.cpfCnpj = QStringLiteral("52998224725");
        r.email = QStringLiteral("contato@padaria.com.br");
        r.fone = QStringLiteral("(48) 3333-4444");
        r.endereco.logradouro = QStringLiteral("Rua das Flores");
        r.endereco.numero = QStringLiteral("10");
        r.endereco.cep = QStringLiteral("88000-000");
        r.endereco.bairro = QStringLiteral("Centro");
        // The id alone identifies the city; its name and state are in the cidade row.
        r.endereco.cidade = CidadeDto{.base = {.id = QStringLiteral("floripa")}};
        DadosEmpresaService().saveOrUpdate(r);
    }
    // Starts on the dashboard and opens the page with the given flags.
    DadosEmpresaPage* abrir(const QVariantMap& args, std::shared_ptr<Outcome<QVariant>>& aberta,
                            QSize tamanho = QSize(1100, 700))
    {
        gravarEmpresa();
        view.start(std::make_shared<AppModule>(), tamanho);
        // ASSERT macros cannot be used in a function that returns a value, so a timeout gives null
        // and the caller asserts on the result.
        if (!waitUntil([&] { return view.router().currentPath() == QStringLiteral("/dashboard/"); }, 5000)) return nullptr;
        // Handed back to the test, which learns from it whether the page has closed.
        aberta = startTask(view.router().push(QStringLiteral("/dados_empresa/"), args));
        // Waits for the stored name, not just for the page, so that no test reads or types into a
        // form whose record has not arrived.
        if (!waitUntil([&] { return pagina() && pagina()->nome()->text() == QStringLiteral("Padaria Central"); }, 3000))
            return nullptr;
        settle();
        return pagina();
    }

    RootView view;
};

}  // namespace

TEST_F(DadosEmpresaPageTest, FirstRunFromTheWelcomeScreenCreatesTheCompanyAndEndsOnTheDashboard)
{
    // With no company stored the application opens on the welcome screen instead of the dashboard.
    view.start(std::make_shared<AppModule>());
    ASSERT_EQ(view.router().currentPath(), QStringLiteral("/apresentacao_aplicativo/"));
    shot(QStringLiteral("empresa_welcome"));
    auto* cadastrar = findIn<QWidget>(view.router().currentPage(), QStringLiteral("Btn cadastrar empresa"));
    ASSERT_TRUE(cadastrar);
    QTest::mouseClick(cadastrar, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pagina() != nullptr; }, 3000));
    DadosEmpresaPage* page = pagina();
    settle();

    // First run, document editable: branches asked, no PULAR without a stored company.
    ASSERT_TRUE(page->ramos());
    EXPECT_TRUE(page->ramos()->isVisible());
    // On a first run the button exists and is merely hidden until a company is stored. In plain
    // editing, checked further down, the accessor gives null.
    ASSERT_TRUE(page->pularButton());
    EXPECT_FALSE(page->pularButton()->isVisible());
    EXPECT_TRUE(page->cpfCnpj()->edit()->isEnabled());
    ASSERT_TRUE(page->email());
    EXPECT_FALSE(page->razaoSocial()->isVisible());
    EXPECT_EQ(page->cpfCnpj()->labelText(), QStringLiteral("* CPF"));
    ASSERT_TRUE(page->fone()->whatsappButton());
    // isHidden() reports the widget's own state, while isVisible() would also be false because of
    // a hidden parent.
    EXPECT_TRUE(page->fone()->whatsappButton()->isHidden());
    shot(QStringLiteral("empresa_primeiro_acesso"));

    // A twelfth digit turns the field into a CNPJ with legal name and IE; back to eleven, a CPF.
    digitar(page->cpfCnpj()->edit(), QStringLiteral("11222333000181"));
    EXPECT_EQ(page->cpfCnpj()->labelText(), QStringLiteral("* CNPJ"));
    // The mask belongs to the field. The row keeps bare digits, as the query for cpf_cnpj below
    // shows.
    EXPECT_EQ(page->cpfCnpj()->text(), QStringLiteral("11.222.333/0001-81"));
    EXPECT_TRUE(page->razaoSocial()->isVisible());
    EXPECT_TRUE(page->inscricaoEstadual()->isVisible());
    EXPECT_EQ(page->nome()->labelText(), QStringLiteral("* Nome fantasia"));
    shot(QStringLiteral("empresa_cnpj"));
    digitar(page->cpfCnpj()->edit(), QStringLiteral("52998224725"));
    EXPECT_EQ(page->cpfCnpj()->labelText(), QStringLiteral("* CPF"));
    EXPECT_EQ(page->nome()->labelText(), QStringLiteral("* Nome"));
    EXPECT_FALSE(page->razaoSocial()->isVisible());
    EXPECT_FALSE(page->inscricaoEstadual()->isVisible());
    shot(QStringLiteral("empresa_cpf"));

    digitar(page->nome()->edit(), QStringLiteral("Fulano Lanches"));
    digitar(page->email()->edit(), QStringLiteral("fulano@lanches.com.br"));
    // The city as the city search leaves it; the rest typed as the user types it.
    EnderecoWidget* endereco = page->enderecoWidget();
    // Built with the id of the row inserted in SetUp, so the saved address refers to an existing
    // city. The address store takes ownership of it.
    auto cidade = std::make_unique<CidadeStore>();
    cidade->fromDto(CidadeDto{.base = {.id = QStringLiteral("floripa")}, .codigoCidade = 4205407,
                              .descricao = QStringLiteral("Florianópolis"), .siglaEstado = QStringLiteral("SC")});
    page->endereco().setCidade(std::move(cidade));
    // Brings the city from the store to the fields, ahead of the typing below so that the typed
    // text comes last.
    endereco->preencher();
    digitar(endereco->cep()->edit(), QStringLiteral("88000-000"));
    digitar(endereco->logradouro()->edit(), QStringLiteral("Rua das Flores"));
    digitar(endereco->numero()->edit(), QStringLiteral("10"));
    digitar(endereco->bairro()->edit(), QStringLiteral("Centro"));
    settle();

    auto* continuar = findIn<QWidget>(page, QStringLiteral("btnScaffoldForm"));
    ASSERT_TRUE(continuar);
    QTest::mouseClick(continuar, Qt::LeftButton);
    // The operator step comes over the wizard; skipping it by keyboard ends on the dashboard, alone on the stack.
    ASSERT_TRUE(waitUntil([&] { return view.router().currentPath() == QStringLiteral("/operador/primeiros_passos"); }, 8000))
        << view.router().stackPaths().join(QLatin1Char(',')).toStdString();
    // The wizard pages stay on the stack beneath the operator step and are dropped when the
    // dashboard is reached.
    EXPECT_EQ(view.router().stackPaths(), (QStringList{QStringLiteral("/apresentacao_aplicativo/"), QStringLiteral("/dados_empresa/"),
                                                       QStringLiteral("/operador/primeiros_passos")}));
    auto* pular = view.router().currentPage()->findChild<QPushButton*>(QStringLiteral("PULAR"));
    ASSERT_TRUE(pular);
    settle();
    pular->setFocus();
    QTest::keyClick(pular, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return view.router().currentPath() == QStringLiteral("/dashboard/"); }, 8000))
        << view.router().stackPaths().join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(view.router().stackPaths(), QStringList{QStringLiteral("/dashboard/")});
    // Skipping the step must leave no operator behind.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM operador")).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT cpf_cnpj FROM dados_empresa")).toString(), QStringLiteral("52998224725"));
    // The legal name was shown for a while and hidden again; for a CPF it is stored as NULL, not
    // as empty text.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM dados_empresa WHERE razao_social IS NULL")).toInt(), 1);
    auto global = view.injector.get<AppController>();
    // The save must also reach the company held in memory by the AppController, not just the row.
    ASSERT_TRUE(global->dadosEmpresa.peek());
    EXPECT_EQ(global->dadosEmpresa.peek()->nome, QStringLiteral("Fulano Lanches"));

    // Plain editing: no branches, no PULAR, the document read-only; saving closes the page.
    auto aberta = startTask(view.router().push(QStringLiteral("/dados_empresa/")));
    ASSERT_TRUE(waitUntil([&] { return pagina() && pagina()->nome()->text() == QStringLiteral("Fulano Lanches"); }, 3000));
    // The first page went away with the wizard, so the old pointer must be replaced before use.
    page = pagina();
    EXPECT_FALSE(page->ramos());
    EXPECT_FALSE(page->pularButton());
    EXPECT_FALSE(page->cpfCnpj()->edit()->isEnabled());
    EXPECT_FALSE(page->email());
    EXPECT_EQ(page->cpfCnpj()->text(), QStringLiteral("529.982.247-25"));
    digitar(page->fone()->edit(), QStringLiteral("48999990000"));
    ASSERT_TRUE(page->salvarButton());
    page->salvarButton()->click();
    // The push finishes because a successful save closes the page.
    ASSERT_TRUE(waitUntil([&] { return aberta->done; }, 5000));
    EXPECT_EQ(view.router().currentPath(), QStringLiteral("/dashboard/"));
    EXPECT_FALSE(db().scalar(QStringLiteral("SELECT fone FROM dados_empresa")).isNull());

    // The next start finds the company and goes to the dashboard.
    view.stop();
    // A second window over the same database plays the part of a restart. The first is stopped
    // beforehand so that two applications do not run at once; TearDown stops it again, so stop()
    // has to accept a repeated call.
    RootView outra;
    outra.start(std::make_shared<AppModule>());
    EXPECT_TRUE(waitUntil([&] { return outra.router().currentPath() == QStringLiteral("/dashboard/"); }, 5000))
        << outra.router().currentPath().toStdString();
    outra.stop();
}

TEST_F(DadosEmpresaPageTest, TheCataloguePhoneRuleRefusesBeforeAnythingIsWritten)
{
    auto service = std::make_shared<DadosEmpresaService>();
    // The catalogue setting is a function with three answers: enabled, disabled, or no value when
    // there is no settings row. An empty erro means the save is expected to succeed.
    struct Caso {
        const char* nome;
        CatalogoHabilitado catalogo;
        std::optional<QString> fone;
        QString erro;
    };
    const QString regra = QStringLiteral("O telefone é obrigatório quando o Catálogo Online estiver habilitado.");
    // Two blanks count as no phone. In the other two cases the phone is missing altogether, and
    // the save still goes through.
    const std::vector<Caso> casos = {
        {"enabled, blank phone", [] { return std::optional<bool>(true); }, QStringLiteral("  "), regra},
        {"disabled", [] { return std::optional<bool>(false); }, std::nullopt, QString()},
        {"no settings row", [] { return std::optional<bool>(); }, std::nullopt, QString()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Starts each case from an empty table, so the final count is 1 for a save and 0 for a
        // refusal.
        db().execute(QStringLiteral("DELETE FROM dados_empresa"));
        DadosEmpresaController controller(service, nullptr, nullptr, nullptr, c.catalogo);
        // Name and document are enough for the controller. The required city is enforced by the
        // form, as the last test shows, and not here.
        controller.empresa.nome = QStringLiteral("Padaria");
        controller.empresa.cpfCnpj = QStringLiteral("11222333000181");
        controller.empresa.fone = c.fone;
        auto out = startTask(controller.save());
        ASSERT_TRUE(waitUntil([&] { return out->done; }, 5000));
        // Only an AppException is turned into text; another type of exception leaves the test and
        // fails it.
        QString erro;
        if (out->error) {
            try {
                std::rethrow_exception(out->error);
            } catch (const AppException& e) {
                erro = e.message();
            }
        }
        EXPECT_EQ(erro, c.erro);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM dados_empresa")).toInt(), c.erro.isEmpty() ? 1 : 0);
    }
}

TEST_F(DadosEmpresaPageTest, AfterARestoreTheDocumentAndEmailAreEditableAndRequired)
{
    std::shared_ptr<Outcome<QVariant>> aberta;
    // This flag unlocks the document and shows the e-mail field, which plain editing does not
    // have.
    DadosEmpresaPage* page = abrir({{QStringLiteral("editarCpfCnpj"), true}}, aberta);
    ASSERT_TRUE(page);
    // Not the first run: no branches, no PULAR, the app bar saves.
    EXPECT_FALSE(page->ramos());
    EXPECT_FALSE(page->pularButton());
    ASSERT_TRUE(page->salvarButton());
    EXPECT_TRUE(page->cpfCnpj()->edit()->isEnabled());
    EXPECT_EQ(page->cpfCnpj()->text(), QStringLiteral("529.982.247-25"));
    ASSERT_TRUE(page->email());
    EXPECT_EQ(page->email()->text(), QStringLiteral("contato@padaria.com.br"));
    EXPECT_FALSE(page->razaoSocial()->isVisible());

    // Required and checked: an empty e-mail or a wrong document keeps the page and the row.
    struct Caso {
        const char* nome;
        QString doc, email;
    };
    // One thing is wrong in each case, so the refusal has a single possible cause. For the base
    // 112223330001 the check digits are 81, so a CNPJ ending in 82 fails on its last digit.
    for (const Caso& c : {Caso{"no e-mail", QStringLiteral("52998224725"), QString()},
                          Caso{"no document", QString(), QStringLiteral("novo@padaria.com.br")},
                          Caso{"wrong CNPJ", QStringLiteral("11222333000182"), QStringLiteral("novo@padaria.com.br")}}) {
        SCOPED_TRACE(c.nome);
        digitar(page->cpfCnpj()->edit(), c.doc);
        digitar(page->email()->edit(), c.email);
        page->salvarButton()->click();
        settle();
        // The same page object and an unfinished push together show that the form was neither
        // closed nor opened again.
        EXPECT_EQ(pagina(), page);
        EXPECT_FALSE(aberta->done);
        // In SQL, joining with a NULL gives NULL, so this one comparison also proves that both
        // columns are still filled.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT cpf_cnpj || ' ' || email FROM dados_empresa")).toString(),
                  QStringLiteral("52998224725 contato@padaria.com.br"));
    }

    // The stored record is a natural person, yet a CNPJ typed here brings the legal name.
    digitar(page->cpfCnpj()->edit(), QStringLiteral("11222333000181"));
    EXPECT_EQ(page->cpfCnpj()->labelText(), QStringLiteral("* CNPJ"));
    EXPECT_TRUE(page->razaoSocial()->isVisible());
    EXPECT_TRUE(page->inscricaoEstadual()->isVisible());
    // Typed after the CNPJ because the two fields are hidden while the document is a CPF.
    digitar(page->razaoSocial()->edit(), QStringLiteral("Padaria Central Ltda"));
    digitar(page->inscricaoEstadual()->edit(), QStringLiteral("255489012"));
    digitar(page->email()->edit(), QStringLiteral("novo@padaria.com.br"));
    page->salvarButton()->click();
    ASSERT_TRUE(waitUntil([&] { return aberta->done; }, 5000));
    EXPECT_EQ(view.router().currentPath(), QStringLiteral("/dashboard/"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT cpf_cnpj || ' ' || email || ' ' || razao_social || ' ' || "
                                         "inscricao_estadual FROM dados_empresa"))
                  .toString(),
              QStringLiteral("11222333000181 novo@padaria.com.br Padaria Central Ltda 255489012"));
    // The new document must replace the old one in memory as well as in the row.
    EXPECT_EQ(view.injector.get<AppController>()->dadosEmpresa.peek()->cpfCnpj, QStringLiteral("11222333000181"));
}

TEST_F(DadosEmpresaPageTest, OpenedForThePhoneItScrollsToTheEndAndFocusesThePhone)
{
    std::shared_ptr<Outcome<QVariant>> aberta;
    // The window is kept low so that the form does not fit and has to scroll to reach the phone.
    DadosEmpresaPage* page = abrir({{QStringLiteral("focarTelefone"), true}}, aberta, QSize(900, 420));
    ASSERT_TRUE(page);
    // Opening for the phone does not unlock the document.
    EXPECT_FALSE(page->cpfCnpj()->edit()->isEnabled());
    // The stored phone is long enough for the chat shortcut.
    EXPECT_FALSE(page->fone()->whatsappButton()->isHidden());
    // A widget has keyboard focus only in the active window, so the window is activated before
    // hasFocus() is polled.
    view.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view.window));
    ASSERT_TRUE(waitUntil([&] { return page->fone()->edit()->hasFocus(); }, 3000));
    auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("formScroll"));
    ASSERT_TRUE(scroll);
    // If the whole form fitted, value and maximum would both be 0 and the next check would pass
    // without any scrolling.
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->maximum());
    shot(QStringLiteral("empresa_focar_telefone"));
}

TEST_F(DadosEmpresaPageTest, LeavingAfterAChangeOffersTheUnsavedChangesSheet)
{
    std::shared_ptr<Outcome<QVariant>> aberta;
    DadosEmpresaPage* page = abrir({}, aberta);
    ASSERT_TRUE(page);
    // Looks for a button by its text in the top dialog and gives null while none is open, so it
    // serves both as the wait condition and to fetch the button.
    const auto botaoDaFolha = [](const QString& texto) -> QPushButton* {
        if (!ModalRoute::top()) return nullptr;
        for (QPushButton* b : ModalRoute::top()->findChildren<QPushButton*>())
            if (b->text() == texto) return b;
        return nullptr;
    };
    // Filling the form from the record is no change; removing the logo is one, as is typing.
    EXPECT_FALSE(page->dados().formChanged);
    auto* remover = findIn<QPushButton>(page, QStringLiteral("Btn remover logo"));
    ASSERT_TRUE(remover);
    // The stored company has no logo, yet the click marks the form as changed.
    remover->click();
    EXPECT_TRUE(page->dados().formChanged);
    digitar(page->nome()->edit(), QStringLiteral("Padaria Nova"));
    page->appBar()->backButton()->click();
    ASSERT_TRUE(waitUntil([&] { return botaoDaFolha(QStringLiteral("Descartar")) != nullptr; }, 3000));
    // Cancelling the sheet returns to the same page with the typed name intact.
    botaoDaFolha(QStringLiteral("Cancelar"))->click();
    settle();
    EXPECT_EQ(pagina(), page);
    EXPECT_EQ(page->nome()->text(), QStringLiteral("Padaria Nova"));

    // Cancelling did not clear the changed mark, so going back again brings the sheet a second
    // time.
    page->appBar()->backButton()->click();
    ASSERT_TRUE(waitUntil([&] { return botaoDaFolha(QStringLiteral("Descartar")) != nullptr; }, 3000));
    botaoDaFolha(QStringLiteral("Descartar"))->click();
    ASSERT_TRUE(waitUntil([&] { return aberta->done; }, 3000));
    EXPECT_EQ(view.router().currentPath(), QStringLiteral("/dashboard/"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT nome FROM dados_empresa")).toString(), QStringLiteral("Padaria Central"));

    // Unchanged, it closes at once.
    aberta = startTask(view.router().push(QStringLiteral("/dados_empresa/")));
    ASSERT_TRUE(waitUntil([&] { return pagina() && pagina()->nome()->text() == QStringLiteral("Padaria Central"); }, 3000));
    settle();
    pagina()->appBar()->backButton()->click();
    ASSERT_TRUE(waitUntil([&] { return aberta->done; }, 3000));
    // The page closed without a sheet having been left open.
    EXPECT_EQ(ModalRoute::top(), nullptr);
}

// The whole application, with the two first-run steps this build lacks as stand-in pages that
// keep the arguments they were opened with.
class RaizComEtapas : public AppModule {
public:
    std::vector<ModuleRoute> routes() const override
    {
        // Builds a blank page that remembers its path as object name and its arguments as a
        // dynamic property, which the test reads back.
        const auto etapa = [](const RouteArgs& a) -> QWidget* {
            auto* w = new QWidget;
            w->setObjectName(a.path);
            w->setProperty("args", a.data);
            return w;
        };
        // Listed ahead of the inherited routes: AppModule has an operator step under the same
        // path, as the first-run test shows, and the arguments can be read back only from the page
        // built here.
        std::vector<ModuleRoute> r{ModuleRoute::child(QStringLiteral("configuracoes/mesas_comandas_config/primeiros_passos"), etapa),
                                   ModuleRoute::child(QStringLiteral("operador/primeiros_passos"), etapa)};
        for (ModuleRoute& m : AppModule::routes()) r.push_back(std::move(m));
        return r;
    }
};

TEST_F(DadosEmpresaPageTest, TheBranchesChooseTheNextFirstRunStepAndPularSkipsToIt)
{
    // Stored before the start, so the application goes to the dashboard and the skip button is
    // allowed to show.
    gravarEmpresa();
    view.start(std::make_shared<RaizComEtapas>());
    ASSERT_TRUE(waitUntil([&] { return view.router().currentPath() == QStringLiteral("/dashboard/"); }, 5000));
    const QString mesas = QStringLiteral("/configuracoes/mesas_comandas_config/primeiros_passos");
    const QString operador = QStringLiteral("/operador/primeiros_passos");
    struct Caso {
        const char* nome;
        bool varejo, bares;
        QString etapa;
    };
    // The second box decides: with bars ticked the tables step comes next, whether or not retail
    // is ticked; otherwise it is the operator step.
    for (const Caso& c : {Caso{"nothing ticked", false, false, operador}, Caso{"retail", true, false, operador},
                          Caso{"bars", false, true, mesas}, Caso{"both", true, true, mesas}}) {
        SCOPED_TRACE(c.nome);
        // The previous case ended on a step page, so the stack is taken back to the dashboard
        // first.
        view.router().navigate(QStringLiteral("/dashboard/"));
        auto aberta = startTask(view.router().push(QStringLiteral("/dados_empresa/"), {{QStringLiteral("primeirosPassos"), true}}));
        ASSERT_TRUE(waitUntil([&] { return pagina() && pagina()->nome()->text() == QStringLiteral("Padaria Central"); }, 3000));
        settle();
        DadosEmpresaPage* page = pagina();
        // A company is stored: skipping is allowed.
        ASSERT_TRUE(page->pularButton());
        EXPECT_TRUE(page->pularButton()->isVisible());
        // The boxes are told apart by position, retail first and bars second, so the count is
        // checked before indexing.
        const auto caixas = page->ramos()->findChildren<CheckboxFormField*>();
        ASSERT_EQ(caixas.size(), 2);
        if (c.varejo) caixas[0]->checkBox()->click();
        if (c.bares) caixas[1]->checkBox()->click();
        qobject_cast<QAbstractButton*>(page->pularButton())->click();
        ASSERT_TRUE(waitUntil([&] { return view.router().currentPath() == c.etapa; }, 3000))
            << view.router().currentPath().toStdString();
        const QVariantMap args = view.router().currentPage()->property("args").toMap();
        // The operator step receives one argument, set to false; the tables step receives none.
        if (c.etapa == operador)
            EXPECT_EQ(args, (QVariantMap{{QStringLiteral("pode_salvar_usuario_como_caixa_ou_atendente"), false}}));
        else
            EXPECT_TRUE(args.isEmpty());
    }
}

// Records the states whose tax table was asked for.
class NcmGravado final : public INcmConfigService {
public:
    // Grows with each request and is not reset between saves, so the test compares the whole
    // history.
    std::vector<std::optional<QString>> estados;
    void fillNcmConfig(const std::optional<QString>& uf) override { estados.push_back(uf); }
};

TEST_F(DadosEmpresaPageTest, ANewStateLoadsItsTaxTableAndTheSameStateDoesNot)
{
    // Joinville shares the state SC with floripa, and Curitiba is in PR: one move within a state
    // and one across.
    db().execute(QStringLiteral("INSERT INTO cidade (id_cidade, codigo_cidade, descricao, sigla_estado) VALUES "
                                "('joinville', 4209102, 'Joinville', 'SC'), ('curitiba', 4106902, 'Curitiba', 'PR')"));
    auto ncm = std::make_shared<NcmGravado>();
    // The recorder is shared with the test, which reads it after each save. The last argument
    // reports no catalogue setting, so the missing phone is accepted.
    DadosEmpresaController controller(std::make_shared<DadosEmpresaService>(), ncm, nullptr, nullptr,
                                      [] { return std::optional<bool>(); });
    controller.empresa.nome = QStringLiteral("Padaria");
    controller.empresa.cpfCnpj = QStringLiteral("52998224725");
    // The expected list is cumulative: SC after the first save, still just SC after Joinville,
    // then SC and PR after Curitiba.
    struct Passo {
        const char* cidade;
        std::vector<std::optional<QString>> esperado;
    };
    // The first save has no previous record: its state is new.
    for (const Passo& p : {Passo{"floripa", {QStringLiteral("SC")}}, Passo{"joinville", {QStringLiteral("SC")}},
                           Passo{"curitiba", {QStringLiteral("SC"), QStringLiteral("PR")}}}) {
        SCOPED_TRACE(p.cidade);
        // Only the id is given, so the save has to find the state from the cidade table by itself.
        controller.empresa.endereco.cidade = CidadeDto{.base = {.id = QString::fromLatin1(p.cidade)}};
        auto out = startTask(controller.save());
        ASSERT_TRUE(waitUntil([&] { return out->done; }, 5000));
        ASSERT_FALSE(out->error);
        EXPECT_EQ(ncm->estados, p.esperado);
        // The save must leave the controller with the chosen city, since the next one is compared
        // with it.
        ASSERT_TRUE(controller.empresa.endereco.cidade);
        EXPECT_EQ(controller.empresa.endereco.cidade->base.id, QString::fromLatin1(p.cidade));
    }
}

TEST(DadosEmpresaLogoTest, TheEditedLogoIsKeptAsItIsAndBadBytesAreRefused)
{
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray jpg;
    QBuffer buffer(&jpg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(img.save(&buffer, "JPG"));
    // JPEG is lossy, so decoding and encoding again would be likely to change the bytes. Equality
    // shows that the original data is handed back.
    EXPECT_EQ(DadosEmpresaPage::lerLogo(jpg), jpg);
    EXPECT_THROW(DadosEmpresaPage::lerLogo(QByteArray("não é imagem")), AppException);
}

namespace {

// A loopback port that was free a moment ago: connecting to it is refused.
int portaSemServidor()
{
    // The address is zero-filled, so its port is 0 and bind lets the system pick a free one. The
    // socket never listens and is closed before returning, so a connection is refused at once
    // instead of running into a timeout.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // Reads back which port the system picked; it comes in network byte order, hence the ntohs at
    // the end.
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// A bare install: the real seeded cities and a CEP service nobody answers.
class CadastroOfflineTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The cities come from the CSV loader here, not from a single hand-made row, because the
        // test searches the full list.
        CreationBatch::setCityRowsSource(&CidadeDataLoader::getScriptsInsertCidadesFromCsvFile);
        AppTheme::apply(CustomizacaoApp::padrao());
        // Set before the application starts, so the CEP service finds this address when it looks
        // for one.
        qputenv("CONSULTA_CEP_API_URL", QStringLiteral("http://127.0.0.1:%1/ceps/").arg(portaSemServidor()).toUtf8());
    }
    void TearDown() override
    {
        view.stop();
        // The environment belongs to the whole process and would carry over into the tests that
        // run afterwards.
        qunsetenv("CONSULTA_CEP_API_URL");
        DbTest::TearDown();
    }
    DadosEmpresaPage* pagina() { return qobject_cast<DadosEmpresaPage*>(view.router().currentPage()); }
    // Text of the error dialog on top, or an empty string when the top route is something else. It
    // also goes into the failure messages of the waits, to show which error blocked the flow.
    static QString textoDoDialogo()
    {
        auto* dialog = dynamic_cast<ErrorDialog*>(ModalRoute::top());
        if (!dialog) return QString();
        for (QLabel* l : dialog->findChildren<QLabel*>())
            if (l->objectName() == QStringLiteral("dialogContent")) return l->text();
        return QString();
    }
    RootView view;
};

}  // namespace

TEST_F(CadastroOfflineTest, TheCompanyIsRegisteredWithTheCepServerUnreachable)
{
    // A narrow window, so the registration is also exercised at a small size.
    view.start(std::make_shared<AppModule>(), QSize(400, 480));
    ASSERT_EQ(view.router().currentPath(), QStringLiteral("/apresentacao_aplicativo/"));
    QTest::mouseClick(findIn<QWidget>(view.router().currentPage(), QStringLiteral("Btn cadastrar empresa")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pagina() != nullptr; }, 3000));
    DadosEmpresaPage* page = pagina();
    settle();
    QTest::keyClicks(page->cpfCnpj()->edit(), QStringLiteral("52998224725"));
    QTest::keyClicks(page->nome()->edit(), QStringLiteral("Mercearia da Esquina"));
    QTest::keyClicks(page->email()->edit(), QStringLiteral("contato@esquina.com.br"));
    EnderecoWidget* endereco = page->enderecoWidget();
    QTest::keyClicks(endereco->logradouro()->edit(), QStringLiteral("Rua XV de Novembro"));

    // The lookup fails, says so, and leaves what was typed.
    endereco->cep()->edit()->setFocus();
    // No button is pressed: entering the eight digits is enough to start the lookup.
    QTest::keyClicks(endereco->cep()->edit(), QStringLiteral("88010400"));
    ASSERT_TRUE(waitUntil([&] { return dynamic_cast<ErrorDialog*>(ModalRoute::top()) != nullptr; }, 5000));
    EXPECT_EQ(textoDoDialogo(), QStringLiteral("Não foi possível consultar o CEP: sem conexão com o serviço de CEP.\n"
                                                "Preencha o endereço e escolha a cidade."));
    view.shot(QStringLiteral("empresa_offline_cep"), QStringLiteral("/tmp"));
    ModalRoute::top()->dismiss();
    // The fields are read after the search flag has dropped, so they can no longer be changed by
    // the lookup.
    ASSERT_TRUE(waitUntil([&] { return !endereco->procurando(); }, 5000));
    EXPECT_EQ(endereco->cep()->edit()->text(), QStringLiteral("88010-400"));
    EXPECT_EQ(endereco->logradouro()->text(), QStringLiteral("Rua XV de Novembro"));
    EXPECT_EQ(page->nome()->text(), QStringLiteral("Mercearia da Esquina"));

    // The city by hand, from the seeded list: the search is open, accents are ignored.
    QTest::mouseClick(endereco->cidade()->edit(), Qt::LeftButton);
    // Assigned inside the wait, at every poll, because the list page appears only after the click.
    // The state "rows" means that the cities are loaded and can be counted.
    DefaultListPage* lista = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        lista = dynamic_cast<DefaultListPage*>(view.router().currentPage());
        return lista && lista->bodyState() == QStringLiteral("rows");
    }, 5000)) << view.router().currentPath().toStdString();
    EXPECT_EQ(view.router().currentPath(), QStringLiteral("/configuracoes/cidade/buscar"));
    EXPECT_EQ(lista->listView()->model()->rowCount(), 5571);
    ASSERT_NE(lista->searchBar(), nullptr);
    // focusWidget() gives the page's own focus target, so the check does not depend on the window
    // being active.
    EXPECT_EQ(lista->focusWidget(), lista->searchBar()->field());
    QTest::keyClicks(lista->searchBar()->field(), QStringLiteral("florianopolis"));
    // Typed without the accent, the text must still find Florianópolis. A single match also makes
    // row 0 the right one to tap.
    ASSERT_TRUE(waitUntil([&] { return lista->listView()->model()->rowCount() == 1; }, 3000))
        << lista->listView()->model()->rowCount();
    view.shot(QStringLiteral("empresa_offline_cidades"), QStringLiteral("/tmp"));
    lista->tapRow(0);
    // The same page object comes back, so the values typed before the search are still in the
    // form.
    ASSERT_TRUE(waitUntil([&] { return pagina() == page; }, 3000));
    EXPECT_EQ(endereco->cidade()->text(), QStringLiteral("Florianópolis-SC"));

    QTest::keyClicks(endereco->numero()->edit(), QStringLiteral("120"));
    QTest::keyClicks(endereco->bairro()->edit(), QStringLiteral("Centro"));
    settle();
    QTest::mouseClick(findIn<QWidget>(page, QStringLiteral("btnScaffoldForm")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view.router().currentPath() == QStringLiteral("/operador/primeiros_passos"); }, 8000))
        << view.router().stackPaths().join(QLatin1Char(',')).toStdString() << textoDoDialogo().toStdString();
    auto* pular = view.router().currentPage()->findChild<QPushButton*>(QStringLiteral("PULAR"));
    ASSERT_TRUE(pular);
    settle();
    QTest::mouseClick(pular, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view.router().currentPath() == QStringLiteral("/dashboard/"); }, 8000))
        << view.router().stackPaths().join(QLatin1Char(',')).toStdString() << textoDoDialogo().toStdString();
    EXPECT_EQ(view.router().stackPaths(), QStringList{QStringLiteral("/dashboard/")});
    // The join proves that the saved id belongs to a city in the table. The test does not know
    // that id, so the city is recognised by its code.
    const auto linha = db().query(QStringLiteral("SELECT e.nome, e.cep, e.logradouro, c.codigo_cidade FROM dados_empresa e "
                                                 "JOIN cidade c ON c.id_cidade = e.id_cidade"));
    ASSERT_EQ(linha.size(), 1u);
    EXPECT_EQ(linha[0].value(QStringLiteral("nome")).toString(), QStringLiteral("Mercearia da Esquina"));
    // Unlike the document, the CEP is stored with its mask.
    EXPECT_EQ(linha[0].value(QStringLiteral("cep")).toString(), QStringLiteral("88010-400"));
    EXPECT_EQ(linha[0].value(QStringLiteral("logradouro")).toString(), QStringLiteral("Rua XV de Novembro"));
    EXPECT_EQ(linha[0].value(QStringLiteral("codigo_cidade")).toInt(), 4205407);

    // From the dashboard the company data is one tile and one entry away.
    settle();
    view.shot(QStringLiteral("47a_dashboard_400"), QStringLiteral("/tmp"));
    view.window.resize(1280, 720);
    settle();
    view.shot(QStringLiteral("47a_dashboard_1280"), QStringLiteral("/tmp"));
    // Back to the narrow size, since the rest of the walk is done there.
    view.window.resize(400, 480);
    settle();
    QWidget* config = findIn<QWidget>(view.router().currentPage(), QStringLiteral("BtnConfig"));
    ASSERT_NE(config, nullptr);
    PerformAction::setClock({});  // frees the 400 ms tap guard
    QTest::mouseClick(config->findChild<QToolButton*>(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view.router().currentPath() == QStringLiteral("/configuracoes/"); }, 3000));
    view.shot(QStringLiteral("configuracoes_400"), QStringLiteral("/tmp"));
    QWidget* dados = findIn<QWidget>(view.router().currentPage(), QStringLiteral("Dados da empresa"));
    ASSERT_NE(dados, nullptr);
    // The second tap follows soon after the first and would fall within the same guard.
    PerformAction::setClock({});
    QTest::mouseClick(dados, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pagina() && pagina()->nome()->text() == QStringLiteral("Mercearia da Esquina"); }, 3000));
}

// At the smallest window: a failed save shows the highest invalid field, not one further down,
// and the document being typed stays in view when "Razão social" appears above it.
TEST_F(DadosEmpresaPageTest, TheFormShowsItsFirstInvalidFieldAndKeepsTheTypedOneInView)
{
    // In a window this small the form does not fit, which the scrolling checks below depend on.
    view.start(std::make_shared<AppModule>(), QSize(400, 480));
    QTest::mouseClick(findIn<QWidget>(view.router().currentPage(), QStringLiteral("Btn cadastrar empresa")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pagina() != nullptr; }, 3000));
    DadosEmpresaPage* page = pagina();
    settle();
    auto* scroll = findIn<QScrollArea>(page, QStringLiteral("formScroll"));
    ASSERT_NE(scroll, nullptr);
    // Translates the widget's rectangle to viewport coordinates and requires the whole of it to be
    // inside; a field cut at the edge does not count as in view.
    auto emVista = [&](QWidget* w) {
        const QRect r(w->mapTo(scroll->viewport(), QPoint()), w->size());
        return scroll->viewport()->rect().contains(r);
    };

    // Typing the document near the bottom of the view: the legal name appears above it.
    scroll->verticalScrollBar()->setValue(0);
    page->cpfCnpj()->edit()->setFocus();
    // With no margins it scrolls just as far as needed. Coming from the top, a field further down
    // ends at the lower edge, where a new field above would push it out of view.
    scroll->ensureWidgetVisible(page->cpfCnpj(), 0, 0);
    settle();
    QTest::keyClicks(page->cpfCnpj()->edit(), QStringLiteral("11222333000181"));
    settle();
    ASSERT_TRUE(page->razaoSocial()->isVisible());
    EXPECT_TRUE(emVista(page->cpfCnpj()->edit()));
    shot(QStringLiteral("empresa_cnpj_400"));

    // An invalid CNPJ above an empty city: the save goes to the document, the first one.
    digitar(page->cpfCnpj()->edit(), QStringLiteral("11222333000100"));
    digitar(page->razaoSocial()->edit(), QStringLiteral("Mercearia Ltda"));
    digitar(page->nome()->edit(), QStringLiteral("Mercearia"));
    // Moves the document away before saving; if it were already in view, the check afterwards
    // would prove nothing.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settle();
    QTest::mouseClick(findIn<QWidget>(page, QStringLiteral("btnScaffoldForm")), Qt::LeftButton);
    settle();
    // The base 112223330001 needs the check digits 81, so the typed 00 is refused even though the
    // length is right.
    EXPECT_EQ(page->cpfCnpj()->errorText(), QStringLiteral("CPF/CNPJ inválido"));
    // The city must be invalid too; with a single error there would be no first one to choose.
    EXPECT_EQ(page->enderecoWidget()->cidade()->errorText(), QStringLiteral("Campo obrigatório"));
    EXPECT_EQ(page->primeiroInvalido(), page->cpfCnpj());
    EXPECT_TRUE(emVista(page->cpfCnpj()));
    // The failed save also puts the cursor in the field to correct, not just in view.
    EXPECT_EQ(page->focusWidget(), page->cpfCnpj()->edit());
    shot(QStringLiteral("empresa_primeiro_invalido_400"));
}
