// The tables-and-tabs grid on a long history: 200 open tables (20 of them with two pending
// payment orders) over 200,000 finished attendance sales, each with a finished order. The grid
// load and the one-card refresh beside a bare sqlite3_step loop over the full grid query.
#include <benchmark/benchmark.h>

#include <memory>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <sqlite3.h>

#include "modules/mesas_comandas/repositories/mesa_comanda_repository.h"
#include "modules/mesas_comandas/services/mesa_comanda_service.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/sqflite_helper.h"

namespace {

class DispositivoGrade : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return false; }
    QString idDispositivo() const override { return QStringLiteral("disp-bench"); }
};

constexpr int kMesas = 200;
constexpr int kFinalizadas = 200000;

void preparar()
{
    static std::unique_ptr<QTemporaryDir> pasta;
    if (pasta) return;
    pasta = std::make_unique<QTemporaryDir>();
    QDir::setCurrent(pasta->path());
    auto db = SQFLiteHelper::getDb();
    Transaction txn(*db);
    Database& d = txn.db();
    const QString venda = QStringLiteral(
        "INSERT INTO venda (id_venda, data_hora_criado, data_hora_finalizada, codigo_venda, codigo_dispositivo, id_dispositivo, "
        "valor_total_bruto_itens, valor_total_complementos_itens, valor_total_desconto_reais_itens, valor_total_liquido_itens, "
        "desconto_percentual, desconto_reais, informado_desconto_percentual_ou_reais, valor_total_liquido, "
        "valor_total_liquido_recebimentos, valor_total, valor_pago, valor_troco, tipo_venda) "
        "VALUES (?, '2026-01-01T10:00:00', ?, ?, 9, 'outro', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3)");
    const QString atendimento = QStringLiteral(
        "INSERT INTO venda_atendimento (id_venda_atendimento, data_hora_criado, id_venda, id_mesa_config, identificador) "
        "VALUES (?, '2026-01-01T10:00:00', ?, ?, ?)");
    const QString ordem = QStringLiteral(
        "INSERT INTO venda_ordem_pagamento (id_venda_ordem_pagamento, data_hora_criado, id_ordem_pagamento, id_venda, nome_pos, status) "
        "VALUES (?, ?, ?, ?, 'Caixa 2', ?)");
    for (int m = 1; m <= kMesas; ++m)
        d.execute(QStringLiteral("INSERT INTO mesa_config (id_mesa_config, numero, bloqueada, versao) VALUES (?, ?, 0, 1)"),
                  {QStringLiteral("m%1").arg(m), m});
    int ordens = 0;
    for (int i = 0; i < kFinalizadas + kMesas; ++i) {
        const bool aberta = i >= kFinalizadas;
        const int mesa = aberta ? i - kFinalizadas + 1 : i % kMesas + 1;
        const QString id = QStringLiteral("v%1").arg(i);
        d.execute(venda, {id, aberta ? QVariant() : QVariant(QStringLiteral("2026-01-01T11:00:00")), i + 1});
        d.execute(atendimento, {QStringLiteral("a%1").arg(i), id, QStringLiteral("m%1").arg(mesa), QString::number(mesa)});
        if (!aberta) {
            d.execute(ordem, {QStringLiteral("o%1").arg(++ordens), QStringLiteral("2026-01-01T10:30:00"), ordens, id, 1});
        } else if (mesa % 10 == 0) {
            for (const char* hora : {"2026-01-01T10:10:00", "2026-01-01T10:20:00"})
                d.execute(ordem, {QStringLiteral("o%1").arg(++ordens), QString::fromLatin1(hora), ordens, id, 0});
        }
    }
    txn.commit();
    d.execute(QStringLiteral("ANALYZE"));
}

MesaComandaService& servico()
{
    static MesaComandaService s([] {
        MesaComandaService::Dependencias d;
        d.repository = std::make_shared<MesaComandaRepository>();
        d.configMesasComandas = [] {
            ConfigMesasComandasDto c;
            c.habilitado = true;
            c.tipoAtendimento = EnumTipoAtendimentoConfig::mesas;
            return std::optional<ConfigMesasComandasDto>(c);
        };
        return d;
    }());
    return s;
}

// The full grid query stepped by hand, every column read: the baseline of both.
void BM_GradeSqlCru(benchmark::State& state)
{
    preparar();
    sqlite3* h = SQFLiteHelper::getDb()->handle();
    const QByteArray sql = MesaComandaRepository::sql(true, 0).toUtf8();
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(h, sql.constData(), -1, &s, nullptr) != SQLITE_OK) state.SkipWithError(sqlite3_errmsg(h));
    for (auto _ : state) {
        int linhas = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0, n = sqlite3_column_count(s); c < n; ++c) benchmark::DoNotOptimize(sqlite3_column_value(s, c));
            ++linhas;
        }
        sqlite3_reset(s);
        if (linhas != kMesas) state.SkipWithError("the raw grid did not give one row per table");
    }
    sqlite3_finalize(s);
}

void BM_GradeLoad(benchmark::State& state)
{
    preparar();
    const auto grade = servico().load();
    int ordens = 0;
    for (const auto& c : grade) ordens += c.ordemPagamento.has_value();
    if (grade.size() != kMesas || ordens != kMesas / 10) state.SkipWithError("the grid is not one card per table with its latest order");
    for (auto _ : state) benchmark::DoNotOptimize(servico().load());
}

// What every downloaded sale costs: one card re-read through the id filter.
void BM_GradeGetById(benchmark::State& state)
{
    preparar();
    if (!servico().getById(QStringLiteral("a%1").arg(kFinalizadas + 9))) state.SkipWithError("the open attendance was not found");
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(servico().getById(QStringLiteral("a%1").arg(kFinalizadas + (i++ % kMesas))));
}

}  // namespace

BENCHMARK(BM_GradeSqlCru)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GradeLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GradeGetById)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BaseCentralizadaContext::install(std::make_shared<DispositivoGrade>());
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    SQFLiteHelper::closeDb();
    return 0;
}
