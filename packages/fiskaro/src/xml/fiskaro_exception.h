#pragma once

#include "utilvano/exceptions/app_exception.h"

namespace fiskaro {

// An error of the fiscal library whose text is meant for the user (an unknown group, an unreadable
// number in a stored document).
class FiskaroException : public AppException {
public:
    using AppException::AppException;
};

// Bytes that cannot be read as a fiscal XML document.
class XmlInvalidoException : public FiskaroException {
public:
    using FiskaroException::FiskaroException;
};

}  // namespace fiskaro
