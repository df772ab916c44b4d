// Customers read with their addresses and cities, against plain SQLite running the same joined
// query; the document lookup against an SQL equality lookup that gives the same answer.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "modules/cliente/services/cliente_service.h"
#include "shared/sqflite/creation_batch.h"
#include "shared/sqflite/db_time.h"
#include "shared/utils/uuid_generator.h"
#include "utilvano/extensions/string_extension.h"

namespace {

// This count drives the fill loop and the expected results below. It shares no factor with the
// 7919 used for the names, so (i * 7919) % 10000 gives 10,000 different names.
constexpr int kClientes = 10000;

// The directory is created at the first call and stays until the program exits, when the static's
// destructor removes it. By then main has already closed the database.
QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// Pads the number to 11 digits and formats it in the way the rows are stored, so a search text
// made here equals the stored one. Steps of 7 keep the numbers distinct: i = 5000 gives
// 10000035000 before formatting.
QString cpfDe(int i) { return StringExtension::formatCpfCnpj(QStringLiteral("%1").arg(10000000000LL + i * 7, 11, 10, QLatin1Char('0'))); }

// The first call fills the database and later calls just return the handle, so a benchmark picked
// alone by a filter still finds its data. Callers run this before their timed loop, which keeps
// the inserts out of the measurement.
std::shared_ptr<Database> openDb()
{
    static bool ready = false;
    if (!ready) {
        ready = true;
        // Set before the first getDb, so the empty source is already in place when the database is
        // opened. The cities the addresses need are the two inserted next.
        CreationBatch::setCityRowsSource({});
        auto db = SQFLiteHelper::getDb();
        db->execute(QStringLiteral("INSERT INTO cidade (id_cidade, data_hora_criado, codigo_cidade, descricao, sigla_estado) VALUES "
                                   "('c1', ?, 3509502, 'Campinas', 'SP'), ('c2', ?, 3550308, 'São Paulo', 'SP')"),
                    {DbTime::nowText(), DbTime::nowText()});
        // One transaction holds the 10,000 customers and their 20,000 addresses; without it SQLite
        // would commit each insert by itself.
        Transaction txn(*db);
        const QString agora = DbTime::nowText();
        for (int i = 0; i < kClientes; ++i) {
            const QString id = UuidGenerator::v1();
            // Names are stored out of order so that sorting by name has work to do: i = 1 becomes
            // "Cliente 07919" and i = 2 becomes "Cliente 05838". The zero padding makes text order
            // agree with number order.
            txn.db().execute(QStringLiteral("INSERT INTO cliente (id_cliente, data_hora_criado, data_hora_ultima_alteracao, nome, "
                                            "email, cpf, fone) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                             {id, agora, agora, QStringLiteral("Cliente %1").arg((i * 7919) % kClientes, 5, 10, QLatin1Char('0')),
                              QStringLiteral("c%1@x.com").arg(i), cpfDe(i), QStringLiteral("(19) 9%1").arg(i, 8, 10, QLatin1Char('0'))});
            // The first address is the principal one, in city c1, and the second is not, in c2.
            // Two per customer is what the checks on clienteEnderecos and on the joined row count
            // rely on.
            for (int e = 0; e < 2; ++e)
                txn.db().execute(QStringLiteral("INSERT INTO cliente_endereco (id_cliente_endereco, data_hora_criado, logradouro, "
                                                "numero, cep, bairro, id_cidade, id_cliente, principal, nome) "
                                                "VALUES (?, ?, ?, ?, '13000-000', 'Centro', ?, ?, ?, ?)"),
                                 {UuidGenerator::v1(), agora, QStringLiteral("Rua %1").arg(i), QString::number(e + 1),
                                  e == 0 ? QStringLiteral("c1") : QStringLiteral("c2"), id, e == 0 ? 1 : 0,
                                  e == 0 ? QStringLiteral("Casa") : QStringLiteral("Trabalho")});
        }
        txn.commit();
        return db;
    }
    return SQFLiteHelper::getDb();
}

// Deleted customers are dropped in the subquery, but the tests on addresses and cities sit in the
// ON clauses, so a customer without an address would still give one row with nulls. In the order,
// "principal = 0" is 0 for the principal address and 1 for the others, which puts the principal
// first. The customer id before it keeps the rows of two customers with the same name apart.
const char* kJoined =
    "SELECT cliente.id_cliente AS cliente_id_cliente, cliente.data_hora_criado AS cliente_data_hora_criado, "
    "cliente.data_hora_deletado AS cliente_data_hora_deletado, cliente.data_hora_ultima_alteracao AS "
    "cliente_data_hora_ultima_alteracao, cliente.nome AS cliente_nome, cliente.email AS cliente_email, cliente.cnpj AS "
    "cliente_cnpj, cliente.cpf AS cliente_cpf, cliente.rg AS cliente_rg, cliente.fone AS cliente_fone, "
    "cliente.inscricao_estadual AS cliente_inscricao_estadual, cliente_endereco.id_cliente_endereco, "
    "cliente_endereco.data_hora_criado, cliente_endereco.data_hora_deletado, cliente_endereco.data_hora_ultima_alteracao, "
    "cliente_endereco.logradouro, cliente_endereco.numero, cliente_endereco.cep, cliente_endereco.complemento, "
    "cliente_endereco.bairro, cliente_endereco.ponto_referencia, cliente_endereco.id_cliente, cliente_endereco.principal, "
    "cliente_endereco.nome AS cliente_endereco_nome, cidade.id_cidade, cidade.data_hora_criado, cidade.data_hora_deletado, "
    "cidade.data_hora_ultima_alteracao, cidade.codigo_cidade, cidade.descricao, cidade.sigla_estado "
    "FROM (SELECT * FROM cliente WHERE cliente.data_hora_deletado IS NULL) AS cliente "
    "LEFT JOIN cliente_endereco ON cliente_endereco.id_cliente = cliente.id_cliente AND cliente_endereco.data_hora_deletado IS NULL "
    "LEFT JOIN cidade ON cidade.id_cidade = cliente_endereco.id_cidade AND cidade.data_hora_deletado IS NULL "
    "ORDER BY cliente_nome, cliente_id_cliente, cliente_endereco.principal = 0, cliente_endereco_nome";

// Steps through the rows and reads every column by its stored type, all of each text's bytes: the
// least a reader that keeps the values does.
int runRaw(sqlite3* h, const char* sql, const QString* bound = nullptr)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
    // Declared outside the if because SQLITE_STATIC tells SQLite to use these bytes without
    // copying them. They must outlive every step of the statement.
    QByteArray b;
    // The one text is bound to both placeholders, so a query run with it needs two parameters. The
    // joined query has none and passes nothing.
    if (bound) {
        b = bound->toUtf8();
        sqlite3_bind_text(st, 1, b.constData(), static_cast<int>(b.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, b.constData(), static_cast<int>(b.size()), SQLITE_STATIC);
    }
    int rows = 0;
    // Unsigned, so the sum may wrap without undefined behaviour. Its value has no meaning; it just
    // makes the column reads count.
    quint64 soma = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        const int n = sqlite3_column_count(st);
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: soma += static_cast<quint64>(sqlite3_column_int64(st, c)); break;
            case SQLITE_FLOAT: soma += static_cast<quint64>(sqlite3_column_double(st, c)); break;
            case SQLITE_TEXT: {
                const unsigned char* t = sqlite3_column_text(st, c);
                // Asked after sqlite3_column_text, so the length is that of the UTF-8 form just
                // fetched.
                const int bytes = sqlite3_column_bytes(st, c);
                for (int k = 0; k < bytes; ++k) soma += t[k];
                break;
            }
            default: break;
            }
        }
    }
    sqlite3_finalize(st);
    // Without this the compiler could drop the summing loops, since the function returns the row
    // count alone.
    benchmark::DoNotOptimize(soma);
    return rows;
}

