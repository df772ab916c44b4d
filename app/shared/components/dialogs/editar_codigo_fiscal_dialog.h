#pragma once

#include <optional>

#include <QString>

#include "shared/components/dialogs/default_dialog.h"

class FormGroup;
class NumericKeyboardWidget;
class TextFormField;

// The one builder of the fiscal-code dialogs (NCM, CEST): a digits-only field of a fixed length
// with the on-screen keypad. The dialogs only collect and validate the code; they store nothing.
class EditarCodigoFiscalDialog : public DefaultDialog {
    Q_OBJECT
public:
    struct Regras {
        QString titulo;
        QString rotulo;
        int maximo = 0;
        // An empty field confirms "" (CEST) instead of asking for the code (NCM).
        bool vazioValido = false;
        // Shown for 1 to maximo-1 digits.
        QString mensagemIncompleto;
    };

    EditarCodigoFiscalDialog(QWidget* context, Regras regras, const std::optional<QString>& inicial);

    TextFormField* campo() const { return campo_; }
    const Regras& regras() const { return regras_; }
    // A keypad key: a digit, "00", or nothing for backspace.
    void tecla(const std::optional<QString>& key);
    void confirmar();

protected:
    // The confirmed code, or nothing when cancelled or dismissed.
    static QCoro::Task<std::optional<QString>> aguardar(EditarCodigoFiscalDialog* dialogo);

private:
    void onKey(QKeyEvent* event);

    Regras regras_;
    FormGroup* form_;
    TextFormField* campo_;
    NumericKeyboardWidget* teclado_;
};
