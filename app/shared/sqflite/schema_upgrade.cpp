/*
 * Takes an older file through the numbered steps and then makes its tables and indexes match the
 * creation batch. upgrade() queues the trigger drops and the steps in one batch, runs them, calls
 * closingPass(), and only then creates the triggers and stores the schema id. closingPass()
 * compares stored CREATE text with the batch's, rebuilds the tables that differ and leaves missing
 * ones to SchemaCompletion. Triggers must stay away until the end, since rebuilding copies whole
 * tables and drops the old ones. Log lines go through a pool with one thread, apart from the
 * database work.
 */
#include "shared/sqflite/schema_upgrade.h"

#include <QSet>
#include <QThreadPool>

#include "shared/exceptions/app_exception.h"
#include "shared/services/logger.h"
#include "shared/sqflite/creation_batch.h"
#include "shared/sqflite/schema_completion.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqflite_utils.h"

namespace SchemaUpgrade {
namespace {

QString quoted(const QString& identifier)
{
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// One thread, so the lines reach the file in the order they were written.
QThreadPool& logPool()
{
    // Allocated once and not deleted, so no destructor waits for it at exit; waitForLog() is the
    // way to be sure that queued lines were handled.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(1);
        // A negative timeout keeps the thread alive between lines.
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

// The statements of the steps, with where each step's statements end, run one by one inside
// the open transaction so the phases can be heard between steps.
struct StepBatch {
    Batch batch;
    // The count is taken after the step has appended: two drops followed by three statements of
    // step 104 give {104, 5}.
    std::vector<std::pair<int, size_t>> ends;  // step, statements so far
};

void run(Database& db, const StepBatch& pending)
{
    size_t next = 0;
    const auto& statements = pending.batch.statements();
    Transaction txn(db);
    for (size_t i = 0; i < statements.size(); ++i) {
        db.execute(statements[i].sql, statements[i].args);
        // A step that appended nothing ends at the same count as the one before it. With {104, 5},
        // {105, 5}, {106, 7}, the fifth statement closes both 104 and 105, hence a loop and not a
        // single test.
        while (next < pending.ends.size() && pending.ends[next].second == i + 1)
            SQFLiteHelper::upgradePhase(QStringLiteral("passo %1").arg(pending.ends[next++].first));
    }
    txn.commit();
}

// A column as SQLite itself describes it, so two definitions can be compared without parsing their
// text.
struct ColumnInfo {
    QString name;
    QString type;
    bool notNull = false;
    QString dflt;
    // One-based place in the primary key, 0 for a column outside it; a composite key in another
    // order therefore counts as a difference.
    int pk = 0;
    // Target and actions in one text, such as cliente(id) NO ACTION/CASCADE; empty without a
    // foreign key.
    QString reference;
};

// Used for both the file and the scratch database, so both sides are described in the same form.
// Types are upper-cased, which keeps "text" and "TEXT" from counting as a difference.
std::vector<ColumnInfo> columnsOf(Database& db, const QString& table)
{
    std::vector<ColumnInfo> columns;
    for (const Row& r : db.query(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table))))
        columns.push_back({r.text(u"name"), r.text(u"type").toUpper(), r.integer(u"notnull") != 0, r.text(u"dflt_value"),
                           static_cast<int>(r.integer(u"pk")), {}});
    for (const Row& r : db.query(QStringLiteral("PRAGMA foreign_key_list(%1)").arg(quoted(table)))) {
        const QString ref = r.text(u"table") + QLatin1Char('(') + r.text(u"to") + QStringLiteral(") ") +
                            r.text(u"on_update") + QLatin1Char('/') + r.text(u"on_delete");
        for (ColumnInfo& c : columns)
            if (c.name == r.text(u"from")) c.reference = ref;
    }
    return columns;
}

// The pointer leads into the given vector and holds only while that vector lives unchanged; it is
// null when the name is absent.
const ColumnInfo* find(const std::vector<ColumnInfo>& columns, const QString& name)
{
    for (const ColumnInfo& c : columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

// Why the file's table differs from the batch's; raises for a column only the file has.
QStringList reasons(const QString& table, const std::vector<ColumnInfo>& file, const std::vector<ColumnInfo>& wanted,
                    const QStringList& retired)
{
    QStringList out;
    // A column the batch lacks must be listed as "table.column" among the retired ones, spelled as
    // in the file; otherwise the exception stops the upgrade before this table is touched.
    for (const ColumnInfo& c : file)
        if (!find(wanted, c.name) && retired.contains(table + QLatin1Char('.') + c.name))
            out << QStringLiteral("coluna descartada %1").arg(c.name);
        else if (!find(wanted, c.name))
            throw AppException(QStringLiteral("A tabela %1 tem a coluna %2, que a definição desta versão não tem: "
                                              "a atualização foi interrompida para que nenhum dado se perca.")
                                   .arg(table, c.name));
    // Only columns on both sides enter the order check, both under the batch's spelling. File a,
    // c, b against batch a, b, c, d compares "a, c, b" with "a, b, c" and reports the order, while
    // d is reported as missing.
    QStringList fileOrder, wantedOrder;
    for (const ColumnInfo& c : wanted) {
        if (const ColumnInfo* f = find(file, c.name)) {
            wantedOrder << c.name;
            if (f->type != c.type) out << QStringLiteral("tipo de %1").arg(c.name);
            if (f->notNull != c.notNull) out << QStringLiteral("NOT NULL de %1").arg(c.name);
            if (f->dflt != c.dflt) out << QStringLiteral("DEFAULT de %1").arg(c.name);
            if (f->pk != c.pk) out << QStringLiteral("chave de %1").arg(c.name);
            if (f->reference != c.reference) out << QStringLiteral("referência de %1").arg(c.name);
        } else {
            out << QStringLiteral("sem a coluna %1").arg(c.name);
        }
    }
    for (const ColumnInfo& c : file)
        if (const ColumnInfo* w = find(wanted, c.name)) fileOrder << w->name;
    if (fileOrder != wantedOrder) out.prepend(QStringLiteral("ordem das colunas"));
    // The columns agree but the text does not, as with a changed CHECK or mere spacing; the report
    // still gets a reason.
    if (out.isEmpty()) out << QStringLiteral("texto da definição");
    return out;
}

// The batch's CREATE text of every table slot and the names of its indexes.
struct Definitions {
    std::vector<std::pair<QString, QString>> tables;  // name, CREATE TABLE text
    QSet<QString> indexes;
};

// Rows and other statements of a slot are ignored; tables keep the slot order, and index names are
// lower-cased for lookup.
Definitions definitions()
{
    Definitions d;
    for (const CreationBatch::TableSlot& slot : CreationBatch::tables()) {
        if (!slot.create) continue;
        Batch b;
        slot.create(b);
        for (const Batch::Statement& s : b.statements()) {
            const SchemaCompletion::Created c = SchemaCompletion::createdBy(s.sql);
            if (c.kind == u"table") d.tables.emplace_back(c.name, s.sql);
            else if (c.kind == u"index") d.indexes.insert(c.name.toLower());
        }
    }
    return d;
}

// Foreign keys must be off, as the open leaves them: otherwise the rename would redirect other
// tables' references despite the legacy setting, and DROP TABLE would first delete the rows and
// could set off ON DELETE actions. The table's triggers go with the old table and are not restored
// here.
void rebuild(Database& db, const QString& table, const QString& createSql, const std::vector<ColumnInfo>& file,
             const std::vector<ColumnInfo>& wanted, const QSet<QString>& batchIndexes)
{
    // The file's own indexes of the table come back as they were (an index that names the time
    // of its creation keeps it).
    std::vector<QString> indexes;
    // Indexes without SQL text are the ones SQLite makes for UNIQUE and PRIMARY KEY; the new
    // CREATE TABLE brings those back itself. This is read before the rename and the drop change
    // the catalogue.
    for (const Row& r : db.query(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? "
                                                "AND sql IS NOT NULL ORDER BY rowid"),
                                 {table}))
        if (batchIndexes.contains(r.text(u"name").toLower())) indexes.push_back(r.text(u"sql"));
    QVariant sequence;
    // sqlite_sequence exists only once a table with AUTOINCREMENT has been made. It is read now
    // because the rename also renames the table's entry.
    if (SQFliteUtils::tableExists(db, QStringLiteral("sqlite_sequence")))
        sequence = db.scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {table});

    // Only shared columns are copied, by name, so a different order does no harm. A new column
    // takes its DEFAULT; if it is NOT NULL without one, the copy fails as soon as there are rows.
    QStringList columns;
    for (const ColumnInfo& c : file)
        if (find(wanted, c.name)) columns << quoted(c.name);
    const QString old = table + QStringLiteral("_antes_da_atualizacao");
    // Renaming the old table under the legacy rules leaves every other table's reference on the
    // real name; the new table is made from the batch's own text, so it is stored as written.
    db.executeScript(QStringLiteral("PRAGMA legacy_alter_table = ON"));
    db.execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoted(table), quoted(old)));
    db.executeScript(QStringLiteral("PRAGMA legacy_alter_table = OFF"));
    db.execute(createSql);
    db.execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(quoted(table), columns.join(QStringLiteral(", ")), quoted(old)));
    db.execute(QStringLiteral("DROP TABLE %1").arg(quoted(old)));
    // Index names are unique in the file and the renamed table still owned them, so they can be
    // made again only after its drop.
    for (const QString& sql : indexes) db.execute(sql);
    // Queue ids never come back: the sequence stays where the old table had it.
    if (sequence.isValid() && !sequence.isNull()) {
        // If the highest remaining id is 5 but the old sequence stood at 9, the copy leaves 5 and
        // MAX restores 9, so the next id is 10. No row updated means the new table has no entry
        // yet, and one is inserted.
        if (db.execute(QStringLiteral("UPDATE sqlite_sequence SET seq = MAX(seq, ?) WHERE name = ?"), {sequence, table}) == 0)
            db.execute(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {table, sequence});
    }
}

}  // namespace

