#pragma once

#include <QString>
#include <nlohmann/json.hpp>

// Reads the claims of a JSON Web Token. It does not check the signature: the token comes from
// our own sign-in and is only read for the identifiers it carries.
class JwtUtils {
public:
    explicit JwtUtils(const QString& token);

    QString token;
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();

    // One base64url part of a token, decoded as a JSON object.
    static nlohmann::ordered_json getPayload(const QString& part);
};
