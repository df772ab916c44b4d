#pragma once

#include <memory>
#include <vector>

#include <QObject>

#include "shared/components/dialogs/stepper_loading/step_store.h"

// Runs the steps in order, skipping those already done; the first failure stops the run and a
// later run resumes from that step.
class StepperLoadingController : public QObject {
    Q_OBJECT
public:
    StepperLoadingController(bool autoClose, std::vector<std::shared_ptr<StepStore>> steps);
    // The steps may outlive it (a page opened from a step answers later): they forget it.
    ~StepperLoadingController() override;

    const std::vector<std::shared_ptr<StepStore>>& steps() const { return steps_; }
    Observable<StepStore*> stepCurrent;
    Observable<bool> operacaoFinalizada{false};
    // A run has begun. The dialog starts it once drawn; until then its buttons wait, so an Enter
    // that follows the one which opened it cannot close it before anything ran.
    Observable<bool> iniciado{false};
    const bool autoClose;

    // "VOLTAR" while the first step has failed (nothing was done yet), else "OK".
    QString textButtonDisplay() const;
    // Fails with the failure of the step that stopped it.
    QCoro::Task<void> init(bool tentarNovamente = false);
    void setStepCurrent(StepStore* step) { stepCurrent = step; }
    void setOperacaoFinalizada() { operacaoFinalizada = true; }

signals:
    // The run passed the last step of an auto-closing dialog: close it.
    void fechar();

private:
    std::vector<std::shared_ptr<StepStore>> steps_;
};
