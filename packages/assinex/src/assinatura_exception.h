#pragma once

#include "utilvano/exceptions/app_exception.h"

// A document or text could not be signed; the message is ready to show. The element given to the
// signer stays unsigned.
class AssinaturaException : public AppException {
public:
    using AppException::AppException;
};
