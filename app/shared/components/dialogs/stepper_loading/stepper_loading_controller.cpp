/*
 * Runs the steps one after another and publishes progress through observables that a dialog can
 * watch. A failure is stored on its step, logged and rethrown to whoever awaits the run. The steps
 * are shared, so a run can outlast the controller; after each wait the code checks that the
 * controller still exists before touching it.
 */
#include "shared/components/dialogs/stepper_loading/stepper_loading_controller.h"

#include <cstdio>

#include <QPointer>
#include <QTimer>
#include <qcoro/qcorotimer.h>

#include "shared/components/dialogs/message_dialogs.h"
#include "shared/services/logger.h"

// The current step is the first one, or null for an empty list. It is a raw pointer, valid because
// steps_ keeps the step alive.
StepperLoadingController::StepperLoadingController(bool autoClose, std::vector<std::shared_ptr<StepStore>> steps)
    : autoClose(autoClose), steps_(std::move(steps))
{
    stepCurrent = steps_.empty() ? nullptr : steps_.front().get();
    for (auto& s : steps_) s->controller = this;
}

// A step that was since attached to another controller keeps that link.
StepperLoadingController::~StepperLoadingController()
{
    for (auto& s : steps_)
        if (s->controller == this) s->controller = nullptr;
}

QString StepperLoadingController::textButtonDisplay() const
{
    StepStore* current = stepCurrent();
    if (current && current->statusError() && !steps_.empty() && steps_.front().get() == current)
        return QStringLiteral("VOLTAR");
    return QStringLiteral("OK");
}

QCoro::Task<void> StepperLoadingController::init(bool tentarNovamente)
{
    QPointer<StepperLoadingController> self(this);
    iniciado = true;
    // Keeps the steps alive for the run even if the dialog goes first.
    const auto steps = steps_;
    for (const auto& step : steps) {
        // This skip is what makes a retry resume: with states success, error, pending, the next
        // run starts at the second step.
        if (step->statusSuccess()) continue;
        // Closed while the last step ran: the steps go on living, this controller does not.
        if (!self) co_return;
        setStepCurrent(step.get());
        step->setStatus(EnumStepStatus::loading);
        std::exception_ptr error;
        try {
            co_await step->action(*step, tentarNovamente);
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            step->setStatus(EnumStepStatus::error);
            step->exception = error;
            if (step->onError) step->onError(error);
            const QString trace = Logger::currentStackTrace();
            std::fprintf(stdout, "%s\n", trace.toLocal8Bit().constData());
            Logger::saveLogFile(ErrorDialog::textOf(error), trace, true);
            // Leaving here keeps operacaoFinalizada false, which is what lets the dialog enable
            // its retry button.
            std::rethrow_exception(error);
        }
        step->setStatus(EnumStepStatus::success);
    }
    if (!self) co_return;
    setOperacaoFinalizada();
    if (autoClose) {
        // The controller can be destroyed during this pause, hence the second check before the
        // signal.
        co_await QCoro::sleepFor(std::chrono::milliseconds(300));
        if (self) emit self->fechar();
    }
}
