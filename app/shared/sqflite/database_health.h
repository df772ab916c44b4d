#pragma once

#include <QString>

class Database;

// Damage on a page the start never reads would stay hidden until a sale hits it. The file is
// checked (`PRAGMA quick_check`) at open when the last session did not close it, and otherwise
// at most once a day; a failed check is a damaged database.
namespace DatabaseHealth {

// Hidden, beside the database: present while a session has it open.
QString marcaSessao(const QString& dbPath);
// Hidden, beside the database: the time of the last check that passed.
QString marcaVerificacao(const QString& dbPath);

// Whether the file (it exists) must be checked before it is used.
bool precisaVerificar(const QString& dbPath);
// Throws SqliteException with SQLITE_CORRUPT when the check fails; records the time otherwise.
void verificar(Database& db);
void marcarAberto(const QString& dbPath);
void marcarFechado(const QString& dbPath);

}  // namespace DatabaseHealth
