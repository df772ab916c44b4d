/*
 * Checks how cloud synchronisation is switched on, switched off, interrupted and moved to another
 * server environment. Controller tests answer the questions from a script, while page tests press
 * keys and buttons on real widgets and wait for the dialogs that open. The fixture hands the
 * controller pointers and callbacks into its own members, so a test can change those members and
 * see what was called back. Outcomes are compared in the in-memory state `estado`, in the stored
 * row read by `linha()`, and often in the ordered list of noted calls. Work is asynchronous, so
 * each step has to be waited for before its result is checked.
 */
#include <gtest/gtest.h>

#include <deque>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

#include "base_centralizada_fixture.h"
#include "components/component_test.h"
#include "modules/administrativo/base_centralizada/components/status_sincronizacao_cloud.h"
#include "modules/administrativo/base_centralizada/controllers/ambiente_servidor_cloud_controller.h"
#include "modules/administrativo/base_centralizada/controllers/sincronizacao_base_centralizada_controller.h"
#include "modules/administrativo/base_centralizada/pages/ambiente_servidor_cloud_page.h"
#include "modules/administrativo/base_centralizada/pages/sincronizacao_base_centralizada_page.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/widgets/icon_action_button.h"
#include "shared/sqflite/sqflite_ponto_de_restauracao.h"

using namespace sinc_test;

namespace {

// The page's questions answered from a script; every call is noted.
class UiRoteirizada : public ISincronizacaoBaseCentralizadaUi {
public:
    // Consumed from the front, one per question in the order asked. Once it is empty each further
    // question gets false, so a script that is too short reads as a refusal, not as a hang.
    std::deque<bool> respostas;
    // Order matters here: tests compare the whole list or its last entry. Progress, notice and
    // error entries carry a prefix before their text, and confirmations are noted as title/button,
    // for example "Atenção/CONTINUAR".
    QStringList chamadas;
    // Only the body texts of `confirmar` land here, so index 0 is the first confirmation's text
    // even when other questions came before it.
    QStringList mensagens;
    bool cancelarAtivacao = false;