QString Report::text() const
{
    QStringList lines{QStringLiteral("Conferência final do esquema:")};
    lines << QStringLiteral("Tabelas criadas: ") + (tablesCreated.isEmpty() ? QStringLiteral("nenhuma") : tablesCreated.join(QStringLiteral(", ")));
    if (tablesRebuilt.empty()) lines << QStringLiteral("Tabelas reconstruídas: nenhuma");
    else {
        lines << QStringLiteral("Tabelas reconstruídas:");
        for (const auto& [table, why] : tablesRebuilt) lines << QStringLiteral("  %1 (%2)").arg(table, why.join(QStringLiteral("; ")));
    }
    lines << QStringLiteral("Índices criados: ") + (indexesCreated.isEmpty() ? QStringLiteral("nenhum") : indexesCreated.join(QStringLiteral(", ")));
    return lines.join(QLatin1Char('\n'));
}

void log(const QString& text)
{
    try {
        // The lambda holds its own copy of the text, which outlives the caller's. The inner catch
        // keeps an exception from leaving the pool's thread, the outer one covers a failure to
        // queue.
        logPool().start([text] {
            try {
                Logger::saveUpdateBancoDados(text);
            } catch (...) {
                // Logging never disturbs the upgrade.
            }
        });
    } catch (...) {
    }
}

