#pragma once

#include <memory>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "shared/stores/observable.h"

class ButtonAddItemWidget;
class FormGroup;
class NumericUpDownFormFieldWidget;
class ProdutoCadastroController;
class QCheckBox;
class QLabel;
class QRadioButton;
class QToolButton;
class QVBoxLayout;
class ExpansionTileDefault;

// "Multissabor": turns the product into one priced from its flavours, with the flavour limit,
// the pricing mode and the flavour list. Only the form's store changes until its save.
class ProdutoMultissaborWidget : public QWidget {
    Q_OBJECT
public:
    ProdutoMultissaborWidget(std::shared_ptr<ProdutoCadastroController> controller, FormGroup* form, QWidget* parent = nullptr);
    ~ProdutoMultissaborWidget() override;

    ExpansionTileDefault* secao() const { return secao_; }
    QCheckBox* habilitar() const { return habilitar_; }
    QCheckBox* limitar() const { return limitar_; }
    NumericUpDownFormFieldWidget* limite() const { return limite_; }
    ButtonAddItemWidget* adicionarSaborButton() const { return adicionar_; }
    // Every value again from the product (after a load or a clone).
    void atualizar();

private:
    void redesenharSabores();
    QCoro::Task<void> adicionarSabor();

    std::shared_ptr<ProdutoCadastroController> c_;
    ExpansionTileDefault* secao_ = nullptr;
    QWidget* tag_ = nullptr;
    QCheckBox* habilitar_ = nullptr;
    QCheckBox* limitar_ = nullptr;
    NumericUpDownFormFieldWidget* limite_ = nullptr;
    QRadioButton* proporcional_ = nullptr;
    QRadioButton* maiorPreco_ = nullptr;
    QVBoxLayout* sabores_ = nullptr;
    ButtonAddItemWidget* adicionar_ = nullptr;
    std::unique_ptr<Reaction<bool>> reacao_;
};
