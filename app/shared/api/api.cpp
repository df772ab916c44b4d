/*
 * Builds a request, sends it, blocking, and turns the outcome into JSON or an exception. Each verb
 * method makes its address with requestUrl and hands over to send, which encodes the body,
 * completes the headers and passes client failures to throwable. Back in the verb method, an empty
 * answer is dealt with first, then the body is parsed and, in some verbs, its "data" member is
 * taken out. The verbs differ on purpose-relevant points: an empty answer is an exception for some
 * and an empty JSON value for others.
 */
#include "shared/api/api.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <QRegularExpression>
#include <QUrl>

#include "shared/api/api_context.h"
#include "shared/api/api_exception.h"
#include "shared/exceptions/shared_exceptions.h"
#include "utilvano/utils/json_reader.h"

using Json = nlohmann::ordered_json;

namespace {

// A JSON string gives its bare text, anything else its JSON form: "abc" becomes abc without
// quotes, 12 becomes 12. Calling dump on a string would add the quotes and throw on bytes that are
// not UTF-8.
QString textOf(const Json& value)
{
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

// Meant for error bodies: text that is not JSON comes back as a JSON string holding the raw body,
// so building an error message does not itself fail on a plain-text or HTML answer.
Json parseBody(const QByteArray& body)
{
    Json json = JsonReader::parse(body);
    if (json.is_discarded()) return Json(body.toStdString());
    return json;
}

// A success answer must be JSON: text from a proxy or an error page would otherwise reach the
// caller as a JSON library error the screens cannot show.
Json parseAnswer(const HttpResponse& r)
{
    Json json = JsonReader::parse(r.body);
    // The exception carries the status of the answer itself, so statusCode() can be a success code
    // here.
    if (json.is_discarded())
        throw ApiException(QStringLiteral("Resposta inválida do servidor: o conteúdo recebido não está no formato esperado."),
                           r.status);
    return json;
}

// HTTP header names ignore case, so a caller's "accept" counts as "Accept" and no second one is
// added.
bool hasHeader(const HttpHeaders& headers, const QString& name)
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The first string nlohmann cannot write (not UTF-8), for the message of an unsendable body.
std::optional<std::string> firstUnwritable(const Json& value)
{
    if (value.is_string()) {
        // nlohmann checks UTF-8 only while writing, so a trial dump is the test.
        try {
            (void)value.dump();
        } catch (const Json::type_error&) {
            return value.get<std::string>();
        }
        return std::nullopt;
    }
    // Goes depth first through array items and object values. Object keys are not looked at.
    if (value.is_structured())
        for (const auto& item : value)
            if (auto bad = firstUnwritable(item)) return bad;
    return std::nullopt;
}

// Fails before anything is sent: a body that cannot be written as JSON becomes an ApiException
// naming the offending value.
QByteArray encodeBody(const Json& data)
{
    try {
        const std::string text = data.dump();
        return QByteArray(text.data(), qsizetype(text.size()));
    } catch (const Json::type_error& e) {
        // The library's own text stands in when no value is at fault, for instance when the bad
        // bytes are in an object key.
        const std::string bad = firstUnwritable(data).value_or(e.what());
        throw ApiException(QStringLiteral("Não foi possível formar a requisição.\nValor: ") +
                           QString::fromUtf8(bad.data(), qsizetype(bad.size())));
    }
}

// Collapses "//" and resolves "." and ".." in the path part of an address.
QString normalizePath(const QString& path)
{
    // Traced example: "/api//v1/../x/" splits into "", api, "", v1, "..", x, "". The inner empty
    // segments are skipped, ".." removes v1, and the last empty one is kept, which gives
    // "/api/x/".
    QStringList out;
    const QStringList segments = path.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString& s = segments[i];
        const bool last = i == segments.size() - 1;
        if (s == QLatin1String("..")) {
            // A ".." above the root is ignored instead of failing.
            if (!out.isEmpty()) out.removeLast();
            // A final "..", like a final ".", names a directory, so the result keeps its closing
            // slash: "/a/b/.." gives "/a/".
            if (last) out.append(QString());
        } else if (s == QLatin1String(".")) {
            if (last) out.append(QString());
        } else if (!s.isEmpty() || last) {
            out.append(s);
        }
    }
    return QLatin1Char('/') + out.join(QLatin1Char('/'));
}

// Cleans and encodes only the path. Scheme, host, query and fragment are copied as they are, so a
// query written into the address must already be encoded.
QString normalizeUrl(const QString& url)
{
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    if (scheme < 0) return url;
    qsizetype end = url.indexOf(QRegularExpression(QStringLiteral("[?#]")), scheme + 3);
    if (end < 0) end = url.size();
    const qsizetype pathStart = url.indexOf(QLatin1Char('/'), scheme + 3);
    if (pathStart < 0 || pathStart > end) return url;
    // A "%XX" already in the path is kept (a caller's encoded segment, say a barcode holding "/");
    // any other "%" is encoded like the rest.
    const QString caminho = normalizePath(url.mid(pathStart, end - pathStart));
    QString encoded;
    qsizetype inicio = 0;
    auto hex = [](QChar c) { return c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f'); };
    // Copies the path in pieces, cut at each valid "%XX". With "/a%2fb c" the piece "/a" is
    // encoded, "%2F" is kept in upper case, and the rest becomes "b%20c", giving "/a%2Fb%20c".
    for (qsizetype i = 0; i < caminho.size(); ++i) {
        if (caminho[i] != u'%' || i + 2 >= caminho.size() || !hex(caminho[i + 1]) || !hex(caminho[i + 2])) continue;
        encoded += QString::fromLatin1(QUrl::toPercentEncoding(caminho.mid(inicio, i - inicio), "/:@!$&'()*+,;=-._~"));
        encoded += caminho.mid(i, 3).toUpper();
        inicio = i + 3;
        // Together with the loop's own increment this moves past the three characters just copied.
        i += 2;
    }
    // The piece after the last escape, or the whole path when it holds none.
    encoded += QString::fromLatin1(QUrl::toPercentEncoding(caminho.mid(inicio), "/:@!$&'()*+,;=-._~"));
    return url.left(pathStart) + encoded + url.mid(end);
}

// An array repeats its key and null gives an empty value: {"a":[1,2],"b":null} becomes
// "a=1&a=2&b=". An empty array adds no pair.
QString queryString(const Json& query)
{
    QStringList pairs;
    auto add = [&](const std::string& key, const Json& value) {
        const QString v = value.is_null() ? QString() : textOf(value);
        pairs.append(QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(key))) + QLatin1Char('=') +
                     QString::fromLatin1(QUrl::toPercentEncoding(v)));
    };
    for (const auto& [key, value] : query.items()) {
        if (value.is_array())
            for (const auto& item : value) add(key, item);
        else
            add(key, value);
    }
    return pairs.join(QLatin1Char('&'));
}

