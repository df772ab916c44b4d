/*
 * Covers what saving operators and permissions does when a centralised base is active, then drives
 * the permissions page from clicks to the stored row. With the base active, a save passes local
 * validation, goes to the remote service and stores the copy that comes back; a failure at either
 * step leaves the tables as they were. A password reset takes another path: it is written locally
 * and leaves an entry in the sincronizacao table. Whether the base is active is shared state set
 * through BaseCentralizadaContext::install, so tests switch it on midway and the fixture clears it
 * afterwards. The remote side is played by in-memory services that can be told to fail.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest/QTest>

#include "app_controller.h"
#include "app_module.h"
#include "db_test.h"
#include "modules/operador/permissoes/components/limite_desconto_form_field.h"
#include "modules/operador/permissoes/permissoes_page.h"
#include "modules/operador/services/i_operador_sinc_service.h"
#include "modules/operador/services/i_permissoes_sinc_service.h"
#include "modules/operador/services/operador_service.h"
#include "modules/operador/services/permissoes_service.h"
#include "root_view.h"
#include "shared/components/form/checkbox_form_field.h"
#include "shared/exceptions/app_exception.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/sqlite_database.h"

namespace {

// Gives back the message of an AppException, or an empty string when f succeeds; other exception
// types pass through and fail the test.
template <typename F>
QString erroDe(F&& f)
{
    try {
        f();
        return {};
    } catch (const AppException& e) {
        return e.message();
    }
}

// The name is the login in capitals, so 'caixa' is stored as 'CAIXA' and a name changed by the
// remote side is easy to tell apart.
OperadorDto novoOperador(const QString& login, const QString& senha, EnumFuncaoOperador funcao)
{
    OperadorDto o;
    o.nome = login.toUpper();
    o.login = login;
    o.senha = senha;
    o.funcao = funcao;
    return o;
}

// Installing an instance is enough to make the services treat the base as active; with none
// installed they save locally.
class BaseAtiva : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return QStringLiteral("dispositivo-1"); }
};

// The centralised base's side: answers with its copy (a new name, to show that copy is stored)
// or fails.
struct OperadoresRemotos : IOperadorSincService {
    bool falhar = false;
    int chamadas = 0;
    OperadorDto responder(const OperadorDto& o)
    {
        // Counted before the failure check, so failed attempts are included. Tests that look for
        // the absence of a call must compare with an earlier reading.
        ++chamadas;
        if (falhar) throw AppException(QStringLiteral("Servidor indisponível."));
        OperadorDto r = o;
        r.nome = o.nome.value_or(QString()) + QStringLiteral(" (nuvem)");
        return r;
    }
    OperadorDto post(const OperadorDto& o) override { return responder(o); }
    OperadorDto put(const OperadorDto& o) override { return responder(o); }
};

// Echoes the record unchanged, and put goes through post so that falhar governs both operations.
struct PermissoesRemotas : IPermissoesSincService {
    bool falhar = false;
    PermissoesDto post(const PermissoesDto& p) override
    {
        if (falhar) throw AppException(QStringLiteral("Servidor indisponível."));
        return p;
    }
    PermissoesDto put(const PermissoesDto& p) override { return post(p); }
};

class SincTest : public DbTest {
protected:
    void TearDown() override
    {
        // The installed context outlives the test object, so without this reset the following
        // tests would run with an active base.
        BaseCentralizadaContext::install(nullptr);
        DbTest::TearDown();
    }
    int contar(const QString& sql) { return db().scalar(sql).toInt(); }
};

TEST_F(SincTest, OperatorHooksStoreTheServersCopyAndAFailureWritesNothing)
{
    // The test and the service share this object, which lets the test switch falhar and read
    // chamadas while the service is using it.
    auto remoto = std::make_shared<OperadoresRemotos>();
    OperadorService service(nullptr, remoto);
    OperadorDto admin = novoOperador(QStringLiteral("admin"), QStringLiteral("a1"), EnumFuncaoOperador::admin);

    // Inactive base: no call, stored as given.
    service.saveOrUpdate(admin);
    EXPECT_EQ(remoto->chamadas, 0);
    EXPECT_EQ(*service.getByLogin(QStringLiteral("admin"))->nome, QStringLiteral("ADMIN"));

    // The service was built before this call and still changes its behaviour, so it looks the
    // context up when saving, not when constructed.
    BaseCentralizadaContext::install(std::make_shared<BaseAtiva>());
    OperadorDto caixa = novoOperador(QStringLiteral("caixa"), QStringLiteral("c1"), EnumFuncaoOperador::caixa);
    service.saveOrUpdate(caixa);
    // The local row holds the server's answer, not what was sent: 'CAIXA' went out and 'CAIXA
    // (nuvem)' was stored.
    EXPECT_EQ(*service.getByLogin(QStringLiteral("caixa"))->nome, QStringLiteral("CAIXA (nuvem)"));

    // A failing call, a record the local rules refuse, and no sync service at all: nothing written.
    remoto->falhar = true;
    OperadorDto outro = novoOperador(QStringLiteral("outro"), QStringLiteral("o1"), EnumFuncaoOperador::caixa);
    EXPECT_EQ(erroDe([&] { service.saveOrUpdate(outro); }), QStringLiteral("Servidor indisponível."));
    // outro is a new record and this one is already stored, so the failure is tried on both an
    // insert and an update.
    OperadorDto alterado = *service.getByLogin(QStringLiteral("caixa"));
    alterado.nome = QStringLiteral("Mudou");
    EXPECT_EQ(erroDe([&] { service.saveOrUpdate(alterado); }), QStringLiteral("Servidor indisponível."));
    remoto->falhar = false;
    // The remote side works again from here, so an unchanged count shows that local validation
    // refused the record before any call was made.
    const int antes = remoto->chamadas;
    OperadorDto semNome = novoOperador(QStringLiteral("x"), QStringLiteral("x"), EnumFuncaoOperador::caixa);
    semNome.nome = QStringLiteral(" ");
    EXPECT_EQ(erroDe([&] { service.saveOrUpdate(semNome); }), QStringLiteral("Informe o nome do usuário"));
    EXPECT_EQ(remoto->chamadas, antes);
    // With the base active, a service that has no remote side refuses to save; it does not fall
    // back to a local write that the server would never hear of.
    OperadorService semSinc;
    OperadorDto terceiro = novoOperador(QStringLiteral("t"), QStringLiteral("t1"), EnumFuncaoOperador::caixa);
    EXPECT_EQ(erroDe([&] { semSinc.saveOrUpdate(terceiro); }),
              QStringLiteral("A sincronização de usuários com a base centralizada não está disponível."));

    // The two rows are admin and caixa, the saves that succeeded.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM operador")), 2);
    EXPECT_EQ(*service.getByLogin(QStringLiteral("caixa"))->nome, QStringLiteral("CAIXA (nuvem)"));
}

TEST_F(SincTest, PasswordResetIsOneLocalWriteQueuedOnlyWhileTheBaseIsActive)
{
    auto remoto = std::make_shared<OperadoresRemotos>();
    OperadorService service(nullptr, remoto);
    OperadorDto admin = novoOperador(QStringLiteral("admin"), QStringLiteral("a1"), EnumFuncaoOperador::admin);
    service.saveOrUpdate(admin);
    OperadorDto caixa = novoOperador(QStringLiteral("caixa"), QStringLiteral("c1"), EnumFuncaoOperador::caixa);
    service.saveOrUpdate(caixa);

    // caixa kept its identity from the save above, so the reset changes that row.
    caixa.senha = QStringLiteral("nova");
    service.redefinirSenha(caixa);
    EXPECT_TRUE(service.getByLoginAndSenha(QStringLiteral("caixa"), QStringLiteral("nova")));
    EXPECT_FALSE(service.getByLoginAndSenha(QStringLiteral("caixa"), QStringLiteral("c1")));
    // With the base inactive the reset leaves nothing in the queue.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM sincronizacao")), 0);

    BaseCentralizadaContext::install(std::make_shared<BaseAtiva>());
    caixa.senha = QStringLiteral("outra");
    service.redefinirSenha(caixa);
    EXPECT_EQ(remoto->chamadas, 0);  // no hook: the loop sends the queued change
    const auto fila = db().query(QStringLiteral("SELECT nome_entidade, id_entidade, operacao, data_hora FROM sincronizacao"));
    // One entry and not two: activating the base does not queue the earlier reset after the fact.
    // The entry names the record and the operation.
    ASSERT_EQ(fila.size(), 1u);
    EXPECT_EQ(fila[0].text(u"nome_entidade"), QStringLiteral("operador"));
    EXPECT_EQ(fila[0].text(u"id_entidade"), *caixa.base.id);
    EXPECT_EQ(fila[0].text(u"operacao"), QStringLiteral("update"));
    EXPECT_FALSE(fila[0].text(u"data_hora").isEmpty());

    // The triggers still hold, and a refused reset queues nothing.
    admin.funcao = EnumFuncaoOperador::caixa;
    EXPECT_EQ(erroDe([&] { service.redefinirSenha(admin); }),
              QStringLiteral("Pelo menos um dos usuários cadastrados deve ser administrador."));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM sincronizacao")), 1);
    EXPECT_TRUE(service.getByLoginAndSenha(QStringLiteral("admin"), QStringLiteral("a1")));
}

TEST_F(SincTest, PermissionsHookFailureKeepsTheStoredRow)
{
    auto remoto = std::make_shared<PermissoesRemotas>();
    PermissoesService service(nullptr, remoto);
    BaseCentralizadaContext::install(std::make_shared<BaseAtiva>());
    PermissoesDto p;
    p.validarCancelamentos = true;
    service.saveOrUpdate(p);
    ASSERT_TRUE(service.getFirst());

    remoto->falhar = true;
    // Read back from the table, so the refused save is an update of the existing row. The flag
    // must still be true and the count still 1.
    PermissoesDto mudado = *service.getFirst();
    mudado.validarCancelamentos = false;
    EXPECT_EQ(erroDe([&] { service.saveOrUpdate(mudado); }), QStringLiteral("Servidor indisponível."));
    EXPECT_TRUE(service.getFirst()->validarCancelamentos);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM permissoes_operadores")), 1);
}

// The page through the real root view.
class PermissoesPageTest : public SincTest {
protected:
    // Starts the view on the first call and just pushes the page on later ones, so a test can
    // reopen it in the same running application. Each call gives a new pointer, and the result
    // must be checked before use because the wait can time out.
    PermissoesPage* abrir(RootView& view)
    {
        if (!view.started()) view.start(std::make_shared<AppModule>(), QSize(900, 700));
        // Opened over another page, as the settings menu opens it, so saving can close it.
        abertas.push_back(startTask(view.router().push(QStringLiteral("/permissoes/"))));
        PermissoesPage* p = nullptr;
        // The page can be current before its form exists, so the wait also requires the limit
        // field. qobject_cast gives null while another page is on top, which keeps the polling
        // going for up to 5000 ms.
        waitUntil([&] { return (p = qobject_cast<PermissoesPage*>(view.router().currentPage())) && p->limite(); }, 5000);
        settle();
        return p;
    }
    void salvar(PermissoesPage* page)
    {
        // Goes through the real button, so the form's validation runs before the service. Closing
        // the page may take longer than settle(), which is why callers wait for it separately.
        QTest::mouseClick(page->salvarButton(), Qt::LeftButton);
        settle();
    }
    // Holds the outcome of each push for as long as the fixture lives, since the pages stay open
    // after abrir returns.
    std::vector<std::shared_ptr<Outcome<QVariant>>> abertas;
    QString erroLimite(PermissoesPage* page) { return page->limite()->errorText().value_or(QString()); }
};

TEST_F(PermissoesPageTest, FreshDatabaseOpensClearAndASaveAppliesAtOnce)
{
    RootView view;
    PermissoesPage* page = abrir(view);
    ASSERT_TRUE(page);
    // No permissions row exists yet, so the page has to open on defaults: nothing ticked, a limit
    // of 0,00 and no pending change.
    for (CheckboxFormField* f : {page->cancelamentos(), page->reimpressao(), page->transferencia(), page->complemento(),
                                 page->desconto()})
        EXPECT_FALSE(f->checkBox()->isChecked());
    EXPECT_EQ(page->limite()->edit()->text(), QStringLiteral("0,00"));
    EXPECT_FALSE(page->limite()->edit()->isEnabled());
    EXPECT_FALSE(page->controller().formChanged);

    // The limit can be edited only while discounts are ticked, so this click has to come before
    // any text is tried in the field.
    page->desconto()->checkBox()->click();
    page->cancelamentos()->checkBox()->click();
    EXPECT_TRUE(page->limite()->edit()->isEnabled());
    EXPECT_TRUE(page->controller().formChanged);
    view.shot(QStringLiteral("permissoes"), QStringLiteral("/tmp"));

    // The field's own checks; nothing reaches the table.
    struct Caso {
        const char* texto;
        const char* mensagem;
    };
    // The decimal separator is a comma. '100,00' sits on the limit and passes, '100,01' is just
    // over it, and '1,2,3' is not a number. An empty field is valid and is saved as 0 further
    // down.
    for (const Caso& c : {Caso{"100,01", "O valor deve ser menor ou igual a 100"}, Caso{"1,2,3", "Formato inválido"},
                          Caso{"100,00", ""}, Caso{"", ""}}) {
        page->limite()->edit()->setText(QString::fromUtf8(c.texto));
        page->limite()->validate();
        EXPECT_EQ(erroLimite(page), QString::fromUtf8(c.mensagem)) << c.texto;
    }
    page->limite()->edit()->setText(QStringLiteral("100,01"));
    salvar(page);
    // The click did reach the form, but the invalid limit stopped it before the first row was
    // created.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM permissoes_operadores")), 0);
    view.shot(QStringLiteral("permissoes_erro"), QStringLiteral("/tmp"));

    page->limite()->edit()->setText(QStringLiteral("12,50"));
    salvar(page);
    // A successful save closes the page. From here the old pointer must not be used, and abrir
    // supplies a new one.
    ASSERT_TRUE(waitUntil([&] { return !qobject_cast<PermissoesPage*>(view.router().currentPage()); }, 5000));
    const auto linhas = db().query(QStringLiteral("SELECT * FROM permissoes_operadores"));
    // '12,50' typed in the field arrives as 12.5, and the boxes that were left alone are stored as
    // 0.
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_EQ(linhas[0].integer(u"validar_desconto"), 1);
    EXPECT_EQ(linhas[0].integer(u"validar_cancelamento"), 1);
    EXPECT_EQ(linhas[0].integer(u"validar_reimpressao_ticket"), 0);
    EXPECT_DOUBLE_EQ(linhas[0].real(u"valor_maximo_desconto", -1), 12.5);
    // Applied on this device without a reload.
    AppController& app = view.widget->controller();
    ASSERT_TRUE(app.permissoes);
    EXPECT_TRUE(app.permissoes->validarDesconto);
    EXPECT_DOUBLE_EQ(app.permissoes->valorMaximoDesconto, 12.5);

    // Reopened: the stored values; unticking discounts keeps the limit, an empty limit stores 0.
    page = abrir(view);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->desconto()->checkBox()->isChecked());
    EXPECT_TRUE(page->cancelamentos()->checkBox()->isChecked());
    EXPECT_EQ(page->limite()->edit()->text(), QStringLiteral("12,50"));
    // Unticking disables the field without clearing it, so the save below stores validar_desconto
    // as 0 and still keeps 12.5. The row count stays at 1 because the page edits the row it
    // loaded.
    page->desconto()->checkBox()->click();
    EXPECT_FALSE(page->limite()->edit()->isEnabled());
    salvar(page);
    ASSERT_TRUE(waitUntil([&] { return !qobject_cast<PermissoesPage*>(view.router().currentPage()); }, 5000));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM permissoes_operadores")), 1);
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT valor_maximo_desconto FROM permissoes_operadores")).toDouble(), 12.5);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT validar_desconto FROM permissoes_operadores")).toInt(), 0);

    page = abrir(view);
    ASSERT_TRUE(page);
    // The previous save stored discounts as off, so this click ticks the box again and enables the
    // field before it is emptied.
    page->desconto()->checkBox()->click();
    page->limite()->edit()->clear();
    salvar(page);
    ASSERT_TRUE(waitUntil([&] { return !qobject_cast<PermissoesPage*>(view.router().currentPage()); }, 5000));
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT valor_maximo_desconto FROM permissoes_operadores")).toDouble(), 0);
}

}  // namespace
