#pragma once

#include "shared/sqflite/schema_upgrade.h"

// The numbered steps that bring an older file to the current schema, and the plan the schema
// registry installs as the open's upgrade.
namespace UpgradeSteps {

// Files below this version are refused until the older steps are written.
inline constexpr int kOldest = 102;

// Steps 104 to 123 (none for 103, 109 and 111).
SchemaUpgrade::Steps recent();
SchemaUpgrade::Plan plan();

}  // namespace UpgradeSteps