bool emptyAnswer(const HttpResponse& r) { return r.status == 204 || r.body.trimmed().isEmpty(); }

// Returns the "data" member when the answer is an object and that member is not null, and the
// whole answer otherwise. The member is moved out of the local value, which spares copying a large
// list.
Json unwrap(const HttpResponse& r)
{
    Json json = parseAnswer(r);
    if (json.is_object()) {
        auto it = json.find("data");
        if (it != json.end() && !it->is_null()) return std::move(*it);
    }
    return json;
}

// Has to run before emptyAnswer: an answer with status 0 and no body would otherwise be taken for
// a valid empty one.
void requireStatus(const HttpResponse& r)
{
    if (r.status == 0) throw ApiException(QStringLiteral("Sem resposta do servidor."));
}

// Picks the text of a 400 from the shapes a server may use.
// {"errors":{"Nome":["a","b"],"Cpf":"c"}} gives "a, b" and "c" on two lines; the field names are
// dropped.
QString badRequestMessage(const HttpResponse& response)
{
    const Json body = parseBody(response.body);
    const QString raw = QString::fromUtf8(response.body);
    // The contains test must come before errors is read, because operator[] on a const JSON value
    // has undefined behaviour for an absent key.
    if (!body.is_object() || !body.contains("errors")) {
        if (body.is_object()) {
            if (body.contains("Message")) return textOf(body["Message"]);
            if (body.contains("message")) return textOf(body["message"]);
        }
        // Neither errors nor a message member: the body is shown as received.
        return raw;
    }
    const Json& errors = body["errors"];
    if (errors.is_object()) {
        // An empty errors object has nothing to show, so the HTTP reason text is used.
        if (errors.empty()) return response.statusText;
        QStringList lines;
        for (const auto& [field, texts] : errors.items()) {
            if (!texts.is_array()) {
                lines.append(textOf(texts));
                continue;
            }
            QStringList parts;
            for (const auto& t : texts) parts.append(textOf(t));
            lines.append(parts.join(QStringLiteral(", ")));
        }
        return lines.join(QLatin1Char('\n'));
    }
    if (errors.is_array()) {
        QStringList lines;
        for (const auto& t : errors) lines.append(textOf(t));
        return lines.join(QLatin1Char('\n'));
    }
    return textOf(errors);
}

