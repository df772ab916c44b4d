#pragma once

#include <QDialog>

#include "shared/certificado/certificado_digital_utils.h"

class QLabel;
class QLineEdit;

// "Senha do certificado": one required, obscured field "Senha"; submitting the field confirms.
class SenhaCertificadoDialog : public QDialog {
public:
    explicit SenhaCertificadoDialog(QWidget* parent = nullptr);
    // The text typed, or nullopt when dismissed.
    static std::optional<QString> show(QWidget* parent);
    using QDialog::show;
    QString senha() const;
    void confirmar();

private:
    QLineEdit* senha_ = nullptr;
    QLabel* erro_ = nullptr;
};

// The certificate choice over the main window.
class DesktopCertificadoUi : public ICertificadoUi {
public:
    explicit DesktopCertificadoUi(QWidget* parent) : parent_(parent) {}
    QString openFile(const QString& title, const QString& extension) override;
    std::optional<QString> askPassword() override;
    void showError(const QString& text, const QString& stackTrace) override;

private:
    QWidget* parent_;
};
