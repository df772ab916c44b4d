/*
 * Chains segments into path_, while module_ remembers that the last one was a module, whose
 * closing slash to() adds.
 */
#include "shared/classes/routing.h"

Routing& Routing::module(const QString& name)
{
    path_ = QLatin1Char('/') + name;
    module_ = true;
    return *this;
}

Routing& Routing::page(const QString& name)
{
    // After module("operador") the path is "/operador", so page("login") gives "/operador/login";
    // with no path yet it gives "./login".
    if (path_.isEmpty()) path_ += QStringLiteral("./") + name;
    else if (path_.endsWith(QLatin1Char('/'))) path_ += name;
    else path_ += QLatin1Char('/') + name;
    module_ = false;
    return *this;
}

QString Routing::to() const
{
    if (module_ && !path_.endsWith(QLatin1Char('/'))) return path_ + QLatin1Char('/');
    return path_;
}

std::function<bool(const QString&)> Routing::withRoute() const
{
    const QString path = path_;
    return [path](const QString& name) {
        if (name.isEmpty()) return false;
        // Path "/operador" thus matches both "/operador" and "/operador/".
        if (name.endsWith(QLatin1Char('/'))) return (path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/')) == name;
        return path == name;
    };
}
