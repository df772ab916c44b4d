#pragma once

#include "utilvano/exceptions/app_exception.h"

// The certificate could not be opened; the message is ready to show.
class CertificateException : public AppException {
public:
    using AppException::AppException;
};
