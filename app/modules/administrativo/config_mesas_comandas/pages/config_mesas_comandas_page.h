#pragma once

#include <memory>

#include "shared/components/scaffolds/scaffold_form.h"

class ConfigMesasComandasController;
class NumeroFormField;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;
class SwitchLinhaWidget;

// "Mesas e comandas": the service on or off, its kind, the ways to the numbers and the fees, and
// the consumption limit. In the first steps it saves with "Continuar" and can be skipped.
class ConfigMesasComandasPage : public ScaffoldForm {
    Q_OBJECT
public:
    ConfigMesasComandasPage(std::shared_ptr<ConfigMesasComandasController> controller, bool primeirosPassos,
                            QWidget* parent = nullptr);
    ~ConfigMesasComandasPage() override;

    // "PULAR": asks first when something changed.
    QCoro::Task<void> pular();

    SwitchLinhaWidget* habilitar = nullptr;
    QRadioButton* mesas = nullptr;
    QRadioButton* comandas = nullptr;
    QPushButton* configurarMesas = nullptr;
    QPushButton* configurarComandas = nullptr;
    QPushButton* configurarTaxas = nullptr;
    QCheckBox* limitarConsumo = nullptr;
    NumeroFormField* limiteConsumo = nullptr;
    QToolButton* pularButton = nullptr;

private:
    ConfigMesasComandasPage(std::shared_ptr<ConfigMesasComandasController> controller, bool primeirosPassos, QToolButton* botaoPular,
                            QWidget* parent);
    // The widgets as the settings now are.
    void atualizar();
    void preencherLimite();
    QCoro::Task<void> abrir(int destino);
    std::shared_ptr<ConfigMesasComandasController> c_;
    bool primeirosPassos_;
};
