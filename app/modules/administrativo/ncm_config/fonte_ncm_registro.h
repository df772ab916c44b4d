#pragma once

#include <QString>

class Transaction;

// Keeps the source text of the loaded IBPTax table (app_config.fonte_ncm). The
// application-settings module provides it; the NCM load calls it inside its own transaction,
// after the rows, so the rows and their source are written together or not at all.
class IFonteNcmRegistro {
public:
    virtual ~IFonteNcmRegistro() = default;
    // Writes inside `txn` only, and never reaches the network (the load holds the database).
    // Raises when the settings cannot be written; the whole load is then rolled back.
    virtual void salvarFonteNcm(const QString& fonteNcm, Transaction& txn) = 0;
};
