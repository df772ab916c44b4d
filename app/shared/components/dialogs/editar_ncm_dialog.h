#pragma once

#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "shared/components/dialogs/default_dialog.h"

class FormGroup;
class NumericKeyboardWidget;
class TextFormField;

// Asks for an NCM code: eight digits, typed or from the keypad. It stores nothing.
class EditarNcmDialog : public DefaultDialog {
    Q_OBJECT
public:
    static constexpr int kMaximo = 8;

    EditarNcmDialog(QWidget* context, const std::optional<QString>& ncm);

    // The confirmed code, or nothing when cancelled or dismissed.
    static QCoro::Task<std::optional<QString>> show(QWidget* context, std::optional<QString> ncm = std::nullopt);

    TextFormField* campo() const { return campo_; }
    // A keypad key: a digit, "00", or nothing for backspace.
    void tecla(const std::optional<QString>& key);
    void confirmar();

private:
    void onKey(QKeyEvent* event);

    FormGroup* form_;
    TextFormField* campo_;
    NumericKeyboardWidget* teclado_;
};
