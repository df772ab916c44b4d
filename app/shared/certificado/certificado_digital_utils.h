#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QString>
#include <qcoro/qcorotask.h>

#include "certano/src/certificate.h"

class IDadosEmpresaSource;
struct EmpresaResumo;

// The dialogs of the certificate choice, each awaited (no nested event loop); the desktop one
// uses the file dialog and the password dialog, tests script them.
class ICertificadoUi {
public:
    virtual ~ICertificadoUi() = default;
    // A ".pfx" file; empty when cancelled.
    virtual QCoro::Task<QString> openFile(const QString& title, const QString& extension) = 0;
    // "Senha do certificado"; nullopt when dismissed.
    virtual QCoro::Task<std::optional<QString>> askPassword() = 0;
    // The error dialog; may throw, which ends the choice silently.
    virtual QCoro::Task<void> showError(const QString& text, const QString& stackTrace) = 0;
};

namespace CertificadoDigitalUtils {

// Shows the progress in `loader` when given. Completes with nullopt when the user cancelled or
// an error was shown. The file is read and opened on a worker.
QCoro::Task<std::optional<Certificate>> selecionarCertificadoDigital(ICertificadoUi& ui, IDadosEmpresaSource& empresa,
                                                                     std::function<void(const QString&)> loader = {});

// Opens the file and accepts it only when not expired at `now` and, for a company certificate,
// when its CNPJ root (8 digits) is the registered company's.
Certificate getCertificadoDigital(const QString& path, const QString& password, IDadosEmpresaSource& empresa,
                                  const QDateTime& now = QDateTime::currentDateTime());
// The same with the company already read (nullopt: no company record).
Certificate getCertificadoDigital(const QString& path, const QString& password, const std::optional<EmpresaResumo>& empresa,
                                  const QDateTime& now);

// Accepts opened bytes only when they open with the password, are not expired at `now` and,
// for a company certificate, carry the registered company's CNPJ root. The file choice and the
// cloud copy both go through it, so neither replaces a working certificate with an unusable one.
Certificate validarCertificado(const QByteArray& bytes, const QString& password, const std::optional<EmpresaResumo>& empresa,
                               const QDateTime& now);

// Larger files are refused as invalid without being read.
inline constexpr qint64 tamanhoMaximoCertificado = 1024 * 1024;

// The 14 digits after the first ":" followed by 14 digits in the certificate's DER bytes.
std::optional<QString> cnpjDoCertificado(const Certificate& certificate);

}  // namespace CertificadoDigitalUtils
