/*
 * Keeps the display awake through the Windows execution state or the session bus, or only records
 * the wish where neither applies. One process-wide lock is created on first use and can be
 * replaced; a mutex guards that creation and replacement, but not the calls made on the lock
 * afterwards.
 */
#include "shared/plugins/wake_lock.h"

#include <mutex>

#include <QGuiApplication>

#include "shared/exceptions/app_exception.h"

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(QUELVO_HAS_DBUS)
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#endif

namespace {

#if defined(Q_OS_WIN)
class WakeLockWindows : public WakeLock {
public:
    void toggle(bool enable) override
    {
        // ES_CONTINUOUS makes the request last until the next such call; passed alone it clears
        // the earlier display and system requests. Windows keeps this state per thread, so
        // switching off has to happen on the thread that switched on.
        const EXECUTION_STATE state = enable ? (ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED) : ES_CONTINUOUS;
        // Zero means failure. `enabled_` changes only after this test, so it keeps the last state
        // Windows accepted.
        if (SetThreadExecutionState(state) == 0)
            throw AppException(QStringLiteral("Não foi possível alterar o modo de tela sempre ativa."));
        enabled_ = enable;
    }
    bool enabled() const override { return enabled_; }

private:
    bool enabled_ = false;
};
#elif defined(QUELVO_HAS_DBUS)
// The desktop's screen saver is held back through its session-bus service while a cookie is held.
class WakeLockDbus : public WakeLock {
public:
    void toggle(bool enable) override
    {
        // Repeating the current state does nothing. A second Inhibit would overwrite the first
        // cookie, and that inhibition could then no longer be released.
        if (enable == (cookie_ != 0)) return;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            throw AppException(QStringLiteral("Sem barramento de sessão para manter a tela ativa: %1")
                                   .arg(bus.lastError().message()));
        QDBusInterface saver(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                             QStringLiteral("org.freedesktop.ScreenSaver"), bus);
        // The calls below block, so a silent service holds the caller for at most 3000 ms each.
        saver.setTimeout(3000);
        if (enable) {
            const QDBusReply<uint> reply = saver.call(QStringLiteral("Inhibit"), QGuiApplication::applicationName(),
                                                      QStringLiteral("Tela sempre ativa"));
            if (!reply.isValid())
                throw AppException(QStringLiteral("Não foi possível manter a tela ativa: %1").arg(reply.error().message()));
            cookie_ = reply.value();
        } else {
            const QDBusReply<void> reply = saver.call(QStringLiteral("UnInhibit"), cookie_);
            // A cookie the service no longer knows holds nothing back any more.
            cookie_ = 0;
            if (!reply.isValid())
                throw AppException(QStringLiteral("Não foi possível liberar a tela: %1").arg(reply.error().message()));
        }
    }
    bool enabled() const override { return cookie_ != 0; }

private:
    uint cookie_ = 0;
};
#endif

std::mutex& lockMutex()
{
    static std::mutex m;
    return m;
}

// Access it only while holding `lockMutex()`, as both callers do.
std::unique_ptr<WakeLock>& current()
{
    static std::unique_ptr<WakeLock> lock;
    return lock;
}

std::unique_ptr<WakeLock> platformLock()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return std::make_unique<WakeLockNenhum>();
#if defined(Q_OS_WIN)
    return std::make_unique<WakeLockWindows>();
#elif defined(QUELVO_HAS_DBUS)
    return std::make_unique<WakeLockDbus>();
#else
    return std::make_unique<WakeLockNenhum>();
#endif
}

}  // namespace

// The mutex is released on return, so the reference stays valid only until `setInstance` replaces
// the lock.
WakeLock& WakeLock::instance()
{
    std::lock_guard guard(lockMutex());
    if (!current()) current() = platformLock();
    return *current();
}

void WakeLock::setInstance(std::unique_ptr<WakeLock> lock)
{
    std::lock_guard guard(lockMutex());
    // The old lock is destroyed here; after a null, the next `instance()` builds the platform's
    // lock again.
    current() = std::move(lock);
}