// "errors" -> "messages" when it is a list of texts; empty otherwise.
QStringList errorMessages(const Json& body)
{
    QStringList out;
    if (!body.is_object()) return out;
    auto errors = body.find("errors");
    if (errors == body.end() || !errors->is_object()) return out;
    auto messages = errors->find("messages");
    if (messages == errors->end() || !messages->is_array()) return out;
    for (const auto& m : *messages) out.append(textOf(m));
    return out;
}

// Every case throws, so the cases need no break. Only the 500 and default cases pass a status on;
// an ApiException made from a 400 has no statusCode().
[[noreturn]] void throwForStatus(const HttpResponse& response)
{
    const int status = response.status;
    switch (status) {
    case 400:
        throw ApiException(badRequestMessage(response));
    case 401:
        throw UnauthorizedException();
    case 403:
        throw ApiNoPermissionAccess();
    case 404:
        throw NotFoundException();
    case 409: {
        const Json body = parseBody(response.body);
        QString title;
        // A missing or null title stays an empty text.
        if (body.is_object() && body.contains("title") && !body["title"].is_null()) title = textOf(body["title"]);
        throw ConflictException(title, errorMessages(body).join(QLatin1Char('\n')));
    }
    case 415:
        throw CSOSNInvalidoException();
    case 423: {
        const QStringList messages = errorMessages(parseBody(response.body));
        throw LockedException(messages.isEmpty() ? QStringLiteral("Recurso indisponível no momento.") : messages.first());
    }
    case 426:
        throw AplicativoDesatualizadoParaSincronizar();
    case 500:
        throw ApiException(QStringLiteral("Erro interno no servidor."), 500);
    case 502:
        throw BadGatewayException();
    default:
        // Without a reason text the number itself is the message, for example "418".
        throw ApiException(response.statusText.isEmpty() ? QString::number(status) : response.statusText, status);
    }
}

}  // namespace

void Api::throwable(const HttpFailure& failure)
{
    // An HTTP answer decides first, then an operating-system error code, then the client's own
    // message. A time-out skips the code even when one is set.
    if (failure.kind() == HttpFailure::Kind::badResponse && failure.response()) throwForStatus(*failure.response());
    if (failure.kind() != HttpFailure::Kind::timeout && failure.osError() != 0) {
        const int code = failure.osError();
        switch (code) {
        case 7:
        case 8:
        case 61:
        case 111:
        case 1225:
            // These codes share one text and are all reported as 7, so the original code is not
            // visible to the caller.
            throw ApiException(QStringLiteral("Não foi possível se comunicar com o servidor."), 7);
        case 101:
        case 10051:
            // The code is passed on unchanged because callers look it up in
            // ApiException::networkUnreachableErrorCodes; these cases and that list must stay in
            // step.
            throw ApiException(QStringLiteral("Conexão com a internet indisponível."), code);
        default:
            throw ApiException(QStringLiteral("%1: %2").arg(code).arg(QString::fromLocal8Bit(std::strerror(code))), code);
        }
    }
    throw ApiException(failure.message());
}

QString Api::requestBase() const
{
    QString base = baseUrl;
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    if (version > 0) base += QStringLiteral("v%1/").arg(version);
    return base;
}

