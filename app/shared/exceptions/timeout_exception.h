#pragma once

#include "shared/exceptions/app_exception.h"

// An operation that gave up waiting; its text starts with "Timeout" (the stepper leaves the
// word out when it shows the error).
class TimeoutException : public AppException {
public:
    explicit TimeoutException(const QString& message) : AppException(QStringLiteral("Timeout: ") + message) {}
    // A wait that ran out with no cause of its own to name.
    TimeoutException() : AppException(QStringLiteral("A operação excedeu o tempo limite.")) {}
};
