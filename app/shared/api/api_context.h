#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "shared/api/http_client.h"

// The company data the service clients send when they sign in.
struct DadosEmpresaApi {
    QString nome;
    QString cpfCnpj;   // digits only
};

// What the centralised-base client reads of the centralised-base state, at each request.
struct BaseCentralizadaApiInfo {
    bool ambienteNuvem = true;                   // false: a server on the local network
    std::optional<QString> ipServidorLocal;
    QString idDispositivo = QStringLiteral("00000000-0000-0000-0000-000000000000");
};

// What the service clients read of the global state. The global state store installs the real
// one; the default gives empty values. Called off the UI thread, so implementations must be
// safe to call from a worker.
class IApiContext {
public:
    virtual ~IApiContext() = default;
    // The device-information map sent as the default headers of every request.
    virtual HttpHeaders deviceInfo() { return {}; }
    // The company record, loaded first when it is not yet; none when there is no company.
    virtual std::optional<DadosEmpresaApi> dadosEmpresa() { return std::nullopt; }
    // The company's customer number at the maker, when known.
    virtual std::optional<qint64> idCliente() { return std::nullopt; }
    virtual BaseCentralizadaApiInfo baseCentralizada() { return {}; }
    // Column token_api of the application settings record, as stored: the outer value is absent
    // when there is no record, the inner one when the column is null.
    virtual std::optional<std::optional<QString>> tokenApi() { return std::nullopt; }
    // Writes token_api (as given) into the settings record and saves it.
    virtual void salvarTokenApi(const QString& /*stored*/) {}
};

namespace ApiContext {
void install(std::shared_ptr<IApiContext> context);   // null restores the empty one
std::shared_ptr<IApiContext> get();                    // never null
}  // namespace ApiContext
