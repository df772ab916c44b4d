#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "shared/components/dialogs/stepper_loading/stepper_loading_dialog.h"

class QPushButton;

// The stepper of finishing or deleting a sale: the generic stepper with its "TENTAR NOVAMENTE"
// and one button of its own ("VOLTAR" when the first step failed, else "OK") that closes it.
// A policy tells, for the current step, whether that button shows, shows disabled or leaves an
// empty space. It never closes by a click outside or the back action, and closes by itself
// 300 ms after the last step succeeded.
class StepperNegociacaoDialog : public StepperLoadingDialog {
    Q_OBJECT
public:
    enum class Botao { normal, desabilitado, oculto };
    using Politica = std::function<Botao(StepStore* atual)>;

    StepperNegociacaoDialog(QWidget* context, std::vector<std::shared_ptr<StepStore>> steps, Politica politica);
    ~StepperNegociacaoDialog() override;

    // The closing button; hidden (not removed) while the policy asks for an empty space.
    QPushButton* botao() const;

private:
    void atualizar();
    Politica politica_;
    std::unique_ptr<Reaction<QString>> reacao_;
};

class StepperFinalizarNegociacaoDialog {
public:
    // Nothing beside the retry while a fiscal-note step is current: its own options lead on.
    static StepperNegociacaoDialog::Botao politica(StepStore* atual);
    static StepperNegociacaoDialog* criar(QWidget* context, std::vector<std::shared_ptr<StepStore>> steps);
    static QCoro::Task<void> show(QWidget* context, std::vector<std::shared_ptr<StepStore>> steps);
};

class StepperExcluirNegociacaoDialog {
public:
    // While the POS reversal is current the stepper is left only by retrying or skipping it.
    static StepperNegociacaoDialog::Botao politica(StepStore* atual);
    static StepperNegociacaoDialog* criar(QWidget* context, std::vector<std::shared_ptr<StepStore>> steps);
    static QCoro::Task<void> show(QWidget* context, std::vector<std::shared_ptr<StepStore>> steps);
};
