#pragma once

#include <functional>

#include <QIcon>
#include <QList>
#include <QPoint>
#include <QVariant>
#include <qcoro/qcorotask.h>

class QWidget;

// One entry of a pop-up menu; its callback's result is the menu's result.
struct DefaultPopupMenuItem {
    QIcon icon;
    QString text;
    QWidget* content = nullptr;  // drawn instead of `text` when given
    bool enabled = true;
    std::function<QCoro::Task<QVariant>()> onTap;
    int height = 48;
    QString key;
};

// A menu at `position` (in the window of `context`); null when dismissed or when the chosen
// entry has no callback. The callback runs after the menu has closed.
QCoro::Task<QVariant> showPopupMenu(QWidget* context, QList<DefaultPopupMenuItem> items, QPoint position);
