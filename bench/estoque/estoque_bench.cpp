// The manual entry list over 10,000 entries with 200,000 items and the purchase invoice list over
// 20,000 invoices, each against plain SQLite running the same query; and an invoice insert among
// 20,000, with and without the index on the trimmed access key that its duplicate check reads.
#include <benchmark/benchmark.h>

#include <cstring>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "modules/estoque/submodules/entrada/repositories/entrada_repository_local.h"
#include "modules/estoque/submodules/nota_fiscal_compra/repositories/nota_fiscal_compra_repository_local.h"
#include "shared/sqflite/creation_batch.h"
#include "shared/sqflite/db_time.h"

namespace {

// Times repository calls and equivalent hand-written SQL over one seeded SQLite database. main
// enters a temporary directory and has openDb fill the tables before the cases run, so seeding
// stays out of the timings. The list cases come in pairs that run their query once before the
// timed loop and check the result size inside it. The insert case never commits its rows, so the
// counts checked by the list cases stay as seeded.
constexpr int kEntradas = 10000;
// Each item is stored with a total of 3 (2 x 1.5), so 20 items make the 60 that the entry list
// case expects; change these together.
constexpr int kItensPorEntrada = 20;
constexpr int kNotas = 20000;
// Entries and invoices are dated one minute apart from here, so the date ordering has no ties.
// Entry 9,999 falls on 8 January at 06:39.
const QDateTime kInicio(QDate(2026, 1, 1), QTime(8, 0));

QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// A 25-digit prefix plus the index padded to 19 digits gives a 44-digit key, unique per index: 7
// ends in eighteen zeros and a 7.
QString chave(int i) { return QStringLiteral("3526011234567800019955001%1").arg(i, 19, 10, QLatin1Char('0')); }

std::shared_ptr<Database> openDb()
{
    // Set before the inserts run, so the tables are filled at most once per process and later
    // calls only fetch the handle.
    static bool ready = false;
    auto db = SQFLiteHelper::getDb();
    if (ready) return db;
    ready = true;
    const QString agora = DbTime::nowText();
    // One transaction covers all 230,101 inserts; with autocommit, SQLite would commit after each
    // of them.
    Transaction txn(*db);
    Database& d = txn.db();
    d.execute(QStringLiteral("INSERT INTO fornecedor (id_fornecedor, data_hora_criado, razao_social, nome_fantasia, cpf_cnpj) "
                             "VALUES ('f1', ?, 'Serra Azul Ltda', 'Serra Azul', '12345678000199')"),
              {agora});
    // Unit, subgroup and group ids come from rows those tables already hold, since the seed adds
    // none. Product codes run from 1 to 100.
    for (int p = 0; p < 100; ++p)
        d.execute(QStringLiteral("INSERT INTO produto (id_produto, data_hora_criado, descricao, id_prod_unidade, id_prod_subgrupo, "
                                 "id_prod_grupo, origem_mercadoria, codigo_produto) VALUES (?, ?, ?, (SELECT id_prod_unidade FROM "
                                 "prod_unidade LIMIT 1), (SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1), (SELECT id_prod_grupo "
                                 "FROM prod_grupo LIMIT 1), 0, ?)"),
                  {QStringLiteral("p%1").arg(p), agora, QStringLiteral("Produto %1").arg(p), p + 1});
    for (int e = 0; e < kEntradas; ++e) {
        const QString id = QStringLiteral("e%1").arg(e);
        d.execute(QStringLiteral("INSERT INTO entrada (id_entrada, data_hora_criado, id_fornecedor, tipo_entrada, data_hora) "
                                 "VALUES (?, ?, 'f1', 1, ?)"),
                  {id, agora, DbTime::toText(kInicio.addSecs(e * 60))});
        // Twenty consecutive products, wrapping at 100, so no entry repeats one: entry 95 takes
        // p95 to p99 and then p0 to p14.
        for (int i = 0; i < kItensPorEntrada; ++i)
            d.execute(QStringLiteral("INSERT INTO entrada_item (id_entrada_item, data_hora_criado, quantidade, preco_custo, "
                                     "preco_custo_total, id_produto, id_entrada) VALUES (?, ?, 2, 1.5, 3, ?, ?)"),
                      {QStringLiteral("%1-%2").arg(id).arg(i), agora, QStringLiteral("p%1").arg((e + i) % 100), id});
    }
    // The status cycles through 1, 2 and 3, which puts 6,667 invoices in status 1, 6,667 in status
    // 2 and 6,666 in status 3.
    for (int n = 0; n < kNotas; ++n)
        d.execute(QStringLiteral("INSERT INTO nota_fiscal_compra (id_nota_fiscal_compra, data_hora_criado, nome_fornecedor, "
                                 "cpf_cnpj_fornecedor, chave_acesso, serie, numero, data_hora_emissao, situacao, valor_total, "
                                 "manifestacao_realizada) VALUES (?, ?, 'Serra Azul', '12345678000199', ?, 1, ?, ?, ?, 10.5, 1)"),
                  {QStringLiteral("n%1").arg(n), agora, chave(n), n, DbTime::toText(kInicio.addSecs(n * 60)), 1 + n % 3});
    txn.commit();
    return db;
}

// Steps every row and reads each column as its stored type: 't' as the text's bytes, 'i' as an
// integer, 'r' as a real, the way the repository takes them.
int runRaw(sqlite3* h, const QString& sql, const QVariantList& args, const char* tipos)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr);
    // Owns the UTF-8 bytes of the text arguments. They are bound with SQLITE_STATIC, so SQLite
    // keeps only the pointer and the bytes must live until the statement is finalized.
    std::vector<QByteArray> bound;
    bound.reserve(args.size());
    for (int i = 0; i < args.size(); ++i) {
        // Only a QVariant holding an int is bound as an integer; other types go in as text. SQLite
        // numbers parameters from 1, hence i + 1.
        if (args[i].typeId() == QMetaType::Int) {
            sqlite3_bind_int64(st, i + 1, args[i].toInt());
            continue;
        }
        bound.push_back(args[i].toString().toUtf8());
        sqlite3_bind_text(st, i + 1, bound.back().constData(), static_cast<int>(bound.back().size()), SQLITE_STATIC);
    }
    // One letter per selected column, in order, so this string must change together with the
    // SELECT list it describes.
    const int colunas = static_cast<int>(std::strlen(tipos));
    int rows = 0;
    // Every value read feeds this sum, which DoNotOptimize keeps alive, so the column reads cannot
    // be dropped as unused.
    size_t soma = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < colunas; ++c) {
            // A NULL column yields a null text pointer and adds nothing. The text is fetched
            // before its byte count, so the count refers to the UTF-8 form.
            if (tipos[c] == 'i') soma += static_cast<size_t>(sqlite3_column_int64(st, c));
            else if (tipos[c] == 'r') soma += static_cast<size_t>(sqlite3_column_double(st, c));
            else if (const unsigned char* t = sqlite3_column_text(st, c)) soma += static_cast<size_t>(t[0]) + sqlite3_column_bytes(st, c);
        }
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(soma);
    return rows;
}

