#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "shared/sqflite/sqlite_database.h"

// Bringing a file of this schema version up to the build's schema.
//
// The file keeps the id of the schema that last completed it in the table `esquema_banco`
// (chave 'id_esquema', valor = SHA-256 of every CREATE TABLE, CREATE INDEX and trigger
// statement of the creation batch, in order). The table belongs to this layer, not to a
// module: it is left out of the catalogue, of the creation slots and of the table clearing.
namespace SchemaCompletion {

inline constexpr const char* kIdTable = "esquema_banco";

// What a statement creates, read from its text: "table", "index", "trigger", "view" or empty
// (not a CREATE statement), and the name.
struct Created {
    QString kind;
    QString name;
};
Created createdBy(const QString& sql);

// The id of this build's schema.
QString buildSchemaId();
// The same id from statements already collected: those of the table slots and of the triggers,
// in order.
QString schemaIdOf(const std::vector<Batch::Statement>& tableStatements,
                   const std::vector<Batch::Statement>& triggerStatements);
// The id stored in the file, absent when it has none.
std::optional<QString> storedSchemaId(Database& db);
// Appends the statements that store `id` in the file.
void appendSchemaId(Batch& batch, const QString& id);

struct Result {
    QStringList tables;    // created
    QStringList indexes;   // created
    QStringList triggers;  // created (all of them when they were recreated)
    bool triggersRecreated = false;
    bool changed() const { return !tables.isEmpty() || !indexes.isEmpty() || !triggers.isEmpty() || triggersRecreated; }
};

// Creates, in one transaction, every table, index and trigger of the creation batch the file
// lacks, with the seed rows of the tables created (and the machine serial and, with
// `fillDataBase`, the city rows when their tables are new). Nothing that exists is touched,
// except that every trigger is dropped and created again when the stored schema id is not the
// build's. Runs nothing when there is nothing to do.
Result complete(Database& db, bool fillDataBase);
// The same for tables (with their seed rows) and indexes only: no trigger, no schema id. Inside
// an open transaction it becomes part of it.
Result completeTablesAndIndexes(Database& db, bool fillDataBase);

}  // namespace SchemaCompletion
