#pragma once

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

#include "shared/sqflite/sqlite_database.h"

// The upgrade of an older file to the build's schema, inside the open's one exclusive
// transaction: the numbered steps the file has not seen, then a closing pass that brings every
// table and index to the creation batch's own definitions, then all triggers.
namespace SchemaUpgrade {

// A recent step only appends statements to the pending batch.
using Step = std::function<void(Batch&)>;
using Steps = std::map<int, Step>;

struct Plan {
    int oldest = 1;  // files below this version are refused
    // The historical steps (up to 102), run through a nested transaction with a handle for
    // reads; they may commit the pending batch and start a new one.
    std::function<void(Transaction&, Batch&, int oldVersion)> historical;
    Steps steps;  // by number, from 104
    // Lines for the upgrade log, read before any step runs (what a step will discard).
    std::function<QStringList(Database&, int oldVersion)> notices;
    // Columns ("table.column") the steps leave behind and no definition of this build has: the
    // closing pass drops them and says so, instead of stopping.
    QStringList retiredColumns;
};

// What the closing pass did, for the upgrade log.
struct Report {
    QStringList tablesCreated;
    std::vector<std::pair<QString, QStringList>> tablesRebuilt;  // table, reasons
    QStringList indexesCreated;
    QString text() const;
};

// The upgrade callback: runs the plan on `db` (inside the open's transaction), from `oldVersion`.
void upgrade(Database& db, int oldVersion, int newVersion, const Plan& plan, bool fillDataBase);

// A file of version `to` as the steps made it (tests make older files from a script this way):
// the steps above `from` up to `to`, without closing pass or triggers.
void applySteps(Database& db, int from, int to, const Steps& steps);

// Brings every table and index of the file to the creation batch's definitions: creates what is
// missing (with seed rows), rebuilds a table whose definition differs from the batch's CREATE
// text (columns copied by name, an AUTOINCREMENT sequence kept), and fails naming a column the
// file has and the batch lacks.
Report closingPass(Database& db, bool fillDataBase, const QStringList& retiredColumns = {});

// Writes a line to the upgrade log without waiting; failures are ignored.
void log(const QString& text);
// Waits until the lines written so far are in the log (tests).
void waitForLog();

}  // namespace SchemaUpgrade
