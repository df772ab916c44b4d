#pragma once

#include <functional>

#include <QString>

class Database;

// Database files of older schema versions, for the upgrade tests and the bench.
namespace UpgradeFixture {

// The oldest version a script exists for, and the folder of the scripts (esquema_v<N>.sql).
inline constexpr int kOldestScript = 102;
QString scriptsDir();

// Makes `path` a file of version `version` (102 to 122): the nearest script at or below it, the
// seed rows its tables take (the web-service rows as that version had them), then the real steps
// up to `version` (a test-only entry: production always runs to 123 with the closing pass).
// `rows` then writes the test's rows; last, the creation batch's triggers that the file's tables
// take, as an older release left its own triggers there. The file ends closed.
void create(const QString& path, int version, const std::function<void(Database&)>& rows = {});

// A busy shop's rows in an older file: products, customers and sales of two items and one
// payment each, with prepared inserts (for a `rows` callback).
void fillShop(Database& db, int products, int customers, int sales);

}  // namespace UpgradeFixture
