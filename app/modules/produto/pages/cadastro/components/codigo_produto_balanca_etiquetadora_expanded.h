#pragma once

#include <memory>

#include <QWidget>

#include "shared/stores/observable.h"

class ExpansionTileDefault;
class FormGroup;
class ProdutoCadastroController;
class QCheckBox;
class QLabel;
class TextFormField;

// "Balança etiquetadora": the code (at most 6 digits) a label-printing scale prints for the
// product, or none to have one given when it is stored. Shown only while the label scale is
// enabled in its settings.
class CodigoProdutoBalancaEtiquetadoraExpanded : public QWidget {
    Q_OBJECT
public:
    CodigoProdutoBalancaEtiquetadoraExpanded(std::shared_ptr<ProdutoCadastroController> controller, FormGroup* form,
                                             QWidget* parent = nullptr);
    ~CodigoProdutoBalancaEtiquetadoraExpanded() override;

    ExpansionTileDefault* secao() const { return secao_; }
    QCheckBox* habilitar() const { return habilitar_; }
    TextFormField* codigo() const { return codigo_; }
    // The field's text again from the product's code.
    void atualizar();

private:
    void atualizarEstados();
    void pintarIcone();
    std::shared_ptr<ProdutoCadastroController> c_;
    ExpansionTileDefault* secao_ = nullptr;
    QLabel* icone_ = nullptr;
    QWidget* tag_ = nullptr;
    QCheckBox* habilitar_ = nullptr;
    QWidget* campos_ = nullptr;
    TextFormField* codigo_ = nullptr;
    std::unique_ptr<Reaction<int>> reacao_;
};