void BM_GetFull10000x2_Repository(benchmark::State& state)
{
    openDb();
    ClienteRepositoryLocal repo;
    for (auto _ : state) {
        auto todos = repo.getFull();
        // The size is compared first, so front() is not reached on an empty result.
        if (todos.size() != kClientes || todos.front().clienteEnderecos.size() != 2) state.SkipWithError("wrong result");
        benchmark::DoNotOptimize(todos);
    }
}

void BM_GetFull10000x2_RawJoinedSelect(benchmark::State& state)
{
    auto db = openDb();
    // Two addresses per customer make 20,000 joined rows.
    for (auto _ : state)
        if (runRaw(db->handle(), kJoined) != 2 * kClientes) state.SkipWithError("wrong row count");
}

void BM_GetByCpfCnpj_Service(benchmark::State& state)
{
    openDb();
    ClienteService service;
    // Takes the customer in the middle of the insertion order, i = 5000, and is built before the
    // timing starts.
    const QString procurado = cpfDe(kClientes / 2);
    for (auto _ : state) {
        auto c = service.getByCpfCnpj(procurado);
        if (!c || c->clienteEnderecos.size() != 2) state.SkipWithError("not found");
        benchmark::DoNotOptimize(c);
    }
}

void BM_GetByCpfCnpj_SqlEquality(benchmark::State& state)
{
    auto db = openDb();
    const QString procurado = cpfDe(kClientes / 2);
    // The rows have no cnpj and distinct cpfs, so exactly one row must come back. This query reads
    // the customer alone, while the service's answer also carries the two addresses.
    for (auto _ : state)
        if (runRaw(db->handle(), "SELECT * FROM cliente WHERE data_hora_deletado IS NULL AND (cpf = ? OR cnpj = ?) ORDER BY nome",
                   &procurado) != 1)
            state.SkipWithError("not found");
}

}  // namespace

BENCHMARK(BM_GetFull10000x2_Repository)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetFull10000x2_RawJoinedSelect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetByCpfCnpj_Service)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetByCpfCnpj_SqlEquality)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The working directory changes before the relative "databases" folder is made, so that folder
    // lands inside the temporary directory. Both steps come before a benchmark can open the
    // database.
    QDir::setCurrent(workDir().path());
    QDir().mkpath(QStringLiteral("databases"));
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    // Closes the database while its directory still exists; the static in workDir removes it after
    // main returns.
    SQFLiteHelper::closeDb();
    return 0;
}