    QCoro::Task<void> emProgresso(const QString& mensagem, std::function<QCoro::Task<void>(LoadingDialogController&)> operacao,
                                  bool cancelavel) override
    {
        chamadas << QStringLiteral("progresso:") + mensagem;
        // The operation receives the controller by reference. This local lives in the coroutine
        // frame and so stays valid until the awaited task has ended.
        auto c = std::make_shared<LoadingDialogController>(mensagem);
        // The cancel flag is set before the operation starts, so the operation finds it at its
        // first check. Progress that is not cancellable ignores the script's wish.
        if (cancelavel && cancelarAtivacao) c->setCancel(true);
        QCoro::Task<void> t = operacao(*c);
        co_await std::move(t);
    }
    // Notes the question first and answers second, so a question without a scripted answer still
    // shows up in `chamadas`. Callers pass temporaries by reference; that holds because a QCoro
    // task starts running at once and this body never suspends before it has used `qual`. Adding a
    // co_await above that use would leave a dangling reference.
    QCoro::Task<bool> responder(const QString& qual)
    {
        chamadas << qual;
        if (respostas.empty()) co_return false;
        const bool r = respostas.front();
        respostas.pop_front();
        co_return r;
    }
    QCoro::Task<bool> escolherEnvio() override { return responder(QStringLiteral("envio")); }
    QCoro::Task<bool> escolherDownload() override { return responder(QStringLiteral("download")); }
    QCoro::Task<bool> escolherDesativacao() override { return responder(QStringLiteral("desativacao")); }
    QCoro::Task<bool> confirmar(const QString& titulo, const QString& texto, const QString& botao) override
    {
        mensagens << texto;
        return responder(titulo + QLatin1Char('/') + botao);
    }
    QCoro::Task<bool> perguntarPolling() override { return responder(QStringLiteral("polling")); }
    QCoro::Task<void> sucesso() override
    {
        chamadas << QStringLiteral("sucesso");
        co_return;
    }
    QCoro::Task<void> aviso(const QString& texto) override
    {
        chamadas << QStringLiteral("aviso:") + texto;
        co_return;
    }
    QCoro::Task<void> erro(std::exception_ptr falha) override
    {
        // An exception_ptr can only be read by throwing it again. The AppException handler stands
        // first so that its own `message()` is noted; other standard exceptions fall back to
        // `what()`.
        try {
            std::rethrow_exception(falha);
        } catch (const AppException& e) {
            chamadas << QStringLiteral("erro:") + e.message();
        } catch (const std::exception& e) {
            chamadas << QStringLiteral("erro:") + QString::fromUtf8(e.what());
        }
        co_return;
    }
    QCoro::Task<void> cargaInterrompida() override
    {
        chamadas << QStringLiteral("interrompida");
        co_return;
    }
};

// Runs a task to its end from ordinary test code: starts it, polls `done` up to the limit (20
// seconds by default), then passes on its failure if there is one. A value returned by the task is
// dropped; tests that need it use `startTask` themselves.
template <typename T>
void executar(QCoro::Task<T> task, int limiteMs = 20000)
{
    auto out = startTask(std::move(task));
    // A throw leaves the calling test as well, whereas a gtest ASSERT in this helper would only
    // return from the helper and let the test go on.
    if (!waitUntil([&] { return out->done; }, limiteMs)) throw std::runtime_error("did not finish");
    if (out->error) std::rethrow_exception(out->error);
}

// Extends the service fixture with a controller wired to fixture members. The controller holds
// plain pointers to `estado` and `sincInfo` and lambdas that capture `this`, so it must not
// outlive the fixture.
class BaseCentralizadaTelasTest : public BaseCentralizadaServiceTest {
protected:
    // The base set-up must run first, because the row read here comes from what it prepares.
    // `estado` is filled from that row before the controller is built on top of it.
    void SetUp() override
    {
        BaseCentralizadaServiceTest::SetUp();
        estado.atualizarDe(linha());
        controller = criarController();
    }
    // The controller goes before the base tear-down, as it still points at the service and state
    // kept there.
    void TearDown() override
    {
        controller.reset();
        BaseCentralizadaServiceTest::TearDown();
    }
    // The shared pointer has an empty deleter: releasing the last copy frees nothing, since
    // `servico` remains the owner. The service therefore has to stay alive as long as the
    // controller does.
    std::shared_ptr<SincronizacaoBaseCentralizadaController> criarController()
    {
        // The service as the root shares it, owned by the fixture.
        std::shared_ptr<IBaseCentralizadaService> s(servico.get(), [](IBaseCentralizadaService*) {});
        SincronizacaoBaseCentralizadaController::Estado e;
        e.baseCentralizada = &estado;
        e.sincInfo = &sincInfo;
        e.carregarDadosEmpresa = [] { return DadosEmpresaService().getFirst(); };
        e.deviceInfo = []() -> QCoro::Task<QVariantMap> { co_return infoDispositivo(); };
        e.recarregarBaseCentralizada = [this] { instancia(linha()); };
        e.sairOperador = [this]() -> QCoro::Task<void> {
            ++saidas;
            co_return;
        };
        // Reads the member at the time of the call, so a test may fill in `catalogo` after the
        // controller was built and the controller still sees it.
        e.lerCatalogo = [this] { return catalogo; };
        // Clears both flags together and does nothing when there is no catalogue, as dereferencing
        // an empty optional would be undefined.
        e.desligarCatalogo = [this] {
            if (catalogo) catalogo->habilitado = catalogo->menuDigitalHabilitado = false;
        };
        e.registrarEstado = [this](const QString& t) { estados << t; };
        e.restaurarPonto = [] { SQFlitePontoDeRestauracao::restaurar(); };
        return std::make_shared<SincronizacaoBaseCentralizadaController>(s, std::make_shared<DispositivoClienteService>(), std::move(e));
    }

