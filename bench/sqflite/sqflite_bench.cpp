// The persistence layer against plain SQLite calls doing the same work.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <map>

#include <sqlite3.h>

#include "shared/sqflite/creation_batch.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/schema_completion.h"
#include "shared/sqflite/sqflite_utils.h"
#include "test_entities.h"
#include "upgrade_fixture.h"

namespace {

// main makes this the current directory. It is deleted with everything in it when the static is
// destroyed after main returns.
QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// The raw benchmarks open this path themselves and resetFile deletes it, so it must name the same
// file that SQFLiteHelper opens under the current directory.
QString dbPath() { return QDir(workDir().path()).filePath(QStringLiteral("databases/quelvo_db.db")); }

void resetFile()
{
    // The connection is closed before the file is removed, so the next getDb opens a new one.
    // SQLite removes its write-ahead log when the last connection closes cleanly, so only the main
    // file is deleted here. The folder is made because sqlite3_open doesn't create folders.
    SQFLiteHelper::closeDb();
    QFile::remove(dbPath());
    QDir().mkpath(QFileInfo(dbPath()).path());
}

// Every statement of the build's creation batch, as the open runs it on a new file.
std::vector<Batch::Statement> realCreationStatements()
{
    // The order matters: tables first, then the rows that go into them, and triggers only
    // afterwards, so that the update and the city inserts fire none.
    Batch batch;
    CreationBatch::appendTables(batch);
    batch.add(QStringLiteral("UPDATE app_config SET serial_hardware = ?;"), {QStringLiteral("serial")});
    for (Batch::Statement& s : CreationBatch::cityRows()) batch.add(std::move(s.sql), std::move(s.args));
    CreationBatch::appendTriggers(batch);
    SchemaCompletion::appendSchemaId(batch, SchemaCompletion::buildSchemaId());
    return batch.statements();
}

// The build's real creation batch (every table, seed row, city and trigger) through the open of
// a new file, against the same statements run bare in one exclusive transaction with the open's
// pragmas: text without values through sqlite3_exec, each statement with values prepared once and
// bound per row, as the batch does.
void BM_CreateRealSchema_Helper(benchmark::State& state)
{
    // Other benchmarks replace the creation steps and the city rows, and those settings last for
    // the whole process. This puts the real ones back.
    CreationBatch::restoreDefaults();
    size_t statements = 0;
    for (auto _ : state) {
        // Deleting the old file is kept out of the measurement, as is the count further down; only
        // getDb is timed.
        state.PauseTiming();
        resetFile();
        state.ResumeTiming();
        auto db = SQFLiteHelper::getDb();
        state.PauseTiming();
        // Holds the number of cities, reported under that name, which shows that the timed open
        // did write the rows.
        statements = static_cast<size_t>(db->scalar(QStringLiteral("SELECT COUNT(*) FROM cidade")).toLongLong());
        state.ResumeTiming();
    }
    state.counters["cities"] = static_cast<double>(statements);
    resetFile();
}

void bindValue(sqlite3_stmt* st, int i, const QVariant& v)
{
    // Tested before the type, because a null QVariant can still carry one: a null of type Int
    // would otherwise be bound as 0.
    if (v.isNull()) {
        sqlite3_bind_null(st, i);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: sqlite3_bind_int64(st, i, v.toLongLong()); return;
    case QMetaType::Double: sqlite3_bind_double(st, i, v.toDouble()); return;
    // Any other type is stored as its text. The bytes die at the end of this block, so
    // SQLITE_TRANSIENT is needed to make SQLite take a copy.
    default: {
        const QByteArray t = v.toString().toUtf8();
        sqlite3_bind_text(st, i, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    }
    }
}

void BM_CreateRealSchema_RawExec(benchmark::State& state)
{
    CreationBatch::restoreDefaults();
    struct Raw {
        QByteArray sql;
        QVariantList args;
    };
    std::vector<Raw> raws;
    // The statements are built and turned into UTF-8 once, before the loop, so the figure covers
    // SQLite's work and the binding alone.
    for (const Batch::Statement& s : realCreationStatements()) raws.push_back({s.sql.toUtf8(), s.args});
    for (auto _ : state) {
        state.PauseTiming();
        resetFile();
        state.ResumeTiming();
        sqlite3* db = nullptr;
        sqlite3_open(dbPath().toUtf8().constData(), &db);
        sqlite3_exec(db,
                     "PRAGMA foreign_keys = OFF; PRAGMA trusted_schema = OFF; PRAGMA auto_vacuum = INCREMENTAL; "
                     "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; BEGIN EXCLUSIVE;",
                     nullptr, nullptr, nullptr);
        std::map<QByteArray, sqlite3_stmt*> prepared;
        for (const Raw& r : raws) {
            // sqlite3_exec runs every statement in a text, while sqlite3_prepare_v2 compiles only
            // the first, so text without values goes this way.
            if (r.args.isEmpty()) {
                char* error = nullptr;
                if (sqlite3_exec(db, r.sql.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
                    state.SkipWithError(error ? error : "failed");
                    sqlite3_free(error);
                    break;
                }
                continue;
            }
            // A text seen for the first time gets a null entry in the map, which triggers the
            // prepare. As st is a reference, the compiled statement lands in the map and later
            // rows with the same text reuse it.
            sqlite3_stmt*& st = prepared[r.sql];
            if (!st) sqlite3_prepare_v2(db, r.sql.constData(), static_cast<int>(r.sql.size()), &st, nullptr);
            // QVariantList counts from 0 and SQLite's parameters from 1.
            for (int i = 0; i < r.args.size(); ++i) bindValue(st, i + 1, r.args[i]);
            if (sqlite3_step(st) != SQLITE_DONE) {
                state.SkipWithError(sqlite3_errmsg(db));
                break;
            }
            // Without the reset, binding the next row's values to this statement would be refused
            // as misuse.
            sqlite3_reset(st);
        }
        // Runs after a failure too, since the breaks only leave the inner loop. sqlite3_close
        // refuses to close a connection that still has unfinalized statements.
        for (auto& [sql, st] : prepared) sqlite3_finalize(st);
        sqlite3_exec(db, "PRAGMA user_version = 123; COMMIT; PRAGMA foreign_keys = ON;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    state.counters["statements"] = static_cast<double>(raws.size());
    resetFile();
}

// Opening a complete file of this version: the completion finds nothing to do.
void BM_OpenCompleteFile(benchmark::State& state)
{
    CreationBatch::restoreDefaults();
    // No cities are needed here, since opening is what is measured. The getDb before the loop
    // creates the file, so each iteration opens one that is already complete.
    CreationBatch::setCityRowsSource({});
    resetFile();
    SQFLiteHelper::getDb();
    for (auto _ : state) {
        SQFLiteHelper::closeDb();
        benchmark::DoNotOptimize(SQFLiteHelper::getDb());
    }
    resetFile();
}

// Empties every table and trigger step, counted from 1, and the city rows, so the next new file
// holds only what the caller sets afterwards. The change lasts until restoreDefaults is called.
void clearSlots()
{
    for (int i = 1; i <= static_cast<int>(CreationBatch::tables().size()); ++i) CreationBatch::setTableStep(i, {});
    for (int i = 1; i <= static_cast<int>(CreationBatch::triggers().size()); ++i) CreationBatch::setTriggerStep(i, {});
    CreationBatch::setCityRowsSource({});
}

constexpr int kRows = 100000;

// Fills the table once for both read benchmarks. The flag prevents a second fill, while resetFile
// in any other benchmark deletes the rows, so those two must run one right after the other.
void fillItems()
{
    static bool done = false;
    if (done) return;
    done = true;
    clearSlots();
    resetFile();
    // Set after clearSlots, which would erase it, and before getDb, which runs the creation steps.
    CreationBatch::setTableStep(85, [](Batch& b) { ItemRepositoryLocal().create(b); });
    auto db = SQFLiteHelper::getDb();
    Transaction txn(*db);
    // The values follow the table's column order, and the two NULLs leave every row undeleted. Row
    // 42 gets an id ending in 000000000042, the code 42 and the value 52.5.
    for (int i = 0; i < kRows; ++i)
        db->execute(QStringLiteral("INSERT INTO item VALUES (?, ?, NULL, NULL, ?, ?, ?)"),
                    {QStringLiteral("00000000-0000-1000-8000-%1").arg(i, 12, 10, QLatin1Char('0')),
                     DbTime::nowText(), QString::number(i), QStringLiteral("Produto número %1").arg(i), i * 1.25});
    txn.commit();
}

void BM_ReadAll_Repository(benchmark::State& state)
{
    fillItems();
    ItemRepositoryLocal repo;
    for (auto _ : state) {
        auto all = repo.getFull();
        // Guards the comparison: a read that lost or repeated rows is reported as an error, not as
        // a time.
        if (all.size() != kRows) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(all.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ReadAll_RawStep(benchmark::State& state)
{
    fillItems();
    auto db = SQFLiteHelper::getDb();
    for (auto _ : state) {
        std::vector<ItemDto> all;
        sqlite3_stmt* stmt = nullptr;
        // Uses the helper's own connection, so both reads run under the same settings. Preparing
        // and finalizing are inside the loop and count in the time.
        sqlite3_prepare_v2(db->handle(), "SELECT * FROM item WHERE data_hora_deletado IS NULL", -1, &stmt, nullptr);
        auto text = [&](int col) {
            // sqlite3_column_bytes16 counts bytes and QString wants UTF-16 units, hence the
            // division by two. The constructor copies the text, which is necessary because the
            // next step invalidates SQLite's pointer.
            return QString(reinterpret_cast<const QChar*>(sqlite3_column_text16(stmt, col)), sqlite3_column_bytes16(stmt, col) / 2);
        };
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            ItemDto r;
            r.base.id = text(0);
            r.base.dataHoraCriado = DbTime::parse(text(1));
            // Columns 2 and 3 are the ones filled with NULL, so the reading goes on from 4.
            r.codigo = text(4);
            r.descricao = text(5);
            r.valor = sqlite3_column_double(stmt, 6);
            all.push_back(std::move(r));
        }
        sqlite3_finalize(stmt);
        if (all.size() != kRows) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(all.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Each call starts from a new file with only the order tables, so orders saved by an earlier run
// don't slow down the next.
void preparePedidos()
{
    clearSlots();
    resetFile();
    CreationBatch::setTableStep(85, {});
    CreationBatch::setTableStep(86, &createPedidoTables);
    SQFLiteHelper::getDb();
}

// Ids and creation times are left empty, for the code that saves the order to fill in. Quantities
// rise by one: pedidoCom(3) has 1.0, 2.0 and 3.0.
PedidoDto pedidoCom(int linhas)
{
    PedidoDto p;
    p.cliente = QStringLiteral("Cliente");
    for (int i = 0; i < linhas; ++i) p.linhas.push_back({{}, {}, QStringLiteral("Produto %1").arg(i), 1.0 + i, {}});
    return p;
}

void BM_SaveParent200_Repository(benchmark::State& state)
{
    preparePedidos();
    PedidoRepositoryLocal repo;
    for (auto _ : state) {
        // Built inside the loop in both save benchmarks, so its cost weighs on them equally.
        PedidoDto p = pedidoCom(200);
        benchmark::DoNotOptimize(repo.save(p));
    }
}

void BM_SaveParent200_PlainStatements(benchmark::State& state)
{
    preparePedidos();
    auto db = SQFLiteHelper::getDb();
    sqlite3* h = db->handle();
    sqlite3_stmt* parent = nullptr;
    sqlite3_stmt* child = nullptr;
    // Both inserts are compiled once, outside the loop, and reused for the 201 rows of each order.
    sqlite3_prepare_v2(h, "INSERT INTO pedido (id_pedido, data_hora_criado, data_hora_deletado, data_hora_ultima_alteracao, "
                          "cliente, id_dispositivo) VALUES (?,?,?,?,?,?)", -1, &parent, nullptr);
    sqlite3_prepare_v2(h, "INSERT INTO pedido_linha (id_pedido_linha, data_hora_criado, data_hora_deletado, "
                          "data_hora_ultima_alteracao, id_pedido, produto, qtd) VALUES (?,?,?,?,?,?,?)", -1, &child, nullptr);
    auto bindText = [](sqlite3_stmt* s, int i, const QString& v) {
        const QByteArray b = v.toUtf8();
        sqlite3_bind_text(s, i, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    };
    for (auto _ : state) {
        PedidoDto p = pedidoCom(200);
        // One transaction for the whole order, so there is a single commit for its 201 rows.
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        // Fills the id and the creation time, which are dereferenced just below. It has to come
        // before the lines, because each of them stores the order's id.
        p.base.generateInitialFields();
        bindText(parent, 1, *p.base.id);
        bindText(parent, 2, DbTime::toText(*p.base.dataHoraCriado));
        // A new row has neither a deletion time nor a last change.
        sqlite3_bind_null(parent, 3);
        sqlite3_bind_null(parent, 4);
        bindText(parent, 5, p.cliente);
        bindText(parent, 6, p.idDispositivo);
        sqlite3_step(parent);
        sqlite3_reset(parent);
        for (LinhaDto& l : p.linhas) {
            l.base.generateInitialFields();
            bindText(child, 1, *l.base.id);
            bindText(child, 2, DbTime::toText(*l.base.dataHoraCriado));
            sqlite3_bind_null(child, 3);
            sqlite3_bind_null(child, 4);
            bindText(child, 5, *p.base.id);
            bindText(child, 6, l.produto);
            sqlite3_bind_double(child, 7, l.qtd);
            sqlite3_step(child);
            sqlite3_reset(child);
        }
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
    // Done while db still holds the connection these statements belong to.
    sqlite3_finalize(parent);
    sqlite3_finalize(child);
}

// 2,005 orders with three lines and an add-on each, read back with every level filled: one
// query per chunk of parents and child table.
void BM_LoadParentsWithChildren2005(benchmark::State& state)
{
    preparePedidos();
    PedidoRepositoryLocal repo;
    {
        auto db = SQFLiteHelper::getDb();
        Transaction txn(*db);
        // Gives 2,005 orders, 6,015 lines and 6,015 add-ons, all in one transaction so that the
        // setup pays for one commit.
        for (int i = 0; i < 2005; ++i) {
            PedidoDto p = pedidoCom(3);
            for (LinhaDto& l : p.linhas) l.adicionais.push_back({{}, {}, QStringLiteral("Adicional"), 1});
            repo.saveInTransaction(p, txn);
        }
        txn.commit();
    }
    for (auto _ : state) {
        auto all = repo.getAll();
        // The last order belongs to the last chunk, so looking at its lines also shows that the
        // final chunk got its children.
        if (all.size() != 2005 || all.back().linhas.size() != 3) state.SkipWithError("wrong result");
        benchmark::DoNotOptimize(all.data());
    }
}

// The open of a version-102 file of a busy shop (50,000 products, 20,000 customers, 200,000 sales
// of 2 items and 1 payment), its copy included, against copying the same rows into a new file of
// this version with prepared inserts in one transaction.
constexpr int kUpgradeProducts = 50000;
constexpr int kUpgradeCustomers = 20000;
constexpr int kUpgradeSales = 200000;

// Kept outside the databases folder, so neither resetFile nor removeCopies deletes it.
QString upgradeFixturePath() { return QDir(workDir().path()).filePath(QStringLiteral("loja_v102.db")); }

void makeUpgradeFixture()
{
    static bool done = false;
    if (done) return;
    done = true;
    // These settings also stay in force for the timed opens that follow, which therefore start
    // from the real creation steps but without city rows.
    CreationBatch::restoreDefaults();
    CreationBatch::setCityRowsSource({});
    UpgradeFixture::create(upgradeFixturePath(), 102, [](Database& d) {
        UpgradeFixture::fillShop(d, kUpgradeProducts, kUpgradeCustomers, kUpgradeSales);
    });
}

// The upgrade leaves a copy beside the database each time. They are deleted between iterations so
// that large files don't pile up.
void removeCopies()
{
    QDir dir(QFileInfo(dbPath()).path());
    for (const QString& f : dir.entryList({QStringLiteral("quelvo_db_backup_*")}, QDir::Files)) QFile::remove(dir.filePath(f));
}

void BM_UpgradeV102_Open(benchmark::State& state)
{
    makeUpgradeFixture();
    for (auto _ : state) {
        state.PauseTiming();
        resetFile();
        removeCopies();
        // QFile::copy doesn't overwrite an existing file, so resetFile must have removed the old
        // one.
        QFile::copy(upgradeFixturePath(), dbPath());
        state.ResumeTiming();
        // The close's checkpoint counts too: the plain copy's close does the same.
        auto db = SQFLiteHelper::getDb();
        // Without this check, an open that left the file at its old version would pass for a very
        // fast upgrade.
        const bool upgraded = db->userVersion() == SQFLiteHelper::kVersion;
        // This handle is let go before closeDb, since a connection that is still shared could
        // outlive that call and push its checkpoint out of the timed part.
        db.reset();
        SQFLiteHelper::closeDb();
        if (!upgraded) {
            state.SkipWithError("not upgraded");
            break;
        }
    }
    resetFile();
    removeCopies();
}

void BM_UpgradeV102_PlainInserts(benchmark::State& state)
{
    makeUpgradeFixture();
    // The trigger statements are collected once, outside the timing; only running them counts.
    Batch triggers;
    SQFLiteHelper::habilitarTriggers(triggers);
    const char* const tables[] = {"prod_unidade", "prod_grupo", "prod_subgrupo", "produto", "cliente", "venda", "venda_item",
                                  "venda_forma_pagamento"};
    for (auto _ : state) {
        state.PauseTiming();
        resetFile();
        {
            // The new file's own units and groups make way for the shop's; its triggers go and are
            // made again after the rows, as the upgrade does.
            auto fresh = SQFLiteHelper::getDb();
            fresh->executeScript(QStringLiteral("DELETE FROM prod_subgrupo; DELETE FROM prod_grupo; DELETE FROM prod_unidade;"));
            SQFliteUtils::removerTodasTriggers(*fresh);
        }
        // Leaves the file to the raw connection below, which asks for an exclusive transaction.
        // The block above has already let go of its handle.
        SQFLiteHelper::closeDb();
        state.ResumeTiming();
        sqlite3* db = nullptr;
        sqlite3_open(dbPath().toUtf8().constData(), &db);
        sqlite3_exec(db, "PRAGMA foreign_keys = OFF; PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;", nullptr, nullptr, nullptr);
        // Attaching the old file lets one connection read from antigo and write to main.
        sqlite3_exec(db, ("ATTACH DATABASE '" + upgradeFixturePath().toStdString() + "' AS antigo").c_str(), nullptr, nullptr, nullptr);
        sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        bool failed = false;
        for (const char* table : tables) {
            // The columns both files have, in the new table's order.
            std::vector<std::string> cols;
            sqlite3_stmt* info = nullptr;
            sqlite3_prepare_v2(db, (std::string("SELECT name FROM pragma_table_info('") + table + "', 'main') WHERE name IN (SELECT name FROM pragma_table_info('" + table + "', 'antigo'))").c_str(), -1, &info, nullptr);
            while (sqlite3_step(info) == SQLITE_ROW) cols.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(info, 0)));
            sqlite3_finalize(info);
            std::string list, marks;
            // If the new table has a, b and c and the old one a and c, the list becomes "a, c" and
            // the marks "?, ?". The same list serves the SELECT and the INSERT, which keeps their
            // positions in step.
            for (size_t i = 0; i < cols.size(); ++i) {
                list += (i ? ", " : "") + cols[i];
                marks += i ? ", ?" : "?";
            }
            sqlite3_stmt* read = nullptr;
            sqlite3_stmt* write = nullptr;
            sqlite3_prepare_v2(db, ("SELECT " + list + " FROM antigo." + table).c_str(), -1, &read, nullptr);
            sqlite3_prepare_v2(db, ("INSERT INTO main." + std::string(table) + " (" + list + ") VALUES (" + marks + ")").c_str(), -1, &write, nullptr);
            // A failed prepare leaves its pointer null, and a table with no column in common can't
            // be copied. In either case the loop below is skipped and the table is reported.
            bool ok = read && write && !cols.empty();
            while (ok && sqlite3_step(read) == SQLITE_ROW) {
                // Passes each value on with its SQLite type, with no conversion to a C++ type.
                // Columns count from 0 and parameters from 1.
                for (int i = 0; i < static_cast<int>(cols.size()); ++i) sqlite3_bind_value(write, i + 1, sqlite3_column_value(read, i));
                ok = sqlite3_step(write) == SQLITE_DONE;
                sqlite3_reset(write);
            }
            if (!ok) {
                std::fprintf(stderr, "%s: %s\n", table, sqlite3_errmsg(db));
                // Only noted here, so that the remaining tables are still tried and the connection
                // is closed before the benchmark gives up.
                failed = true;
            }
            sqlite3_finalize(read);
            sqlite3_finalize(write);
        }
        // The triggers are created in the same transaction as the rows, after all of them, so
        // copying a row fires none.
        for (const Batch::Statement& t : triggers.statements())
            if (sqlite3_exec(db, t.sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK) failed = true;
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) failed = true;
        sqlite3_close(db);
        if (failed) {
            state.SkipWithError("copy failed");
            break;
        }
    }
    resetFile();
}

// The open of a version-1 file of the same shop (integer keys, a photo per product): the whole
// history, the key conversion and the closing pass. Arguments: products, sales (customers a tenth
// of the sales); the plain copy above is the yardstick for the larger one.
void BM_UpgradeV1_Open(benchmark::State& state)
{
    const int products = static_cast<int>(state.range(0));
    const int sales = static_cast<int>(state.range(1));
    // The name carries both arguments, as in loja_v1_10000_40000.db, so each size has its own
    // fixture. It is built when the file doesn't exist and reused by later calls.
    const QString fixture = QDir(workDir().path()).filePath(QStringLiteral("loja_v1_%1_%2.db").arg(products).arg(sales));
    if (!QFileInfo::exists(fixture)) {
        CreationBatch::restoreDefaults();
        CreationBatch::setCityRowsSource({});
        // With 40,000 sales there are 4,000 customers; with 200,000 there are 20,000, the same
        // number as in the version-102 shop.
        UpgradeFixture::create(fixture, 1, [&](Database& d) { UpgradeFixture::fillShopV1(d, products, sales / 10, sales); });
    }
    for (auto _ : state) {
        state.PauseTiming();
        resetFile();
        removeCopies();
        QFile::copy(fixture, dbPath());
        state.ResumeTiming();
        auto db = SQFLiteHelper::getDb();
        const bool upgraded = db->userVersion() == SQFLiteHelper::kVersion;
        db.reset();
        SQFLiteHelper::closeDb();
        if (!upgraded) {
            state.SkipWithError("not upgraded");
            break;
        }
    }
    resetFile();
    removeCopies();
}

}  // namespace

// The iteration count is fixed because one upgrade is long; otherwise the library would choose how
// often to repeat it.
BENCHMARK(BM_UpgradeV1_Open)->Args({10000, 40000})->Args({50000, 200000})->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_UpgradeV102_Open)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UpgradeV102_PlainInserts)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CreateRealSchema_Helper)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateRealSchema_RawExec)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCompleteFile)->Unit(benchmark::kMillisecond);
// This pair shares the rows written by fillItems, so no benchmark that resets the file may be
// registered between them.
BENCHMARK(BM_ReadAll_Repository)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAll_RawStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveParent200_Repository)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveParent200_PlainStatements)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadParentsWithChildren2005)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Must come before the first open, so that the helper's database lands where dbPath looks for
    // it.
    QDir::setCurrent(workDir().path());
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    // Closes the shared connection before the temporary directory is deleted.
    SQFLiteHelper::closeDb();
    return 0;
}
