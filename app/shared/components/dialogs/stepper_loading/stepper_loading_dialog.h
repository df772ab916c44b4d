#pragma once

#include <memory>
#include <vector>

#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/stepper_loading/stepper_loading_controller.h"

class QLabel;
class QPushButton;

// Lists the steps of a run with their state and errors; starts the run once it is shown and
// offers "TENTAR NOVAMENTE" from the failed step. Only its buttons (or the automatic close)
// end it.
class StepperLoadingDialog : public DefaultDialog {
    Q_OBJECT
public:
    StepperLoadingDialog(QWidget* context, std::vector<std::shared_ptr<StepStore>> steps,
                         QList<DialogAction> actions = {}, std::shared_ptr<StepperLoadingController> controller = nullptr,
                         bool autoClose = true);
    ~StepperLoadingDialog() override;

    static QCoro::Task<void> show(QWidget* context, std::vector<std::shared_ptr<StepStore>> steps,
                                  QList<DialogAction> actions = {}, bool autoClose = true);

    StepperLoadingController& controller() const { return *controller_; }
    QPushButton* retryButton() const { return retry_; }
    QPushButton* closeButton() const { return close_; }
    // What a step's line shows now, for the checks of its look.
    QString labelShown(int step) const;
    QString errorShown(int step) const;
    QString verMaisShown(int step) const;
    bool dividerShown(int step) const;
    void tapVerMais(int step);

private:
    struct Block;
    void refresh();
    static QList<DialogAction> buttons(std::shared_ptr<StepperLoadingController> c, QList<DialogAction> actions,
                                       QPushButton** retry, QPushButton** close);

    std::shared_ptr<StepperLoadingController> controller_;
    std::vector<std::unique_ptr<Block>> blocks_;
    QPushButton* retry_ = nullptr;
    QPushButton* close_ = nullptr;
    std::unique_ptr<Reaction<QString>> reaction_;
};
