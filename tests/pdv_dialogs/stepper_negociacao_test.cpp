/*
 * Drives the stepper dialogs that finish and delete a negotiation, using steps whose work is
 * replaced by counting lambdas. A test starts a dialog as a task, waits until its steps reach a
 * known state, checks the buttons, and then follows the dialog until the task ends. The lambdas
 * refer to the test's own counters and failure flags, so a flag changed midway decides how the
 * next run of that step ends. The counters then show which steps ran, ran again or were not
 * reached.
 */
#include <QMenu>
#include <QPushButton>

#include "component_test.h"
#include "modules/pdv/components/excluir_negociacao.h"
#include "modules/pdv/components/step_nota_fiscal.h"
#include "modules/pdv/components/stepper_negociacao_dialog.h"

namespace {

// The finishing and deleting steppers over steps that fail while told to, counting their runs.
class StepperNegociacaoTest : public ComponentTest {
protected:
    // Null while the top widget is missing or of another type, so the waits test dialog() before
    // using it.
    StepperNegociacaoDialog* dialog() { return qobject_cast<StepperNegociacaoDialog*>(top()); }

    // Builds a step that adds one to runs, then throws erro if falha is true at that moment. Both
    // are captured by reference: they must outlive the step, and a test can flip falha between
    // runs. A variable holding false makes the step succeed.
    std::shared_ptr<StepStore> passo(const QString& label, int& runs, const bool& falha, bool retry = false,
                                     QString erro = QStringLiteral("Falhou."))
    {
        return std::make_shared<StepStore>(
            label, label + QStringLiteral("..."),
            [&runs, &falha, erro](StepStore&, bool) -> QCoro::Task<void> {
                ++runs;
                if (falha) throw AppException(erro);
                co_return;
            },
            label + QStringLiteral(" ok"), retry);
    }
    // The condition is never true, so this waits out the whole limit and lets animations end
    // before a screenshot.
    void esperarFades() { waitUntil([] { return false; }, 350); }
};

TEST_F(StepperNegociacaoTest, ASingleSaveClosesItself300msAfterSuccessWithTheButtonDisabled)
{
    int runs = 0;
    bool ok = false;
    auto out = startTask(StepperFinalizarNegociacaoDialog::show(&host, {passo(QStringLiteral("Finalizar negociação"), runs, ok)}));
    // The wait has to end inside the short gap between success and closing, since the checks below
    // need an open dialog.
    ASSERT_TRUE(waitUntil([&] { return dialog() && dialog()->controller().operacaoFinalizada(); }));
    StepperNegociacaoDialog* d = dialog();
    EXPECT_TRUE(d->botao()->isVisible());
    EXPECT_FALSE(d->botao()->isEnabled());
    EXPECT_FALSE(out->done);
    // Outside clicks and Escape do not close it.
    d->tapOutside();
    EXPECT_FALSE(d->isClosed());
    ASSERT_TRUE(waitUntil([&] { return out->done; }, 1000));
    EXPECT_EQ(runs, 1);
}

TEST_F(StepperNegociacaoTest, AFailedSaveOffersOnlyVoltarAndClosingRunsNothingElse)
{
    int runs[2] = {0, 0};
    bool falha = true, ok = false;
    auto out = startTask(StepperFinalizarNegociacaoDialog::show(
        &host, {passo(QStringLiteral("Finalizar negociação"), runs[0], falha, false,
                      QStringLiteral("Não é possível realizar esta operação com o caixa fechado.")),
                std::make_shared<StepImpressora>([&]() -> QCoro::Task<void> {
                    ++runs[1];
                    co_return;
                })}));
    ASSERT_TRUE(waitUntil([&] { return dialog() && dialog()->controller().steps()[0]->statusError(); }));
    StepperNegociacaoDialog* d = dialog();
    EXPECT_EQ(d->botao()->text(), QStringLiteral("VOLTAR"));
    EXPECT_TRUE(d->botao()->isEnabled());
    EXPECT_FALSE(d->retryButton()->isVisible());
    esperarFades();
    shot(&host, QStringLiteral("finalizar_salvar_falhou"));
    d->botao()->click();
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    EXPECT_EQ(runs[0], 1);
    // Still 0 after closing: VOLTAR ends the dialog without moving on to the print step.
    EXPECT_EQ(runs[1], 0);
    (void)ok;
}

TEST_F(StepperNegociacaoTest, ANoteStepShowsNoCloseButtonAndRetryNeverRerunsTheSave)
{
    int salvar = 0, emitir = 0, imprimir = 0;
    bool ok = false, notaFalha = true, impressoraFalha = true;
    // The rejection is nested in the emission error and carries the code 539, while the last
    // lambda supplies the state SP. Together they decide the menu checked below.
    auto nota = std::make_shared<StepNotaFiscal>(
        EnumModelo::NFCe,
        [&](bool) -> QCoro::Task<void> {
            ++emitir;
            if (notaFalha) throw ExcEmissaoNotaFiscal(std::make_exception_ptr(ExcRejeicao(QStringLiteral("Rejeição 539: Duplicidade de NF-e"), QStringLiteral("539"))));
            co_return;
        },
        nullptr, true, StepNotaFiscalTrail{}, [] { return QStringLiteral("SP"); });
    auto impressao = std::make_shared<StepImpressora>([&]() -> QCoro::Task<void> {
        ++imprimir;
        if (impressoraFalha) throw AppException(QStringLiteral("Impressora não configurada."));
        co_return;
    });
    auto out = startTask(StepperFinalizarNegociacaoDialog::show(&host, {passo(QStringLiteral("Finalizar negociação"), salvar, ok), nota, impressao}));
    ASSERT_TRUE(waitUntil([&] { return dialog() && nota->statusError(); }));
    StepperNegociacaoDialog* d = dialog();
    EXPECT_FALSE(d->botao()->isVisible());  // an empty space, no way out but the step's own
    EXPECT_TRUE(d->retryButton()->isVisible());
    EXPECT_EQ(d->labelShown(1), QStringLiteral("Emitir NFC-e"));
    // The menu of a 539 rejection in São Paulo: no offline note, so skipping is offered.
    ASSERT_TRUE(nota->menu());
    QStringList itens;
    for (QAction* a : nota->menu()->actions()) itens << a->text();
    EXPECT_EQ(itens, (QStringList{QStringLiteral("COMPARTILHAR XML"), QStringLiteral("PULAR PASSO")}));
    esperarFades();
    shot(&host, QStringLiteral("finalizar_nota_falhou"));
    nota->menu()->popup(d->mapToGlobal(QPoint(d->width() - 200, 120)));
    settle();
    // An unset or empty variable reads as an empty string, and the image then goes to the work
    // directory.
    nota->menu()->grab().save((qEnvironmentVariable("QUELVO_SCREENSHOT_DIR").isEmpty() ? workDir() : qEnvironmentVariable("QUELVO_SCREENSHOT_DIR")) +
                              QStringLiteral("/finalizar_nota_menu.png"));
    nota->menu()->hide();

    // The step's lambda reads this flag by reference, so the retry issues the note without an
    // error and the flow reaches the printer, which still fails.
    notaFalha = false;
    d->retryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return impressao->statusError(); }));
    // One save and two issues: the retry resumed at the failed step and did not start again from
    // the first.
    EXPECT_EQ(salvar, 1);
    EXPECT_EQ(emitir, 2);
    EXPECT_TRUE(d->botao()->isVisible());
    EXPECT_EQ(d->botao()->text(), QStringLiteral("OK"));
    EXPECT_TRUE(d->retryButton()->isVisible());
    esperarFades();
    shot(&host, QStringLiteral("finalizar_impressao_falhou"));
    d->botao()->click();
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    EXPECT_EQ(imprimir, 1);
    EXPECT_TRUE(nota->statusSuccess());
}

