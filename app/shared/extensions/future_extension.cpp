/*
 * Provides the default timer, which needs the calling thread's event loop running.
 */
#include "shared/extensions/future_extension.h"

#include <QTimer>

void FutureExtension::startQtTimer(std::chrono::milliseconds period, std::function<void()> fired)
{
    QTimer::singleShot(period, std::move(fired));
}
