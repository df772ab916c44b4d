#pragma once

#include <functional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "shared/stores/observable.h"

// The busy flag and text that a controller's page shows over itself while a long task runs.
// Keeps no count of running tasks: callers start one at a time.
class LoadingStore {
public:
    using Task = std::function<QCoro::Task<void>(LoadingStore&)>;

    LoadingStore() = default;
    LoadingStore(const LoadingStore&) = delete;
    LoadingStore& operator=(const LoadingStore&) = delete;

    static QString mensagemPadrao() { return QStringLiteral("Aguarde..."); }

    Observable<bool> isLoading{false};
    Observable<QString> message{mensagemPadrao()};

    bool setIsLoading(bool value);
    QString setMessage(QString value);
    QString resetMessage();

    // Busy while the task runs; idle with the default text afterwards, also when the task
    // failed, whose error then reaches the caller unchanged.
    QCoro::Task<void> run(Task task);

    QString toString() const;
};
