#pragma once

#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "shared/components/scaffolds/scaffold_form.h"

class BuscaPrecoController;
class DispositivosVinculadosCard;
class QToolButton;
class SenhaFormFieldWidget;

// "Precivo": the password that opens the app's own settings, and the linked devices.
class BuscaPrecoPage : public ScaffoldForm {
    Q_OBJECT
public:
    explicit BuscaPrecoPage(std::shared_ptr<BuscaPrecoController> controller, QWidget* parent = nullptr);
    ~BuscaPrecoPage() override;

    BuscaPrecoController& buscaPreco() const { return *c_; }
    // The add button: the dialog, then the link under "Conectando dispositivo...".
    QCoro::Task<void> vincular();
    // The remove button of row `indice`, after "Remover dispositivo".
    QCoro::Task<void> desvincular(int indice);

    SenhaFormFieldWidget* senha = nullptr;
    DispositivosVinculadosCard* dispositivos = nullptr;
    QToolButton* ajuda = nullptr;

private:
    std::shared_ptr<BuscaPrecoController> c_;
    std::vector<std::shared_ptr<void>> reactions_;
};

// The help of the "Precivo" page, 500 wide, with one "OK".
class AjudaBuscaPrecoDialog {
public:
    static QCoro::Task<void> show(QWidget* context);
};
