#pragma once

#include <exception>

#include <QByteArray>
#include <QString>

// Base of every exception whose text a screen shows to the user. `message()` is that text;
// `what()` gives the same in UTF-8 for code that only knows std::exception.
class AppException : public std::exception {
public:
    explicit AppException(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// A required argument was absent or invalid; a programming error rather than a user's.
class ArgumentError : public AppException {
public:
    ArgumentError(const QString& name, const QString& detail, const QString& value = {})
        : AppException(QStringLiteral("Invalid argument(s) (%1): %2%3")
                           .arg(name, detail, value.isNull() ? QString() : QStringLiteral(": \"%1\"").arg(value))),
          name_(name) {}
    const QString& name() const noexcept { return name_; }

private:
    QString name_;
};
