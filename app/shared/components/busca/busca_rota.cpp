/*
 * Pushes a route and returns what it closes with, throwing AppException when no router is found.
 */
#include "shared/components/busca/busca_rota.h"

#include <QApplication>

#include "shared/module/router.h"

QCoro::Task<QVariant> BuscaRota::push(const QString& path, const QVariantMap& args)
{
    const QString rota = path;
    const QVariantMap argumentos = args;
    Router* router = Router::of(QApplication::focusWidget());
    // Without a router for the focused widget, the lookup is repeated without a context.
    if (!router) router = Router::of();
    if (!router) throw AppException(QStringLiteral("Nenhuma tela aberta para a busca."));
    const QVariant result = co_await router->push(rota, argumentos);
    co_return result;
}
