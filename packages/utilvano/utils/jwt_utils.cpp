/*
 * Splits a token at its dots and decodes the second part into a JSON object inside the
 * constructor, so a constructed instance holds its payload; a failed decoding step throws
 * AppException.
 */
#include "utilvano/utils/jwt_utils.h"

#include <QStringDecoder>

#include "utilvano/exceptions/app_exception.h"
#include "utilvano/utils/json_reader.h"

JwtUtils::JwtUtils(const QString& t) : token(t)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() < 2) throw AppException(QStringLiteral("Token inválido"));
    payload = getPayload(parts[1]);
}

nlohmann::ordered_json JwtUtils::getPayload(const QString& part)
{
    QString text = part;
    text.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    // Four characters carry three bytes, so 2 or 3 left over are one or two bytes short of their
    // padding; a remainder of 1 fits no byte count.
    switch (text.size() % 4) {
    case 0:
        break;
    case 2:
        text += QStringLiteral("==");
        break;
    case 3:
        text += QLatin1Char('=');
        break;
    default:
        throw AppException(QStringLiteral("Illegal base64url string!\""));
    }
    const auto bytes = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes) throw AppException(QStringLiteral("Token inválido"));
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder(*bytes);
    if (decoder.hasError()) throw AppException(QStringLiteral("Token inválido"));
    const QByteArray utf8 = decoded.toUtf8();
    auto json = JsonReader::parse(utf8);
    // Text that JsonReader refuses comes back as a discarded value, which is no object and ends
    // here too.
    if (!json.is_object()) throw AppException(QStringLiteral("Token inválido"));
    return json;
}
