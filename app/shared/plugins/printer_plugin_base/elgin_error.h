#pragma once

#include <QString>

#include "utilvano/exceptions/app_exception.h"

// The decoded result code of a failed call to the Elgin mini PDV's built-in printer. This host
// has no such printer; the table serves rows and messages that come from one.
struct ElginError {
    int code = 0;
    QString type;
    QString message;

    // Unknown codes give "ERRO_DESCONHECIDO" and "Erro desconhecido ou não capturado (<code>)".
    static ElginError fromCode(int code);
};

class ElginException : public AppException {
public:
    explicit ElginException(int code) : AppException(ElginError::fromCode(code).message), error(ElginError::fromCode(code)) {}
    ElginError error;
};
