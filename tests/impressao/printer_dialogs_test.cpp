/*
 * Exercises the printer error dialog and the printing step dialog through what a user sees:
 * visible labels, button texts and clicks. A dialog runs as a task, so a test waits for the top
 * modal route, acts on it, then waits for the task to be done before reading its value. The first
 * fixture shows dialogs on the component test's host widget; the second starts the app's root
 * view, so that the way into the settings and back goes through the router.
 */
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include "app_module.h"
#include "component_test.h"
#include "cupomaro/src/comprovante_interface.h"
#include "db_test.h"
#include "impressao_fixture.h"
#include "modules/administrativo/impressora_config/pages/impressora_config_page.h"
#include "root_view.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/printer_error_dialog.h"
#include "shared/components/dialogs/stepper_loading/step_store.h"
#include "shared/components/dialogs/stepper_loading/stepper_loading_dialog.h"
#include "shared/comprovante/comprovante_documento.h"
#include "shared/plugins/printer_plugin.h"
#include "shared/services/logger.h"
#include "tcp_sink.h"

namespace {

class PrinterDialogsTest : public ComponentTest {
protected:
    // Hidden buttons are left out, so the list is what the user can press. Callers compare it
    // whole, which checks the order and the absence of further buttons as well.
    QStringList botoes(ModalRoute* r)
    {
        QStringList l;
        for (auto* b : r->findChildren<QPushButton*>())
            if (b->isVisible()) l << b->text();
        return l;
    }
    bool temTexto(ModalRoute* r, const QString& t)
    {
        for (auto* l : r->findChildren<QLabel*>())
            if (l->text() == t && l->isVisible()) return true;
        return false;
    }
};

// The concrete type must be passed: make_exception_ptr stores an exception of the static type E,
// so a derived exception handed over as its base would be cut down to the base, and the dialog
// chooses its form by exact class.
template <typename E>
std::exception_ptr erro(E e)
{
    return std::make_exception_ptr(std::move(e));
}

}  // namespace

TEST_F(PrinterDialogsTest, SettingsErrorsByTheirExactClassLeadToTheSettings)
{
    for (auto e : {erro(PrinterDisabledException()), erro(PrinterNotConfiguredException()),
                   erro(GavetaDinheiroNaoHabilitadaException())}) {
        // A retry is passed although a settings error must not offer one: the button list below
        // would show a third button if the dialog used it.
        auto out = startTask(PrinterErrorDialog::show(&host, e, [] () -> QCoro::Task<void> { co_return; }));
        ASSERT_TRUE(waitUntil([&] { return top() != nullptr; }));
        EXPECT_TRUE(temTexto(top(), QStringLiteral("Ops!")));
        EXPECT_TRUE(temTexto(top(), ErrorDialog::textOf(e)));
        EXPECT_EQ(botoes(top()), (QStringList{"CANCELAR", "CONFIGURAR"}));
        if (ErrorDialog::textOf(e) == QStringLiteral("Impressora não configurada.")) shot(&host, QStringLiteral("impressora_erro_configurar"));
        for (auto* b : top()->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("CANCELAR")) b->click();
        // The pass must see its dialog's task end before the next one starts. The value is itself
        // an optional: present once the task is done, and empty inside when the user cancelled.
        ASSERT_TRUE(waitUntil([&] { return out->done; }));
        EXPECT_FALSE(out->value->has_value());
    }
    // A subclass or the same text as a plain error is a printing failure.
    EXPECT_FALSE(PrinterErrorDialog::levaParaConfiguracao(erro(PrinterException(QStringLiteral("Impressora não habilitada.")))));
    EXPECT_FALSE(PrinterErrorDialog::levaParaConfiguracao(erro(PrinterCommunicationErrorException(QStringLiteral("x")))));
}

