#pragma once

#include <QString>
#include <QStringList>

#include "shared/sqflite/sqlite_database.h"

// Schema-wide operations: triggers, tables, columns, the library version.
namespace SQFliteUtils {

struct TableInfo {
    QString name;
    QString sql;
};

QStringList getAllTriggers(Database& db);
void removerTodasTiggersInBatch(Batch& batch, Database& db);
void removerTodasTriggers(Database& db);
std::vector<TableInfo> getAllTables(Database& db, const QStringList& leaveOut = {});
bool tableExists(Database& db, const QString& table);
// Rebuilds the table without the column. The column's definition must stand on a line of its
// own in the stored CREATE text and the name must occur on no other line.
void removerColuna(Database& db, const QString& table, const QString& column);
QString removerLinha(const QString& createSql, const QString& column, bool isLast);
QString versaoSqlite(Database& db);

}  // namespace SQFliteUtils
