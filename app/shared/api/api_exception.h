#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <nlohmann/json_fwd.hpp>

#include "shared/exceptions/app_exception.h"

// The error of a REST call; its message is ready to show. `statusCode` is an HTTP status or an
// operating-system socket error code, when there is one.
class ApiException : public AppException {
public:
    explicit ApiException(std::optional<QString> message = std::nullopt, std::optional<int> statusCode = std::nullopt)
        : AppException(message.value_or(QString())), hasMessage_(message.has_value()), statusCode_(statusCode) {}

    std::optional<QString> messageText() const { return hasMessage_ ? std::optional<QString>(message()) : std::nullopt; }
    const std::optional<int>& statusCode() const noexcept { return statusCode_; }
    // The message read as a JSON object (servers that send their error as JSON text); null otherwise.
    nlohmann::ordered_json toJson() const;

    // Linux and Windows codes of an unreachable network: how callers recognise an offline machine.
    static const QList<int> networkUnreachableErrorCodes;

private:
    bool hasMessage_;
    std::optional<int> statusCode_;
};

// Each handled HTTP status has its own class, deliberately not derived from ApiException, so a
// caller catching ApiException does not swallow a refused token or a conflict by accident.
class UnauthorizedException : public AppException {
public:
    UnauthorizedException() : AppException(QStringLiteral("Token inválido.")) {}
};

class ApiNoPermissionAccess : public AppException {
public:
    ApiNoPermissionAccess() : AppException(QStringLiteral("Acesso Negado.")) {}
};

class NotFoundException : public AppException {
public:
    explicit NotFoundException(const QString& message = QStringLiteral("Não encontrado")) : AppException(message) {}
};

class ConflictException : public AppException {
public:
    ConflictException(const QString& title, const QString& messages)
        : AppException(messages.isEmpty() ? title : title + QLatin1Char('\n') + messages), title_(title),
          messages_(messages) {}
    const QString& title() const noexcept { return title_; }
    const QString& messages() const noexcept { return messages_; }

private:
    QString title_;
    QString messages_;
};

class LockedException : public AppException {
public:
    explicit LockedException(const QString& message) : AppException(message) {}
};

class NoContentException : public AppException {
public:
    NoContentException() : AppException(QStringLiteral("Resposta vazia.")) {}
};

class BadGatewayException : public AppException {
public:
    BadGatewayException() : AppException(QStringLiteral("Não encontrado")) {}
};

// HTTP 426: another device of the company runs a newer version.
class AplicativoDesatualizadoParaSincronizar : public AppException {
public:
    AplicativoDesatualizadoParaSincronizar()
        : AppException(QStringLiteral("A versão do sistema está inferior à versão dos demais dispositivos desta "
                                      "empresa.\nAtualize-o para continuar com a sincronização.")) {}
};
