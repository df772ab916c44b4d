#pragma once

#include "shared/exceptions/app_exception.h"

// The certificate could not be opened; the message is ready to show.
class CertificateException : public AppException {
public:
    using AppException::AppException;
};

// Recognised by type: fiscal issuing then offers no contingency, the invoice download first
// looks for a newer certificate.
class ExpiredCertificateException : public AppException {
public:
    explicit ExpiredCertificateException(const QString& message = QStringLiteral("Certificado digital está vencido."))
        : AppException(message) {}
};
