// The attendance checks on a long history beside the same calls on the open attendances alone:
// 200 open attendance sales, with and without 200,000 finished ones before them.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "modules/pdv/submodules/venda/submodules/atendimento/repositories/venda_atendimento_repository.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/sqflite_helper.h"

namespace {

// Each benchmark names a history size as its argument, and usar makes the matching database the
// open one, filling it the first time that size is asked for. The repository calls then run
// against it, first as a check of the expected answer and then in the timed loop. Both sizes hold
// the same number of open attendances, so the difference between their figures comes from the
// finished ones. main installs this device context beforehand and closes the last database at the
// end.
class DispositivoBench : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return false; }
    QString idDispositivo() const override { return QStringLiteral("disp-bench"); }
};

constexpr int kAbertas = 200;

// One database per history size, each in its own folder; switching closes the other.
void usar(int finalizadas)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> pastas;
    // No history size is -1, so the first call always opens a database.
    static int atual = -1;
    if (atual == finalizadas) return;
    SQFLiteHelper::closeDb();
    // The first use of a size creates an empty pointer here, which is what marks the folder as
    // new. Filled folders stay in the map, so a later return to that size reuses its rows.
    auto& pasta = pastas[finalizadas];
    const bool nova = !pasta;
    if (nova) pasta = std::make_unique<QTemporaryDir>();
    // The folder has to be current before getDb, or the rows would go into the wrong database.
    QDir::setCurrent(pasta->path());
    atual = finalizadas;
    if (!nova) return;
    auto db = SQFLiteHelper::getDb();
    db->execute(QStringLiteral("INSERT INTO config_mesas_comandas (id_config_mesas_comandas, habilitado, tipo_atendimento) VALUES ('cfg', 1, 0)"));
    Transaction txn(*db);
    // Sales of another device, so that this device's guards stay out.
    const QString venda = QStringLiteral(
        "INSERT INTO venda (id_venda, data_hora_criado, data_hora_finalizada, codigo_venda, codigo_dispositivo, id_dispositivo, "
        "valor_total_bruto_itens, valor_total_complementos_itens, valor_total_desconto_reais_itens, valor_total_liquido_itens, "
        "desconto_percentual, desconto_reais, informado_desconto_percentual_ou_reais, valor_total_liquido, "
        "valor_total_liquido_recebimentos, valor_total, valor_pago, valor_troco, tipo_venda) "
        "VALUES (?, '2026-01-01T10:00:00', ?, ?, 9, 'outro', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3)");
    const QString atendimento = QStringLiteral(
        "INSERT INTO venda_atendimento (id_venda_atendimento, data_hora_criado, id_venda, identificador) "
        "VALUES (?, '2026-01-01T10:00:00', ?, ?)");
    const int total = finalizadas + kAbertas;
    // Open attendances come last: with 200,000 finished ones they are v200000 to v200199, so a
    // scan in insertion order has to pass the whole history first. With none they are v0 to v199.
    for (int i = 0; i < total; ++i) {
        const QString id = QStringLiteral("v%1").arg(i);
        const bool aberta = i >= finalizadas;
        db->execute(venda, {id, aberta ? QVariant() : QVariant(QStringLiteral("2026-01-01T11:00:00")), i + 1});
        db->execute(atendimento, {QStringLiteral("a%1").arg(i), id, QStringLiteral("#CLIENTE %1").arg(i)});
    }
    txn.commit();
}

void BM_ExisteAtendimentoAberto(benchmark::State& state)
{
    usar(static_cast<int>(state.range(0)));
    VendaAtendimentoRepository repo;
    // Runs before the timing; after an error the timed loop does not start, so an empty database
    // yields no figure.
    if (!repo.existsAtendimentoAberto(true)) state.SkipWithError("no open attendance found");
    for (auto _ : state) benchmark::DoNotOptimize(repo.existsAtendimentoAberto(false));
}

// A free identifier: the query has to rule out every open attendance.
void BM_IdentificadorDisponivel(benchmark::State& state)
{
    usar(static_cast<int>(state.range(0)));
    VendaAtendimentoRepository repo;
    // With the history, number 150000 belongs to a finished sale and must be free. Without it the
    // numbers stop at 199, so nobody holds it.
    if (repo.verificaIdentificadorDisponivelAtendimentoAvulso(QStringLiteral("#cliente 150000 ")) != true)
        state.SkipWithError("a finished attendance blocked its identifier");
    // Argument + 5 is always an open one: 5 without history, 200005 with it. It is stored as
    // "#CLIENTE 5" and asked for in lower case, so the check also needs a match that ignores case.
    if (repo.verificaIdentificadorDisponivelAtendimentoAvulso(QStringLiteral("#cliente %1").arg(state.range(0) + 5)))
        state.SkipWithError("an open attendance left its identifier free");
    for (auto _ : state) benchmark::DoNotOptimize(repo.verificaIdentificadorDisponivelAtendimentoAvulso(QStringLiteral("#NOVO")));
}

}  // namespace

BENCHMARK(BM_ExisteAtendimentoAberto)->Arg(0)->Arg(200000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdentificadorDisponivel)->Arg(0)->Arg(200000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BaseCentralizadaContext::install(std::make_shared<DispositivoBench>());
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    // Comes before the return because the folders in usar are statics, removed from disk once main
    // has ended.
    SQFLiteHelper::closeDb();
    return 0;
}
