#pragma once

#include <functional>

#include <QString>

class Database;

// Database files of older schema versions, for the upgrade tests and the bench.
namespace UpgradeFixture {

// The versions scripts exist for, and the folder of the scripts (esquema_v<N>.sql).
inline constexpr int kOldestScript = 1;
inline constexpr int kRecentScript = 102;
QString scriptsDir();

// Makes `path` a file of version `version` (1 to 122): the nearest script at or below it (or the
// one of `fromScript`), for the version-102 script the seed rows its tables take (the web-service
// rows as that version had them), then the real steps up to `version` (a test-only entry:
// production always runs to 123 with the closing pass). `rows` then writes the test's rows; last,
// the creation batch's triggers that the file's tables take, as an older release left its own
// triggers there. The file ends closed.
void create(const QString& path, int version, const std::function<void(Database&)>& rows = {}, int fromScript = 0);

// A shop's rows in a version-1 file (integer keys): products with a photo each, customers, and
// sales of two items and one payment each, with prepared inserts.
void fillShopV1(Database& db, int products, int customers, int sales);

// A busy shop's rows in an older file: products, customers and sales of two items and one
// payment each, with prepared inserts (for a `rows` callback).
void fillShop(Database& db, int products, int customers, int sales);

}  // namespace UpgradeFixture
