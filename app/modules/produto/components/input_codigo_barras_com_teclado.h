#pragma once

#include <optional>

#include <QString>
#include <QWidget>

class NumericKeyboardWidget;
class TextFormField;

// A barcode field with its hint and the on-screen keypad under it; the keypad appends its key
// (backspace under two characters empties the field).
class InputCodigoBarrasComTeclado : public QWidget {
    Q_OBJECT
public:
    explicit InputCodigoBarrasComTeclado(TextFormField* campo, QWidget* parent = nullptr);
    NumericKeyboardWidget* teclado() const { return teclado_; }
    void tecla(const std::optional<QString>& k);

private:
    TextFormField* campo_;
    NumericKeyboardWidget* teclado_;
};