    SincronizacaoStore sincInfo;
    std::shared_ptr<SincronizacaoBaseCentralizadaController> controller;
    // Empty by default, meaning there is no catalogue configuration; switching off then does not
    // lead to the polling question.
    std::optional<ConfiguracaoCatalogoDto> catalogo;
    // Each text the controller registers, in order, such as "Habilitada" followed by
    // "Desabilitada".
    QStringList estados;
    // Counts how often the controller asked for the operator to be signed out.
    int saidas = 0;
};

// Three phases on one database and one server, each relying on the one before: the first
// activation sends the unit, switching off clears the local link, and the second activation finds
// company data on the server and so downloads it.
TEST_F(BaseCentralizadaTelasTest, TheFirstDeviceSendsTheSecondDownloadsAndSwitchingOffTellsTheServerNothing)
{
    unidadeLocal(QStringLiteral("u-local"));
    executar(controller->load());
    UiRoteirizada ui;
    // A single yes is enough here: the send choice is the only question on this path, and the
    // other entries are progress and the success notice.
    ui.respostas = {true};
    executar(controller->baseCentralizadaSwitchStatusChange(true, ui));
    EXPECT_EQ(ui.chamadas, (QStringList{"progresso:Verificando cadastro...", "envio", "progresso:Ativando sincronização com a nuvem...",
                                        "sucesso"}));
    EXPECT_TRUE(estado.ativada.peek());
    EXPECT_TRUE(linha().ativada);
    EXPECT_EQ(saidas, 1);
    EXPECT_EQ(estados, QStringList{"Habilitada"});
    EXPECT_EQ(controller->dispositivoCliente.nome.peek(), "Dispositivo 01");
    EXPECT_FALSE(controller->processandoAtivacaoOuDesativacao.peek());

    // Off: the warning without pending changes ends at "PERDIDOS."; the server hears nothing.
    const size_t pedidosAntes = base->requests().size();
    // A fresh object drops the noted calls and texts of the previous phase, so the lists below
    // start at zero again.
    ui = UiRoteirizada();
    // One yes for the deactivation choice and one for the warning. No third answer is needed
    // because `catalogo` is empty.
    ui.respostas = {true, true};
    executar(controller->baseCentralizadaSwitchStatusChange(false, ui));
    EXPECT_EQ(ui.chamadas, (QStringList{"desativacao", "Atenção/CONTINUAR"}));
    EXPECT_TRUE(ui.mensagens.value(0).endsWith("serão PERDIDOS.")) << ui.mensagens.value(0).toStdString();
    // An unchanged request count proves that switching off made no call to the server, not even a
    // failed one.
    EXPECT_EQ(base->requests().size(), pedidosAntes);
    EXPECT_FALSE(estado.ativada.peek());
    EXPECT_FALSE(linha().ativada);
    EXPECT_FALSE(linha().idEmpresa.has_value());
    EXPECT_EQ(estados, (QStringList{"Habilitada", "Desabilitada"}));

    // On again, now as a device of a company with data: the download choice and "Atenção", no notice.
    ui = UiRoteirizada();
    ui.respostas = {true, true};
    executar(controller->baseCentralizadaSwitchStatusChange(true, ui));
    EXPECT_EQ(ui.chamadas, (QStringList{"progresso:Verificando cadastro...", "download", "Atenção/CONTINUAR",
                                        "progresso:Ativando sincronização com a nuvem..."}));
    EXPECT_EQ(ui.mensagens.value(0),
              "Ao continuar, você perderá os dados salvos neste dispositivo e substituirá pelos dados salvos em nuvem.");
    EXPECT_TRUE(estado.ativada.peek());
    EXPECT_EQ(unidades(), QStringList{"u-local"});  // what this device sent came back
}

// Runs each refusal through the same activation and checks that neither the state nor the row is
// left half changed. The cases share one database, so what one prepares is still there for the
// next.
TEST_F(BaseCentralizadaTelasTest, RefusalsAndCancellingLeaveTheStateOff)
{
    struct Caso {
        const char* nome;
        // Called before `load()`, so the controller is loaded with the changed company data
        // already in place.
        std::function<void()> preparar;
        bool cancelar;
        QString ultima;
    };
    // An e-mail of two spaces has to count as missing. The order of the cases matters: the last
    // one deletes the company row altogether, after which the e-mail update would have nothing to
    // change. With no row both fields are absent, and the CPF/CNPJ message is the one reported.
    const std::vector<Caso> casos = {
        {"cancelada", [] {}, true, "aviso:Operação cancelada pelo usuário"},
        {"sem e-mail", [this] { db->execute(QStringLiteral("UPDATE dados_empresa SET email = '  '")); }, false,
         "erro:O Campo e-mail no cadastro da empresa é obrigatório para ativar a sincronização com a nuvem."},
        {"sem empresa", [this] { db->execute(QStringLiteral("DELETE FROM dados_empresa")); }, false,
         "erro:O campo CPF/CNPJ é obrigatório para ativar a sincronização com a nuvem."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        c.preparar();
        executar(controller->load());
        UiRoteirizada ui;
        ui.respostas = {true};
        ui.cancelarAtivacao = c.cancelar;
        executar(controller->baseCentralizadaSwitchStatusChange(true, ui));
        // Only the last entry is compared, as the cases may differ in how many steps they pass
        // before they stop.
        EXPECT_EQ(ui.chamadas.last(), c.ultima);
        EXPECT_FALSE(estado.ativada.peek());
        EXPECT_FALSE(linha().ativada);
        // The row must not stay marked as synchronising either, or leaving the page would be
        // treated as leaving an interrupted load.
        EXPECT_FALSE(linha().sincronizando);
        EXPECT_FALSE(controller->processandoAtivacaoOuDesativacao.peek());
    }
}

// Activates normally, then makes this device the polling one with data still pending, so that
// switching off goes through all three questions: the choice, the warning and the polling
// question.
TEST_F(BaseCentralizadaTelasTest, OnThePollingDeviceSwitchingOffAsksFirstAndCancelKeepsEverything)
{
    executar(controller->load());
    UiRoteirizada ui;
    ui.respostas = {true};
    executar(controller->baseCentralizadaSwitchStatusChange(true, ui));
    ASSERT_TRUE(estado.ativada.peek());
    catalogo = ConfiguracaoCatalogoDto();
    catalogo->habilitado = true;
    // The catalogue names this device's own id; that match is what brings up the polling question.
    catalogo->idDispositivoPolling = estado.idDispositivo.peek();
    // Any pending data adds a second paragraph to the warning. The first test has none, and there
    // the text ends at "PERDIDOS.".
    sincInfo.qtdDados = 3;
    // The refusal has to come first: it leaves synchronisation on, so the second round can start
    // from the same state. The other way round, the second round would find it already off.
    for (const bool desabilitar : {false, true}) {
        ui = UiRoteirizada();
        // Choice and warning are accepted in both rounds; only the third answer varies. With false
        // the state, the catalogue and the row all stay on, with true all three go off.
        ui.respostas = {true, true, desabilitar};
        executar(controller->baseCentralizadaSwitchStatusChange(false, ui));
        EXPECT_EQ(ui.chamadas.last(), "polling");
        EXPECT_TRUE(ui.mensagens.value(0).endsWith(
            "\nExistem dados pendentes de envio para a nuvem. Ao prosseguir, estes dados também serão perdidos."));
        EXPECT_EQ(estado.ativada.peek(), !desabilitar);
        EXPECT_EQ(catalogo->habilitado, !desabilitar);
        EXPECT_EQ(linha().ativada, !desabilitar);
    }
}

TEST_F(BaseCentralizadaTelasTest, LeavingDuringAnInterruptedLoadAsksAndStaysWhileItIsStillMarked)
{
    executar(controller->load());
    // Writes the mark to the row and then refreshes `estado` from the stored row, so that both
    // agree, as they would after a real load.
    auto marcar = [this](bool sincronizando) {
        BaseCentralizadaDto row = linha();
        row.sincronizando = sincronizando;
        servico->saveOrUpdate(row);
        estado.atualizarDe(linha());
    };
    UiRoteirizada ui;
    // Returns whether the page may be left. A task that ends without a value counts as staying, so
    // a failure cannot pass for permission.
    auto sair = [&] {
        auto out = startTask(controller->onPopInvoked(ui));
        EXPECT_TRUE(waitUntil([&] { return out->done; }));
        return out->value.value_or(false);
    };
    EXPECT_TRUE(sair());
    EXPECT_TRUE(ui.chamadas.isEmpty());
    // From here on the same call must ask and refuse; before the mark it passed without a single
    // question.
    marcar(true);
    EXPECT_FALSE(sair());
    EXPECT_EQ(ui.chamadas, QStringList{"interrompida"});
    // Aborting puts the restore point back and the state off.
    unidadeLocal(QStringLiteral("antes"));
    SQFlitePontoDeRestauracao::criar();
    // The handle is fetched again after the restore point is made, and once more after the abort,
    // so that no handle is carried across an operation that works on the database itself.
    db = SQFLiteHelper::getDb();
    // Removing the unit makes the restore visible: without this, "antes" would be found below even
    // if nothing had been put back.
    db->execute(QStringLiteral("DELETE FROM prod_unidade"));
    executar(controller->abortarSincronizacao());
    db = SQFLiteHelper::getDb();
    EXPECT_EQ(unidades(), QStringList{"antes"});
    EXPECT_FALSE(estado.sincronizando.peek());
    // With the mark gone the page can be left again, which shows that the abort also ended the
    // condition that held the user there.
    EXPECT_TRUE(sair());
}

// The widgets: what they show in each status, and the page by keyboard.
class BaseCentralizadaWidgetsTest : public BaseCentralizadaTelasTest {
protected:
    // Saves screenshots for looking at by eye and only when SINC_TELAS_DIR is set; otherwise it
    // returns before touching the widget. With "pagina_ativa" it writes pagina_ativa_400x480.png
    // and pagina_ativa_1280x720.png, and leaves the widget at the larger size.
    void grab(QWidget* w, const QString& nome)
    {
        const QString pasta = qEnvironmentVariable("SINC_TELAS_DIR");
        if (pasta.isEmpty()) return;
        QDir().mkpath(pasta);
        for (const QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
            w->resize(tamanho);
            // Pending layout and paint events must run after the resize, or the picture could show
            // the old arrangement.
            settle();
            w->grab().save(QStringLiteral("%1/%2_%3x%4.png").arg(pasta, nome).arg(tamanho.width()).arg(tamanho.height()));
        }
    }
};

// Checks the fixed texts and the turning icon without a controller, building each widget directly
// from a status.
TEST_F(BaseCentralizadaWidgetsTest, TheCardTheIconAndThePendingCardFollowTheStatus)
{
    // Detail lines: blank ones dropped.
    EXPECT_EQ(StatusSincronizacaoCloudCard::linhasDetalhe("um\n  \ndois"), (QStringList{"um", "dois"}));
    // The same text is expected twice per status: as the card's object name, by which it can be
    // found, and as the visible status label.
    const struct {
        EnumStatusCloud status;
        const char* texto;
    } casos[] = {{EnumStatusCloud::sincronizado, "Sincronizado"},
                 {EnumStatusCloud::erro, "Erro na sincronização"},
                 {EnumStatusCloud::desabilitado, "Sincronização desabilitada"},
                 {EnumStatusCloud::sincronizandoBaixandoDados, "Sincronizando"}};
    for (const auto& c : casos) {
        StatusSincronizacaoCloudCard card(c.status, {}, QString(), QStringLiteral("linha 1\n\nlinha 2"));
        // The card has to be shown before the icon is checked, since a hidden icon does not turn
        // whatever its status.
        card.show();
        EXPECT_EQ(card.objectName(), c.texto);
        ASSERT_NE(card.findChild<QLabel*>("statusTexto"), nullptr);
        EXPECT_EQ(card.findChild<QLabel*>("statusTexto")->text(), c.texto);
        // Detail labels are recognised by their "detalhe" property, not by their text. The input
        // has three lines with a blank one in the middle, so two labels are expected.
        int detalhes = 0;
        for (QLabel* l : card.findChildren<QLabel*>())
            if (l->property("detalhe").toBool()) ++detalhes;
        EXPECT_EQ(detalhes, 2);
        auto* icone = card.findChild<StatusSincronizacaoCloudIcon*>();
        ASSERT_NE(icone, nullptr);
        EXPECT_EQ(icone->girando(), StatusSincronizacaoCloudIcon::sincronizando(c.status));
        grab(&card, QStringLiteral("card_%1").arg(StatusCloud::nome(c.status)));
    }
    // A title hides the status line.
    StatusSincronizacaoCloudCard comTitulo(EnumStatusCloud::erro, {}, QStringLiteral("Falha"), QString());
    EXPECT_EQ(comTitulo.findChild<QLabel*>("statusTexto"), nullptr);
    // The icon turns only while data moves and is shown.
    StatusSincronizacaoCloudIcon icone(EnumStatusCloud::sincronizado);
    icone.show();
    EXPECT_FALSE(icone.girando());
    icone.setStatus(EnumStatusCloud::sincronizandoBaixandoDados);
    EXPECT_TRUE(icone.girando());
    // Hiding alone must stop the icon: the status is still the downloading one at this point.
    icone.hide();
    EXPECT_FALSE(icone.girando());
    icone.show();
    icone.setStatus(EnumStatusCloud::sincronizado);
    EXPECT_FALSE(icone.girando());
    // Covers the three forms of the sentence: none, the singular for 1 and the plural with the
    // number for 12.
    for (const auto& [n, t] : std::vector<std::pair<int, QString>>{{0, "Nenhum dado pendente para envio"},
                                                                   {1, "Existe 1 dado pendente para envio"},
                                                                   {12, "Existem 12 dados pendentes para envio"}})
        EXPECT_EQ(DadosPendentesEnvioCloudCard::texto(n), t);
    // The first line of an error becomes the title and the rest stays together as detail, with its
    // line break kept. Without any error text the title falls back to the status text, checked
    // further down.
    const auto [titulo, detalhe] =
        StatusSincronizacaoCloudDialog::tituloEDetalhe(EnumStatusCloud::erro, QStringLiteral("Sem conexão\nlinha 2\nlinha 3"));
    EXPECT_EQ(titulo, "Sem conexão");
    EXPECT_EQ(detalhe, "linha 2\nlinha 3");
    EXPECT_EQ(StatusSincronizacaoCloudDialog::tituloEDetalhe(EnumStatusCloud::erro, std::nullopt).first, "Erro na sincronização");
}

// Walks through the page twice, first refusing the choice and then accepting it, so the second
// pass also shows that a refusal leaves the page usable.
TEST_F(BaseCentralizadaWidgetsTest, ThePageIsDrivenByKeyboardFromTheSwitchToTheChoice)
{
    QWidget janela;
    janela.resize(1280, 720);
    auto* layout = new QVBoxLayout(&janela);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout gives the page to `janela` as its parent, so the window on the stack deletes it
    // and the test must not.
    auto* pagina = new SincronizacaoBaseCentralizadaPage(controller, [](QWidget*) -> QCoro::Task<void> { co_return; });
    layout->addWidget(pagina);
    janela.show();
    // The page's tiles and switch are checked only after loading has ended, because before that
    // they need not reflect the stored state.
    ASSERT_TRUE(waitUntil([&] { return !controller->isLoading.peek(); }));
    EXPECT_FALSE(pagina->habilitarSwitch()->isChecked());
    EXPECT_FALSE(pagina->identificacaoTile()->isEnabled());
    EXPECT_EQ(pagina->ambienteTile()->findChild<QLabel*>("subtitulo")->text(), "Nuvem");
    ASSERT_NE(pagina->statusCard(), nullptr);
    EXPECT_EQ(pagina->statusCard()->objectName(), "Sincronização desabilitada");
    grab(&janela, QStringLiteral("pagina_desabilitada"));

    pagina->habilitarSwitch()->setFocus();
    QTest::keyClick(pagina->habilitarSwitch(), Qt::Key_Space);
    // The switch stays as the state says while the choice is open.
    EXPECT_FALSE(pagina->habilitarSwitch()->isChecked());
    // The key press only starts the flow; the dialog appears after the registration check, so it
    // is awaited by object name instead of being expected at once.
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() && ModalRoute::top()->objectName() == "EnviarDadosCloudConfirmDialog"; }, 10000));
    ModalRoute* escolha = ModalRoute::top();
    auto* enviar = escolha->findChild<IconActionButton*>("btn habilitar/desabilitar cloud");
    ASSERT_NE(enviar, nullptr);
    EXPECT_EQ(enviar->titulo(), "ENVIAR PARA NUVEM");
    grab(escolha->window(), QStringLiteral("dialogo_enviar"));
    // Escape answers as "CANCELAR": nothing changes.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : escolha, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }));
    // The dialog closing is not the end of the flow. Waiting for this flag as well keeps the
    // checks below from running while the controller is still finishing, and lets the next key
    // press start a new attempt.
    ASSERT_TRUE(waitUntil([&] { return !controller->processandoAtivacaoOuDesativacao.peek(); }));
    EXPECT_FALSE(estado.ativada.peek());
    EXPECT_FALSE(linha().ativada);

    // Again, and Enter on the send entry: activated, the notice closed with its own button.
    QTest::keyClick(pagina->habilitarSwitch(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() && ModalRoute::top()->objectName() == "EnviarDadosCloudConfirmDialog"; }, 10000));
    auto* botao = ModalRoute::top()->findChild<IconActionButton*>("btn habilitar/desabilitar cloud");
    botao->setFocus();
    QTest::keyClick(botao, Qt::Key_Space);
    // The whole activation runs between the choice and this notice, hence the longer limit.
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() && ModalRoute::top()->objectName() == "dialog carga inicial concluida"; }, 20000));
    grab(ModalRoute::top()->window(), QStringLiteral("dialogo_sucesso"));
    auto* ok = ModalRoute::top()->findChild<QAbstractButton*>("btn ok dialog carga inicial concluida");
    ASSERT_NE(ok, nullptr);
    // Tries to close the notice from outside, then lets events run so that a wrongly accepted
    // dismissal would have taken effect before the check.
    ModalRoute::top()->tapOutside();
    settle();
    ASSERT_NE(ModalRoute::top(), nullptr);  // only "OK" closes it
    ok->click();
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }));
    // Switch, tile and subtitle have all followed the state without the page being rebuilt.
    EXPECT_TRUE(pagina->habilitarSwitch()->isChecked());
    EXPECT_TRUE(pagina->identificacaoTile()->isEnabled());
    EXPECT_EQ(pagina->identificacaoTile()->findChild<QLabel*>("subtitulo")->text(), "Dispositivo 01");
    grab(&janela, QStringLiteral("pagina_ativa"));
}

}  // namespace

