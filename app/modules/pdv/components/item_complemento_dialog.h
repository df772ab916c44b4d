#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/pdv/submodules/venda/stores/venda_item_store.h"
#include "shared/components/dialogs/default_dialog.h"

class CheckboxFormField;
class FormGroup;
class NumeroFormField;
class PdvController;
class TextFormField;
struct ProdutoDto;

// A new add-on item of one group, made on the spot for this sale and, when asked, stored in the
// catalogue too. The answer is the new (unselected) add-on, or nothing when cancelled.
class AdicionarComplementoItemDialog : public DefaultDialog {
public:
    struct Grupo {
        std::optional<QString> id;
        QString nome;
        double limiteMinimo = 0;
        double limiteMaximo = 0;
    };

    AdicionarComplementoItemDialog(QWidget* context, std::shared_ptr<PdvController> controller, QString idProduto,
                                   std::vector<ComplementoItemPtr> candidatos, Grupo grupo);
    static QCoro::Task<ComplementoItemPtr> show(QWidget* context, std::shared_ptr<PdvController> controller, QString idProduto,
                                                std::vector<ComplementoItemPtr> candidatos, Grupo grupo);

    TextFormField* descricao() const { return descricao_; }
    NumeroFormField* preco() const { return preco_; }
    CheckboxFormField* salvarNovo() const { return salvar_; }
    // Whether the product record has been read (the iFood steps need it).
    bool produtoCarregado() const { return produto_ != nullptr; }
    QCoro::Task<void> confirmar();

private:
    QCoro::Task<void> salvar();
    std::shared_ptr<PdvController> c_;
    std::vector<ComplementoItemPtr> candidatos_;
    Grupo grupo_;
    std::shared_ptr<const ProdutoDto> produto_;
    FormGroup* form_ = nullptr;
    TextFormField* descricao_ = nullptr;
    NumeroFormField* preco_ = nullptr;
    CheckboxFormField* salvar_ = nullptr;
    bool salvarNoCatalogo_ = false;
    bool ocupado_ = false;
    // Outlives the dialog, which deletes itself once closed.
    std::shared_ptr<ComplementoItemPtr> resultado_ = std::make_shared<ComplementoItemPtr>();
};
