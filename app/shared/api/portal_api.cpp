/*
 * Sends requests to the portal directly through HttpClient and uses Api only to build the address.
 * Both get and put go through request, which adds the key header, serializes the body, turns
 * transport failures into AppException and converts the answer to JSON.
 */
#include "shared/api/portal_api.h"

#include "shared/api/api_exception.h"
#include "shared/api/api_settings.h"
#include "shared/api/service_urls.h"
#include "utilvano/utils/json_reader.h"

using Json = nlohmann::ordered_json;

Json PortalApi::get(const QString& path, const Json& queryParameters) const
{
    return request("GET", path, nullptr, queryParameters);
}

Json PortalApi::put(const Json& body) const
{
    return request("PUT", QStringLiteral("clouds/quelvo-cloud/ambiente-servidor"), body);
}

Json PortalApi::request(const QByteArray& method, const QString& path, const Json& data, const Json& queryParameters) const
{
    // The address rules are the same as the other clients'; only the sending differs.
    Api addresses;
    addresses.baseUrl = ServiceUrls::portalUrl();
    HttpRequest request;
    request.method = method;
    request.url = addresses.requestUrl(path, queryParameters);
    request.timeoutMs = timeoutMs;
    request.headers = {{QStringLiteral("key"), ApiSettings::portalApiKey()}};
    // Null data sends neither a body nor a Content-Type, and data given with GET is ignored.
    if (!data.is_null() && method != "GET") {
        // Compact output. The replace handler substitutes invalid UTF-8 bytes, where the default
        // handler would make dump throw.
        const std::string text = data.dump(-1, ' ', false, Json::error_handler_t::replace);
        request.body = QByteArray(text.data(), qsizetype(text.size()));
        request.headers.append({QStringLiteral("Content-Type"), QStringLiteral("application/json; charset=utf-8")});
    }

    HttpResponse response;
    try {
        response = HttpClient::send(request);
    } catch (const HttpFailure& failure) {
        switch (failure.kind()) {
        case HttpFailure::Kind::badResponse:
            throw AppException(failure.message());
        case HttpFailure::Kind::timeout:
            throw AppException(QStringLiteral("Tempo limite de conexão excedido."));
        case HttpFailure::Kind::connectionError:
            // The system's error code separates a machine without network from a server that
            // cannot be reached.
            if (ApiException::networkUnreachableErrorCodes.contains(failure.osError()))
                throw AppException(QStringLiteral("Conexão com a internet indisponível."));
            throw AppException(QStringLiteral("Não foi possível se conectar com o servidor"));
        case HttpFailure::Kind::tooLarge:
        case HttpFailure::Kind::other:
            throw AppException(QStringLiteral("Não foi possível se conectar com o servidor: ") + failure.message());
        }
        // Reached only for a kind outside the cases above; the failure then passes on unchanged.
        throw;
    }
    // Other status codes are not examined here, so the body that came with them is returned like
    // any answer.
    if (response.status == 0) throw AppException(QStringLiteral("Sem resposta do servidor."));
    // A blank body becomes JSON null, so callers must expect null as well as an object.
    if (response.body.trimmed().isEmpty()) return nullptr;
    Json json = JsonReader::parse(response.body);
    // Text that the parser discards is returned whole as a JSON string instead of raising an
    // error.
    return json.is_discarded() ? Json(response.body.toStdString()) : json;
}
