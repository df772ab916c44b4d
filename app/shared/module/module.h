#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QString>
#include <QVariantMap>

#include "shared/module/injector.h"

class QWidget;
class Module;

// What a page is opened with.
struct RouteArgs {
    QString path;         // the full path asked for
    QVariantMap data;     // the caller's arguments
    Injector* injector = nullptr;  // where the page takes its controller from
};

// One entry of a module's route table: a page, or a nested module mounted at a segment.
struct ModuleRoute {
    QString path;  // "/" is the module's first page; "login", "cadastro" or "/login" a page
    std::function<QWidget*(const RouteArgs&)> page;
    std::function<std::shared_ptr<Module>()> module;

    static ModuleRoute child(QString path, std::function<QWidget*(const RouteArgs&)> page)
    {
        return {std::move(path), std::move(page), {}};
    }
    static ModuleRoute nested(QString path, std::function<std::shared_ptr<Module>()> module)
    {
        return {std::move(path), {}, std::move(module)};
    }
};

// A feature: its bindings (living while one of its routes is open) and its routes.
class Module {
public:
    virtual ~Module() = default;
    // Modules whose exported bindings join this one's, ahead of its own.
    virtual std::vector<std::shared_ptr<Module>> imports() const { return {}; }
    virtual void binds(Injector& /*injector*/) {}
    virtual void exportedBinds(Injector& /*injector*/) {}
    virtual std::vector<ModuleRoute> routes() const { return {}; }

    // Registers the imports' exported bindings, then its own, in a new scope, and creates the
    // eager singletons.
    BindingScope& start(Injector& injector, const std::string& name);
};
