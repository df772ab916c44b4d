#pragma once

#include "shared/exceptions/app_exception.h"

// A long operation the user cancelled in its progress dialog; services raise it too, so it lives
// beside the other shared errors.
class LoadingDialogCancelException : public AppException {
public:
    explicit LoadingDialogCancelException(const QString& message = QStringLiteral("Ação cancelada pelo usuário."))
        : AppException(message) {}
};
