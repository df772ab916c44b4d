#pragma once

#include "utilvano/exceptions/utilvano_exception.h"

namespace utilvano {

// The company's certificate is past its expiry. Told apart by type: fiscal issuing then offers
// no offline contingency, and the invoice download first looks for a newer certificate.
class ExpiredCertificateException : public UtilvanoException {
public:
    explicit ExpiredCertificateException(const QString& message = QStringLiteral("Certificado digital está vencido."))
        : UtilvanoException(message) {}
};

}  // namespace utilvano
