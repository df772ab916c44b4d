/*
 * Holds the process-wide source of the centralised-base state behind one mutex. Readers copy the
 * shared pointer under the lock and call the context after releasing it, so an install on another
 * thread cannot destroy the context in mid-call.
 */
#include "shared/repositories/base_centralizada_context.h"

#include <mutex>

namespace BaseCentralizadaContext {
namespace {

std::mutex baseCentralizadaContextMutex;
std::shared_ptr<IBaseCentralizadaContext>& currentBaseCentralizadaContext()
{
    static std::shared_ptr<IBaseCentralizadaContext> context;
    return context;
}

std::shared_ptr<IBaseCentralizadaContext> get()
{
    std::lock_guard lock(baseCentralizadaContextMutex);
    return currentBaseCentralizadaContext();
}

}  // namespace

void install(std::shared_ptr<IBaseCentralizadaContext> context)
{
    std::lock_guard lock(baseCentralizadaContextMutex);
    currentBaseCentralizadaContext() = std::move(context);
}

void installIfCurrent(const std::shared_ptr<IBaseCentralizadaContext>& current, std::shared_ptr<IBaseCentralizadaContext> next)
{
    std::lock_guard lock(baseCentralizadaContextMutex);
    // Compares which object is installed, not its contents, so an owner withdrawing its own
    // context leaves a newer one in place.
    if (currentBaseCentralizadaContext() == current) currentBaseCentralizadaContext() = std::move(next);
}

bool ativada()
{
    auto c = get();
    return c && c->ativada();
}

QString idDispositivo()
{
    auto c = get();
    return c ? c->idDispositivo() : kIdDispositivoPadrao;
}

}  // namespace BaseCentralizadaContext
