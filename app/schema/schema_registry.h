#pragma once

// The schema of a new database: every module's tables, seed rows and triggers in the creation
// batch's fixed order, and the upgrade of older files to it. Installed when the library loads;
// install() again is harmless.
namespace SchemaRegistry {
void install();
}  // namespace SchemaRegistry
