#pragma once

#include <QList>
#include <QVariant>
#include <qcoro/qcorotask.h>

class QWidget;

// A sheet with a drag handle over its children.
class DefaultBottomSheet {
public:
    static QCoro::Task<QVariant> show(QWidget* context, const QList<QWidget*>& children);
};

// The titled action sheet: the title, then the actions in one row with a thin divider between
// neighbours. An action closes it with a value through ModalRoute::of(action)->closeWith(...);
// a dismissed sheet gives a null value.
class ModalBottomSheetConfiguration {
public:
    static QCoro::Task<QVariant> show(QWidget* context, QWidget* title, const QList<QWidget*>& actions);
    // A text button for a sheet that closes it with `value`, or runs `onPressed` instead.
    static QWidget* textAction(const QString& label, const QVariant& value, const QString& key = QString());
};
