#pragma once

#include <exception>
#include <functional>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "shared/components/dialogs/default_dialog.h"

// What screens show when printing fails. Printing switched off or not set up ("Impressora não
// habilitada.", "Impressora não configurada.", "Gaveta de dinheiro não habilitada", by their
// exact class) lead to the printer settings; every other failure gets the printing-failure dialog.
class PrinterErrorDialog {
public:
    using Retry = std::function<QCoro::Task<void>()>;
    // True after "CONTINUAR"; nothing otherwise (also when "TENTAR NOVAMENTE" was chosen: the
    // retry runs after the dialog closed).
    static QCoro::Task<std::optional<bool>> show(QWidget* context, std::exception_ptr error, Retry retry = {});
    // An error given as text always gets the printing-failure dialog.
    static QCoro::Task<std::optional<bool>> show(QWidget* context, const QString& error, Retry retry = {});
    // Whether the error leads to the settings.
    static bool levaParaConfiguracao(std::exception_ptr error);
};

// "Não foi possível realizar a impressão", the details behind "DETALHES", "TENTAR NOVAMENTE"
// when there is a retry, and "CONTINUAR".
class ImpressoraErroDialog : public DefaultDialog {
    Q_OBJECT
public:
    ImpressoraErroDialog(QWidget* context, const QString& title, const QString& details, PrinterErrorDialog::Retry retry);
};
