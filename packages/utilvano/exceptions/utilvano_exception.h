#pragma once

#include <QString>

#include <stdexcept>

namespace utilvano {

// Base of the library's errors; carries the Portuguese text meant for the user.
class UtilvanoException : public std::runtime_error {
public:
    explicit UtilvanoException(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

// A text that does not read as the number or time it should hold.
class FormatException : public UtilvanoException {
public:
    using UtilvanoException::UtilvanoException;
};

// A value outside what an operation can take (a GTIN of the wrong length, a PIX key too long).
class ArgumentException : public UtilvanoException {
public:
    using UtilvanoException::UtilvanoException;
};

}  // namespace utilvano
