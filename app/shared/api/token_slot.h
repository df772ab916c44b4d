#pragma once

#include <mutex>

#include <QString>

// The token a service client signed in with, shared by the requests of the process; read and
// replaced from any thread.
class TokenSlot {
public:
    QString get() const
    {
        std::lock_guard lock(mutex_);
        return token_;
    }
    void set(const QString& token)
    {
        std::lock_guard lock(mutex_);
        token_ = token;
    }
    void clear() { set(QString()); }

private:
    mutable std::mutex mutex_;
    QString token_;
};
