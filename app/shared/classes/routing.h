#pragma once

#include <functional>

#include <QString>

// Builds route paths from a module segment and page segments: module operador, page login
// gives "/operador/login"; a module alone ends with "/"; a page alone is relative ("./cadastro").
class Routing {
public:
    Routing& module(const QString& name);
    Routing& page(const QString& name);
    QString to() const;
    // True for the route whose name is this path (a module path also matches without its "/").
    std::function<bool(const QString& routeName)> withRoute() const;

private:
    QString path_;
    bool module_ = false;
};

inline Routing route() { return Routing(); }
