// The demo report page offscreen at 1280x720 over 50,000 in-memory sales: a chip press plus
// "Filtrar" (validation, store reads, the filter over every record, the list model's update),
// beside a bare loop applying the same predicate, in one run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListView>

#include "demo_relatorio.h"
#include "shared/components/app_theme.h"
#include "shared/components/filtros/filtro_chip.h"
#include "shared/components/filtros/filtro_periodo_widget.h"
#include "shared/components/filtros/filtros_widget.h"
#include "shared/components/widgets/button_widget.h"

namespace {

constexpr int kVendas = 50000;
const QDateTime kAgora(QDate(2026, 12, 14), QTime(18, 0));

std::vector<DemoVenda> vendas()
{
    std::vector<DemoVenda> v;
    v.reserve(kVendas);
    // Ten a day over the last five thousand days, oldest first.
    const qint64 inicio = kAgora.addDays(-kVendas / 10).toMSecsSinceEpoch();
    for (int i = 0; i < kVendas; ++i)
        v.push_back({inicio + qint64(i) * 8640 * 1000, i % 7 == 0 ? 3 : 2, double(i % 997)});
    return v;
}

void BM_ChipEFiltrar(benchmark::State& state)
{
    DemoRelatorioPage page(vendas(), [] { return kAgora; });
    page.resize(1280, 720);
    page.show();
    QApplication::processEvents();
    FiltrosWidget* panel = page.host()->sidePanel();
    auto* periodo = panel->findChild<FiltroPeriodoWidget*>();
    int chip = 0;
    for (auto _ : state) {
        chip = chip == 3 ? 5 : 3;  // 3M and 1A in turn
        periodo->chips()[chip]->click();
        panel->filtrarButton()->click();
        benchmark::DoNotOptimize(page.model().rowCount());
    }
}
BENCHMARK(BM_ChipEFiltrar)->Unit(benchmark::kMillisecond);

void BM_LacoSimples(benchmark::State& state)
{
    const std::vector<DemoVenda> v = vendas();
    FiltroPeriodoController periodo([] { return kAgora; });
    FiltroVariasOpcoesController status({{QStringLiteral("Ativa"), 2}, {QStringLiteral("Cancelada"), 3}}, {2});
    FiltroOrdenacaoController ordenacao({{QStringLiteral("Data"), 0}}, 0);
    int chip = 0;
    for (auto _ : state) {
        chip = chip == 3 ? 5 : 3;
        periodo.setPreset(chip);
        const qint64 de = periodo.dataHoraInicial.peek()->toMSecsSinceEpoch();
        const qint64 ate = periodo.fimExclusivo()->toMSecsSinceEpoch();
        std::vector<const DemoVenda*> out;
        out.reserve(v.size());
        for (const DemoVenda& x : v)
            if (x.instante >= de && x.instante < ate && x.status == 2) out.push_back(&x);
        benchmark::DoNotOptimize(out.size());
    }
}
BENCHMARK(BM_LacoSimples)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppTheme::apply(CustomizacaoApp::padrao());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