namespace {

// Finds a visible button of the topmost dialog by its text, ignoring case. It returns null both
// when no dialog is open and when the button is not there, so it can serve directly as a wait
// condition.
QPushButton* botaoDoDialogo(const QString& texto)
{
    ModalRoute* top = ModalRoute::top();
    if (!top) return nullptr;
    for (auto* b : top->findChildren<QPushButton*>())
        if (b->text().compare(texto, Qt::CaseInsensitive) == 0 && b->isVisible()) return b;
    return nullptr;
}

}  // namespace

// The environment page: an empty address is refused at the field, a switch between cloud and local
// network is refused while synchronising, a change of environment asks first and only a yes stores it.
TEST_F(BaseCentralizadaTelasTest, TheEnvironmentPageRefusesAsksAndStoresOnlyAfterYes)
{
    base->cadastrarEmpresa(true);
    BaseCentralizadaApi().gerarToken();
    std::shared_ptr<IBaseCentralizadaService> s(servico.get(), [](IBaseCentralizadaService*) {});
    // The controller shares `estado` with the test, which changes it directly further down to set
    // up each situation.
    auto c = std::make_shared<AmbienteServidorCloudController>(s, &estado);
    c->load();
    QWidget janela;
    auto* page = new AmbienteServidorCloudPage(c, &janela);
    auto* l = new QVBoxLayout(&janela);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(page);
    janela.resize(400, 480);
    janela.show();
    settle();
    EXPECT_TRUE(page->nuvemButton()->isChecked());
    EXPECT_FALSE(page->ipField()->isEnabled());

    // Local network by keyboard, no address: the field says so and nothing is stored.
    page->redeLocalButton()->setFocus();
    QTest::keyClick(page->redeLocalButton(), Qt::Key_Space);
    settle();
    // The new choice is held by the controller only; storing it is left to the save button.
    EXPECT_EQ(c->ambiente.peek(), EnumAmbienteServidorCloud::redeLocalComReplicacao);
    EXPECT_TRUE(page->ipField()->isEnabled());
    // Testing the connection needs an address, so the button stays off until something is typed
    // into the field.
    EXPECT_FALSE(page->testarButton()->isEnabled());
    page->salvarButton()->click();
    settle();
    // `findChildren` also returns hidden labels, so visibility is checked too; otherwise a message
    // that is present but not displayed would count.
    bool campoObrigatorio = false;
    for (auto* r : page->findChildren<QLabel*>())
        campoObrigatorio = campoObrigatorio || (r->isVisible() && r->text() == QStringLiteral("Campo obrigatório"));
    EXPECT_TRUE(campoObrigatorio);
    // Serves as the sign of a save: it stays at 0 through each refusal and reaches 1 only with the
    // confirmed change at the end.
    EXPECT_EQ(catalogoDesligado, 0);
    const QString pasta = qEnvironmentVariable("SINC_TELAS_DIR");
    if (!pasta.isEmpty()) {
        for (const QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
            janela.resize(tamanho);
            settle();
            janela.grab().save(QStringLiteral("%1/ambiente_%2x%3.png").arg(pasta).arg(tamanho.width()).arg(tamanho.height()));
        }
        // Goes back to the starting size, so the remaining steps run under the same layout with or
        // without screenshots.
        janela.resize(400, 480);
    }

    // Synchronising: a switch to the local network shows the notice and stores nothing.
    QTest::keyClicks(page->ipField(), QStringLiteral("192.168.0.10"));
    EXPECT_TRUE(page->testarButton()->isEnabled());
    // Set directly in memory, without a real activation, which is enough for the page to treat
    // synchronisation as on.
    estado.ativada = true;
    page->salvarButton()->click();
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() != nullptr; }));
    EXPECT_TRUE(ModalRoute::top()->findChild<QLabel*>(QStringLiteral("dialogContent"))->text().startsWith(
        QStringLiteral("Para alterar o ambiente do servidor é necessário desabilitar a sincronização")));
    ModalRoute::top()->dismiss();
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }));
    EXPECT_EQ(catalogoDesligado, 0);
    // Must be undone before the next part, or the save there would end in the same notice instead
    // of the confirmation.
    estado.ativada = false;

    // From a local network back to the cloud: asked; "CANCELAR" stores nothing, "CONFIRMAR" stores.
    estado.ambienteServidorCloud = EnumAmbienteServidorCloud::redeLocal;
    // The state now says local network, so choosing the cloud counts as a change and has to be
    // confirmed.
    page->nuvemButton()->setFocus();
    QTest::keyClick(page->nuvemButton(), Qt::Key_Space);
    settle();
    // "CANCELAR" must come first: it has to leave the counter at 0 and the change still waiting,
    // so that the second save asks again and "CONFIRMAR" takes it to 1.
    for (const QString& botao : {QStringLiteral("CANCELAR"), QStringLiteral("CONFIRMAR")}) {
        page->salvarButton()->click();
        ASSERT_TRUE(waitUntil([&] { return botaoDoDialogo(botao) != nullptr; }));
        if (botao == QStringLiteral("CONFIRMAR") && !pasta.isEmpty())
            janela.grab().save(QStringLiteral("%1/ambiente_confirmacao_400x480.png").arg(pasta));
        botaoDoDialogo(botao)->click();
        ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }, 10000));
        settle();
        EXPECT_EQ(catalogoDesligado, botao == QStringLiteral("CANCELAR") ? 0 : 1) << botao.toStdString();
    }
    // The row, the shared context and the controller's own flag are checked separately, because a
    // confirmed save has to reach all three.
    EXPECT_EQ(linha().ambienteServidorCloud, EnumAmbienteServidorCloud::nuvem);
    EXPECT_TRUE(contexto->info.ambienteNuvem);  // the state was told
    EXPECT_FALSE(c->changed);
}
