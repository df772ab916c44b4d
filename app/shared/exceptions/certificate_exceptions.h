#pragma once

#include "certano/src/certificate_exception.h"
#include "shared/exceptions/app_exception.h"

// Recognised by type: fiscal issuing then offers no contingency, the invoice download first
// looks for a newer certificate.
class ExpiredCertificateException : public AppException {
public:
    explicit ExpiredCertificateException(const QString& message = QStringLiteral("Certificado digital está vencido."))
        : AppException(message) {}
};
