/*
 * Judges the connection by looking up host names. The argument-free isOnline hands its probes and
 * the system lookup to the other overload, which goes through them with verify; verify runs the
 * resolver on a detached thread and waits up to the probe's limit. Both threads share one Lookup
 * under its mutex, and the type of exception decides whether the next probe is tried.
 */
#include "utilvano/connectivity/connectivity_utils.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace {

// Owned jointly by the waiter and the lookup thread, so a late lookup still has a place to write
// after the waiter has left. A finished lookup sets exactly one of `addresses` and `error`.
struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<QList<QByteArray>> addresses;
    std::exception_ptr error;
};

}  // namespace

QList<QByteArray> ConnectivityUtils::resolve(const QString& host)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type the same address could come back once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    const int rc = getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &result);
    if (rc != 0) throw AppException(QStringLiteral("Falha ao resolver %1: %2").arg(host, QString::fromLocal8Bit(gai_strerror(rc))));
    QList<QByteArray> out;
    for (addrinfo* a = result; a; a = a->ai_next) {
        if (a->ai_family == AF_INET)
            out.append(QByteArray(reinterpret_cast<const char*>(&reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr), 4));
        else if (a->ai_family == AF_INET6)
            out.append(QByteArray(reinterpret_cast<const char*>(&reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_addr), 16));
    }
    // The byte arrays hold copies, so the system's list can be freed here.
    freeaddrinfo(result);
    return out;
}

bool ConnectivityUtils::verify(const QString& host, int timeoutMs, const Resolver& resolver)
{
    // The lookup cannot be cancelled, so it runs on its own thread, which may outlive the wait.
    auto lookup = std::make_shared<Lookup>();
    // Captured by value, because the caller's references may be gone before the lookup ends.
    std::thread([lookup, host, resolver] {
        std::optional<QList<QByteArray>> addresses;
        std::exception_ptr error;
        try {
            addresses = resolver(host);
        } catch (...) {
            // An exception leaving the thread's function would end the process, so it is carried
            // over to the waiter.
            error = std::current_exception();
        }
        // Locked only once the resolver is done: wait_for needs this mutex to return, and holding
        // it during the lookup would defeat the time-out.
        std::lock_guard lock(lookup->mutex);
        lookup->addresses = std::move(addresses);
        lookup->error = error;
        lookup->done.notify_all();
    }).detach();

    std::unique_lock lock(lookup->mutex);
    // The predicate also covers a result that came before the wait began, and spurious wake-ups.
    if (!lookup->done.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return lookup->addresses || lookup->error; }))
        throw ConnectivityTimeoutException();
    if (lookup->error) std::rethrow_exception(lookup->error);
    return !lookup->addresses->isEmpty() && !lookup->addresses->first().isEmpty();
}

bool ConnectivityUtils::isOnline(const QList<Probe>& probes, const Resolver& resolver)
{
    for (const Probe& probe : probes) {
        try {
            return verify(probe.host, probe.timeoutMs, resolver);
        } catch (const ConnectivityTimeoutException&) {
            continue;
        } catch (...) {
            return false;
        }
    }
    // Reached when every probe timed out, or when there are none.
    return false;
}

bool ConnectivityUtils::isOnline()
{
    static const QList<Probe> probes{{QStringLiteral("www.google.com"), 10000},
                                     {QStringLiteral("one.one.one.one"), 5000},
                                     {QStringLiteral("www.microsoft.com"), 5000}};
    return isOnline(probes, &ConnectivityUtils::resolve);
}
