#pragma once

#include <functional>
#include <map>
#include <memory>

#include "shared/services/i_notification_service.h"

class Router;

// The banners of INotificationService are SnackBarNotification cards over the window of the
// root page stack; their route changes close pages of that stack.
class NotificationService : public INotificationService {
public:
    // The application's root page stack, or null while there is none.
    using RouterSource = std::function<Router*()>;
    static constexpr const char* kHome = "/dashboard/";
    // Passes of the closing loop that may fail in a row before it gives up.
    static constexpr int kMaxFailingPasses = 10;

    explicit NotificationService(RouterSource rootRouter);

    void showNotification(const QColor& corFundo, const QString& mensagem, std::chrono::milliseconds duracao,
                          const QString& icone, int id, TapAction onTap, const QColor& corTexto,
                          const QString& titulo) override;
    QCoro::Task<void> goToRoute(QString route) override;

private:
    using Registry = std::map<int, TapAction>;
    // Closes pages until the home screen or `target` is on top; true when one of them is.
    static QCoro::Task<bool> popStack(RouterSource source, QString target);

    RouterSource router_;
    std::shared_ptr<Registry> actions_ = std::make_shared<Registry>();
};
