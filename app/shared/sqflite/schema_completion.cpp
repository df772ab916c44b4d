/*
 * Compares what the creation batch would build with what a file's sqlite_master lists, and writes
 * the difference. The creation callbacks first fill batches in memory, and their text is hashed
 * into an id. Then, with the database mutex held, the file's names and its stored id are read, and
 * a single batch is put together: trigger drops, missing tables with their rows, missing indexes,
 * triggers and the new id. That batch runs in one exclusive transaction, and only when something
 * differs. The id decides solely about triggers; tables and indexes are matched by name, so a
 * changed definition under an existing name is not noticed here.
 */
#include "shared/sqflite/schema_completion.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>

#include "shared/plugins/device_info_plugin.h"
#include "shared/sqflite/creation_batch.h"

namespace SchemaCompletion {
namespace {

const QString kIdKey = QStringLiteral("id_esquema");

// Embedded quotes are doubled, so a"b becomes "a""b" and stays one identifier.
QString quoted(const QString& identifier)
{
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// The statements of every table slot and of every trigger slot, in order.
struct BuildStatements {
    struct Slot {
        QString table;  // the slot's own table
        std::vector<Batch::Statement> statements;
    };
    std::vector<Slot> tables;
    std::vector<Batch::Statement> triggers;
};

// Runs the creation callbacks into batches only; no database is touched. A fresh Batch per slot
// keeps the slot borders that run() needs to tie rows to their table.
BuildStatements buildStatements()
{
    BuildStatements out;
    for (const CreationBatch::TableSlot& slot : CreationBatch::tables()) {
        if (!slot.create) continue;
        Batch b;
        slot.create(b);
        out.tables.push_back({QString::fromLatin1(slot.table), b.statements()});
    }
    Batch triggers;
    CreationBatch::appendTriggers(triggers);
    out.triggers = triggers.statements();
    return out;
}

QString schemaId(const BuildStatements& build)
{
    std::vector<Batch::Statement> tables;
    for (const auto& slot : build.tables) tables.insert(tables.end(), slot.statements.begin(), slot.statements.end());
    return schemaIdOf(tables, build.triggers);
}

// Names are held in lower case because SQLite ignores case in identifiers; a lookup must lower its
// key too.
struct FileCatalogue {
    QSet<QString> tables, indexes, triggers;
};

FileCatalogue fileCatalogue(Database& db)
{
    FileCatalogue c;
    for (const Row& row : db.query(QStringLiteral("SELECT type, name FROM sqlite_master;"))) {
        const QString type = row.text(u"type");
        const QString name = row.text(u"name").toLower();
        if (type == u"table") c.tables.insert(name);
        else if (type == u"index") c.indexes.insert(name);
        else if (type == u"trigger") c.triggers.insert(name);
    }
    return c;
}

}  // namespace

// Groups 2 to 5 are the four ways to write a name ("x", `x`, [x], x), of which one takes part in a
// match. CREATE UNIQUE INDEX IF NOT EXISTS "ix_a" gives {index, ix_a}; an INSERT gives two empty
// strings.
Created createdBy(const QString& sql)
{
    static const QRegularExpression re(
        QStringLiteral(R"re(^\s*CREATE\s+(?:TEMP(?:ORARY)?\s+)?(?:UNIQUE\s+)?(TABLE|INDEX|TRIGGER|VIEW)\s+)re"
                       R"re((?:IF\s+NOT\s+EXISTS\s+)?(?:"([^"]+)"|`([^`]+)`|\[([^\]]+)\]|([A-Za-z0-9_$]+)))re"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(sql);
    if (!m.hasMatch()) return {};
    QString name;
    for (int i = 2; i <= 5 && name.isEmpty(); ++i) name = m.captured(i);
    return {m.captured(1).toLower(), name};
}

QString buildSchemaId() { return schemaId(buildStatements()); }

QString schemaIdOf(const std::vector<Batch::Statement>& tableStatements, const std::vector<Batch::Statement>& triggerStatements)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The separator marks where a statement ends; without it "AB" + "C" and "A" + "BC" would give
    // the same id.
    auto add = [&](const QString& sql) {
        hash.addData(sql.toUtf8());
        hash.addData(QByteArrayView("\n;\n"));
    };
    // An index may hold the time it is made at (it exempts the rows before it), which differs
    // from one start to the next: the time is no part of the schema.
    static const QRegularExpression timeLiteral(QStringLiteral(R"('\d{4}-\d\d-\d\d[T ][0-9:.+\-Z]*')"));
    // Seed rows carry fresh ids and times; only what defines the schema counts.
    for (const Batch::Statement& s : tableStatements) {
        // Statement order is part of the id. In an index, a literal such as
        // '2024-05-01T10:00:00.000' is hashed as '?'.
        const QString kind = createdBy(s.sql).kind;
        if (kind == u"table") add(s.sql);
        else if (kind == u"index") add(QString(s.sql).replace(timeLiteral, QStringLiteral("'?'")));
    }
    for (const Batch::Statement& s : triggerStatements) add(s.sql);
    return QString::fromLatin1(hash.result().toHex());
}

std::optional<QString> storedSchemaId(Database& db)
{
    const QString table = QString::fromLatin1(kIdTable);
    // Asked first because a SELECT on a table that does not exist is an error, not an empty
    // result.
    if (db.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?;"), {table}).empty())
        return std::nullopt;
    const QVariant v = db.scalar(QStringLiteral("SELECT valor FROM %1 WHERE chave = ?;").arg(table), {kIdKey});
    if (v.isNull()) return std::nullopt;
    return v.toString();
}

void appendSchemaId(Batch& batch, const QString& id)
{
    const QString table = QString::fromLatin1(kIdTable);
    // Both statements can be repeated: the table is made only if absent, and REPLACE on the
    // primary key keeps a single row for the id.
    batch.add(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (chave TEXT PRIMARY KEY NOT NULL, valor TEXT NOT NULL)").arg(table));
    batch.add(QStringLiteral("REPLACE INTO %1 (chave, valor) VALUES (?, ?)").arg(table), {kIdKey, id});
}

namespace {

Result run(Database& db, bool fillDataBase, bool withTriggers)
{
    const BuildStatements build = buildStatements();
    const QString id = schemaId(build);
    // Held from reading the catalogue to the commit, so the comparison still holds when the batch
    // runs.
    std::lock_guard lock(db.mutex());
    const FileCatalogue file = fileCatalogue(db);
    // An absent id compares unequal to the build's, so a file that never stored one has its
    // triggers recreated.
    const bool recreateTriggers = withTriggers && storedSchemaId(db) != id;

    Result result;
    Batch batch;
    if (recreateTriggers) {
        result.triggersRecreated = true;
        // The names come from the file, so triggers the build no longer has go too. The drops lead
        // the batch, and the seed rows after them fire none of the old triggers.
        for (const QString& name : file.triggers) batch.add(QStringLiteral("DROP TRIGGER IF EXISTS %1;").arg(quoted(name)));
    }
    // A slot's statements belong to the table created before them (at first the slot's own):
    // its seed rows run only when that table is created now; its indexes whenever they are missing.
    QSet<QString> createdNow;
    for (const auto& slot : build.tables) {
        bool tableIsNew = !file.tables.contains(slot.table.toLower());
        for (const Batch::Statement& s : slot.statements) {
            const Created c = createdBy(s.sql);
            if (c.kind == u"table") {
                // A slot may create several tables, and the flag follows the latest one. If A
                // exists and B is missing, the rows after A are skipped and those after B are
                // added.
                tableIsNew = !file.tables.contains(c.name.toLower());
                if (tableIsNew) {
                    result.tables << c.name;
                    createdNow.insert(c.name.toLower());
                    batch.add(s.sql, s.args);
                }
            } else if (c.kind == u"index") {
                if (!file.indexes.contains(c.name.toLower())) {
                    result.indexes << c.name;
                    batch.add(s.sql, s.args);
                }
            } else if (tableIsNew) {
                batch.add(s.sql, s.args);
            }
        }
    }
    // Queued after the table's own seed rows, since the UPDATE can only fill rows already there.
    if (createdNow.contains(QStringLiteral("app_config")))
        batch.add(QStringLiteral("UPDATE app_config SET serial_hardware = ?;"), {DeviceInfoPluginBase::instance().serial()});
    if (fillDataBase && createdNow.contains(QStringLiteral("cidade")))
        for (Batch::Statement& s : CreationBatch::cityRows()) batch.add(std::move(s.sql), std::move(s.args));
    for (const Batch::Statement& s : build.triggers) {
        if (!withTriggers) break;
        const Created c = createdBy(s.sql);
        // With an unchanged id only absent triggers are added; a statement here that creates no
        // trigger runs only on a full recreation.
        const bool missing = c.kind == u"trigger" && !file.triggers.contains(c.name.toLower());
        if (recreateTriggers || missing) {
            if (c.kind == u"trigger") result.triggers << c.name;
            batch.add(s.sql, s.args);
        }
    }
    // A differing id has already set triggersRecreated, so it cannot leave here without the new id
    // being stored.
    if (!result.changed()) return result;
    if (withTriggers) appendSchemaId(batch, id);
    Transaction txn(db, Transaction::Kind::Exclusive);
    batch.commit(db);
    txn.commit();
    return result;
}

}  // namespace

Result complete(Database& db, bool fillDataBase) { return run(db, fillDataBase, true); }

// The id is neither read nor written here, because it also vouches for the triggers, which this
// call leaves alone.
Result completeTablesAndIndexes(Database& db, bool fillDataBase) { return run(db, fillDataBase, false); }

}  // namespace SchemaCompletion
