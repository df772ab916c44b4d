/*
 * Holds the one shared context that API clients read, guarded by a mutex because workers call get
 * while another thread may install.
 */
#include "shared/api/api_context.h"

#include <mutex>

namespace ApiContext {
namespace {
std::mutex apiContextMutex;
std::shared_ptr<IApiContext>& currentApiContext()
{
    static std::shared_ptr<IApiContext> context = std::make_shared<IApiContext>();
    return context;
}
}  // namespace

void install(std::shared_ptr<IApiContext> context)
{
    std::lock_guard lock(apiContextMutex);
    currentApiContext() = context ? std::move(context) : std::make_shared<IApiContext>();
}

std::shared_ptr<IApiContext> get()
{
    std::lock_guard lock(apiContextMutex);
    // The returned pointer keeps a replaced context alive until its last user is done.
    return currentApiContext();
}

}  // namespace ApiContext
