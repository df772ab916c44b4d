// The seed loaders against plain SQLite doing the same work: read the file, take its lines, and
// insert them with one prepared statement in one transaction.
#include <benchmark/benchmark.h>

#include <charconv>
#include <string_view>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "modules/administrativo/ncm_config/fonte_ncm_registro.h"
#include "modules/administrativo/ncm_config/ncm_config_data_loader.h"
#include "modules/administrativo/ncm_config/ncm_config_repository_local.h"
#include "modules/cidade/cidade_data_loader.h"
#include "modules/cidade/cidade_repository_local.h"
#include "shared/sqflite/creation_batch.h"
#include "shared/sqflite/db_time.h"
#include "shared/utils/assets_path.h"
#include "shared/utils/uuid_generator.h"

namespace {

// The directory is made on the first call and removed when the static is destroyed, after main
// returns. The database file lies in it, so main has to close the database first.
QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

constexpr int kNcmRows = 15000;

// A file that can't be opened gives an empty array, the same as an empty file. The benchmarks then
// find no rows, and their row count check reports it.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// A 15,000-row table: the shipped SP lines, then more of the same shape under new codes.
void writeNcmTable()
{
    const QString shipped = AssetsPath::file(NcmConfigDataLoader::assetPath(QStringLiteral("SP")));
    const QList<QByteArray> lines = readFile(shipped).split('\n');
    // The header line is carried over because both the raw benchmark and the shipped layout put
    // one line before the data. value(0) gives an empty array when there is no such line.
    QByteArray out = lines.value(0) + '\n';
    int rows = 0;
    // A line counts only when its first ';' sits at index 8, which means an eight-character code.
    // Shorter lines and the empty piece after the last newline fall out here, so `rows` matches
    // what is written.
    for (qsizetype i = 1; i < lines.size() && rows < kNcmRows; ++i)
        if (lines[i].indexOf(';') == 8) {
            out += lines[i] + '\n';
            ++rows;
        }
    // Codes start at 90000000 and stay eight digits long up to 90014999, even if all 15,000 rows
    // come from here. Each row has 13 fields: four rates at indexes 4 to 7 and the source text at
    // index 12. \xe9 is a single Latin-1 byte, not UTF-8.
    for (int n = 0; rows < kNcmRows; ++n, ++rows)
        out += QByteArray::number(90000000 + n) + ";;0;\"Sint\xe9tico\";13.45;15.45;18.00;0.00;20/04/2025;31/05/2025;X;25.1.E;"
               "IBPT/empresometro.com.br\n";
    const QString path = QDir(workDir().path()).filePath(QStringLiteral("assets/") + NcmConfigDataLoader::assetPath(QStringLiteral("ZZ")));
    // Opening a file for writing doesn't create its parent directories, so they must exist first.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(out);
}

QString benchAssets() { return QDir(workDir().path()).filePath(QStringLiteral("assets")); }

// The first call sets up the creation steps before it asks for the database; later calls go
// straight to getDb(). The order matters, because the steps describe the tables a new file gets.
// Every table and trigger step is blanked first, then steps 1, 3 and 4 get the three tables these
// benchmarks use.
std::shared_ptr<Database> openDb()
{
    static bool ready = false;
    if (!ready) {
        ready = true;
        // Step numbers start at 1, so the loop runs up to and including size().
        for (int i = 1; i <= static_cast<int>(CreationBatch::tables().size()); ++i) CreationBatch::setTableStep(i, {});
        for (int i = 1; i <= static_cast<int>(CreationBatch::triggers().size()); ++i) CreationBatch::setTriggerStep(i, {});
        // No city rows come from the creation; the city benchmarks empty the table and fill it
        // themselves.
        CreationBatch::setCityRowsSource({});
        CreationBatch::setTableStep(1, [](Batch& b) {
            b.add(QStringLiteral("CREATE TABLE app_config (id_app_config TEXT PRIMARY KEY NOT NULL, serial_hardware TEXT, fonte_ncm TEXT)"));
            // One row has to exist: the UPDATE that stores the source has no WHERE and would
            // change nothing in an empty table.
            b.add(QStringLiteral("INSERT INTO app_config (id_app_config) VALUES ('cfg')"));
        });
        CreationBatch::setTableStep(3, [](Batch& b) { NcmConfigRepositoryLocal().create(b); });
        CreationBatch::setTableStep(4, [](Batch& b) { CidadeRepositoryLocal().create(b); });
    }
    return SQFLiteHelper::getDb();
}

// Writes the source text through the transaction it is handed, so that it commits or rolls back
// with the rows. The raw benchmark ends its own transaction with the same UPDATE.
struct FonteNaTabela : IFonteNcmRegistro {
    void salvarFonteNcm(const QString& fonte, Transaction& txn) override
    {
        txn.db().execute(QStringLiteral("UPDATE app_config SET fonte_ncm = ?"), {fonte});
    }
};

// The length is passed because a view has no terminating zero, and SQLITE_TRANSIENT makes SQLite
// copy the bytes before the call returns. An empty field cut from the file still has a non-null
// pointer and is stored as empty text; a default-made view has a null one and binds NULL.
void bindText(sqlite3_stmt* s, int i, std::string_view v)
{
    sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}

// Splits at `sep`; a callback per piece.
template <typename Fn>
void split(std::string_view text, char sep, Fn&& fn)
{
    // The number of calls is the number of separators plus one: "a,,b" gives "a", "" and "b", and
    // "a\n" gives "a" and "". Empty text still makes one call. The pieces are views into `text`
    // and last only as long as its buffer.
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(sep, start);
        fn(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
}

void BM_SeedCities_Loader(benchmark::State& state)
{
    auto db = openDb();
    for (auto _ : state) {
        state.PauseTiming();
        // Emptying the table is kept out of the timing, and it makes each pass insert into an
        // empty table.
        db->execute(QStringLiteral("DELETE FROM cidade"));
        state.ResumeTiming();
        // What the creation does: the loader's statements in one batch inside the open transaction.
        Transaction txn(*db, Transaction::Kind::Exclusive);
        Batch batch;
        // The statements are moved, not copied, since the list they come from is used only for
        // this loop.
        for (Batch::Statement& s : CidadeDataLoader::getScriptsInsertCidadesFromCsvFile()) batch.add(std::move(s.sql), std::move(s.args));
        batch.commit(*db);
        txn.commit();
    }
    // Each pass starts from an empty table, so one count after the last pass is enough to show
    // that the rows went in. A mismatch marks the run as failed instead of reporting a time for
    // less work.
    if (db->scalar(QStringLiteral("SELECT COUNT(*) FROM cidade")).toInt() != 5571) state.SkipWithError("wrong row count");
    state.SetItemsProcessed(state.iterations() * 5571);
}

void BM_SeedCities_RawSqlite(benchmark::State& state)
{
    auto db = openDb();
    sqlite3* h = db->handle();
    // The path is worked out once, outside the loop; reading the file stays inside, as part of the
    // work compared.
    const QString path = AssetsPath::file(QString::fromLatin1(CidadeDataLoader::kAsset));
    for (auto _ : state) {
        state.PauseTiming();
        db->execute(QStringLiteral("DELETE FROM cidade"));
        state.ResumeTiming();
        const QByteArray bytes = readFile(path);
        // One timestamp serves all the rows of a pass.
        const std::string criado = DbTime::nowText().toStdString();
        sqlite3_exec(h, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(h, "REPLACE INTO cidade (id_cidade, data_hora_criado, codigo_cidade, descricao, sigla_estado) "
                              "VALUES (?, ?, ?, ?, ?)", -1, &stmt, nullptr);
        bool header = true;
        split(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), '\n', [&](std::string_view line) {
            if (header) {
                header = false;
                return;
            }
            // Lines may end in "\r\n"; the split takes only the '\n', and a leftover '\r' would
            // become part of the last field.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            std::string_view f[4];
            int n = 0;
            split(line, ',', [&](std::string_view field) {
                // Fields past the fourth are dropped, but `n` still counts them, which keeps the
                // index within the array.
                if (n < 4) f[n] = field;
                ++n;
            });
            int codigo = 0;
            const auto [end, ec] = std::from_chars(f[2].data(), f[2].data() + f[2].size(), codigo);
            // The number must use up the whole field: for "12a" the parse succeeds but stops at
            // the 'a', so the line is skipped. The empty piece after the last newline is skipped
            // for its empty first field.
            if (f[0].empty() || f[3].empty() || ec != std::errc() || end != f[2].data() + f[2].size()) return;
            bindText(stmt, 1, f[0]);
            bindText(stmt, 2, criado);
            sqlite3_bind_int(stmt, 3, codigo);
            bindText(stmt, 4, f[3]);
            // The file's order differs from the table's: field 1 goes to the fifth parameter,
            // sigla_estado, and field 3 to the fourth, descricao.
            bindText(stmt, 5, f[1]);
            sqlite3_step(stmt);
            // A reset statement can run again. It keeps its old bindings, which does no harm
            // because all five are bound anew for each row.
            sqlite3_reset(stmt);
        });
        sqlite3_finalize(stmt);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
    if (db->scalar(QStringLiteral("SELECT COUNT(*) FROM cidade")).toInt() != 5571) state.SkipWithError("wrong row count");
    state.SetItemsProcessed(state.iterations() * 5571);
}

void BM_LoadIbptax15000_Loader(benchmark::State& state)
{
    auto db = openDb();
    // Points the asset lookup at the temporary directory, which holds the generated "ZZ" table and
    // nothing else. It has to be taken back at the end, as the city benchmarks look up a shipped
    // file.
    qputenv("QUELVO_ASSETS_DIR", benchAssets().toUtf8());
    NcmConfigDataLoader loader(std::make_shared<FonteNaTabela>());
    for (auto _ : state) {
        if (loader.updateIbptaxFromCsvFile(QStringLiteral("ZZ")) != kNcmRows) state.SkipWithError("wrong row count");
    }
    qunsetenv("QUELVO_ASSETS_DIR");
    state.SetItemsProcessed(state.iterations() * kNcmRows);
}

void BM_LoadIbptax15000_RawSqlite(benchmark::State& state)
{
    auto db = openDb();
    sqlite3* h = db->handle();
    const QString path = QDir(benchAssets()).filePath(NcmConfigDataLoader::assetPath(QStringLiteral("ZZ")));
    for (auto _ : state) {
        const QByteArray bytes = readFile(path);
        const std::string criado = DbTime::nowText().toStdString();
        // Only the id owns its text. `codigo` and `ex` are views into `bytes`, so `bytes` must
        // stay unchanged until the last row has been bound.
        struct Linha {
            std::string id;
            std::string_view codigo, ex;
            double taxas[4];
        };
        std::vector<Linha> linhas;
        std::string_view fonte;
        bool header = true;
        bool ok = true;
        // Every line is read before anything is written, as the loader does.
        split(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), '\n', [&](std::string_view line) {
            if (header) {
                header = false;
                return;
            }
            std::string_view f[13];
            int n = 0;
            split(line, ';', [&](std::string_view field) {
                if (n < 13) f[n] = field;
                ++n;
            });
            // A line with fewer than 13 fields leaves f[12] empty and is skipped, as is the empty
            // piece after the last newline.
            if (f[0].size() != 8 || f[4].empty() || f[5].empty() || f[6].empty() || f[7].empty() || f[12].empty()) return;
            Linha l{UuidGenerator::v1().toStdString(), f[0], f[1], {}};
            for (int i = 0; i < 4; ++i) {
                // Each rate must fill its field: "13.45" passes, while "13,45" stops at the comma
                // and clears `ok` for the whole pass.
                const auto [end, ec] = std::from_chars(f[4 + i].data(), f[4 + i].data() + f[4 + i].size(), l.taxas[i]);
                ok = ok && ec == std::errc() && end == f[4 + i].data() + f[4 + i].size();
            }
            // The source comes from the first accepted row; later rows are not compared with it.
            if (linhas.empty()) fonte = f[12];
            linhas.push_back(std::move(l));
        });
        if (!ok) state.SkipWithError("bad rate");
        // The DELETE shares the transaction with the inserts, so the old table is replaced in one
        // commit.
        sqlite3_exec(h, "BEGIN IMMEDIATE; DELETE FROM ncm_config;", nullptr, nullptr, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(h, "REPLACE INTO ncm_config (id_ncm_config, data_hora_criado, codigo_ncm, excecao, sigla_estado, "
                              "valor_tributos_nacional_federal, valor_tributos_importados_federal, valor_tributos_estadual, "
                              "valor_tributos_municipal) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)", -1, &stmt, nullptr);
        for (const Linha& l : linhas) {
            bindText(stmt, 1, l.id);
            bindText(stmt, 2, criado);
            bindText(stmt, 3, l.codigo);
            bindText(stmt, 4, l.ex);
            bindText(stmt, 5, "ZZ");
            // Fields 4 to 7 of the file are taxas[0] to taxas[3] and land on parameters 6 to 9.
            for (int i = 0; i < 4; ++i) sqlite3_bind_double(stmt, 6 + i, l.taxas[i]);
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        sqlite3_stmt* upd = nullptr;
        sqlite3_prepare_v2(h, "UPDATE app_config SET fonte_ncm = ?", -1, &upd, nullptr);
        bindText(upd, 1, fonte);
        sqlite3_step(upd);
        sqlite3_finalize(upd);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        if (linhas.size() != kNcmRows) state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * kNcmRows);
}

}  // namespace

BENCHMARK(BM_SeedCities_Loader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeedCities_RawSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadIbptax15000_Loader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadIbptax15000_RawSqlite)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The temporary directory must be current before the first getDb(), so that a relative
    // database path falls inside it. The "ZZ" table is also written before any benchmark runs,
    // because both of the 15,000-row benchmarks read it.
    QDir::setCurrent(workDir().path());
    QDir().mkpath(QStringLiteral("databases"));
    writeNcmTable();
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    // Closed here, while the temporary directory still exists; its static is destroyed only after
    // main returns.
    SQFLiteHelper::closeDb();
    return 0;
}
