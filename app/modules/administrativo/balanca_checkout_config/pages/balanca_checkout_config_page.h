#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "shared/components/scaffolds/scaffold_form.h"

class BalancaCheckoutConfigController;
class DropDownButtonWidget;
class ExpansionTileDefault;
class QLabel;
class QPushButton;
class SwitchLinhaWidget;
class TextFormField;

// "Balança checkout": switch, model, port, line settings and the communication test.
class BalancaCheckoutConfigPage : public ScaffoldForm {
    Q_OBJECT
public:
    explicit BalancaCheckoutConfigPage(std::shared_ptr<BalancaCheckoutConfigController> controller, QWidget* parent = nullptr);
    ~BalancaCheckoutConfigPage() override;

    BalancaCheckoutConfigController& balanca() const { return *c_; }
    // The test with the values on the screen; its outcome is shown in a dialog.
    QCoro::Task<void> testarComunicacao();
    // "Opções" of the link, then the chosen option.
    QCoro::Task<void> abrirOpcoesPorta();
    // The "Porta" dialog: the typed text, or none when dismissed.
    QCoro::Task<std::optional<QString>> informarPortaManualmente();

    SwitchLinhaWidget* habilitar = nullptr;
    DropDownButtonWidget* modelo = nullptr;
    DropDownButtonWidget* porta = nullptr;
    QWidget* link = nullptr;
    DropDownButtonWidget* baudRate = nullptr;
    ExpansionTileDefault* avancadas = nullptr;
    DropDownButtonWidget* bits = nullptr;
    DropDownButtonWidget* parity = nullptr;
    DropDownButtonWidget* stopBits = nullptr;
    TextFormField* sleep = nullptr;
    TextFormField* tempoLimite = nullptr;
    QLabel* aviso = nullptr;
    QPushButton* testar = nullptr;

private:
    void atualizar();
    void montarCampos();

    std::shared_ptr<BalancaCheckoutConfigController> c_;
    std::vector<std::shared_ptr<void>> reactions_;
    bool atualizando_ = false;
};
