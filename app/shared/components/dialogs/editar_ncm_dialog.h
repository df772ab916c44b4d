#pragma once

#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "shared/components/dialogs/editar_codigo_fiscal_dialog.h"

// Asks for an NCM code: eight digits, typed or from the keypad; required.
class EditarNcmDialog : public EditarCodigoFiscalDialog {
    Q_OBJECT
public:
    static constexpr int kMaximo = 8;
    static Regras regrasNcm();

    EditarNcmDialog(QWidget* context, const std::optional<QString>& ncm);

    // The confirmed code, or nothing when cancelled or dismissed.
    static QCoro::Task<std::optional<QString>> show(QWidget* context, std::optional<QString> ncm = std::nullopt);
};

// Asks for a CEST code: seven digits, or empty (which confirms "", not nothing).
class EditarCestDialog : public EditarCodigoFiscalDialog {
    Q_OBJECT
public:
    static constexpr int kMaximo = 7;
    static Regras regrasCest();

    EditarCestDialog(QWidget* context, const std::optional<QString>& cest);

    static QCoro::Task<std::optional<QString>> show(std::optional<QString> cest, QWidget* context);
};
