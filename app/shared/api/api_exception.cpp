/*
 * Reads an error's message back as JSON; a missing message, invalid JSON or a non-object all give
 * null.
 */
#include "shared/api/api_exception.h"

#include <nlohmann/json.hpp>

#include "utilvano/utils/json_reader.h"

const QList<int> ApiException::networkUnreachableErrorCodes{101, 10051};

nlohmann::ordered_json ApiException::toJson() const
{
    if (!hasMessage_) return nullptr;
    const QByteArray raw = message().toUtf8();
    auto json = JsonReader::parse(raw);
    return json.is_object() ? json : nlohmann::ordered_json();
}
