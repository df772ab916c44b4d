#pragma once

#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "shared/certificado/certificado_digital_utils.h"

class QWidget;

// "Senha do certificado": one required, obscured field "Senha"; Enter or "CONFIRMAR" confirms.
class SenhaCertificadoDialog {
public:
    // The text typed, or nullopt when dismissed.
    static QCoro::Task<std::optional<QString>> show(QWidget* context);
};

// The certificate choice over the main window; every dialog is awaited.
class DesktopCertificadoUi : public ICertificadoUi {
public:
    explicit DesktopCertificadoUi(QWidget* parent) : parent_(parent) {}
    QCoro::Task<QString> openFile(const QString& title, const QString& extension) override;
    QCoro::Task<std::optional<QString>> askPassword() override;
    QCoro::Task<void> showError(const QString& text, const QString& stackTrace) override;

private:
    QWidget* parent_;
};
