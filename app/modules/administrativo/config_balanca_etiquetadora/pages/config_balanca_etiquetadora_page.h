#pragma once

#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "shared/components/scaffolds/scaffold_form.h"

class CodigoBarra;
class ConfigBalancaEtiquetadoraController;
class DropDownButtonWidget;
class QBoxLayout;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;
class SwitchLinhaWidget;

// "Balança etiquetadora": label reading at the sale screen, what the label digits carry, the
// scale's products, and the export of the scale's product file.
class ConfigBalancaEtiquetadoraPage : public ScaffoldForm {
    Q_OBJECT
public:
    explicit ConfigBalancaEtiquetadoraPage(std::shared_ptr<ConfigBalancaEtiquetadoraController> controller, QWidget* parent = nullptr);
    ~ConfigBalancaEtiquetadoraPage() override;

    ConfigBalancaEtiquetadoraController& balanca() const { return *c_; }
    // The explanation of the two modes, closed by "OK".
    QCoro::Task<void> mostrarExplicacao();
    // "Exportar": the model checked, the products asked for when there are none, then the file.
    QCoro::Task<void> exportar();
    QCoro::Task<void> selecionarProdutos();
    // Whether the illustration stands under the radios (portrait and narrower than 600).
    bool ilustracaoAbaixo() const { return abaixo_; }

    SwitchLinhaWidget* habilitar = nullptr;
    QToolButton* info = nullptr;
    QRadioButton* peso = nullptr;
    QRadioButton* valor = nullptr;
    CodigoBarra* codigoBarra = nullptr;
    QPushButton* produtos = nullptr;
    QLabel* produtosSubtitulo = nullptr;
    DropDownButtonWidget* modelo = nullptr;
    QWidget* versoes = nullptr;
    QRadioButton* mgv5 = nullptr;
    QRadioButton* mgv6 = nullptr;
    QLabel* avisoMgv6 = nullptr;
    QPushButton* exportarButton = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void montar();
    void atualizar();
    void posicionarIlustracao();

    std::shared_ptr<ConfigBalancaEtiquetadoraController> c_;
    std::vector<std::shared_ptr<void>> reactions_;
    QBoxLayout* blocoModo_ = nullptr;
    QWidget* blocoIlustracao_ = nullptr;
    bool atualizando_ = false;
    bool abaixo_ = false;
    bool exportando_ = false;
};
