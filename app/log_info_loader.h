#pragma once

#include <optional>

#include <QString>
#include <QVariantMap>
#include <nlohmann/json_fwd.hpp>

class Database;

// The snapshot of how this installation is set up and used that the account service receives
// once per run: versions, the installation serial, the company document, which features are on,
// the latest delivery, PIX and table sales, and the tables or tabs registered.
class LogInfoLoader {
public:
    // The NF-e settings record's NFC-e switch and last NF-e number (absent read as 0).
    struct Nfe {
        bool nfcHabilitada = false;
        int ultimoNumeroNfe = 0;
    };
    // `deviceInfo`: the global state store's device-information map; `cpfCnpj`: the company's;
    // `nfe`: none without an NF-e settings record.
    LogInfoLoader(Database& db, QVariantMap deviceInfo, std::optional<QString> cpfCnpj, std::optional<Nfe> nfe);
    // The fifteen keys in order, each with its default when its source has nothing.
    nlohmann::ordered_json fetch();

private:
    Database& db_;
    QVariantMap deviceInfo_;
    std::optional<QString> cpfCnpj_;
    std::optional<Nfe> nfe_;
};