TEST_F(PrinterDialogsTest, OtherFailuresShowDetailsRetryAndContinue)
{
    const QString texto = QStringLiteral("O tempo limite de conexão foi alcançado. Verifique a sua impressora.\nIP configurado: \"10.0.0.5:9100\"");
    int tentativas = 0;
    bool dialogoAbertoNaTentativa = true;
    auto out = startTask(PrinterErrorDialog::show(&host, erro(PrinterException(texto)), [&]() -> QCoro::Task<void> {
        ++tentativas;
        dialogoAbertoNaTentativa = top() != nullptr;
        throw PrinterException(QStringLiteral("Falhou de novo."));
        // Not reached, yet needed: it makes the lambda a coroutine, so the exception lands in the
        // returned task and is not thrown at the caller.
        co_return;
    }));
    ASSERT_TRUE(waitUntil([&] { return top() != nullptr; }));
    ModalRoute* d = top();
    EXPECT_TRUE(temTexto(d, QStringLiteral("Não foi possível realizar a impressão")));
    EXPECT_TRUE(temTexto(d, QStringLiteral("Ocorreu algum problema na impressão.\nAcesse \"DETALHES\" para mais informações.")));
    EXPECT_EQ(botoes(d), (QStringList{"DETALHES", "TENTAR NOVAMENTE", "CONTINUAR"}));
    shot(&host, QStringLiteral("impressora_erro_geral"));

    findIn<QPushButton>(d, QStringLiteral("Btn detalhes"))->click();
    ASSERT_TRUE(waitUntil([&] { return top() != d; }));
    EXPECT_TRUE(temTexto(top(), texto));
    shot(&host, QStringLiteral("impressora_erro_detalhes"));
    top()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return top() == d; }));

    findIn<QPushButton>(d, QStringLiteral("Btn reimprimir"))->click();
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    EXPECT_FALSE(out->value->has_value());
    // The first dialog's task ends with no value and the retry is waited for separately, since its
    // failure shows up as a new dialog that belongs to no task held here.
    ASSERT_TRUE(waitUntil([&] { return tentativas == 1 && top() != nullptr; }));
    EXPECT_FALSE(dialogoAbertoNaTentativa);
    EXPECT_TRUE(temTexto(top(), QStringLiteral("Falhou de novo.")));  // the retry's failure, in the error dialog
    top()->dismiss();
    settle();

    // Given as text, even a settings message gets this dialog; without a retry, no retry button.
    auto semRetry = startTask(PrinterErrorDialog::show(&host, QStringLiteral("Impressora não habilitada.")));
    ASSERT_TRUE(waitUntil([&] { return top() != nullptr; }));
    EXPECT_EQ(botoes(top()), (QStringList{"DETALHES", "CONTINUAR"}));
    findIn<QPushButton>(top(), QStringLiteral("Btn confirmar"))->click();
    ASSERT_TRUE(waitUntil([&] { return semRetry->done; }));
    // CONTINUAR answers true, unlike CANCELAR and the retry button, which both leave the answer
    // empty.
    EXPECT_EQ(*semRetry->value, std::optional<bool>(true));
}

TEST_F(PrinterDialogsTest, APrintStepAgainstAPrinterThatDoesNotAnswerEndsWithTheTimeOut)
{
    TempoLimiteCurto limite(std::chrono::milliseconds(300));
    test_support::TcpSink surda(test_support::TcpSink::Modo::naoAceita);
    ImpressoraConfigDto r;
    r.impressoraHabilitada = true;
    r.tipoComunicacaoImpressora = EnumPrinterType::network;
    r.ipComunicacao = QStringLiteral("127.0.0.1:%1").arg(surda.port());
    r.numeroColunas = 32;
    auto passo = std::make_shared<StepImpressora>([r]() -> QCoro::Task<void> {
        ComprovanteDocumento doc(DadosEmpresaDto{}, r);
        doc.comprovante->text(QStringLiteral("VENDA 1"));
        QCoro::Task<bool> imprimindo = doc.imprimir();
        co_await std::move(imprimindo);
    });
    auto out = startTask(StepperLoadingDialog::show(&host, {passo}, {}, false));
    // The step's state is watched, not out->done: a failed step leaves the dialog open to show its
    // error and the settings button.
    ASSERT_TRUE(waitUntil([&] { return passo->statusError(); }, 5000));
    auto* d = qobject_cast<StepperLoadingDialog*>(top());
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->errorShown(0).startsWith(QStringLiteral("O tempo limite de conexão foi alcançado.")));
    EXPECT_TRUE(findIn<QPushButton>(d, QStringLiteral("btnConfigImpressora")));
    // The condition is never met, so this is a plain pause of 350 ms before the picture; its false
    // result is of no interest.
    waitUntil([] { return false; }, 350);
    shot(&host, QStringLiteral("impressora_passo_tempo_limite"));
}

