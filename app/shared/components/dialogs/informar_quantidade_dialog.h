#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "shared/components/dialogs/default_dialog.h"

class QLabel;
class QToolButton;
class NumericKeyboardWidget;

struct InformarQuantidadeOptions {
    double quantidadeInicial = 1;
    // 1 on the sale screen, 0 in the stock count: bounds the "−" button and the confirm button.
    double quantidadeMinima = 1;
    int casasDecimaisUnidade = 0;
    // The caller's summary above the value; the dialog takes it over.
    QWidget* child = nullptr;
    QString confirmText;
    std::function<void(double)> onChanged;
    // Throws to refuse the value.
    std::function<void(double)> onValidate;
    // The second confirmation of a quantity above 999: the quantity to use, or nothing to stay
    // open. Without it, a yes/no question over the formatted quantity.
    std::function<QCoro::Task<std::optional<double>>(QWidget* context, int casasDecimais, double quantidade)>
        confirmarQuantidade;
};

// Asks for a quantity with a keypad that fills the number from the right, like a cash
// register, with the unit's decimal places; "+" and "−" step by one unit.
class InformarQuantidadeDialog : public DefaultDialog {
    Q_OBJECT
public:
    using Options = InformarQuantidadeOptions;
    static constexpr double kValorMaximo = 999'999'999'999.0;

    InformarQuantidadeDialog(QWidget* context, Options options);

    // The confirmed quantity, or nothing when cancelled.
    static QCoro::Task<std::optional<double>> show(QWidget* context, Options options);

    double quantidade() const { return quantidade_; }
    const QString& digitos() const { return digitos_; }
    bool salvando() const { return salvando_; }

    // A keypad key: a digit, "00", or nothing for backspace.
    void tecla(const std::optional<QString>& key);
    void somar();
    void subtrair();
    QCoro::Task<void> confirmar();

private:
    void onKey(QKeyEvent* event);
    void setQuantidade(double value);
    void refresh();
    QCoro::Task<void> showKeypadError(QString message);

    Options o_;
    QString digitos_;
    double quantidade_;
    bool salvando_ = false;
    bool errorShown_ = false;
    QLabel* valor_ = nullptr;
    QToolButton* remove_ = nullptr;
    QToolButton* add_ = nullptr;
    NumericKeyboardWidget* keyboard_ = nullptr;
};
