#pragma once

#include <QString>
#include <QVariant>

#include "schema/upgrade_steps.h"

// What the historical steps share: the transaction handle for reads, the current pending batch,
// and the small writers of their statements.
namespace UpgradeSteps::Historical {

struct Ctx {
    Transaction& txn;
    Batch& b;
    Database& db() { return txn.db(); }
    void add(const QString& sql, const QVariantList& args = {}) { b.add(sql, args); }
    // Runs everything appended so far (inside the upgrade's transaction) and starts a new batch.
    void commit(int step);
};

inline constexpr const char* kNilUuid = "00000000-0000-0000-0000-000000000000";

void addColumn(Ctx& c, const char* table, const char* definition);
// "CREATE TABLE t (id_t <key>, the three dates, own)".
QString integerKeyTable(const char* table, const char* own, bool keyNotNull = true);
QString textKeyTable(const char* table, const char* own);
// Rebuild through a temporary table: create it, copy, drop the table, rename the copy.
void rebuildThrough(Ctx& c, const char* table, const QString& createTemporary, const QString& copy);
// The relay's base address (a setting of the installation); NULL when none is set.
QVariant relay();
// One web-service row from the seed: the columns named take the seed's values, `fixed` the rest.
void insertWebService(Ctx& c, const SeedRow& row, const QStringList& fromSeed,
                      const std::vector<std::pair<QString, QVariant>>& fixed);

void stepsUpTo47(Ctx& c, int oldVersion, int upTo);
void stepsFrom48(Ctx& c, int oldVersion, int upTo);

// Closes this device's stale open cash-register records (58 and 69).
void closeStaleRecords(Ctx& c, const QVariant& device);

}  // namespace UpgradeSteps::Historical