TEST_F(StepperNegociacaoTest, TheDeletingStepperKeepsOkDisabledOnThePosStepUntilItIsSkipped)
{
    int excluir = 0, cancelar = 0, imprimir = 0;
    bool ok = false;
    auto status = std::make_shared<StatusCancelamentoTransacaoPos>();
    auto pos = std::make_shared<StepCancelarTransacaoPosStore>(
        [&](StepStore&, bool) -> QCoro::Task<void> {
            ++cancelar;
            status->setStatusText(QStringLiteral("Parcela: 1/2 - Cartão de crédito - VISA"));
            throw AppException(QStringLiteral("Não foi possível cancelar a transação.\nTerminal desligado."));
            // Not reached, but this keyword makes the lambda a coroutine, so the exception is
            // stored in the task and does not escape from the call itself.
            co_return;
        },
        status);
    auto impressao = std::make_shared<StepImpressora>([&]() -> QCoro::Task<void> {
        ++imprimir;
        co_return;
    });
    auto out = startTask(StepperExcluirNegociacaoDialog::show(&host, {passo(QStringLiteral("Excluir negociação"), excluir, ok), pos, impressao}));
    ASSERT_TRUE(waitUntil([&] { return dialog() && pos->statusError(); }));
    StepperNegociacaoDialog* d = dialog();
    EXPECT_TRUE(d->botao()->isVisible());
    // A failed cancellation blocks OK, unlike a failed print in the finishing stepper, where OK
    // can be clicked.
    EXPECT_FALSE(d->botao()->isEnabled());
    EXPECT_EQ(d->botao()->text(), QStringLiteral("OK"));
    auto* pular = d->findChild<QPushButton*>(QStringLiteral("btn pular passo pos"));
    ASSERT_TRUE(pular);
    EXPECT_TRUE(pular->isVisible());
    esperarFades();
    shot(&host, QStringLiteral("excluir_pos_falhou"));

    pular->click();
    // Skipping asks first: the confirmation has to be on top before its button is searched for, or
    // the search would run on the stepper.
    ASSERT_TRUE(waitUntil([&] { return top() != d; }));
    auto* confirmar = findIn<QPushButton>(top(), QStringLiteral("btn confirmar"));
    ASSERT_TRUE(confirmar);
    EXPECT_EQ(confirmar->text(), QStringLiteral("PULAR"));
    confirmar->click();
    ASSERT_TRUE(waitUntil([&] { return out->done; }, 3000));
    EXPECT_EQ(excluir, 1);
    // Each step ran once: skipping did not repeat the failed cancellation, yet it let the print
    // step run.
    EXPECT_EQ(cancelar, 1);
    EXPECT_EQ(imprimir, 1);
    EXPECT_TRUE(pos->statusSuccess());
    // The error stays shown under the skipped step.
    EXPECT_TRUE(pos->exception.peek());
}

}  // namespace