void BM_EntradasSimple_Repository(benchmark::State& state)
{
    EntradaRepositoryLocal repo;
    repo.getEntradasSimple(std::nullopt, std::nullopt, QStringLiteral("f1"), EnumTipoEntrada::manual);  // warm, as the baseline
    for (auto _ : state) {
        auto linhas = repo.getEntradasSimple(std::nullopt, std::nullopt, QStringLiteral("f1"), EnumTipoEntrada::manual);
        if (linhas.size() != kEntradas || linhas.front().valorTotal != 60) state.SkipWithError("wrong result");
        benchmark::DoNotOptimize(linhas);
    }
}

void BM_EntradasSimple_RawSql(benchmark::State& state)
{
    auto db = openDb();
    const QString sql = QStringLiteral(
        "SELECT entrada.id_entrada, entrada.data_hora, fornecedor.nome_fantasia, ROUND(SUM(entrada_item.preco_custo_total), 2) "
        "AS valor_total FROM entrada INNER JOIN fornecedor USING (id_fornecedor) LEFT JOIN entrada_item USING (id_entrada) WHERE "
        "fornecedor.id_fornecedor = ? AND entrada.tipo_entrada = ? AND entrada.data_hora_deletado IS NULL AND "
        "entrada_item.data_hora_deletado IS NULL GROUP BY entrada.id_entrada, entrada.data_hora, fornecedor.nome_fantasia "
        "ORDER BY entrada.data_hora DESC");
    const QVariantList args = {QStringLiteral("f1"), 1};
    // runRaw prepares and finalizes on each call, so the timed iterations include parsing the SQL
    // as well as stepping the rows.
    runRaw(db->handle(), sql, args, "tttr");
    for (auto _ : state)
        if (runRaw(db->handle(), sql, args, "tttr") != kEntradas) state.SkipWithError("wrong row count");
}

