// The cash totals and the open receivables against plain SQLite queries over the same rows.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "modules/conta_pagar_receber/repositories/conta_pagar_receber_repository_local.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_service.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/sqflite_helper.h"
#include "../caixa_sessao.h"

namespace {

// Times the cash service and the receivables repository, and checks their answers against SQL
// written by hand over the same rows. popular fills the database once, whichever benchmark runs
// first, and nothing changes the rows afterwards, so each expected result is computed once before
// the timed loop. The comparisons run with the clock paused. main installs the fixed device before
// the benchmarks start, so that the context and the stored rows name the same device.
QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

const QString kDisp = QStringLiteral("disp-bench");

class DispositivoBench : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return false; }
    QString idDispositivo() const override { return kDisp; }
};

// The offset is added in seconds: quando(60) is 08:01:00 and quando(100000) is 11:46:40 on the
// next day.
QString quando(int minuto) { return DbTime::toText(QDateTime(QDate(2026, 3, 1), QTime(8, 0)).addSecs(minuto)); }

// 10,000 sales of this device with two payments each (20,000), 2,000 of them with change; an
// open session since 08:00; 50,000 receivables of 5,000 customers, 30,000 of them settled.
void popular()
{
    static bool feito = false;
    if (feito) return;
    feito = true;
    auto db = SQFLiteHelper::getDb();
    db->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    Transaction txn(*db);
    popularSessaoComVendas(*db, kDisp, quando);
    const QString conta = QStringLiteral("INSERT INTO conta_pagar_receber (id_conta_pagar_receber, data_hora_criado, tipo_conta, "
                                         "id_cliente, positiva_negativa, valor, vencimento) VALUES (?, ?, 0, ?, 1, 10, ?)");
    const QString receb = QStringLiteral(
        "INSERT INTO recebimento_pagamento (id_recebimento_pagamento, data_hora_criado, id_venda, id_conta_pagar_receber, valor, "
        "carencia, tipo_juros, juros_percentual, juros_reais, multa_percentual, multa_reais, valor_liquido, data_liquidacao, "
        "valor_liquidado) VALUES (?, ?, 'v0', ?, 10, 0, 0, 0, 0, 0, 0, 10, ?, 10)");
    for (int i = 0; i < 50000; ++i) {
        const QString id = QStringLiteral("c%1").arg(i);
        // The due date moves back as i grows, so due order is the reverse of insertion order and a
        // result in insertion order would fail the comparison.
        db->execute(conta, {id, quando(i), QStringLiteral("cli-%1").arg(i % 5000), quando(100000 - i)});
        // Blocks of 5,000 are settled by i / 5000: blocks 0, 1, 2, 5, 6 and 7 are, and 3, 4, 8 and
        // 9 stay open. Customer cli-42 has one receivable per block, so c15042, c20042, c40042 and
        // c45042 remain open.
        if ((i / 5000) % 5 < 3) db->execute(receb, {QStringLiteral("r%1").arg(i), quando(i), id, quando(i)});
    }
    txn.commit();
}

std::map<int, double> somaRaw()
{
    sqlite3* h = SQFLiteHelper::getDb()->handle();
    sqlite3_stmt* st = nullptr;
    // Prepared and finalised on each call, so the baseline's time includes parsing. Dates are
    // compared as text, which works while both bounds share the layout of the stored times. A
    // payment form without rows is absent from the map.
    sqlite3_prepare_v2(h,
                       "SELECT p.forma_pagamento, SUM(p.valor) FROM venda_forma_pagamento p JOIN venda v ON v.id_venda = p.id_venda "
                       "WHERE p.id_dispositivo = ? AND v.data_hora_deletado IS NULL AND p.data_hora_deletado IS NULL "
                       "AND p.data_hora_criado BETWEEN ? AND ? GROUP BY p.forma_pagamento",
                       -1, &st, nullptr);
    const QByteArray d = kDisp.toUtf8(), ini = quando(0).toUtf8(), fim = QByteArrayLiteral("2099-12-31T23:59:00.000");
    // SQLITE_TRANSIENT makes SQLite take its own copy of the bound text.
    sqlite3_bind_text(st, 1, d.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, ini.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, fim.constData(), -1, SQLITE_TRANSIENT);
    std::map<int, double> out;
    while (sqlite3_step(st) == SQLITE_ROW) out[sqlite3_column_int(st, 0)] = sqlite3_column_double(st, 1);
    sqlite3_finalize(st);
    return out;
}

