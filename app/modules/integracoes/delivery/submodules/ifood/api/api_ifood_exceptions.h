/*
 * Gives failed marketplace calls a family of exception types that share one base, which holds a
 * message and, when there was one, the HTTP answer. Handlers can catch a narrow type to react to
 * one case or the base to take any of them, so narrow handlers must stand before the base one.
 * Most subclasses fix their own user-facing text in Portuguese.
 */
#pragma once

#include <optional>

#include "shared/api/http_client.h"
#include "shared/exceptions/app_exception.h"

// A failed marketplace call, with the answer when there was one (callers test its status).
class ApiIFoodException : public AppException {
public:
    // Both arguments are taken by value and moved on, so a caller with a temporary answer pays for
    // no copy of its body.
    explicit ApiIFoodException(QString message, std::optional<HttpResponse> response = std::nullopt)
        : AppException(std::move(message)), response_(std::move(response)) {}
    // The reference points into the exception object, so copy the answer if it must outlive the
    // handler.
    const std::optional<HttpResponse>& response() const noexcept { return response_; }
    // 0 without an answer.
    int statusCode() const noexcept { return response_ ? response_->status : 0; }

private:
    std::optional<HttpResponse> response_;
};

// The renewal of the tokens failed: the store has to sign in again.
class AtualizacaoTokenException : public ApiIFoodException {
public:
    using ApiIFoodException::ApiIFoodException;
};

class ApiIFoodCatalogNotFoundException : public ApiIFoodException {
public:
    explicit ApiIFoodCatalogNotFoundException(std::optional<HttpResponse> response = std::nullopt)
        : ApiIFoodException(QStringLiteral("Catálogo não encontrado"), std::move(response)) {}
};

class ApiIFoodNotFoundException : public ApiIFoodException {
public:
    explicit ApiIFoodNotFoundException(std::optional<HttpResponse> response = std::nullopt)
        : ApiIFoodException(QStringLiteral("Erro ao sincronizar os dados do iFood. Tente sincronizar novamente."),
                            std::move(response)) {}
};

class ApiIFoodResendException : public ApiIFoodException {
public:
    explicit ApiIFoodResendException(std::optional<HttpResponse> response = std::nullopt)
        : ApiIFoodException(QStringLiteral("Essa requisição já foi enviada."), std::move(response)) {}
};

class ApiIFoodTimeoutException : public ApiIFoodException {
public:
    // Thrown without an answer, statusCode() gives 0, so a time-out is told by its type and not by
    // a status.
    explicit ApiIFoodTimeoutException(std::optional<HttpResponse> response = std::nullopt)
        : ApiIFoodException(QStringLiteral("Tempo limite de resposta foi excedido."), std::move(response)) {}
};

class ApiIFoodOrderCancellationRequestNotFoundException : public ApiIFoodException {
public:
    ApiIFoodOrderCancellationRequestNotFoundException()
        : ApiIFoodException(QStringLiteral("Pedido de cancelamento não encontrado.")) {}
};

class ApiIFoodCatalogOutdatedVersion : public ApiIFoodException {
public:
    ApiIFoodCatalogOutdatedVersion() : ApiIFoodException(QStringLiteral("A versão do catálogo está desatualizada.")) {}
};

// Takes no answer, so response() is empty and statusCode() is 0.
class ApiIFoodCredenciaisNaoCarregadasException : public ApiIFoodException {
public:
    ApiIFoodCredenciaisNaoCarregadasException()
        : ApiIFoodException(QStringLiteral(
              "As credenciais do iFood não puderam ser carregadas. Por favor! Reinicie o seu aplicativo.")) {}
};
