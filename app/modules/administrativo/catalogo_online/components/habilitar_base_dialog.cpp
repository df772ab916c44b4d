/*
 * Asks the user to turn on cloud synchronisation, takes them to its settings page and reports
 * whether it is active afterwards. Dismissing the dialog, losing the context widget or lacking the
 * route ends in false.
 */
#include "modules/administrativo/catalogo_online/components/habilitar_base_dialog.h"

#include <QLabel>
#include <QPointer>

#include "modules/dashboard/dashboard_module.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/module/router.h"
#include "shared/repositories/base_centralizada_context.h"

QString HabilitarBaseDialog::rotaBaseCentralizada() { return QStringLiteral("/configuracoes/base_centralizada"); }

QCoro::Task<bool> HabilitarBaseDialog::show(QWidget* context, QString funcionalidade)
{
    // The widget may be destroyed while the dialog is open, so the router is looked up through
    // this guarded pointer afterwards.
    QPointer<QWidget> ctx(context);
    DefaultDialog::Options o;
    o.title = QStringLiteral("Atenção");
    o.width = 500;
    o.actions = {DialogAction::text(QStringLiteral("HABILITAR"), [](DefaultDialog& d) { d.closeWith(true); },
                                    QStringLiteral("habilitar"))};
    auto* texto = dialogTextLabel(QStringLiteral("Para utilizar o ") + funcionalidade +
                                  QStringLiteral(" é necessário ativar a sincronização com a nuvem."));
    auto* d = new DefaultDialog(context, texto, o);
    d->setObjectName(QStringLiteral("HabilitarBaseDialog"));
    QCoro::Task<QVariant> aberto = d->showAndWait();
    const QVariant r = co_await std::move(aberto);
    // A dismissal without a value gives an invalid QVariant, which converts to false.
    if (!r.toBool()) co_return false;
    const QString rota = rotaBaseCentralizada();
    Router* router = ctx ? Router::of(ctx) : nullptr;
    if (!router || !DashboardModule::rotaExiste(rota)) co_return false;
    QCoro::Task<QVariant> pagina = router->push(rota, {});
    co_await std::move(pagina);
    // The current state decides, not the page's result, which is ignored.
    co_return BaseCentralizadaContext::ativada();
}
