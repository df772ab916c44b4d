#pragma once

#include <functional>
#include <vector>

#include <QHash>
#include <QVariant>

#include "shared/sqflite/schema_upgrade.h"

// The numbered steps that bring an older file to the current schema, and the plan the schema
// registry installs as the open's upgrade.
namespace UpgradeSteps {

// The oldest version an upgrade starts from.
inline constexpr int kOldest = 1;

// A row of the web-service table a new file is seeded with, by column.
using SeedRow = QHash<QString, QVariant>;
// The seed rows of one model ("55", "65") and state, environment 1 first as the seed has them;
// an empty state gives every state's rows.
std::vector<SeedRow> webServiceRowsOf(const char* modelo, const char* uf);

// The historical steps 3 to `upTo` (at most 102) for a file of version `oldVersion`, inside the
// upgrade's transaction: their statements go to `pending`, which some steps commit.
void historical(Transaction& txn, Batch& pending, int oldVersion, int upTo = 102);

// The machine serial that step 80 records; tests replace it (an empty answer fails the upgrade).
void setSerialSource(std::function<QString()> source);

// Steps 104 to 123 (none for 103, 109 and 111).
SchemaUpgrade::Steps recent();
SchemaUpgrade::Plan plan();

}  // namespace UpgradeSteps
