#pragma once

#include <QString>

// Where short notices appear (the root view's toasts). Screens take it from the injector.
class IToastHost {
public:
    virtual ~IToastHost() = default;
    virtual void showToast(const QString& text, int durationMs = 2300) = 0;
};
