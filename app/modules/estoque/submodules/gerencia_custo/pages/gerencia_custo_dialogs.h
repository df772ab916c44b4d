#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "shared/components/dialogs/default_dialog.h"

class GerenciaCustoStore;
class NumericKeyboardWidget;
class ProdutoStore;
class QKeyEvent;
class QLabel;
class QRadioButton;

namespace GerenciaCustoDisplay {
// The old cost struck through, " > " and the new one in red (up) or dark blue (down); the cost
// alone when it did not change. Rich text.
QString custoDisplay(const GerenciaCustoStore& linha);
}  // namespace GerenciaCustoDisplay

// The sale price of a row typed on the keypad, as a price or as a margin. Works on a copy: the
// row changes only by the price it returns.
class GerenciaCustoInformarPrecoVendaDialog : public DefaultDialog {
    Q_OBJECT
public:
    GerenciaCustoInformarPrecoVendaDialog(QWidget* context, const GerenciaCustoStore& linha);
    ~GerenciaCustoInformarPrecoVendaDialog() override;

    static QCoro::Task<std::optional<double>> show(QWidget* context, const GerenciaCustoStore& linha);

    // 1: sale price, 2: margin.
    int opcao() const { return opcao_; }
    void setOpcao(int opcao);
    double precoVenda() const;
    double margem() const;
    // A keypad key: digits, or nothing for backspace.
    void setQuantidade(const std::optional<QString>& key);
    QCoro::Task<void> save();

private:
    void onKey(QKeyEvent* event);
    void refresh();
    QCoro::Task<void> mostrarErro(QString message);

    std::shared_ptr<GerenciaCustoStore> copia_;
    std::shared_ptr<ProdutoStore> item_;
    int opcao_ = 1;
    QString bufferPreco_;
    QString bufferMargem_;
    bool erroAberto_ = false;
    bool salvando_ = false;
    QRadioButton* opcaoPreco_ = nullptr;
    QRadioButton* opcaoMargem_ = nullptr;
    QLabel* valorPreco_ = nullptr;
    QLabel* valorMargem_ = nullptr;
    NumericKeyboardWidget* teclado_ = nullptr;
};

// Why a product that came at several costs uses the highest one.
class ProdutosIguaisGerenciaCustoDialog : public DefaultDialog {
    Q_OBJECT
public:
    // `linhas`: the info rows of one product followed by its row; never empty.
    ProdutosIguaisGerenciaCustoDialog(QWidget* context, const std::vector<std::shared_ptr<GerenciaCustoStore>>& linhas);
    static QCoro::Task<void> show(QWidget* context, const std::vector<std::shared_ptr<GerenciaCustoStore>>& linhas);
};
