// The sales reports over the busy shop's year against the statements they run, stepped bare:
// each report's filtering up to the swapped rows (query, mapping, folded sort keys and totals
// off the UI thread) with the longest gap of a 5 ms UI-thread timer meanwhile; and whether the
// period is searched through idx_venda_data_hora_criado.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/relatorios/submodules/evolucao_vendas/evolucao_vendas_controller.h"
#include "modules/relatorios/submodules/margem_bruta_sobre_vendas/margem_bruta_sobre_vendas_controller.h"
#include "modules/relatorios/submodules/vendas/vendas_rel_controller.h"
#include "modules/relatorios/submodules/vendas_por_produto/vendas_por_produto_controller.h"
#include "../loja_movimentada.h"
#include "relatorios_bench_apoio.h"

namespace {

using namespace relatorios_bench;

std::shared_ptr<IVendaService> vendas()
{
    VendaService::Dependencias d;
    d.repository = std::make_shared<VendaRepositoryLocal>();
    d.contas = std::make_shared<ContaPagarReceberService>();
    return std::make_shared<VendaService>(std::move(d));
}

VendaSimpleFiltro filtroVendas()
{
    VendaSimpleFiltro f;
    f.inicio = LojaMovimentada::inicioDoAno();
    f.fim = LojaMovimentada::fimDoAno();
    f.situacao = EnumVendaSituacao::ativa;
    f.somenteNegociacaoQueContemItens = true;
    return f;
}

VendasFiltroRelatorio filtroAno()
{
    VendasFiltroRelatorio f;
    f.inicio = LojaMovimentada::inicioDoAno();
    f.fim = LojaMovimentada::fimDoAno();
    return f;
}

void BM_Vendas_Filtrar(benchmark::State& state)
{
    LojaMovimentada::abrir();
    VendasRelController c(vendas(), {});
    qint64 maior = 0;
    for (auto _ : state) {
        maior = std::max(maior, rodarMedindo(c.filtrar(LojaMovimentada::inicioDoAno(), LojaMovimentada::fimDoAno(), EnumTipoVendaFiltro::qualquer,
                                                       EnumVendaSituacao::ativa)));
        if (c.qtdVendas() < LojaMovimentada::kVendas / 2) state.SkipWithError("too few rows");
    }
    state.counters["linhas"] = c.qtdVendas();
    state.counters["longest_gap_ms"] = static_cast<double>(maior);
}

void BM_Vendas_SqlCru(benchmark::State& state)
{
    LojaMovimentada::abrir();
    passoCru(state, statements([] { VendaRepositoryLocal().getVendasSimple(filtroVendas()); }));
}

template <typename C>
void porProduto(benchmark::State& state, VendasPorProdutoConsulta::Ordem ordem, bool custoDaVenda)
{
    LojaMovimentada::abrir();
    RelatorioPorProdutoController::Ambiente a;
    auto repo = std::make_shared<VendaRepositoryLocal>();
    a.consulta = [repo](const VendasFiltroRelatorio& f, bool custo) { return repo->getVendasPorProduto(f, custo); };
    C c(std::move(a));
    qint64 maior = 0;
    for (auto _ : state) {
        maior = std::max(maior, rodarMedindo(c.filtrar(LojaMovimentada::inicioDoAno(), LojaMovimentada::fimDoAno(), nullptr, nullptr,
                                                       std::nullopt, std::nullopt, ordem, true, custoDaVenda, std::nullopt)));
    }
    state.counters["linhas"] = static_cast<double>(c.vendasPorProdutoItems().size());
    state.counters["longest_gap_ms"] = static_cast<double>(maior);
}

void BM_VendasPorProduto_Filtrar(benchmark::State& state)
{
    porProduto<VendasPorProdutoController>(state, VendasPorProdutoConsulta::Ordem::descricao, true);
}

void BM_VendasPorProduto_SqlCru(benchmark::State& state)
{
    LojaMovimentada::abrir();
    passoCru(state, statements([] { VendaRepositoryLocal().getVendasPorProduto(filtroAno(), true); }));
}

void BM_MargemBruta_Filtrar(benchmark::State& state)
{
    porProduto<MargemBrutaSobreVendasController>(state, VendasPorProdutoConsulta::Ordem::margemBruta, false);
}

void BM_MargemBruta_SqlCru(benchmark::State& state)
{
    LojaMovimentada::abrir();
    passoCru(state, statements([] { VendaRepositoryLocal().getVendasPorProduto(filtroAno(), false); }));
}

void BM_Evolucao_Filtrar(benchmark::State& state)
{
    LojaMovimentada::abrir();
    EvolucaoVendasController c(std::make_shared<EvolucaoVendasService>(std::make_shared<VendaRepositoryLocal>()));
    qint64 maior = 0;
    for (auto _ : state)
        maior = std::max(maior, rodarMedindo(c.filtrar(LojaMovimentada::inicioDoAno(), LojaMovimentada::fimDoAno(), 0, 0, 23)));
    state.counters["linhas"] = static_cast<double>(c.vendasPorHora().size());
    state.counters["longest_gap_ms"] = static_cast<double>(maior);
}

void BM_Evolucao_SqlCru(benchmark::State& state)
{
    LojaMovimentada::abrir();
    passoCru(state, statements([] {
        VendaRepositoryLocal r;
        for (int g = 0; g < 4; ++g) r.getEvolucaoVendas(filtroAno(), g, 0, 0, 23);
    }));
}

// 1 when every report statement searches the period through the creation-time index.
void BM_PlanoUsaIndiceDoPeriodo(benchmark::State& state)
{
    LojaMovimentada::abrir();
    QList<QByteArray> sqls = statements([] {
        VendaRepositoryLocal r;
        r.getVendasSimple(filtroVendas());
        r.getVendasPorProduto(filtroAno(), true);
        r.getEvolucaoVendas(filtroAno(), 0, 0, 0, 23);
    });
    sqlite3* h = SQFLiteHelper::getDb()->handle();
    int usam = 0, total = 0;
    for (auto _ : state) {
        usam = total = 0;
        for (const QByteArray& s : sqls) {
            if (!s.trimmed().toUpper().startsWith("SELECT") || s.contains("COUNT(*)")) continue;
            Stmt plano(h, ("EXPLAIN QUERY PLAN " + s).constData());
            QByteArray texto;
            while (sqlite3_step(plano.s) == SQLITE_ROW) texto += reinterpret_cast<const char*>(sqlite3_column_text(plano.s, 3)) + QByteArray("\n");
            ++total;
            if (texto.contains("idx_venda_data_hora_criado")) ++usam;
            else fprintf(stderr, "plano sem o índice:\n%s\n", texto.constData());
        }
    }
    state.counters["consultas"] = total;
    state.counters["usam_indice"] = usam;
}

}  // namespace

// The SQL baselines read the file once before timing (to learn the statements); the filters
// get the same warm page cache.
BENCHMARK(BM_Vendas_Filtrar)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.1);
BENCHMARK(BM_Vendas_SqlCru)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VendasPorProduto_Filtrar)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.1);
BENCHMARK(BM_VendasPorProduto_SqlCru)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MargemBruta_Filtrar)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.1);
BENCHMARK(BM_MargemBruta_SqlCru)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Evolucao_Filtrar)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.1);
BENCHMARK(BM_Evolucao_SqlCru)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanoUsaIndiceDoPeriodo)->Iterations(1);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    SQFLiteHelper::closeDb();
    return 0;
}