void waitForLog() { logPool().waitForDone(); }

void applySteps(Database& db, int from, int to, const Steps& steps)
{
    StepBatch pending;
    // The lower end is excluded and the upper included: from 104 to 106 runs 105 and 106, in the
    // map's ascending order.
    for (const auto& [number, step] : steps)
        if (from < number && number <= to) {
            step(pending.batch);
            pending.ends.emplace_back(number, pending.batch.size());
        }
    run(db, pending);
}

Report closingPass(Database& db, bool fillDataBase, const QStringList& retiredColumns)
{
    Report report;
    const Definitions defs = definitions();
    // An empty in-memory database where the batch's CREATE text is run, so SQLite tells which
    // columns it defines.
    Database scratch(QStringLiteral(":memory:"));
    std::lock_guard lock(db.mutex());
    Transaction txn(db);
    for (const auto& [table, createSql] : defs.tables) {
        const QVariant stored = db.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {table});
        // A table the file lacks is left to the completion below. For the others the text itself
        // is compared, so even a change of spacing leads to a rebuild.
        if (!stored.isValid() || stored.toString() == createSql) continue;
        scratch.execute(createSql);
        const std::vector<ColumnInfo> wanted = columnsOf(scratch, table);
        const std::vector<ColumnInfo> file = columnsOf(db, table);
        // Has to come before the rebuild: it throws for a column that the copy would otherwise
        // silently leave behind.
        QStringList why = reasons(table, file, wanted, retiredColumns);
        rebuild(db, table, createSql, file, wanted, defs.indexes);
        report.tablesRebuilt.emplace_back(table, why);
        SQFLiteHelper::upgradePhase(QStringLiteral("reconstruida ") + table);
    }
    // Runs after the rebuilds, so it also creates indexes that the old tables did not have.
    const SchemaCompletion::Result added = SchemaCompletion::completeTablesAndIndexes(db, fillDataBase);
    report.tablesCreated = added.tables;
    report.indexesCreated = added.indexes;
    txn.commit();
    return report;
}

