// The home screen's reads (today's sales, the current cash session, the receivables, the
// minimum-stock and pending-note counts) over 50,000 products, 100,000 sales and 20,000
// receivables, against the bare COUNT/SUM statements with the same conditions, in one run.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "modules/dashboard/dashboard_service.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"

namespace {

// Created on first use and removed when the program's statics are destroyed, which is after main
// has closed the database.
QTemporaryDir& pastaDeTrabalho()
{
    static QTemporaryDir dir;
    return dir;
}

const QString kDispositivo = QStringLiteral("11111111-2222-3333-4444-555555555555");
const QDateTime kInicio(QDate(2026, 9, 7), QTime(0, 0));
constexpr int kProdutos = 50000;
constexpr int kVendas = 100000;
// 100,000 sales at 1,000 a day cover 100 days, so the reads' clock stands at 15:00 on day 99,
// counting from 0.
constexpr int kPorDia = 1000;
constexpr int kReceber = 20000;
// The last day of the sales: "today" for the reads.
const QDateTime kAgora = kInicio.addDays(kVendas / kPorDia - 1).addSecs(15 * 3600);

// One INSERT per table filling every NOT NULL column without a default with a neutral value.
class Insercao {
public:
    // The caller names the columns it will fill; the table's own description supplies the others.
    // The values passed later must follow the order of colunas.
    Insercao(Database& db, const QString& tabela, QStringList colunas) : db_(db)
    {
        for (const Row& c : db.query(QStringLiteral("PRAGMA table_info(%1)").arg(tabela))) {
            const QString nome = c.value(QStringLiteral("name")).toString();
            // Left out are columns the caller fills, those that accept NULL and those with a
            // default, since the INSERT works without naming them.
            if (colunas.contains(nome) || c.value(QStringLiteral("notnull")).toInt() == 0 || !c.value(QStringLiteral("dflt_value")).isNull())
                continue;
            fixas_ << nome;
            valoresFixos_ << (c.value(QStringLiteral("type")).toString().toUpper().contains(QStringLiteral("TEXT")) ? QVariant(QStringLiteral("x"))
                                                                                                                   : QVariant(0));
        }
        // The fixed columns go after the caller's, the same order in which operator() joins the
        // values. Changing one without the other would put values in the wrong columns.
        QStringList todas = colunas + fixas_;
        QStringList marcas;
        for (int i = 0; i < todas.size(); ++i) marcas << QStringLiteral("?");
        sql_ = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(tabela, todas.join(','), marcas.join(','));
    }
    // valores needs exactly one entry per column given to the constructor, because the
    // placeholders were counted there.
    void operator()(QVariantList valores) { db_.execute(sql_, valores + valoresFixos_); }

private:
    // Only a reference, so the database must outlive this object.
    Database& db_;
    QString sql_;
    QStringList fixas_;
    QVariantList valoresFixos_;
};

void popular()
{
    // The library may call a benchmark function several times while choosing its iteration count,
    // and three benchmarks share this data, so only the first call fills the tables.
    static bool feito = false;
    if (feito) return;
    feito = true;
    auto db = SQFLiteHelper::getDb();
    db->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    // Only the reads are measured: the stock and synchronisation triggers would make the
    // filling take minutes.
    for (const Row& t : db->query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger'")))
        db->execute(QStringLiteral("DROP TRIGGER \"%1\"").arg(t.text(u"name")));
    // A single transaction for some 278,000 rows; committing each row on its own would make the
    // filling far slower.
    Transaction txn(*db);
    Insercao produto(*db, QStringLiteral("produto"), {"id_produto", "data_hora_criado", "qtd_estoque", "qtd_estoque_minimo", "codigo_produto", "descricao"});
    // A product is below its minimum when i is a multiple of 5 and i % 7 is under 4: product 10
    // has stock 3 against 4, product 5 has 5 against 4. That makes 4 in every 35, or 5,715 in all.
    for (int i = 0; i < kProdutos; ++i)
        produto({QStringLiteral("p%1").arg(i), DbTime::toText(kInicio), i % 7, i % 5 == 0 ? 4 : 0, i + 1, QStringLiteral("Produto %1").arg(i)});
    Insercao venda(*db, QStringLiteral("venda"),
                   {"id_venda", "data_hora_criado", "data_hora_finalizada", "valor_total_liquido", "valor_total_bruto_itens", "valor_troco",
                    "id_dispositivo", "data_hora_deletado"});
    Insercao pagamento(*db, QStringLiteral("venda_forma_pagamento"),
                       {"id_venda_forma_pagamento", "id_venda", "data_hora_criado", "valor", "id_dispositivo"});
    for (int i = 0; i < kVendas; ++i) {
        // Sales are 86.4 seconds apart, cut to whole seconds, so sale 1,000 falls exactly one day
        // after sale 0. The 64-bit cast is needed because 99,999 * 86,400 does not fit in 32 bits.
        const QString quando = DbTime::toText(kInicio.addSecs(static_cast<qint64>(i) * 86400 / kPorDia));
        // Every tenth sale stays unfinished, so the condition on the finishing time has rows to
        // reject.
        const bool finalizada = i % 10 != 0;
        // Every 97th sale is deleted. Of the last 1,000 sales 900 are finished and 9 of those are
        // deleted, which leaves 891 to count.
        venda({QStringLiteral("v%1").arg(i), quando, finalizada ? QVariant(quando) : QVariant(), 10.0 + i % 50, 12.0 + i % 50, i % 4 == 0 ? 1.5 : 0.0,
               kDispositivo, i % 97 == 0 ? QVariant(quando) : QVariant()});
        // One payment per sale, equal to its gross value, including the unfinished and deleted
        // ones.
        pagamento({QStringLiteral("vfp%1").arg(i), QStringLiteral("v%1").arg(i), quando, 12.0 + i % 50, kDispositivo});
    }
    Insercao caixa(*db, QStringLiteral("fechamento_caixa"), {"id_fechamento_caixa", "data_hora_criado", "data_abertura", "id_dispositivo"});
    for (int d = 0; d < kVendas / kPorDia; ++d) {
        // One session a day, opened at 07:00. The update below closes all but the last, which is
        // the current session for the reads.
        const QString abertura = DbTime::toText(kInicio.addDays(d).addSecs(7 * 3600));
        caixa({QStringLiteral("fc%1").arg(d), abertura, abertura, kDispositivo});
    }
    // Closed sessions but the last one.
    db->execute(QStringLiteral("UPDATE fechamento_caixa SET data_fechamento = data_abertura WHERE id_fechamento_caixa <> ?"),
                {QStringLiteral("fc%1").arg(kVendas / kPorDia - 1)});
    Insercao conta(*db, QStringLiteral("conta_pagar_receber"), {"id_conta_pagar_receber", "data_hora_criado", "valor"});
    Insercao recebimento(*db, QStringLiteral("recebimento_pagamento"),
                         {"id_recebimento_pagamento", "id_conta_pagar_receber", "data_hora_criado", "data_hora_deletado"});
    // Every fifth receivable is settled for good and the next one has only a deleted settlement,
    // so 16,000 of the 20,000 remain open.
    for (int i = 0; i < kReceber; ++i) {
        const QString quando = DbTime::toText(kInicio.addSecs(i * 300));
        conta({QStringLiteral("cpr%1").arg(i), quando, 25.0 + i % 30});
        // Two in five settled, one of those with its settlement deleted.
        if (i % 5 < 2) recebimento({QStringLiteral("rp%1").arg(i), QStringLiteral("cpr%1").arg(i), quando, i % 5 == 1 ? QVariant(quando) : QVariant()});
    }
    txn.commit();
}

DashboardService servico()
{
    // The database, device and clock are passed in as functions. The clock is fixed at kAgora, so
    // "today" has sales whatever day the bench runs.
    return DashboardService([] { return SQFLiteHelper::getDb(); }, [] { return kDispositivo; }, [] { return kAgora; });
}

// The reads as the dashboard's loads make them.
void leituras(const DashboardService& s)
{
    benchmark::DoNotOptimize(s.totalVendasHoje());
    benchmark::DoNotOptimize(s.totaisCaixaAtual());
    benchmark::DoNotOptimize(s.totalAReceber());
    benchmark::DoNotOptimize(s.qtdProdutosComEstoqueMenorMinimo());
    benchmark::DoNotOptimize(s.qtdNotasContingenciaOffline(kDispositivo));
}

// Runs one statement from preparation to finalising and adds up its first column, so that every
// row is really read. Compiling the SQL on each call is part of the baseline's cost.
double passo(sqlite3* h, const char* sql, const QList<QByteArray>& args)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
    // SQLite numbers parameters from 1, hence i + 1. SQLITE_TRANSIENT makes it keep its own copy
    // of the text.
    for (int i = 0; i < args.size(); ++i) sqlite3_bind_text(st, i + 1, args[i].constData(), -1, SQLITE_TRANSIENT);
    double r = 0;
    while (sqlite3_step(st) == SQLITE_ROW) r += sqlite3_column_double(st, 0);
    sqlite3_finalize(st);
    return r;
}

// The bare statements: the same tables and conditions, straight on the handle.
void nuas()
{
    sqlite3* h = SQFLiteHelper::getDb()->handle();
    const QDate hoje = kAgora.date();
    const QByteArray ini = DbTime::toText(QDateTime(hoje, QTime(0, 0))).toUtf8();
    // BETWEEN includes both ends, so the day closes at its last millisecond. The bounds are bound
    // as text and rely on DbTime::toText giving strings that sort in time order.
    const QByteArray fim = DbTime::toText(QDateTime(hoje, QTime(23, 59, 59, 999))).toUtf8();
    const QByteArray disp = kDispositivo.toUtf8();
    // The unary plus keeps SQLite from using an index for the deletion test, leaving the
    // creation-time range as the one to search by.
    benchmark::DoNotOptimize(passo(h, "SELECT COALESCE(SUM(valor_total_liquido), 0.0), COUNT(*) FROM venda WHERE valor_total_bruto_itens > 0 "
                                      "AND data_hora_finalizada IS NOT NULL AND +data_hora_deletado IS NULL AND data_hora_criado BETWEEN ? AND ?",
                                   {ini, fim}));
    benchmark::DoNotOptimize(passo(h, "SELECT data_abertura FROM fechamento_caixa WHERE id_dispositivo = ? AND data_hora_deletado IS NULL "
                                      "ORDER BY data_hora_criado DESC LIMIT 1",
                                   {disp}));
    // Eight hours before 15:00 is 07:00, the opening time popular gave the last session, so the
    // payments summed next start where that session does.
    const QByteArray abertura = DbTime::toText(kAgora.addSecs(-8 * 3600)).toUtf8();
    benchmark::DoNotOptimize(passo(h, "SELECT COALESCE(SUM(valor), 0.0) FROM venda_forma_pagamento WHERE id_dispositivo = ? "
                                      "AND data_hora_deletado IS NULL AND data_hora_criado >= ?",
                                   {disp, abertura}));
    // The test for a deleted settlement belongs in the join. In the WHERE clause, a receivable
    // whose only settlement is deleted would match that row and be dropped, losing 4,000 of the
    // 16,000 open ones.
    benchmark::DoNotOptimize(passo(h, "SELECT COALESCE(SUM(cpr.valor), 0.0), COUNT(*) FROM conta_pagar_receber cpr LEFT JOIN "
                                      "recebimento_pagamento rp ON rp.id_conta_pagar_receber = cpr.id_conta_pagar_receber AND "
                                      "rp.data_hora_deletado IS NULL WHERE cpr.data_hora_deletado IS NULL AND rp.id_recebimento_pagamento IS NULL",
                                   {}));
    benchmark::DoNotOptimize(passo(h, "SELECT COUNT(*) FROM produto WHERE data_hora_deletado IS NULL AND COALESCE(qtd_estoque, 0) < qtd_estoque_minimo "
                                      "AND qtd_estoque_minimo > 0",
                                   {}));
    // popular adds no rows to nota_fiscal, so this times the search itself and not the reading of
    // many notes.
    benchmark::DoNotOptimize(passo(h, "SELECT COUNT(*) FROM nota_fiscal WHERE data_hora_deletado IS NULL AND is_offline = 1 "
                                      "AND COALESCE(is_arquivada, 0) = 0 AND id_dispositivo = ? AND situacao IN (9, 0)",
                                   {disp}));
}

// The day's bounds must come from the creation-time index, not from reading every sale.
bool periodoUsaIndice()
{
    // The statement is only planned, not run, so "a" and "b" merely fill its two placeholders.
    const auto plano = SQFLiteHelper::getDb()->query(QStringLiteral("EXPLAIN QUERY PLAN ") + DashboardService::sqlTotalVendasHoje(),
                                                     {QStringLiteral("a"), QStringLiteral("b")});
    // Both bounds must appear after the index name; a plan that uses just one of them, or another
    // index, does not count. The match depends on SQLite's wording of the plan.
    for (const Row& r : plano)
        if (r.value(QStringLiteral("detail")).toString().contains(QStringLiteral("idx_venda_data_hora_criado (data_hora_criado>? AND data_hora_criado<?)")))
            return true;
    return false;
}

void BM_LeiturasDoPainel(benchmark::State& state)
{
    popular();
    // Once an error is set, the loop below runs no iterations, so no time is reported for a plan
    // that misses the index.
    if (!periodoUsaIndice()) state.SkipWithError("the day's bounds read every sale");
    const DashboardService s = servico();
    // Read once before the loop, only to report the number of sales found beside the time.
    const TotalVendasHoje hoje = s.totalVendasHoje();
    for (auto _ : state) leituras(s);
    state.counters["vendas_hoje"] = hoje.quantidade;
    state.counters["parcelas_abertas"] = s.totalAReceber().numParcelas;
}

// Each read alone, to see where the time goes.
void BM_CadaLeitura(benchmark::State& state)
{
    popular();
    const DashboardService s = servico();
    // The argument picks one read, in the order leituras makes them; 4 falls to the default case.
    const int qual = static_cast<int>(state.range(0));
    for (auto _ : state) {
        switch (qual) {
        case 0: benchmark::DoNotOptimize(s.totalVendasHoje()); break;
        case 1: benchmark::DoNotOptimize(s.totaisCaixaAtual()); break;
        case 2: benchmark::DoNotOptimize(s.totalAReceber()); break;
        case 3: benchmark::DoNotOptimize(s.qtdProdutosComEstoqueMenorMinimo()); break;
        default: benchmark::DoNotOptimize(s.qtdNotasContingenciaOffline(kDispositivo)); break;
        }
    }
}

void BM_ConsultasNuas(benchmark::State& state)
{
    popular();
    for (auto _ : state) nuas();
}

}  // namespace

// The baseline first, in the same run.
BENCHMARK(BM_ConsultasNuas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LeiturasDoPainel)->Unit(benchmark::kMillisecond);
// Covers cases 0 to 4 of the switch; another read needs both a case and a wider range.
BENCHMARK(BM_CadaLeitura)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Done before any benchmark runs, and so before the first getDb call, which then happens
    // inside the temporary directory.
    QDir::setCurrent(pastaDeTrabalho().path());
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    // Closed here, while the temporary directory still exists; that is removed only after main
    // returns.
    SQFLiteHelper::closeDb();
    return 0;
}
