// The unused numbers of a series of 100,000 notes with one number in 100 missing and a few
// voids, against a LAG() window over the same notes that only finds the gaps (it knows nothing
// of voids, environments or deleted notes). Both read through the index on (serie, modelo,
// numero). The list query must stay under 1 s and within 3x of the window.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include "modules/nota_fiscal/nota_fiscal_schema.h"
#include "modules/nota_fiscal_inutilizacao/nota_fiscal_inutilizacao_repository_local.h"
#include "shared/sqflite/sqlite_database.h"

namespace {

constexpr int kUltimo = 101010;  // numbers 1..kUltimo, every 100th missing: 100,000 notes

Database& banco()
{
    static QTemporaryDir dir;
    static Database db(QDir(dir.path()).filePath(QStringLiteral("inutilizacao.db")));
    static bool criado = false;
    if (criado) return db;
    criado = true;
    for (const schema::Table* t : {&notaFiscalTable(), &notaFiscalInutilizacaoTable()}) {
        db.execute(t->createSql());
        for (const QString& indice : t->indexes) db.execute(indice);
    }
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_nota_fiscal_serie_modelo_numero ON nota_fiscal(serie, modelo, numero)"));
    db.execute(QStringLiteral("BEGIN"));
    for (int n = 1; n <= kUltimo; ++n) {
        if (n % 100 == 0) continue;
        db.execute(QStringLiteral("INSERT INTO nota_fiscal (id_nota_fiscal, modelo, is_ambiente_producao, chave_acesso, serie, numero, "
                                  "data_hora_emissao, cnf, valor_total, situacao, id_dispositivo) "
                                  "VALUES (?, '65', 1, ?, 1, ?, '2026-01-01T10:00:00.000', '1', 10, 1, 'd1')"),
                   {QStringLiteral("nf-%1").arg(n), QStringLiteral("k%1").arg(n), n});
    }
    // Ten of the gaps already voided.
    for (int i = 1; i <= 10; ++i)
        db.execute(QStringLiteral("INSERT INTO nota_fiscal_inutilizacao (id_nota_fiscal_inutilizacao, numeracao_inicial, numeracao_final, "
                                  "modelo, serie, justificativa, data_inutilizacao, xml_enviado, id_dispositivo) "
                                  "VALUES (?, ?, ?, 65, 1, 'Falha no sistema de vendas', '2026-01-01T10:00:00.000', "
                                  "CAST('<inutNFe><infInut><tpAmb>1</tpAmb></infInut></inutNFe>' AS BLOB), 'd1')"),
                   {QStringLiteral("inut-%1").arg(i), i * 1000, i * 1000});
    db.execute(QStringLiteral("COMMIT"));
    return db;
}

void BM_NumeracoesNaoUtilizadas(benchmark::State& state)
{
    Database& db = banco();
    size_t n = 0;
    for (auto _ : state) {
        const std::vector<int> livres =
            NotaFiscalInutilizacaoRepositoryLocal::numeracoesNaoUtilizadas(db, EnumModelo::NFCe, 1, 1, kUltimo, true);
        n = livres.size();
        benchmark::DoNotOptimize(livres.data());
    }
    state.counters["numeros"] = static_cast<double>(n);
}
BENCHMARK(BM_NumeracoesNaoUtilizadas)->Unit(benchmark::kMillisecond);

void BM_LacunasPorLag(benchmark::State& state)
{
    Database& db = banco();
    size_t n = 0;
    for (auto _ : state) {
        const std::vector<Row> lacunas = db.query(
            QStringLiteral("SELECT anterior + 1 AS de, numero - 1 AS ate FROM (SELECT numero, LAG(numero) OVER (ORDER BY numero) AS anterior "
                           "FROM nota_fiscal WHERE serie = ? AND modelo = ? AND is_ambiente_producao = ?) WHERE numero - anterior > 1"),
            {1, QStringLiteral("65"), 1});
        n = lacunas.size();
        benchmark::DoNotOptimize(lacunas.data());
    }
    state.counters["lacunas"] = static_cast<double>(n);
}
BENCHMARK(BM_LacunasPorLag)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
