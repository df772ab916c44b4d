#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QString>

#include "shared/certificado/certificate.h"

class IDadosEmpresaSource;

// The dialogs of the certificate choice; the desktop one uses the system file dialog and the
// password dialog, tests script them.
class ICertificadoUi {
public:
    virtual ~ICertificadoUi() = default;
    // A ".pfx" file; empty when cancelled.
    virtual QString openFile(const QString& title, const QString& extension) = 0;
    // "Senha do certificado"; nullopt when dismissed.
    virtual std::optional<QString> askPassword() = 0;
    // The error dialog; may throw, which ends the choice silently.
    virtual void showError(const QString& text, const QString& stackTrace) = 0;
};

namespace CertificadoDigitalUtils {

// Shows the progress in `loader` when given. Returns nullopt when the user cancelled or an
// error was shown.
std::optional<Certificate> selecionarCertificadoDigital(ICertificadoUi& ui, IDadosEmpresaSource& empresa,
                                                        const std::function<void(const QString&)>& loader = {});

// Opens the file and accepts it only when not expired at `now` and, for a company certificate,
// when its CNPJ root (8 digits) is the registered company's.
Certificate getCertificadoDigital(const QString& path, const QString& password, IDadosEmpresaSource& empresa,
                                  const QDateTime& now = QDateTime::currentDateTime());

// The 14 digits after the first ":" followed by 14 digits in the certificate's DER bytes.
std::optional<QString> cnpjDoCertificado(const Certificate& certificate);

}  // namespace CertificadoDigitalUtils
