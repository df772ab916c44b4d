#pragma once

#include <memory>

#include <QString>

class Database;

// Checks a database file before it may replace the live one: it opens without trusting its
// schema, passes the integrity check, is not from a newer release and holds a company. Every
// refusal is a Portuguese AppException; SQLite's own text goes to the error log only.
namespace DatabaseCandidate {

// Throws AppException with the reason when the file is not fit.
void validar(const QString& path);

// Opens the file as the start opens the live one (version, creation or upgrade, vacuum mode);
// a file that cannot start is refused here instead of after it replaced anything.
std::shared_ptr<Database> abrirComoSistema(const QString& path);

// A file from elsewhere carries only the application's schema: every trigger and view is
// dropped before anything runs on it.
void removerTriggersEViews(const QString& path);
// After the open: tables the application does not have are dropped and the application's own
// triggers made again.
void instalarEsquemaDoSistema(Database& db);

}  // namespace DatabaseCandidate
