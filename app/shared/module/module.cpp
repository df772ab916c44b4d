/*
 * Opens a scope for a module, fills it with bindings and runs the eager factories, leaving no
 * scope behind when one of them throws.
 */
#include "shared/module/module.h"

BindingScope& Module::start(Injector& injector, const std::string& name)
{
    BindingScope& scope = injector.pushScope(name);
    injector.setBuilding(&scope);
    try {
        for (const auto& imported : imports()) imported->exportedBinds(injector);
        binds(injector);
    } catch (...) {
        injector.setBuilding(nullptr);
        injector.popScope(scope);
        throw;
    }
    injector.setBuilding(nullptr);
    try {
        scope.startEager(injector);
    } catch (...) {
        // Also disposes the singletons created before the failure.
        injector.popScope(scope);
        throw;
    }
    return scope;
}