void upgrade(Database& db, int oldVersion, int newVersion, const Plan& plan, bool fillDataBase)
{
    log(QStringLiteral("Iniciando atualização do banco de dados da versão %1 para a versão %2").arg(oldVersion).arg(newVersion));
    // Refused before anything is queued or written to the database.
    if (oldVersion < plan.oldest)
        throw AppException(QStringLiteral("Não é possível atualizar o banco de dados da versão %1 para a versão %2.")
                               .arg(oldVersion)
                               .arg(newVersion));
    if (plan.notices)
        for (const QString& line : plan.notices(db, oldVersion)) log(line);

    StepBatch pending;
    // The drops come first, so no trigger of the old schema fires on the statements of the steps.
    SQFliteUtils::removerTodasTiggersInBatch(pending.batch, db);
    if (oldVersion < 103) {
        Transaction historical(db);
        // Queued ahead of the historical steps, which receive this same batch and may commit it
        // themselves.
        pending.batch.add(QStringLiteral("DELETE FROM ncm_config"));
        if (plan.historical) plan.historical(historical, pending.batch, oldVersion);
        historical.commit();
    }
    // The steps come in ascending order and there is no upper bound: whatever the plan holds above
    // the old version is run.
    for (const auto& [number, step] : plan.steps)
        if (oldVersion < number) {
            step(pending.batch);
            pending.ends.emplace_back(number, pending.batch.size());
        }
    run(db, pending);

    SQFLiteHelper::upgradePhase(QStringLiteral("fechamento"));
    log(closingPass(db, fillDataBase, plan.retiredColumns).text());

    // Created only now, so the triggers neither fire on the rows copied by the rebuilds nor vanish
    // with the dropped tables. With the id stored beside them, the next open finds them current.
    Batch closing;
    SQFLiteHelper::habilitarTriggers(closing);
    SchemaCompletion::appendSchemaId(closing, SchemaCompletion::buildSchemaId());
    log(QStringLiteral("Commit final da atualização do banco de dados"));
    closing.commit(db);
    log(QStringLiteral("Atualização do banco de dados:\nVersão antiga: %1\nVersão nova: %2").arg(oldVersion).arg(SQFLiteHelper::kVersion));
}

}  // namespace SchemaUpgrade
