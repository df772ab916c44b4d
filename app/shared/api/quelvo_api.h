#pragma once

#include "shared/api/api.h"

// Client of the maker's account service. Signs in with the installation's client secret and
// keeps the token for the process and, encrypted, in the application settings record.
class QuelvoApi {
public:
    nlohmann::ordered_json post(const QString& path, const nlohmann::ordered_json& data = nullptr,
                                const ApiOptions& options = {}) const;
    // The answer of "version/app".
    nlohmann::ordered_json get(const nlohmann::ordered_json& queryParameters = nullptr,
                               bool withAuthentication = true) const;

    static QString accountToken();
    static void resetAccountToken();   // forgets the process's token (tests, sign-out)

private:
    QString generateToken() const;
    QString ensureToken() const;
    Api api(const QString& token) const;
};
