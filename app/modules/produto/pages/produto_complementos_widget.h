#pragma once

#include <memory>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "shared/stores/observable.h"

class FormGroup;
class ProdComplementoItemStore;
class ProdComplementoStore;
class ProdutoCadastroController;
class QLabel;
class QVBoxLayout;
class ExpansionTileDefault;

// "Complementos do subgrupo": the add-on groups of the product's subgroup as chips, the limits
// and the items of the selected one. Everything stays in the form's store until its save.
class ProdutoComplementosWidget : public QWidget {
    Q_OBJECT
public:
    // The limit fields join `form`, so the page validates them and follows their changes.
    ProdutoComplementosWidget(std::shared_ptr<ProdutoCadastroController> controller, FormGroup* form, QWidget* parent = nullptr);
    ~ProdutoComplementosWidget() override;

    ExpansionTileDefault* secao() const { return secao_; }
    // The dialogs, as the chips and buttons open them; `complemento`/`item` none for a new one.
    QCoro::Task<void> abrirComplemento(bool alterar);
    QCoro::Task<void> abrirItem(std::shared_ptr<ProdComplementoItemStore> item);

private:
    void redesenhar();
    QCoro::Task<void> tocarChip(std::shared_ptr<ProdComplementoStore> complemento, QPoint onde);

    std::shared_ptr<ProdutoCadastroController> c_;
    FormGroup* form_;
    ExpansionTileDefault* secao_ = nullptr;
    QWidget* area_ = nullptr;
    QVBoxLayout* areaLayout_ = nullptr;
    QLabel* nota_ = nullptr;
    std::unique_ptr<Reaction<QString>> reacao_;
};
