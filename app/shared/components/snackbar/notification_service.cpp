/*
 * Shows notification cards and takes the root page stack to a route. Tap actions are kept by id in
 * a registry that the cards hold only weakly, so a card may outlive the service. goToRoute first
 * lets popStack close pages down to the home screen or the target, then pushes the route if it is
 * not on top yet. Both public methods log the exceptions they catch instead of passing them to the
 * caller.
 */
#include "shared/components/snackbar/notification_service.h"

#include <algorithm>
#include <limits>

#include <QWidget>
#include <qcoro/qcorotimer.h>

#include "shared/components/snackbar/snack_bar_notification.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/exceptions/app_exception.h"
#include "shared/module/router.h"
#include "shared/services/logger.h"
#include "shared/stores/observable.h"

namespace {
// Rethrows the exception being handled to find its type, so it may only be called inside a catch
// block; elsewhere the bare throw ends the program.
void logCurrent() noexcept
{
    try {
        throw;
    } catch (const std::exception& e) {
        Logger::saveLogFile(e, Logger::currentStackTrace());
    } catch (...) {
        Logger::saveLogFile(QStringLiteral("Erro desconhecido na notificação"), Logger::currentStackTrace());
    }
}

Router* current(const NotificationService::RouterSource& source) { return source ? source() : nullptr; }
}  // namespace

NotificationService::NotificationService(RouterSource rootRouter) : router_(std::move(rootRouter)) {}

void NotificationService::showNotification(const QColor& corFundo, const QString& mensagem,
                                           std::chrono::milliseconds duracao, const QString& icone, int id,
                                           TapAction onTap, const QColor& corTexto, const QString& titulo)
{
    try {
        (*actions_)[id] = std::move(onTap);
        Router* r = current(router_);
        SnackBarStyle style;
        style.background = corFundo;
        style.text = corTexto;
        style.icon = AppIcons::named(icone, corTexto);
        std::weak_ptr<Registry> registry = actions_;
        // The action is looked up when tapped: an id shown again taps with its newest action.
        auto tap = [registry, id] {
            // Once the service is gone the registry is too, and the tap runs no action.
            auto actions = registry.lock();
            if (!actions) return;
            auto it = actions->find(id);
            if (it == actions->end() || !it->second) return;
            // The action's closure lives until its work is over (a lambda coroutine reads it).
            auto action = std::make_shared<TapAction>(it->second);
            QCoro::Task<void> work = (*action)(std::nullopt);
            // The action travels as a parameter because parameters are kept in the coroutine's
            // frame until it ends, whereas captures would vanish with this temporary lambda.
            detach([](QCoro::Task<void> w, std::shared_ptr<TapAction>) -> QCoro::Task<void> {
                co_await std::move(w);
            }(std::move(work), action));
        };
        // Negative durations become 0 and those too long for an int become its maximum.
        const qint64 ms = std::clamp<qint64>(duracao.count(), 0, std::numeric_limits<int>::max());
        // A null card means no window was found; the throw only takes that case to the log below.
        if (!SnackBarNotification::showSnackBar(mensagem, int(ms), std::move(tap), titulo, r ? r->window() : nullptr, style))
            throw AppException(QStringLiteral("Não há janela para mostrar a notificação \"%1\".").arg(titulo));
    } catch (...) {
        logCurrent();
    }
}

QCoro::Task<void> NotificationService::goToRoute(QString route)
{
    // Only copies are used once the first wait began: the service may go meanwhile.
    const RouterSource source = router_;
    try {
        if (Router* r = current(source); r && r->currentPath() == route) co_return;
        const bool chegou = co_await popStack(source, route);
        if (!chegou) co_return;
        Router* r = current(source);
        // The router is fetched again since it may have gone during the wait. If closing pages
        // already uncovered the target, nothing is pushed.
        if (!r || r->currentPath() == route) co_return;
        QCoro::Task<QVariant> aberta = r->push(route);
        // A path that is not mounted fails at once; an open page's result is nobody's business.
        if (aberta.isReady()) (void)co_await std::move(aberta);
    } catch (...) {
        logCurrent();
    }
}

QCoro::Task<bool> NotificationService::popStack(RouterSource source, QString target)
{
    const QString home = QString::fromLatin1(kHome);
    try {
        Router* r = current(source);
        QString anterior = r ? r->currentPath() : QString();
        int falhas = 0;
        for (;;) {
            try {
                r = current(source);
                if (!r) co_return false;
                const QString atual = r->currentPath();
                if (atual == home || atual == target) break;
                // Nothing to close, or the page refused (its guard said no).
                if (!r->canPop() || !r->maybePop()) break;
                // The closed page goes on the next turn of the event loop.
                co_await QCoro::sleepFor(std::chrono::milliseconds(0));
                r = current(source);
                if (!r) co_return false;
                const QString agora = r->currentPath();
                // An unchanged path means the close had no effect, so the loop stops instead of
                // spinning.
                if (agora == anterior || agora == target) break;
                anterior = agora;
                falhas = 0;
            } catch (...) {
                logCurrent();
                // Only failures in a row count, as a completed pass resets the counter; the tenth
                // gives up.
                if (++falhas >= kMaxFailingPasses) co_return false;
            }
        }
        r = current(source);
        // The loop also breaks when a page refuses to close, so success is judged by the path now
        // on top.
        co_return r && (r->currentPath() == home || r->currentPath() == target);
    } catch (...) {
        logCurrent();
        co_return false;
    }
}
