#pragma once

#include "fiskaro/src/xml/fiskaro_exception.h"

namespace fiskaro {

// No answer from the tax authority (or the relay) within the request's deadline.
class FiskaroConnectionException : public FiskaroException {
public:
    using FiskaroException::FiskaroException;
};

// The connection failed before an answer could be read: the server was not reached, or the
// connection broke while the request or the answer travelled. The request may have been taken,
// so whoever sent a note must find out its fate before sending it again. `codigo` is libcurl's.
class FiskaroSocketException : public FiskaroException {
public:
    FiskaroSocketException(QString message, int codigo) : FiskaroException(std::move(message)), codigo_(codigo) {}
    int codigo() const noexcept { return codigo_; }

private:
    int codigo_;
};

// The authority's server certificate did not verify against the trusted roots: nothing was sent.
class FiskaroServidorNaoConfiavelException : public FiskaroException {
public:
    using FiskaroException::FiskaroException;
};

}  // namespace fiskaro