// Both ways to the settings open the printer page of the settings area in the running app.
class PrinterSettingsRouteTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        Logger::loadLogsPath();
        UiSound::setBeepErrorHandler([] {});
        db();
        view.start(std::make_shared<AppModule>(), QSize(1100, 720));
        // Start-up navigates by itself. Waiting for the welcome path keeps a test from opening its
        // own dialog or page while that is still under way.
        ASSERT_TRUE(waitUntil([&] { return view.router().currentPath() == QStringLiteral("/apresentacao_aplicativo/"); }));
    }
    void TearDown() override
    {
        view.stop();
        UiSound::setBeepErrorHandler(nullptr);
        DbTest::TearDown();
    }
    bool naPaginaDaImpressora()
    {
        // Looks at the class of the page, not at the path, and returns a bool so that the caller
        // can assert and print the path reached.
        return waitUntil([&] { return qobject_cast<ImpressoraConfigPage*>(view.router().currentPage()) != nullptr; }, 5000);
    }
    RootView view;
};

TEST_F(PrinterSettingsRouteTest, ConfigurarAndTheStepsButtonOpenThePrinterSettingsOverTheirDialog)
{
    Router& router = view.router();
    QWidget* inicio = router.currentPage();
    auto out = startTask(PrinterErrorDialog::show(inicio, std::make_exception_ptr(PrinterDisabledException())));
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() != nullptr; }));
    // A QPointer turns null when its object is deleted, so the visibility check below holds
    // whether the dialog was hidden or destroyed.
    QPointer<ModalRoute> erro = ModalRoute::top();
    findIn<QPushButton>(erro, QStringLiteral("Btn configurar"))->click();
    ASSERT_TRUE(naPaginaDaImpressora()) << router.currentPath().toStdString();
    EXPECT_EQ(router.currentPath(), QStringLiteral("/configuracoes/impressora_config"));
    settle();
    // Nothing covers the settings; leaving them closes the dialog too.
    EXPECT_FALSE(erro && erro->isVisible());
    view.shot(QStringLiteral("impressora_configurar_aberta"), workDir());
    router.pop();
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    EXPECT_EQ(router.currentPage(), inicio);

    auto passo = std::make_shared<StepImpressora>([]() -> QCoro::Task<void> { throw PrinterException(QStringLiteral("Falhou.")); });
    auto passos = startTask(StepperLoadingDialog::show(inicio, {passo}, {}, false));
    ASSERT_TRUE(waitUntil([&] { return passo->statusError(); }, 5000));
    QPointer<ModalRoute> stepper = ModalRoute::top();
    auto* botao = findIn<QPushButton>(stepper, QStringLiteral("btnConfigImpressora"));
    ASSERT_NE(botao, nullptr);
    EXPECT_EQ(botao->text(), QStringLiteral("CONFIG. IMPRESSORA"));
    botao->click();
    ASSERT_TRUE(naPaginaDaImpressora()) << router.currentPath().toStdString();
    // Hidden but still alive: where the error dialog ends with the settings, this one has to come
    // back after the pop.
    EXPECT_FALSE(stepper->isVisible());
    // Back from the settings, the steps are there again.
    router.pop();
    ASSERT_TRUE(waitUntil([&] { return stepper && stepper->isVisible(); }));
    stepper->dismiss();
    // Lets the dialog's task finish before the test ends; whether it did is not checked.
    waitUntil([&] { return passos->done; });
}
