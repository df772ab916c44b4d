#pragma once

#include <functional>

#include <QColor>
#include <QDialog>
#include <QString>

class IDadosEmpresaSource;
class IUrlOpener;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// "Link de download": QR code of the link, copy button and sending the link by WhatsApp.
class AwsDownloadDialog : public QDialog {
    Q_OBJECT
public:
    struct Deps {
        IDadosEmpresaSource& empresa;
        IUrlOpener& urls;
        QColor primaryColor = QColor(0x56, 0x45, 0xAC);
        // Shows a failure; by default the error box "Ops!".
        std::function<void(const QString&)> showError;
    };

    AwsDownloadDialog(const QString& link, const QString& documentName, Deps deps, QWidget* parent = nullptr);

    void copiarLink();
    void enviarLinkWhatsApp();
    bool copiado() const { return copiado_; }
    QString erroTelefone() const;

private:
    void validar();
    void atualizarBotaoCopiar(bool animar);

    QString link_;
    QString documentName_;
    Deps deps_;
    bool validarSempre_ = false;
    bool copiado_ = false;
    QToolButton* copiar_ = nullptr;
    QLineEdit* telefone_ = nullptr;
    QLabel* erro_ = nullptr;
    QPushButton* enviar_ = nullptr;
};

// The QR code of `text`, `size` pixels square with a quiet margin of `margin` modules' worth.
QImage qrCodeImage(const QString& text, int size, int margin);
