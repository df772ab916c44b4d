#include "shared/components/busca/busca_rota.h"

#include "app_widget.h"
#include "shared/module/router.h"

QCoro::Task<QVariant> BuscaRota::push(const QString& path, const QVariantMap& args)
{
    const QString rota = path;
    const QVariantMap argumentos = args;
    AppWidget* app = AppWidget::instance();
    if (!app) throw AppException(QStringLiteral("Nenhuma tela aberta para a busca."));
    const QVariant result = co_await app->router().push(rota, argumentos);
    co_return result;
}
