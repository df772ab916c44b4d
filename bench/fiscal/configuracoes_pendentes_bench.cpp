// The NFC-e checklist and the save of the default tax row as "500" over 20,000 products,
// against the bare statements with the same conditions, in one run.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "modules/administrativo/configuracoes_pendentes_nfe/configuracoes_pendentes_nfe_service.h"
#include "modules/administrativo/fiscal/services/configuracao_fiscal_service.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"

namespace {

// Created on first use and deleted at process exit, after main has closed the database.
QTemporaryDir& pastaDeTrabalho()
{
    static QTemporaryDir dir;
    return dir;
}

constexpr int kProdutos = 20000;

// Fills the database once per process. Every benchmark calls it before its loop, so whichever runs
// first pays for it, outside the timing, and the rest return at once.
void popular()
{
    static bool feito = false;
    if (feito) return;
    feito = true;
    auto db = SQFLiteHelper::getDb();
    db->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    // The product triggers would only slow the filling; the tax row's trigger stays.
    for (const Row& t : db->query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'produto'")))
        db->execute(QStringLiteral("DROP TRIGGER \"%1\"").arg(t.text(u"name")));
    // All the rows go in under one commit; 20,000 separate ones would dominate the start-up.
    Transaction txn(*db);
    const QString agora = DbTime::nowText();
    // The company row below takes its city from this table, so one is added only if the table is
    // empty.
    if (db->query(QStringLiteral("SELECT 1 FROM cidade LIMIT 1")).empty())
        db->execute(QStringLiteral("INSERT INTO cidade (id_cidade, data_hora_criado, codigo_cidade, descricao, sigla_estado) "
                                   "VALUES ('c1', ?, 4205407, 'Florianópolis', 'SC')"),
                    {agora});
    // Street and state registration are filled in because the first two checklist counts require
    // them to be non-blank.
    db->execute(QStringLiteral("INSERT INTO dados_empresa (id_dados_empresa, data_hora_criado, razao_social, cpf_cnpj, inscricao_estadual, "
                               "logradouro, numero, id_cidade) VALUES ('e1', ?, 'Loja', '11222333000181', '123', 'Rua A', '10', "
                               "(SELECT id_cidade FROM cidade LIMIT 1))"),
                {agora});
    QByteArray certificado(4096, 'c');
    // nfc_habilitada is 1 and no deletion time is set, which is what the fourth count looks for.
    db->execute(QStringLiteral("INSERT INTO config_nfe (id_config_nfe, data_hora_criado, senha, certificado_digital_arquivo, id_csc, csc, "
                               "motivo_cancelamento_nfce, tipo_emissao_nfce, justificativa_contingencia_nfce, serie_nfce, ultimo_numero_nfce, "
                               "nfc_habilitada, serie_nfe, ultimo_numero_nfe, sujeito) VALUES ('n1', ?, 's', ?, 1, 'CSC', 'x', 1, '', 1, 0, "
                               "1, 1, 0, 'LOJA')"),
                {agora, certificado});
    const QString sql = QStringLiteral(
        "INSERT INTO produto (id_produto, data_hora_criado, descricao, id_prod_unidade, id_prod_subgrupo, id_prod_grupo, origem_mercadoria, "
        "codigo_produto, producao_propria, cst_icms) VALUES (?, ?, ?, (SELECT id_prod_unidade FROM prod_unidade LIMIT 1), "
        "(SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1), (SELECT id_prod_grupo FROM prod_grupo LIMIT 1), 0, ?, ?, ?)");
    // Half own production with a CSOSN of its own, half bought on the defaults: none blocks "500".
    for (int i = 0; i < kProdutos; ++i) {
        // Even numbers are own production with code 102, odd ones are bought and have no code: p0
        // gets 1 and '102', p1 gets 0 and NULL. No row is both own production and without a code,
        // so the trigger's condition matches none of the 20,000.
        const bool propria = i % 2 == 0;
        db->execute(sql, {QStringLiteral("p%1").arg(i), agora, QStringLiteral("Produto %1").arg(i), i + 1, propria ? 1 : 0,
                          propria ? QVariant(QStringLiteral("102")) : QVariant()});
    }
    txn.commit();
}

// Adds up the first column of every row returned; a COUNT(*) gives one row, so the sum is the
// count. The statement is prepared and finalised on each call, so the baselines include parsing
// the SQL. SQL that does not prepare leaves a null statement and yields 0.
qint64 contar(sqlite3* h, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
    qint64 r = 0;
    while (sqlite3_step(st) == SQLITE_ROW) r += sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return r;
}

// The four items as bare counts with the same conditions.
void BM_QuatroContagens(benchmark::State& state)
{
    popular();
    sqlite3* h = SQFLiteHelper::getDb()->handle();
    for (auto _ : state) {
        // A NULL street is left out as well as a blank one, because comparing NULL with '' is not
        // true in SQL.
        benchmark::DoNotOptimize(contar(h, "SELECT COUNT(*) FROM dados_empresa WHERE data_hora_deletado IS NULL AND TRIM(logradouro) <> ''"));
        benchmark::DoNotOptimize(
            contar(h, "SELECT COUNT(*) FROM dados_empresa WHERE data_hora_deletado IS NULL AND TRIM(inscricao_estadual) <> ''"));
        benchmark::DoNotOptimize(contar(h, "SELECT COUNT(*) FROM config_fiscal WHERE data_hora_deletado IS NULL"));
        benchmark::DoNotOptimize(contar(h, "SELECT COUNT(*) FROM config_nfe WHERE data_hora_deletado IS NULL AND nfc_habilitada = 1"));
    }
}

void BM_ChecklistGet(benchmark::State& state)
{
    popular();
    ConfiguracoesPendentesNFeService service;
    // Declared outside the loop so that the last pass can be checked after it; it is set back to
    // zero on each pass.
    int pendentes = 0;
    for (auto _ : state) {
        const auto itens = service.get();
        pendentes = 0;
        for (const auto& i : itens) pendentes += i.registro ? 0 : 1;
        benchmark::DoNotOptimize(pendentes);
    }
    // An item counts as pending when its registro is false. Any left over marks the run as an
    // error, since the timing would then not be for a finished checklist.
    if (pendentes != 0) state.SkipWithError("the fixture should have everything done");
}

// What the trigger looks for, as a count over the same products.
void BM_CondicaoDoTrigger(benchmark::State& state)
{
    popular();
    sqlite3* h = SQFLiteHelper::getDb()->handle();
    for (auto _ : state)
        benchmark::DoNotOptimize(contar(h, "SELECT COUNT(*) FROM produto WHERE producao_propria = 1 AND data_hora_deletado IS NULL "
                                           "AND cst_icms IS NULL"));
}

void BM_SalvarComo500(benchmark::State& state)
{
    popular();
    ConfiguracaoFiscalService service;
    // Dereferenced without a test, so a tax row must exist already; popular() does not insert one.
    ConfiguracaoFiscalDto row = *service.getFirst();
    // The record keeps only the address, so the object returned by getByCodigo has to outlive the
    // saves.
    row.sitTribIcms = &SituacaoTributariaIcmsDto::getByCodigo(QStringLiteral("500"));
    double aliquota = 0;
    for (auto _ : state) {
        // The rate grows on every save, 0.01, 0.02 and so on, so no save repeats the values of the
        // one before it.
        row.pAliqEfetIcms = (aliquota += 0.01);
        benchmark::DoNotOptimize(service.saveOrUpdate(row));
    }
}

// The bare UPDATE in its own transaction, trigger included: what the service adds to it.
void BM_UpdateNu(benchmark::State& state)
{
    popular();
    sqlite3* h = SQFLiteHelper::getDb()->handle();
    double aliquota = 0;
    for (auto _ : state) {
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        // There is no WHERE, so every tax row is updated. Preparing inside the loop makes parsing
        // part of the measured time.
        sqlite3_prepare_v2(h, "UPDATE config_fiscal SET cst_icms = '500', p_aliq_efet_icms = ?", -1, &st, nullptr);
        sqlite3_bind_double(st, 1, aliquota += 0.01);
        sqlite3_step(st);
        sqlite3_finalize(st);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
}
// Registered ahead of the list below, so it runs first, and the tax row already holds '500' when
// the service's save is measured.
BENCHMARK(BM_UpdateNu)->Unit(benchmark::kMicrosecond);

}  // namespace

// Each baseline before its measure, in the same run.
BENCHMARK(BM_QuatroContagens)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChecklistGet)->Unit(benchmark::kMicrosecond);
// The baseline for the save that follows: the search over the products without the write.
BENCHMARK(BM_CondicaoDoTrigger)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SalvarComo500)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // No widgets are used here, so the core application is enough and no platform has to be
    // chosen.
    QCoreApplication app(argc, argv);
    // Has to happen before the first popular() call opens the database.
    QDir::setCurrent(pastaDeTrabalho().path());
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    // Closed while the temporary directory still exists.
    SQFLiteHelper::closeDb();
    return 0;
}
