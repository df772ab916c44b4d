#include "shared/api/api_context.h"

#include <mutex>

namespace ApiContext {
namespace {
std::mutex mutex;
std::shared_ptr<IApiContext>& current()
{
    static std::shared_ptr<IApiContext> context = std::make_shared<IApiContext>();
    return context;
}
}  // namespace

void install(std::shared_ptr<IApiContext> context)
{
    std::lock_guard lock(mutex);
    current() = context ? std::move(context) : std::make_shared<IApiContext>();
}

std::shared_ptr<IApiContext> get()
{
    std::lock_guard lock(mutex);
    return current();
}

}  // namespace ApiContext
