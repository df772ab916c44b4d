/*
 * Runs the blocking online check on the background pool and hands its answer to the awaiting
 * coroutine.
 */
#include "shared/classes/connectivity_check.h"

#include "shared/classes/background.h"

namespace ConnectivityCheck {

QCoro::Task<bool> isOnline()
{
    auto check = [] { return ConnectivityUtils::isOnline(); };
    QCoro::Task<bool> running = Background::run(check);
    const bool online = co_await std::move(running);
    co_return online;
}

QCoro::Task<bool> isOnline(QList<ConnectivityUtils::Probe> probes, ConnectivityUtils::Resolver resolver)
{
    // Copies both arguments into the job, so the worker does not depend on the coroutine's
    // parameters.
    auto check = [probes, resolver] { return ConnectivityUtils::isOnline(probes, resolver); };
    QCoro::Task<bool> running = Background::run(check);
    const bool online = co_await std::move(running);
    co_return online;
}

}  // namespace ConnectivityCheck
