#pragma once

#include <memory>
#include <optional>

#include <QWidget>
#include <qcoro/qcorotask.h>

class BalancoEstoqueCadastroController;
class BuscarProdutoTextFormField;
class ButtonWidget;
class FormGroup;
class NumericUpDownFormFieldWidget;
class ProdutoStore;
struct ProdutoDto;
template <typename T>
class Reaction;

// "Adicionar produto" of the count editor: one product, found by description or barcode, and
// its counted quantity. Keys typed while none of its fields has the focus go to the product
// text, so a scanner's barcode and Enter add the product at once; "12*" before it sets the
// quantity. Embedded beside the item list it stays; full screen it closes after one product.
class AdicionarItemBalancoEstoqueWidget : public QWidget {
    Q_OBJECT
public:
    // Above this the quantity is confirmed first.
    static constexpr double kQuantidadeAlta = 10000;
    static constexpr double kQuantidadeMaxima = 999999999999.0;

    AdicionarItemBalancoEstoqueWidget(std::shared_ptr<BalancoEstoqueCadastroController> controller, bool emDialogo,
                                      QWidget* parent = nullptr);
    ~AdicionarItemBalancoEstoqueWidget() override;

    // The panel over the whole window; completes when it closes.
    static QCoro::Task<void> show(QWidget* context, std::shared_ptr<BalancoEstoqueCadastroController> controller);

    BuscarProdutoTextFormField* produtoField() const { return produto_; }
    NumericUpDownFormFieldWidget* quantidadeField() const { return quantidade_; }
    ButtonWidget* adicionarButton() const { return adicionar_; }
    const std::shared_ptr<ProdutoStore>& produtoSelecionado() const { return selecionado_; }
    bool autovalidate() const;

    // A text typed (Enter in the field) or read by the key catcher (`leitorCodBarras`).
    QCoro::Task<void> onSubmitted(QString texto, bool leitorCodBarras = false);
    QCoro::Task<void> adicionarProduto();
    void onSelectProduto(const ProdutoDto& produto);
    void onClearProduto();

signals:
    // Full screen: a product was added; the panel is done.
    void concluido();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool campoComFoco() const;
    void resetCampos();
    void keyboardRequestFocus(QWidget* agora);
    void atalhoQuantidade(const QString& texto);
    void habilitar(bool pendente);
    // Whether the product needs the question about a group outside the count's.
    bool foraDosGrupos(const ProdutoStore& produto) const;

    std::shared_ptr<BalancoEstoqueCadastroController> controller_;
    bool emDialogo_;
    FormGroup* form_ = nullptr;
    BuscarProdutoTextFormField* produto_ = nullptr;
    NumericUpDownFormFieldWidget* quantidade_ = nullptr;
    ButtonWidget* adicionar_ = nullptr;
    std::shared_ptr<ProdutoStore> selecionado_;
    bool resetting_ = false;
    bool pendente_ = true;
    bool aberto_ = false;
    std::unique_ptr<Reaction<bool>> status_;
};