void BM_GetCurrent_Service(benchmark::State& state)
{
    popular();
    auto service = FechamentoCaixaService::criar();
    const auto raw = somaRaw();
    for (auto _ : state) {
        auto s = service->getCurrent(kDisp);
        benchmark::DoNotOptimize(s);
        state.PauseTiming();
        for (const auto& f : s->fechamentoCaixaFormaPagamentos) {
            // Each form from 0 to 7 receives 1,250 payments of 10 and 1,250 of 11, which is
            // 26,250. A form missing from the raw map is expected to be zero.
            double esperado = raw.count(FormaPagamento::value(f.formaPagamento)) ? raw.at(FormaPagamento::value(f.formaPagamento)) : 0;
            // The raw query sums payments without change. The service takes change out of cash, so
            // 2,000 sales at 1.5 lower the expected cash by 3,000.
            if (f.formaPagamento == EnumFormaPagamento::dinheiro) esperado -= 2000 * 1.5;
            if (std::abs(esperado - f.valor) > 1e-6) state.SkipWithError("wrong totals");
        }
        state.ResumeTiming();
    }
}

void BM_GetCurrent_RawGroupBy(benchmark::State& state)
{
    popular();
    for (auto _ : state) benchmark::DoNotOptimize(somaRaw());
}

QStringList abertasRaw(const QByteArray& cliente)
{
    sqlite3* h = SQFLiteHelper::getDb()->handle();
    sqlite3_stmt* st = nullptr;
    // A deleted settlement does not count, so its receivable is open again. The ids are read from
    // column 0 of SELECT *, which relies on the id being the table's first column.
    sqlite3_prepare_v2(h,
                       "SELECT * FROM conta_pagar_receber c WHERE c.id_cliente = ? AND c.data_hora_deletado IS NULL AND NOT EXISTS "
                       "(SELECT 1 FROM recebimento_pagamento r WHERE r.id_conta_pagar_receber = c.id_conta_pagar_receber "
                       "AND r.data_hora_deletado IS NULL) ORDER BY c.vencimento",
                       -1, &st, nullptr);
    sqlite3_bind_text(st, 1, cliente.constData(), -1, SQLITE_TRANSIENT);
    QStringList out;
    while (sqlite3_step(st) == SQLITE_ROW) out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

void BM_ContasAbertas_Repository(benchmark::State& state)
{
    popular();
    ContaPagarReceberRepositoryLocal repo;
    const QStringList esperado = abertasRaw("cli-42");
    for (auto _ : state) {
        const auto contas = repo.getAllContas(std::nullopt, nullptr, QStringLiteral("cli-42"));
        benchmark::DoNotOptimize(contas.data());
        state.PauseTiming();
        QStringList ids;
        for (const auto& c : contas) ids << *c.base.id;
        // The lists are compared in order, so sorting by due date is checked too. The fixed count
        // of 4 catches the case where both queries agree on a wrong set, such as an empty one.
        if (ids != esperado || ids.size() != 4) state.SkipWithError("wrong receivables");
        state.ResumeTiming();
    }
}

void BM_ContasAbertas_RawNotExists(benchmark::State& state)
{
    popular();
    for (auto _ : state) benchmark::DoNotOptimize(abertasRaw("cli-42"));
}

}  // namespace

BENCHMARK(BM_GetCurrent_Service)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetCurrent_RawGroupBy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContasAbertas_Repository)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ContasAbertas_RawNotExists)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QDir::setCurrent(workDir().path());
    BaseCentralizadaContext::install(std::make_shared<DispositivoBench>());
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    SQFLiteHelper::closeDb();
    return 0;
}
