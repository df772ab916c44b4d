#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "modules/estoque/submodules/entrada/submodules/entrada_manual/components/cadastro_produto_entrada_manual_dialog.h"
#include "modules/produto/dtos/produto_dto.h"

class BuscarProdutoTextFormField;
class EntradaManualCadastroController;
class FormGroup;
class NumeroFormField;
class NumericUpDownFormFieldWidget;
class QPushButton;

// "Adicionar produto": one item for the entry on the registration page, a product found by
// description or barcode with its cost and quantity. Keys typed while none of its fields has
// the focus go to the product text, so a scanner's barcode and Enter select the product.
// Embedded beside the item list it stays; full screen it closes after one item.
class AdicionarItemEntradaManualWidget : public QWidget {
    Q_OBJECT
public:
    using CadastrarProduto = std::function<QCoro::Task<std::optional<CadastroProdutoEntradaManualResultado>>(
        QWidget* context, QString textoProduto, bool telaCheia, QString textoPrecoCusto, QString textoQuantidade)>;

    AdicionarItemEntradaManualWidget(std::shared_ptr<EntradaManualCadastroController> controller, bool telaCheia,
                                     CadastrarProduto cadastrar, QWidget* parent = nullptr);
    ~AdicionarItemEntradaManualWidget() override;

    // The panel over the whole window; completes when it closes.
    static QCoro::Task<void> show(QWidget* context, std::shared_ptr<EntradaManualCadastroController> controller,
                                  CadastrarProduto cadastrar);

    BuscarProdutoTextFormField* produtoField() const { return produto_; }
    NumeroFormField* precoCustoField() const { return custo_; }
    NumericUpDownFormFieldWidget* quantidadeField() const { return quantidade_; }
    QPushButton* adicionarButton() const { return adicionar_; }
    const std::optional<ProdutoDto>& produtoSelecionado() const { return selecionado_; }
    bool autovalidate() const;

    QCoro::Task<void> adicionarProduto();
    void onSelectProduto(const ProdutoDto& produto);
    void onClearProduto();
    QCoro::Task<void> cadastrarProduto();

signals:
    // Full screen: an item was added; the panel is done.
    void concluido();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool campoComFoco() const;
    void resetCampos();
    void keyboardRequestFocus(QWidget* now);

    std::shared_ptr<EntradaManualCadastroController> controller_;
    bool telaCheia_;
    CadastrarProduto cadastrar_;
    FormGroup* form_ = nullptr;
    BuscarProdutoTextFormField* produto_ = nullptr;
    NumeroFormField* custo_ = nullptr;
    NumericUpDownFormFieldWidget* quantidade_ = nullptr;
    QPushButton* adicionar_ = nullptr;
    std::optional<ProdutoDto> selecionado_;
    bool resetting_ = false;
};
