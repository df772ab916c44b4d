/*
 * Tests listing, searching, saving and deleting operators, first through the controllers and then
 * through the real pages. The list controller and the edit controllers share the operator service,
 * the settings and the session. A save or deletion is told to the list and ends in one of the
 * exits the fixture records, so a test can check the table, the session and the way out together.
 * The last test drives the list, the form and the first steps page in a window, at two sizes over
 * one database.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest/QTest>

#include "app_controller.h"
#include "app_module.h"
#include "db_test.h"
#include "modules/app_config/app_config_service.h"
#include "modules/operador/cadastro/operador_busca_controller.h"
#include "modules/operador/cadastro/operador_cadastro_controller.h"
#include "modules/operador/cadastro/operador_cadastro_page.h"
#include "modules/operador/login/login_repository_local.h"
#include "modules/operador/services/operador_service.h"
#include "root_view.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/form/senha_form_field_widget.h"
#include "shared/components/list/default_list.h"
#include "shared/sqflite/sqlite_database.h"

namespace {

// Runs a task to its end from ordinary code: waits on the event loop, then throws again whatever
// the task threw, so falhaDe can wrap it, or returns the value.
template <typename T>
T esperar(QCoro::Task<T> task)
{
    auto out = startTask(std::move(task));
    waitUntil([&] { return out->done; }, 5000);
    if (out->error) std::rethrow_exception(out->error);
    // A Task<void> has no value, and the return must not even be compiled for it.
    if constexpr (!std::is_void_v<T>) return *out->value;
}

template <typename F>
QString falhaDe(F&& f)
{
    try {
        f();
        return {};
    } catch (const AppException& e) {
        return e.message();
    }
}

// Texts of all labels under w at any depth, so a failed wait can print what a dialog left open
// says.
QString textosDe(QWidget* w)
{
    QStringList t;
    for (QLabel* l : w->findChildren<QLabel*>()) t << l->text();
    return t.join(QLatin1Char('|'));
}

// Key presses carrying the text: QTest's own key clicks take ASCII only and the names have accents.
void digitar(QWidget* w, const QString& texto)
{
    for (const QChar ch : texto) {
        // The letter travels only in the event's text, with no key code, so "é" works like "e".
        // sendEvent delivers before it returns, so the events can live on the stack.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

OperadorDto operador(const QString& nome, const QString& login, EnumFuncaoOperador funcao)
{
    OperadorDto o;
    o.nome = nome;
    o.login = login;
    o.senha = QStringLiteral("s-") + login;
    o.funcao = funcao;
    return o;
}

// Builds the list controller and the services each test shares, and records the effects a
// controller has on others: changes told to the list go into avisos, ways out of the page into
// saidas, in the order they happen.
class OperadorCadastroTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        operadores = std::make_shared<OperadorService>();
        config = std::make_shared<AppConfigService>(std::make_shared<AppConfigRepositoryLocal>(),
                                                    std::make_shared<AppConfigDefaultUfRepositoryLocal>());
        AppConfigDto c;
        config->saveOrUpdate(c);
        app = std::make_unique<AppController>(config, [] { return QVariantMap{}; });
        // Asks the table at each call, so the answer changes as soon as the first operator is
        // saved.
        app->fontes.semOperadores = [o = operadores] { return o->getAll().empty(); };
        lista = std::make_shared<OperadorBuscaController>(operadores, app.get());
        // The second half of the pair is true for a deletion and false for a save.
        lista->setOnDataChangedListener([this](const OperadorDto& o, bool deleted) { avisos.push_back({o, deleted}); });
    }
    // A page's controller with its way out recorded.
    std::unique_ptr<OperadorCadastroController> cadastro(std::optional<OperadorDto> editar = std::nullopt)
    {
        auto c = std::make_unique<OperadorCadastroController>(operadores, lista, config, app.get());
        c->navegacao.fechar = [this] { saidas << QStringLiteral("fechar"); };
        c->navegacao.proximaEtapa = [this] { saidas << QStringLiteral("dashboard"); };
        c->navegacao.abrirLogin = [this] { saidas << QStringLiteral("login"); };
        // Comes before load(), so that load() already knows which operator is edited; without one,
        // the controller makes a new operator.
        if (editar) c->editar(*editar);
        esperar(c->load());
        return c;
    }
    QString salvar(OperadorCadastroController& c, const QString& nome, const QString& login, const QString& senha,
                   EnumFuncaoOperador funcao = EnumFuncaoOperador::admin)
    {
        // The setters are called directly, not through a form, and a save with formChanged false
        // writes nothing, so the flag is set by hand.
        c.formChanged = true;
        c.setNome(nome);
        c.setLogin(login);
        c.setSenha(senha);
        c.setFuncao(funcao);
        return falhaDe([&] { esperar(c.save()); });
    }
    int linhas() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM operador")).toInt(); }

    std::shared_ptr<OperadorService> operadores;
    std::shared_ptr<AppConfigService> config;
    std::unique_ptr<AppController> app;
    std::shared_ptr<OperadorBuscaController> lista;
    std::vector<std::pair<OperadorDto, bool>> avisos;
    QStringList saidas;
};

TEST_F(OperadorCadastroTest, ListSortsSearchesAndMarksTheLoggedOperator)
{
    for (const char* nome : {"Érica Souza", "joão da silva", "Ana", "Silvana João"}) {
        // The login is the first three characters of the name, so "Ana" has the login "Ana" that
        // the next lookup uses.
        OperadorDto o = operador(QString::fromUtf8(nome), QString::fromUtf8(nome).left(3), EnumFuncaoOperador::admin);
        operadores->saveOrUpdate(o);
    }
    OperadorDto ana = *operadores->getByLogin(QStringLiteral("Ana"));
    app->operador = ana;
    const std::vector<OperadorDto> todos = esperar(lista->fetch());
    QStringList nomes;
    for (const OperadorDto& o : todos) nomes << *o.nome;
    // Case and accents do not count in the order. By character code it would be Ana, Silvana João,
    // joão da silva, Érica Souza.
    EXPECT_EQ(nomes, QStringList({QStringLiteral("Ana"), QStringLiteral("Érica Souza"), QStringLiteral("joão da silva"),
                                  QStringLiteral("Silvana João")}));
    EXPECT_TRUE(todos[0].logado);
    EXPECT_FALSE(todos[1].logado);

    // Each word of the search has to occur somewhere in the name, in whatever order, ignoring case
    // and accents. So "silva joão" finds "joão da silva" and also "Silvana João", where "silva" is
    // part of a word, while "joão souza" finds nobody because no name has both. A blank search
    // keeps all four.
    struct Caso {
        QString busca;
        int achados;
    } casos[] = {{QString(), 4}, {QStringLiteral("  "), 4}, {QStringLiteral("JOAO silva"), 2}, {QStringLiteral("silva joão"), 2},
                 {QStringLiteral("erica"), 1}, {QStringLiteral("joão souza"), 0}, {QStringLiteral("silvana"), 1}};
    for (const Caso& k : casos) EXPECT_EQ(lista->where(todos, k.busca).size(), size_t(k.achados)) << k.busca.toStdString();

    const ListTile t = OperadorBuscaController::tile(todos[1]);
    EXPECT_EQ(t.leading, QStringLiteral("É"));
    EXPECT_EQ(t.subtitle, QStringLiteral("Administrador"));
    EXPECT_EQ(OperadorBuscaController::tile(todos[0]).trailing, QStringLiteral("Logado"));
    EXPECT_EQ(t.trailing, QString());
}

TEST_F(OperadorCadastroTest, TheFirstOperatorBecomesTheLoggedInAndRememberedOne)
{
    auto c = cadastro();
    EXPECT_EQ(salvar(*c, QStringLiteral("Maria"), QStringLiteral("  maria "), QStringLiteral("m1")), QString());
    const OperadorDto maria = *operadores->getByLogin(QStringLiteral("maria"));  // stored trimmed
    EXPECT_EQ(app->operador.value()->base.id, maria.base.id);
    EXPECT_EQ(config->getFirst()->idOperador, maria.base.id);
    EXPECT_EQ(config->getFirst()->senhaOperadorLogado, QStringLiteral("m1"));
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_FALSE(avisos[0].second);
    EXPECT_EQ(saidas, QStringList({QStringLiteral("fechar")}));

    // A second one leaves the session alone.
    c = cadastro();
    // The session already belongs to Maria, an administrator, so a cashier can be saved here.
    EXPECT_EQ(salvar(*c, QStringLiteral("Caio"), QStringLiteral("caio"), QStringLiteral("c1"), EnumFuncaoOperador::caixa), QString());
    EXPECT_EQ(app->operador.value()->login, QStringLiteral("maria"));
    EXPECT_EQ(config->getFirst()->idOperador, maria.base.id);

    // Nothing changed: closes, writes nothing.
    const int antes = linhas();
    c = cadastro(maria);
    saidas.clear();
    // save() is called directly, since salvar would set formChanged.
    EXPECT_EQ(falhaDe([&] { esperar(c->save()); }), QString());
    EXPECT_EQ(saidas, QStringList({QStringLiteral("fechar")}));
    EXPECT_EQ(linhas(), antes);

    // Editing with both password fields empty keeps the stored password; a new one reaches
    // the remembered password.
    c = cadastro(maria);
    EXPECT_EQ(salvar(*c, QStringLiteral("Maria R."), QStringLiteral("maria"), QString()), QString());
    EXPECT_TRUE(operadores->getByLoginAndSenha(QStringLiteral("maria"), QStringLiteral("m1")));
    // Read again from the table, because maria still holds the data from before the edit above.
    c = cadastro(*operadores->getByLogin(QStringLiteral("maria")));
    EXPECT_EQ(salvar(*c, QStringLiteral("Maria R."), QStringLiteral("maria"), QStringLiteral("m2")), QString());
    EXPECT_TRUE(operadores->getByLoginAndSenha(QStringLiteral("maria"), QStringLiteral("m2")));
    EXPECT_EQ(config->getFirst()->senhaOperadorLogado, QStringLiteral("m2"));

    // The records' own refusals come through unchanged.
    c = cadastro();
    EXPECT_EQ(salvar(*c, QStringLiteral("Outra"), QStringLiteral("maria"), QStringLiteral("x")), QStringLiteral("Já existe um usuário com esse login."));
}

TEST_F(OperadorCadastroTest, OnlyAnAdministratorSavesOrDeletes)
{
    OperadorDto admin = operador(QStringLiteral("Admin"), QStringLiteral("admin"), EnumFuncaoOperador::admin);
    operadores->saveOrUpdate(admin);
    for (EnumFuncaoOperador f : {EnumFuncaoOperador::caixa, EnumFuncaoOperador::atendente}) {
        OperadorDto o = operador(QStringLiteral("Fulano"), QStringLiteral("f") + QString::number(int(f)), f);
        // The service saves without asking who is logged in; the refusals below come from the
        // controller.
        o = operadores->saveOrUpdate(o);
        app->operador = o;
        const QString funcao = f == EnumFuncaoOperador::caixa ? QStringLiteral("caixa") : QStringLiteral("atendente");
        const int antes = linhas();
        // The operator opens their own record, and is refused all the same.
        auto c = cadastro(o);
        EXPECT_EQ(salvar(*c, QStringLiteral("Eu"), o.login, QString(), f),
                  QStringLiteral("Usuário %1 não tem permissão para salvar ou editar outro usuário.").arg(funcao));
        EXPECT_EQ(falhaDe([&] { esperar(c->deleteRecord()); }),
                  QStringLiteral("Usuário %1 não tem permissão para excluir outro usuário.").arg(funcao));
        EXPECT_EQ(linhas(), antes);
        EXPECT_TRUE(operadores->getByLogin(o.login));
    }
}

TEST_F(OperadorCadastroTest, DeletingTheRememberedOperatorLogsOutAndOpensTheLogin)
{
    auto c = cadastro();
    ASSERT_EQ(salvar(*c, QStringLiteral("Maria"), QStringLiteral("maria"), QStringLiteral("m1")), QString());
    // Bia keeps the table from becoming empty, so after the deletion there is still someone who
    // can log in.
    c = cadastro();
    ASSERT_EQ(salvar(*c, QStringLiteral("Bia"), QStringLiteral("bia"), QStringLiteral("b1")), QString());
    const OperadorDto maria = *operadores->getByLogin(QStringLiteral("maria"));
    saidas.clear();
    avisos.clear();
    c = cadastro(maria);
    EXPECT_TRUE(c->ehOperadorLembrado());
    EXPECT_EQ(falhaDe([&] { esperar(c->deleteRecord()); }), QString());
    EXPECT_FALSE(operadores->getByLogin(QStringLiteral("maria")));
    EXPECT_FALSE(app->operador.value());
    EXPECT_FALSE(config->getFirst()->idOperador);
    // The login is opened before the page is closed, and the comparison holds the code to that
    // order.
    EXPECT_EQ(saidas, QStringList({QStringLiteral("login"), QStringLiteral("fechar")}));
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_TRUE(avisos[0].second);
}

TEST_F(OperadorCadastroTest, FirstStepsSkipOrCreateTheAdministrator)
{
    auto c = cadastro();
    c->primeirosPassos = true;
    // Off: "Continuar" only goes on.
    c->formChanged = true;
    // The form counts as changed, yet nothing is saved while user control is switched off.
    EXPECT_EQ(falhaDe([&] { esperar(c->save()); }), QString());
    EXPECT_EQ(saidas, QStringList({QStringLiteral("dashboard")}));
    EXPECT_EQ(linhas(), 0);

    saidas.clear();
    c = cadastro();
    c->primeirosPassos = true;
    // Switched on, the same save stores the administrator, logs them in and goes on to the next
    // step, not through fechar.
    c->setHabilitarControleUsuariosPrimeirosPassos(true);
    EXPECT_EQ(salvar(*c, QStringLiteral("Dona"), QStringLiteral("dona"), QStringLiteral("d1")), QString());
    EXPECT_EQ(saidas, QStringList({QStringLiteral("dashboard")}));
    EXPECT_EQ(app->operador.value()->login, QStringLiteral("dona"));
    EXPECT_EQ(operadores->getByLogin(QStringLiteral("dona"))->funcao, EnumFuncaoOperador::admin);
}

// The screens over the real root module.
class Painel : public Module {
public:
    std::vector<ModuleRoute> routes() const override
    {
        return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs&) {
            auto* w = new QLabel(QStringLiteral("painel"));
            w->setObjectName(QStringLiteral("painel"));
            return w;
        })};
    }
};
class Raiz : public AppModule {
public:
    std::vector<ModuleRoute> routes() const override
    {
        auto r = AppModule::routes();
        r.push_back(ModuleRoute::nested(QStringLiteral("/dashboard"), [] { return std::make_shared<Painel>(); }));
        return r;
    }
};

TEST_F(OperadorCadastroTest, ListAndEditPagesByKeyboard)
{
    // Both sizes share one database: the first pass starts with no operator and ends with one, the
    // second goes from one to two. Checks that depend on this compare with antes instead of a
    // fixed number.
    for (const QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
        SCOPED_TRACE(tamanho.width());
        const QString sufixo = QStringLiteral("_%1").arg(tamanho.width());
        RootView view;
        view.start(std::make_shared<Raiz>(), tamanho);
        // Once operators exist only a logged-in administrator manages them: the one saved at the first size.
        for (const OperadorDto& o : operadores->getAll())
            if (o.funcao == EnumFuncaoOperador::admin) view.widget->controller().operador = o;
        view.router().navigate(QStringLiteral("/operador/"));
        DefaultList<OperadorDto>* page = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // DefaultList is a template, and moc accepts no Q_OBJECT in templates, so qobject_cast
            // cannot name this type.
            page = dynamic_cast<DefaultList<OperadorDto>*>(view.router().currentPage());
            return page && page->bodyState() != QStringLiteral("loading");
        }, 5000));
        settle();
        if (page->full().empty()) {
            EXPECT_EQ(page->bodyState(), QStringLiteral("empty"));
            view.shot(QStringLiteral("operadores_vazio") + sufixo, QStringLiteral("/tmp"));
        }
        const size_t antes = page->full().size();

        // The add button, then every field by keyboard.
        QTest::mouseClick(page->fab(), Qt::LeftButton);
        OperadorCadastroPage* cad = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (cad = qobject_cast<OperadorCadastroPage*>(view.router().currentPage())) != nullptr; }, 5000));
        settle();
        // With no operator yet only "Administrador" can be chosen.
        EXPECT_EQ(cad->funcao(1)->isEnabled(), antes > 0);
        cad->nome()->edit()->setFocus();
        // The helper above types the name because of its "é"; the login is plain ASCII, so QTest
        // can type it.
        digitar(cad->nome()->edit(), QStringLiteral("Zélia ") + QString::number(tamanho.width()));
        QTest::keyClick(cad->nome()->edit(), Qt::Key_Return);
        // From here the keys go to whichever widget has the focus, so the test also proves that
        // Return moves through name, login, password and confirmation in turn.
        EXPECT_EQ(QApplication::focusWidget(), cad->login()->edit());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("zelia") + QString::number(tamanho.width()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), cad->senha()->edit());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("z1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Differs from the "z1" typed before, which gives the confirmation error below.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("z2"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Selected first so the typed digits replace what the field holds. 12000 is over the
        // maximum of 100 even if the last two digits count as decimals, 120,00.
        cad->comissao()->edit()->selectAll();
        QTest::keyClicks(cad->comissao()->edit(), QStringLiteral("12000"));
        esperar(cad->save());
        settle();
        EXPECT_EQ(cad->confirmacao()->errorText(), QStringLiteral("Senha de confirmação errada"));
        EXPECT_EQ(cad->comissao()->errorText(), QStringLiteral("O valor máximo é 100"));
        view.shot(QStringLiteral("operador_novo") + sufixo, QStringLiteral("/tmp"));
        cad->confirmacao()->edit()->setText(QStringLiteral("z1"));
        cad->comissao()->edit()->setText(QStringLiteral("5,50"));
        QTest::mouseClick(cad->salvarButton(), Qt::LeftButton);
        // The list page stayed alive under the form, so coming back means the very same pointer.
        // If the wait fails, the text of the open dialog is printed.
        ASSERT_TRUE(waitUntil([&] { return view.router().currentPage() == page; }, 5000))
            << (ModalRoute::top() ? textosDe(ModalRoute::top()).toStdString() : std::string("no dialog"));
        settle();
        // The list has to take in the new operator by itself; nothing here reloads it.
        EXPECT_EQ(page->full().size(), antes + 1);
        EXPECT_DOUBLE_EQ(operadores->getByLogin(QStringLiteral("zelia") + QString::number(tamanho.width()))->comissaoPercentual, 5.5);
        view.shot(QStringLiteral("operadores_lista") + sufixo, QStringLiteral("/tmp"));

        // Editing: the stored password is never shown.
        page->tapRow(0);
        // cad still points at the earlier form until the first poll assigns it again, so it is
        // read only after the wait.
        ASSERT_TRUE(waitUntil([&] { return (cad = qobject_cast<OperadorCadastroPage*>(view.router().currentPage())) != nullptr; }, 5000));
        settle();
        EXPECT_TRUE(cad->senha()->text().isEmpty());
        EXPECT_TRUE(cad->confirmacao()->text().isEmpty());
        EXPECT_FALSE(cad->nome()->text().isEmpty());
        EXPECT_TRUE(cad->excluirButton() && cad->excluirButton()->isVisible());
        view.shot(QStringLiteral("operador_editar") + sufixo, QStringLiteral("/tmp"));
        // Nothing was changed in the form, so going back leads straight to the list.
        view.router().maybePop();
        ASSERT_TRUE(waitUntil([&] { return view.router().currentPage() == page; }, 5000));

        // First steps.
        view.router().navigate(QStringLiteral("/operador/primeiros_passos"), {{QStringLiteral("pode_salvar_usuario_como_caixa_ou_atendente"), false}});
        ASSERT_TRUE(waitUntil([&] { return (cad = qobject_cast<OperadorCadastroPage*>(view.router().currentPage())) != nullptr; }, 5000));
        settle();
        ASSERT_TRUE(cad->habilitar());
        EXPECT_FALSE(cad->habilitar()->isChecked());
        EXPECT_FALSE(cad->nome()->edit()->isEnabled());
        EXPECT_TRUE(cad->pular()->isVisible());
        // Opened with pode_salvar_usuario_como_caixa_ou_atendente false, the page has no buttons
        // for the function: funcao(0) is null.
        EXPECT_FALSE(cad->funcao(0));
        view.shot(QStringLiteral("operador_primeiros_passos") + sufixo, QStringLiteral("/tmp"));
        cad->habilitar()->setFocus();
        QTest::keyClick(cad->habilitar(), Qt::Key_Space);
        EXPECT_TRUE(cad->nome()->edit()->isEnabled());
        QTest::mouseClick(cad->pular(), Qt::LeftButton);
        // Skipping asks first; dismissing the question leaves the user on the same page.
        ASSERT_TRUE(waitUntil([] { return ModalRoute::top() != nullptr; }, 5000));
        settle();
        view.shot(QStringLiteral("operador_pular") + sufixo, QStringLiteral("/tmp"));
        ModalRoute::top()->dismiss();
        settle();
        EXPECT_EQ(view.router().currentPage(), cad);
    }
}

}  // namespace