// A full http or https address is used as given, without normalising it or adding the base.
QString Api::requestUrl(const QString& path, const Json& query) const
{
    const bool absolute = path.startsWith(QLatin1String("http:"), Qt::CaseInsensitive) ||
                          path.startsWith(QLatin1String("https:"), Qt::CaseInsensitive);
    QString url = absolute ? path : normalizeUrl(requestBase() + path);
    // A path may bring its own query; further pairs then follow "&" instead of a second "?".
    if (query.is_object() && !query.empty())
        url += (url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + queryString(query);
    return url;
}

HttpResponse Api::send(const QByteArray& method, const QString& url, const Json* body, const ApiOptions& options,
                       const QList<HttpFormPart>& form) const
{
    HttpRequest request;
    request.method = method;
    request.url = url;
    request.timeoutMs = options.timeout.value_or(timeout);
    // The time-out counts silence; the whole exchange gets twice that (a connection and an
    // answer that each may take the time-out), so a trickling peer cannot hold a call.
    request.deadlineMs = int(std::min<qint64>(2LL * std::max(1, request.timeoutMs), std::numeric_limits<int>::max()));
    request.form = form;
    request.reuseConnection = reuseConnection;
    // An encoding error is raised here, outside the try below, and so reaches the caller directly
    // as an ApiException.
    if (body) request.body = encodeBody(*body);

    // The caller's headers replace only the device information; credentials, Content-Type and
    // Accept are still added below when absent.
    HttpHeaders headers = options.headers ? *options.headers : ApiContext::get()->deviceInfo();
    if (options.withAuthentication) {
        // A header the caller set wins over the client's token, and a token without its header
        // name is not sent.
        if (token && tokenKey && !hasHeader(headers, *tokenKey)) headers.append({*tokenKey, *token});
        if (bearerToken && !hasHeader(headers, QStringLiteral("Authorization")))
            headers.append({QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *bearerToken});
    }
    // A form has no JSON body, so no JSON content type is claimed for it here.
    if (body && !hasHeader(headers, QStringLiteral("Content-Type")))
        headers.append({QStringLiteral("Content-Type"), QStringLiteral("application/json; charset=utf-8")});
    if (!hasHeader(headers, QStringLiteral("Accept")))
        headers.append({QStringLiteral("Accept"), QStringLiteral("application/json")});
    request.headers = std::move(headers);

    try {
        return HttpClient::send(request);
    } catch (const HttpFailure& failure) {
        // throwable never returns, which is why no return follows the catch.
        throwable(failure);
    }
}

Json Api::get(const QString& path, const ApiOptions& options) const
{
    const HttpResponse r = send("GET", requestUrl(path, options.queryParameters), nullptr, options);
    requireStatus(r);
    if (emptyAnswer(r)) throw NoContentException();
    return unwrap(r);
}

// Returns the answer whole, leaving a "data" envelope in place for the caller.
Json Api::getAll(const QString& path, std::optional<int> timeoutMs) const
{
    ApiOptions options;
    options.timeout = timeoutMs;
    const HttpResponse r = send("GET", requestUrl(path), nullptr, options);
    if (emptyAnswer(r)) throw NoContentException();
    return parseAnswer(r);
}

Json Api::post(const QString& path, const Json& data, const ApiOptions& options) const
{
    // A copy, because the query parameters are added to it. They need an object body: with null or
    // a list they are not sent.
    Json body = data;
    if (!body.is_null() && body.is_object() && options.queryParameters.is_object() && !options.queryParameters.empty())
        body["queryParameters"] = options.queryParameters;
    const HttpResponse r = send("POST", requestUrl(path), body.is_null() ? nullptr : &body, options);
    requireStatus(r);
    if (emptyAnswer(r)) return Json::object();
    return unwrap(r);
}

// The body is sent even when it is null, as the JSON text null. An empty answer counts as an empty
// list.
Json Api::postAll(const QString& path, const Json& data) const
{
    const HttpResponse r = send("POST", requestUrl(path), &data, {});
    if (emptyAnswer(r)) return Json::array();
    return parseAnswer(r);
}

// An empty answer raises NoContentException here, while post returns an empty object, so callers
// must handle the two differently.
Json Api::put(const QString& path, const Json& data) const
{
    const HttpResponse r = send("PUT", requestUrl(path), data.is_null() ? nullptr : &data, {});
    if (emptyAnswer(r)) throw NoContentException();
    return unwrap(r);
}

Json Api::patch(const QString& path, const Json& data) const
{
    const HttpResponse r = send("PATCH", requestUrl(path), &data, {});
    if (emptyAnswer(r)) throw NoContentException();
    return parseAnswer(r);
}

// Credentials go with the request whatever the options say; time-out and headers are taken from
// them.
Json Api::deleteRequest(const QString& path, const Json& data, const ApiOptions& options) const
{
    ApiOptions o = options;
    o.withAuthentication = true;
    const HttpResponse r = send("DELETE", requestUrl(path), data.is_null() ? nullptr : &data, o);
    if (emptyAnswer(r)) return Json::object();
    return unwrap(r);
}

Json Api::postForm(const QString& path, const QList<HttpFormPart>& form, const ApiOptions& options) const
{
    const HttpResponse r = send("POST", requestUrl(path), nullptr, options, form);
    requireStatus(r);
    if (emptyAnswer(r)) return Json::object();
    return unwrap(r);
}