void BM_Filtrar_Repository(benchmark::State& state)
{
    NotaFiscalCompraRepositoryLocal repo;
    FiltroNotaFiscalCompra f;
    f.situacoes = {EnumSituacaoNotaFiscalCompra::entradaPendente, EnumSituacaoNotaFiscalCompra::aguardandoXml};
    repo.filtrar(f);  // warm, as the baseline
    for (auto _ : state) {
        auto linhas = repo.filtrar(f);
        // Two of the three statuses are requested, which matches 13,334 of the 20,000 invoices;
        // half is a lower bound.
        if (linhas.size() < kNotas / 2) state.SkipWithError("wrong result");
        benchmark::DoNotOptimize(linhas);
    }
}

void BM_Filtrar_RawSql(benchmark::State& state)
{
    auto db = openDb();
    const QString sql = QStringLiteral(
        "SELECT id_nota_fiscal_compra, data_hora_criado, data_hora_deletado, data_hora_ultima_alteracao, nome_fornecedor, "
        "valor_total, situacao, serie, numero, data_hora_emissao FROM nota_fiscal_compra WHERE situacao IN (?, ?) AND "
        "data_hora_deletado IS NULL ORDER BY data_hora_emissao DESC");
    const QVariantList args = {2, 1};
    runRaw(db->handle(), sql, args, "tttttriiit");
    for (auto _ : state)
        if (runRaw(db->handle(), sql, args, "tttttriiit") < kNotas / 2) state.SkipWithError("wrong row count");
}

// One insert among 20,000 invoices, rolled back; arg 0 without the trimmed-key index, 1 with it.
void BM_InsertNota(benchmark::State& state)
{
    auto db = openDb();
    const bool comIndice = state.range(0) == 1;
    // Runs before the timed loop, and the IF clauses make it work whether or not the index is
    // already there.
    db->execute(comIndice ? QStringLiteral("CREATE INDEX IF NOT EXISTS idx_nota_fiscal_compra_chave_acesso ON nota_fiscal_compra "
                                           "(TRIM(chave_acesso))")
                          : QStringLiteral("DROP INDEX IF EXISTS idx_nota_fiscal_compra_chave_acesso"));
    NotaFiscalCompraRepositoryLocal repo;
    for (auto _ : state) {
        // Ends uncommitted with the iteration, so the same key is free again for the next one.
        // Opening and undoing the transaction is part of the measured time.
        Transaction txn(*db);
        NotaFiscalCompraDto n = NotaFiscalCompraDto::novo(QStringLiteral("nova"));
        // Seeded keys use indexes 0 to 19,999, so 20,001 matches none and the duplicate check has
        // to search without a hit.
        n.chaveAcesso = chave(kNotas + 1);
        repo.saveInTransaction(n, txn);
    }
    // Puts the index back after the run without it, so later cases see the same schema whatever
    // the order.
    db->execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_nota_fiscal_compra_chave_acesso ON nota_fiscal_compra (TRIM(chave_acesso))"));
}

}  // namespace

BENCHMARK(BM_EntradasSimple_Repository)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntradasSimple_RawSql)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Filtrar_Repository)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Filtrar_RawSql)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertNota)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Must come before the database is first opened, because the databases folder is created
    // relative to the current directory.
    QDir::setCurrent(workDir().path());
    QDir().mkpath(QStringLiteral("databases"));
    CreationBatch::setCityRowsSource({});
    ::benchmark::Initialize(&argc, argv);
    // Written before any case, so none of them pays for a freshly written file.
    openDb();
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    // Closes the files while their folder still exists: workDir's static object removes it only
    // after main returns.
    SQFLiteHelper::closeDb();
    return 0;
}
