#pragma once

#include "utilvano/exceptions/app_exception.h"

#include <QString>

namespace utilvano {

// Base of the library's errors; carries the Portuguese text meant for the user, so screens that
// show an AppException show these too.
class UtilvanoException : public AppException {
public:
    using AppException::AppException;
};

// A text that does not read as the number or time it should hold.
class FormatException : public UtilvanoException {
public:
    using UtilvanoException::UtilvanoException;
};

// A value outside what an operation can take (a GTIN of the wrong length, a PIX key too long).
class ArgumentException : public UtilvanoException {
public:
    using UtilvanoException::UtilvanoException;
};

}  // namespace utilvano
