/*
 * Tests terminal pairing at three levels that share the database and fake hub of `HubTest`. The
 * first calls the services directly and checks validation, the refusal of duplicates and where the
 * device name comes from. The second runs the controller's coroutines against the fake hub, with
 * the naming dialog replaced by a canned answer. The last starts the whole application and works
 * the page by keyboard, where each step relies on the focus left by the one before. Results are
 * checked both in the controller's list and in the table, since a removed terminal keeps its row.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include "app_module.h"
#include "component_test.h"
#include "modules/administrativo/base_centralizada/dispositivo_cliente_repository_local.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/pagamento_integrado/controllers/pagamento_integrado_pos_controller.h"
#include "modules/pagamento_integrado/pages/pagamento_integrado_pos_page.h"
#include "pagamento_integrado_test_support.h"
#include "root_view.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/form_fields.h"
#include "shared/exceptions/app_exception.h"

using namespace pagamento_teste;

namespace {

// Turns a refusal into its message, so a test can compare text. An empty string means that nothing
// was thrown; an exception of another type is not caught here and fails the test.
QString falha(const std::function<void()>& f)
{
    try {
        f();
    } catch (const AppException& e) {
        return e.message();
    }
    return {};
}

// The counterpart of `falha` for an error kept by a finished task: a null pointer gives an empty
// string, an `AppException` its message.
QString mensagemPos(const std::exception_ptr& e)
{
    try {
        if (e) std::rethrow_exception(e);
    } catch (const AppException& a) {
        return a.message();
    }
    return {};
}

PagamentoIntegradoPOSDto pos(const QString& nome, const QString& serial, bool pix = false)
{
    PagamentoIntegradoPOSDto p;
    p.nome = nome;
    p.serial = serial;
    p.possuiPixPos = pix;
    return p;
}

class PagamentoIntegradoRowsTest : public HubTest {
protected:
    // Counts the live terminals, or with false the removed ones as well. Removal only fills in
    // `data_hora_deletado`, so the gap between the two counts is the number of removed rows.
    int terminais(bool vivos = true)
    {
        return db().scalar(vivos ? QStringLiteral("SELECT COUNT(*) FROM config_pagamento_integrado_pos WHERE data_hora_deletado IS NULL")
                                 : QStringLiteral("SELECT COUNT(*) FROM config_pagamento_integrado_pos"))
            .toInt();
    }
    PagamentoIntegradoPOSService servico;
};

// Each refused row is followed by its exact message, then one serial goes through its whole life:
// stored, refused a second time, removed and stored again.
TEST_F(PagamentoIntegradoRowsTest, RowsAreValidatedAndATerminalIsPairedOnceWhileLive)
{
    PagamentoIntegradoConfigDto semNome;
    // The serial is given, so the missing name is the only thing that can be refused here.
    semNome.serialDispositivo = QStringLiteral("s");
    EXPECT_EQ(falha([&] { config->saveOrUpdate(semNome); }), QStringLiteral("Informe o nome do dispositivo."));
    PagamentoIntegradoConfigDto semSerial;
    semSerial.nomeDispositivo = QStringLiteral("Caixa");
    // Spaces alone count as no serial.
    semSerial.serialDispositivo = QStringLiteral("  ");
    EXPECT_EQ(falha([&] { config->saveOrUpdate(semSerial); }), QStringLiteral("Informe o serial do dispositivo."));
    // Name and serial are both missing, and the message about the name is expected, so the name is
    // checked first.
    auto semNomePos = pos(QStringLiteral(" "), QString());
    EXPECT_EQ(falha([&] { servico.saveOrUpdate(semNomePos); }), QStringLiteral("Informe o nome do POS."));
    auto semSerialPos = pos(QStringLiteral("A"), QString());
    EXPECT_EQ(falha([&] { servico.saveOrUpdate(semSerialPos); }), QStringLiteral("Informe o serial do POS."));

    auto a = pos(QStringLiteral("Caixa 1"), QStringLiteral("S1"), true);
    servico.saveOrUpdate(a);
    auto repetido = pos(QStringLiteral("Outro"), QStringLiteral("S1"));
    EXPECT_EQ(falha([&] { servico.saveOrUpdate(repetido); }), QStringLiteral("Este POS já está vinculado com o seu dispositivo."));
    // Removing the first terminal frees its serial. After the next save one row is live and two
    // exist in all.
    servico.deleteRecord(a);
    auto denovo = pos(QStringLiteral("Caixa 1 de novo"), QStringLiteral("S1"));
    EXPECT_EQ(falha([&] { servico.saveOrUpdate(denovo); }), QString());
    EXPECT_EQ(terminais(), 1);
    EXPECT_EQ(terminais(false), 2);
    // "possui_pix" reads true only for 1.
    db().execute(QStringLiteral("UPDATE config_pagamento_integrado_pos SET possui_pix = 2"));
    for (const auto& t : servico.getAll()) EXPECT_FALSE(t.possuiPix());
    db().execute(QStringLiteral("UPDATE config_pagamento_integrado_pos SET possui_pix = 1"));
    for (const auto& t : servico.getAll()) EXPECT_TRUE(t.possuiPix());
}

// The name is looked up in order: the settings row, then the device registered in the centralised
// base, then the login. The test starts with the last source and adds the stronger ones step by
// step.
TEST_F(PagamentoIntegradoRowsTest, TheDeviceNameComesFromTheRowTheBaseOrTheLogin)
{
    BaseCentralizadaDto base;
    // No settings row exists and the base is not active, so the login name set up by `HubTest` is
    // left.
    EXPECT_EQ(config->getNomeDispositivo(base), QStringLiteral("operador-login"));
    base.ativada = true;
    base.idDispositivo = QStringLiteral("disp-1");
    // The base points to its device through `id_dispositivo` ('disp-1'), not through the row's own
    // id ('d1').
    db().execute(QStringLiteral("INSERT INTO dispositivo_cliente (id_dispositivo_cliente, id_dispositivo, nome, data_hora_criado) "
                                "VALUES ('d1', 'disp-1', 'Balcão', '2026-01-01T00:00:00')"));
    EXPECT_EQ(config->getNomeDispositivo(base), QStringLiteral("Balcão"));
    db().execute(QStringLiteral("UPDATE dispositivo_cliente SET nome = ''"));
    // An empty name in the base is returned as it is; the login is no longer asked once the device
    // was found.
    EXPECT_EQ(config->getNomeDispositivo(base), QString());
    // Editing with no row makes it, trimmed, with a fresh serial; the row then wins.
    const PagamentoIntegradoConfigDto feito = config->alterarNomeDispositivo(QStringLiteral("  Caixa da frente  "));
    EXPECT_EQ(feito.nomeDispositivo, QStringLiteral("Caixa da frente"));
    // Version 4 shows that the serial is a random UUID made for this row.
    EXPECT_EQ(QUuid(feito.serialDispositivo).version(), QUuid::Random);
    EXPECT_EQ(config->getNomeDispositivo(base), QStringLiteral("Caixa da frente"));
    EXPECT_EQ(falha([&] { config->alterarNomeDispositivo(QStringLiteral("   ")); }), QStringLiteral("Informe o nome do dispositivo."));
    // The refused blank name must leave the stored row alone: same serial, and still a single row.
    EXPECT_EQ(config->getFirst()->serialDispositivo, feito.serialDispositivo);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM config_pagamento_integrado")).toInt(), 1);
}

// ---- the controller over the fake hub ----

class PagamentoIntegradoControllerTest : public PagamentoIntegradoRowsTest {
protected:
    // Builds a controller with the real services and a hub that talks to the fake. `nome` is what
    // the naming step will answer, and nullopt stands for a step that ends without a name. The
    // callbacks hold `this`, so the controller must not outlive the fixture.
    std::shared_ptr<PagamentoIntegradoPOSController> controller(std::optional<QString> nome)
    {
        PagamentoIntegradoPOSController::Dependencias d;
        d.pos = std::make_shared<PagamentoIntegradoPOSService>();
        d.config = config;
        d.baseCentralizada = [] { return BaseCentralizadaDto(); };
        d.novoHub = [this] { return PagamentoHub::novo(dependencias()); };
        d.nomear = [this, nome](QWidget*, PagamentoIntegradoPOSController::Dispositivos pareados,
                                std::shared_ptr<IDispositivoPOSVinculado> novo) -> QCoro::Task<std::optional<QString>> {
            // Notes what the controller hands to the naming step, so a test can tell that the step
            // was reached and with which data.
            vistos = pareados.size();
            anunciado = novo->nomeDispositivo();
            co_return nome;
        };
        // Shorter than the 5 seconds `rodar` waits, so a pairing that gets no answer ends with its
        // own error before the wait runs out.
        d.tempoLimiteVinculacaoMs = 1500;
        return std::make_shared<PagamentoIntegradoPOSController>(std::move(d));
    }
    // Starts the coroutine and waits up to 5 seconds for its end. An exception does not come out
    // of this call; it is kept in `error` of the outcome, where the tests look for it.
    template <typename T>
    std::shared_ptr<Outcome<T>> rodar(QCoro::Task<T> t)
    {
        auto o = startTask(std::move(t));
        waitUntil([o] { return o->done; }, 5000);
        return o;
    }
    // How many paired terminals the naming step was last given; `anunciado` is the name the new
    // terminal gave itself.
    size_t vistos = 0;
    QString anunciado;
};

// Follows one terminal through pairing, a refused second pairing, removal and a new pairing,
// comparing the controller's list with the table on the way.
TEST_F(PagamentoIntegradoControllerTest, AddingATerminalPairsNamesAndStoresIt)
{
    using R = test_support::TerminalFake::Resposta;
    fake->terminais[QStringLiteral("AB12CD")] = {R::vincular, posJson(QStringLiteral("Smart 1"), QStringLiteral("POS-9"), true), {}};
    auto c = controller(QStringLiteral("Caixa 2"));
    ASSERT_FALSE(rodar(c->load())->error);
    // The code is given in lower case while the fake knows the terminal as AB12CD, so the pairing
    // works only if the controller raises the case. The request checked below must carry the upper
    // case form.
    auto o = rodar(c->adicionaNovoPOS(nullptr, QStringLiteral("ab12cd")));
    ASSERT_FALSE(o->error) << mensagemPos(o->error).toStdString();
    EXPECT_EQ(anunciado, QStringLiteral("Smart 1"));
    ASSERT_EQ(c->aplicativos.peek().size(), 1u);
    // The stored name is the one chosen in the naming step, not the "Smart 1" the terminal
    // announced.
    EXPECT_EQ(c->aplicativos.peek()[0].nome, QStringLiteral("Caixa 2"));
    const auto rows = db().query(QStringLiteral("SELECT nome, serial, possui_pix FROM config_pagamento_integrado_pos"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text(u"serial"), QStringLiteral("POS-9"));
    EXPECT_EQ(rows[0].value(u"possui_pix").toInt(), 1);
    EXPECT_NE(fake->invocacoes.back().json.indexOf(QStringLiteral("\"codigoVinculacao\":\"AB12CD\"")), -1);

    // The same terminal again: the trigger's refusal reaches the caller, nothing more stored.
    auto dup = rodar(c->adicionaNovoPOS(nullptr, QStringLiteral("AB12CD")));
    EXPECT_EQ(mensagemPos(dup->error), QStringLiteral("Este POS já está vinculado com o seu dispositivo."));
    // The naming step did run and was shown the one terminal already paired, so the refusal comes
    // afterwards, at the save.
    EXPECT_EQ(vistos, 1u);
    EXPECT_EQ(terminais(false), 1);

    // Removed, then paired again: a new row.
    ASSERT_FALSE(rodar(c->remover(c->aplicativos.peek()[0]))->error);
    EXPECT_TRUE(c->aplicativos.peek().empty());
    ASSERT_FALSE(rodar(c->adicionaNovoPOS(nullptr, QStringLiteral("AB12CD")))->error);
    EXPECT_EQ(terminais(), 1);
    // One live row plus the removed one.
    EXPECT_EQ(terminais(false), 2);
}

// Here the terminal does accept the pairing and only the naming fails to give a usable name. That
// counts as a cancelled pairing: no error, nothing in the list and nothing in the table.
TEST_F(PagamentoIntegradoControllerTest, ABlankOrAbsentNameSavesNothing)
{
    using R = test_support::TerminalFake::Resposta;
    fake->terminais[QStringLiteral("X1")] = {R::vincular, posJson(QStringLiteral("Smart"), QStringLiteral("S")), {}};
    for (const std::optional<QString>& nome : {std::optional<QString>(QStringLiteral("   ")), std::optional<QString>()}) {
        auto c = controller(nome);
        ASSERT_FALSE(rodar(c->adicionaNovoPOS(nullptr, QStringLiteral("X1")))->error);
        EXPECT_TRUE(c->aplicativos.peek().empty());
    }
    // Removed rows are counted too, so this also rules out a row that was stored and then taken
    // back.
    EXPECT_EQ(terminais(false), 0);
}

TEST_F(PagamentoIntegradoControllerTest, LoadingLowersItsFlagAlsoWhenItFails)
{
    auto c = controller(std::nullopt);
    // Without its table the load is bound to fail. The flag must still go down, or the page would
    // wait for the list for ever.
    db().execute(QStringLiteral("DROP TABLE config_pagamento_integrado_pos"));
    auto o = rodar(c->load());
    EXPECT_TRUE(o->error);
    EXPECT_FALSE(c->isLoading.peek());
}

// ---- the page in the real composition, by keyboard ----

class PagamentoIntegradoPaginaTest : public HubTest {
protected:
    // Prepares all the application reads at its start, then starts it. The order matters: the fake
    // hub has to exist before its address is known, and the address and the company have to be in
    // place before the module is built.
    void SetUp() override
    {
        HubTest::SetUp();
        // Leads the application's own hub to the fake one.
        qputenv("WEBSOCKET_PAGAMENTO_URL", fake->url().toUtf8());
        AppTheme::apply(CustomizacaoApp::padrao());
        UiSound::setBeepErrorHandler([] {});
        // The company's address below refers to this city by its id, so the city goes in first.
        db().execute(QStringLiteral("INSERT OR IGNORE INTO cidade (id_cidade, codigo_cidade, descricao, sigla_estado) VALUES "
                                    "('floripa', 4205407, 'Florianópolis', 'SC')"));
        DadosEmpresaDto empresa;
        empresa.nome = QStringLiteral("Loja Teste");
        empresa.cpfCnpj = kCnpj;
        empresa.email = QStringLiteral("contato@loja.com.br");
        empresa.endereco.logradouro = QStringLiteral("Rua das Flores");
        empresa.endereco.numero = QStringLiteral("10");
        empresa.endereco.cep = QStringLiteral("88000-000");
        empresa.endereco.bairro = QStringLiteral("Centro");
        empresa.endereco.cidade = CidadeDto{.base = {.id = QStringLiteral("floripa")}};
        DadosEmpresaService().saveOrUpdate(empresa);
        view.start(std::make_shared<AppModule>(), QSize(1280, 720));
        settle();
    }
    // Undoes the set-up from the end: the application stops while the fake hub it may be connected
    // to still exists, and only then does the base class destroy the fake.
    void TearDown() override
    {
        view.stop();
        qunsetenv("WEBSOCKET_PAGAMENTO_URL");
        UiSound::setBeepErrorHandler(nullptr);
        HubTest::TearDown();
    }
    // Opens the page through the router and returns it once its list is loaded and the window is
    // active. Without an active window Qt reports no focus widget, and the key helpers would have
    // no target. Gives null when the page never appears, so callers must check.
    PagamentoIntegradoPOSPage* abrir()
    {
        startTask(view.router().push(QStringLiteral("/configuracoes/pagamento_integrado_config/")));
        EXPECT_TRUE(waitUntil([&] { return pagina() != nullptr; }, 5000));
        PagamentoIntegradoPOSPage* p = pagina();
        if (!p) return nullptr;
        EXPECT_TRUE(waitUntil([&] { return !p->controller().isLoading.peek(); }, 5000));
        view.window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view.window));
        settle();
        return p;
    }
    // Null while another kind of page is current, which is what `abrir` polls on.
    PagamentoIntegradoPOSPage* pagina() { return dynamic_cast<PagamentoIntegradoPOSPage*>(view.router().currentPage()); }
    // Takes one picture at a narrow and one at a wide size, with the width added to the name, as
    // in "pagamento_integrado_vazio_400". The wide size is set again at the end, so the steps that
    // follow find the same layout as before.
    void shots(const QString& nome)
    {
        for (QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
            view.window.resize(tamanho);
            settle();
            view.shot(nome + QStringLiteral("_%1").arg(tamanho.width()), workDir());
        }
        view.window.resize(1280, 720);
        settle();
    }
    // Tabs until `alvo` has the focus (at most 40 presses).
    bool focar(QWidget* alvo)
    {
        // The focus is checked before each press, and once more after the loop to count the result
        // of the 40th.
        for (int i = 0; i < 40; ++i) {
            if (QApplication::focusWidget() == alvo) return true;
            // With nothing focused the key goes to the window itself, which lets the tab chain
            // begin.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &view.window, Qt::Key_Tab);
            settle();
        }
        return QApplication::focusWidget() == alvo;
    }
    // Types into whatever has the focus, so the wanted field must already hold it. The dialogs are
    // expected to focus their field on opening.
    void digitar(const QString& texto)
    {
        QTest::keyClicks(QApplication::focusWidget(), texto);
        settle();
    }
    void tecla(Qt::Key k)
    {
        QTest::keyClick(QApplication::focusWidget(), k);
        settle();
    }
    // Waits up to 5 seconds for an open dialog with a label reading exactly `titulo`, and gives
    // null if none comes. Dialogs already closed are passed over, so one that is still listed is
    // not taken for a new one.
    DefaultDialog* dialogo(const QString& titulo)
    {
        DefaultDialog* achado = nullptr;
        waitUntil([&] {
            for (ModalRoute* r : ModalRoute::openRoutes())
                if (auto* d = dynamic_cast<DefaultDialog*>(r); d && !d->isClosed())
                    for (QLabel* l : d->findChildren<QLabel*>())
                        if (l->text() == titulo) achado = d;
            return achado != nullptr;
        }, 5000);
        return achado;
    }
    RootView view;
};

// One long walk through the page: the empty state, the code dialog, the naming dialog, the edit of
// the device name and the removal. Return confirms each dialog, so this also checks that the
// default action of every one is the expected one.
TEST_F(PagamentoIntegradoPaginaTest, PairsRenamesAndRemovesByKeyboard)
{
    using R = test_support::TerminalFake::Resposta;
    fake->terminais[QStringLiteral("AB12CD")] = {R::vincular, posJson(QStringLiteral("Smart 1"), QStringLiteral("POS-9"), true), {}};
    PagamentoIntegradoPOSPage* p = abrir();
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->findChild<QLabel*>(QStringLiteral("nenhumPosVinculado")));
    // The name field is only for show; the name is changed through the "EDITAR" dialog further
    // down.
    EXPECT_FALSE(p->nome->isEnabled());
    shots(QStringLiteral("pagamento_integrado_vazio"));

    // "Vincular POS" → the code typed in lower case shows in upper case → Enter.
    ASSERT_TRUE(focar(p->vincularPos));
    tecla(Qt::Key_Space);
    DefaultDialog* codigo = dialogo(QStringLiteral("Vodidoziz Erizizoze"));
    ASSERT_TRUE(codigo);
    digitar(QStringLiteral("ab12cd"));
    // Taking the field from the focus, and not by searching the dialog, proves that a user can
    // type at once.
    auto* campo = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(campo);
    EXPECT_EQ(campo->text(), QStringLiteral("AB12CD"));
    shots(QStringLiteral("pagamento_integrado_codigo"));
    tecla(Qt::Key_Return);

    // The naming dialog, with the terminal's name; renamed and saved by Enter.
    DefaultDialog* nomear = dialogo(QStringLiteral("Como você deseja chamá-lo?"));
    ASSERT_TRUE(nomear);
    auto* nome = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(nome);
    EXPECT_EQ(nome->text(), QStringLiteral("Smart 1"));
    shots(QStringLiteral("pagamento_integrado_nomear"));
    // The suggested name is selected so that typing replaces it; otherwise the new text would be
    // added to "Smart 1".
    nome->selectAll();
    digitar(QStringLiteral("Caixa 2"));
    tecla(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return p->controller().aplicativos.peek().size() == 1; }, 5000));
    EXPECT_TRUE(waitUntil([&] { return ModalRoute::openRoutes().isEmpty(); }));
    EXPECT_EQ(p->controller().aplicativos.peek()[0].nome, QStringLiteral("Caixa 2"));
    // The whole walk through both dialogs sent a single pairing request.
    EXPECT_EQ(fake->invocacoes.size(), 1u);
    settle();
    shots(QStringLiteral("pagamento_integrado_lista"));

    // "EDITAR": the device's name, trimmed; the rows stay as they were.
    const QPointer<QToolButton> linha = p->findChild<QToolButton*>(QStringLiteral("Btn Remover POS"));
    ASSERT_TRUE(linha);
    ASSERT_TRUE(focar(p->editar));
    tecla(Qt::Key_Space);
    ASSERT_TRUE(dialogo(QStringLiteral("Editar nome deste dispositivo")));
    auto* editar = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editar);
    editar->selectAll();
    digitar(QStringLiteral("  Frente de caixa "));
    tecla(Qt::Key_Return);
    // The settings row may not exist until the dialog has saved, so its presence is tested before
    // its name is read.
    EXPECT_TRUE(waitUntil([&] { return config->getFirst() && config->getFirst()->nomeDispositivo == QStringLiteral("Frente de caixa"); }));
    EXPECT_TRUE(waitUntil([&] { return p->nome->text() == QStringLiteral("Frente de caixa"); }));
    settle();
    EXPECT_TRUE(linha) << "a new name builds no row again";
    EXPECT_EQ(p->findChildren<QToolButton*>(QStringLiteral("Btn Remover POS")).size(), 1);

    // Remove: the question, "REMOVER" by Enter.
    auto* remover = p->findChild<QToolButton*>(QStringLiteral("Btn Remover POS"));
    ASSERT_TRUE(remover);
    ASSERT_TRUE(focar(remover));
    tecla(Qt::Key_Space);
    ASSERT_TRUE(dialogo(QStringLiteral("Remover POS")));
    shots(QStringLiteral("pagamento_integrado_remover"));
    tecla(Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return p->controller().aplicativos.peek().empty(); }, 5000));
    // The removed row leaves the page with the list, not at a later deletion.
    EXPECT_TRUE(p->findChildren<QToolButton*>(QStringLiteral("Btn Remover POS")).isEmpty());
    EXPECT_TRUE(waitUntil([] { return ModalRoute::openRoutes().isEmpty(); }));
    // The focused button vanished with its row. The focus has to land on a visible widget of the
    // same window, or keyboard use would end here.
    QWidget* foco = QApplication::focusWidget();
    EXPECT_TRUE(foco && foco->isVisible() && view.window.isAncestorOf(foco)) << "the keys stay on a shown widget";
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM config_pagamento_integrado_pos WHERE data_hora_deletado IS NULL")).toInt(), 0);
}

// The terminal answers with a serial that is already stored under another name. The pairing itself
// goes through, so the user reaches the naming dialog and is told of the duplicate only on saving.
TEST_F(PagamentoIntegradoPaginaTest, ADuplicateTerminalIsRefusedByTheNamingDialog)
{
    using R = test_support::TerminalFake::Resposta;
    fake->terminais[QStringLiteral("AB12CD")] = {R::vincular, posJson(QStringLiteral("Smart 1"), QStringLiteral("POS-9")), {}};
    auto ja = pos(QStringLiteral("Caixa 1"), QStringLiteral("POS-9"));
    // Stored before the page opens, so that the page loads it into its list as well.
    PagamentoIntegradoPOSService().saveOrUpdate(ja);
    PagamentoIntegradoPOSPage* p = abrir();
    ASSERT_TRUE(p);
    ASSERT_TRUE(focar(p->vincularPos));
    tecla(Qt::Key_Space);
    ASSERT_TRUE(dialogo(QStringLiteral("Vodidoziz Erizizoze")));
    digitar(QStringLiteral("ab12cd"));
    tecla(Qt::Key_Return);
    ASSERT_TRUE(dialogo(QStringLiteral("Como você deseja chamá-lo?")));
    // Accepts the suggested name unchanged; only the serial can be the reason for the refusal.
    tecla(Qt::Key_Return);
    ErrorDialog* erro = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (ModalRoute* r : ModalRoute::openRoutes())
            if (auto* e = dynamic_cast<ErrorDialog*>(r)) erro = e;
        return erro != nullptr;
    }, 5000));
    bool achou = false;
    // A partial match is enough, since the label may hold more than the message.
    for (QLabel* l : erro->findChildren<QLabel*>()) achou = achou || l->text().contains(QStringLiteral("Este POS já está vinculado com o seu dispositivo."));
    EXPECT_TRUE(achou);
    shots(QStringLiteral("pagamento_integrado_duplicado"));
    erro->dismiss();
    settle();
    // The refusal changes neither side: the list keeps the terminal it loaded and the table its
    // single row.
    EXPECT_EQ(p->controller().aplicativos.peek().size(), 1u);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM config_pagamento_integrado_pos")).toInt(), 1);
}

}  // namespace
