#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QColor>
#include <QString>
#include <qcoro/qcorotask.h>

// In-app notices that can take the user to a screen (new delivery orders). One instance for the
// whole application, bound by the root module. Nothing here throws to the caller: failures go to
// the error log.
class INotificationService {
public:
    // What a tap runs; it receives no text.
    using TapAction = std::function<QCoro::Task<void>(std::optional<QString>)>;

    virtual ~INotificationService() = default;

    // Records `onTap` under `id` (an id shown again replaces the earlier action) and puts the
    // banner on screen. `icone` names a glyph of the application's icon font ("delivery_dining");
    // one that cannot be drawn leaves the banner without an icon.
    virtual void showNotification(const QColor& corFundo, const QString& mensagem, std::chrono::milliseconds duracao,
                                  const QString& icone, int id, TapAction onTap, const QColor& corTexto,
                                  const QString& titulo) = 0;

    // Closes the screens above the home screen or `route`, then opens `route` unless it is on top.
    // Completes when the user is there or the attempt has ended.
    virtual QCoro::Task<void> goToRoute(QString route) = 0;
};
