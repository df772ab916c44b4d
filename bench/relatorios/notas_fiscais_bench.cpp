// "Notas fiscais de vendas" over the busy shop's year: 200,000 notes (their XML already purged, as
// the clean-up leaves old ones), one every 157 seconds, every tenth an NF-e, every 25th cancelled.
// The controller's filtering up to the swapped rows, the screen's filtering up to its window
// painted with the rows, and the repository read alone, each against the statements the filtering runs stepped
// bare; the longest gap of a 5 ms UI-thread timer meanwhile.
#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QListView>

#include "modules/nota_fiscal/nota_fiscal_repository_local.h"
#include "modules/relatorios/components/relatorio_frame.h"
#include "modules/relatorios/submodules/notas_fiscais/notas_fiscais_rel_controller.h"
#include "modules/relatorios/submodules/notas_fiscais/notas_fiscais_rel_page.h"
#include "shared/components/filtros/filtro_periodo_controller.h"
#include "../loja_movimentada.h"
#include "relatorios_bench_apoio.h"

namespace {

using namespace relatorios_bench;

constexpr int kNotas = 200000;

void construirNotas(sqlite3* h)
{
    Stmt nota(h, LojaMovimentada::insercao(h, QStringLiteral("nota_fiscal"),
                                           {"id_nota_fiscal", "data_hora_criado", "modelo", "chave_acesso", "serie", "numero",
                                            "data_hora_emissao", "cnf", "valor_total", "situacao", "id_dispositivo"})
                     .constData());
    for (int i = 1; i <= kNotas; ++i) {
        const QString quando = DbTime::toText(LojaMovimentada::inicioDoAno().addSecs(qint64(i) * 157));
        nota.t(1, QStringLiteral("nf-%1").arg(i))
            .t(2, quando)
            .t(3, i % 10 == 0 ? QStringLiteral("55") : QStringLiteral("65"))
            .t(4, QStringLiteral("3525011122233300018165002%1").arg(i, 19, 10, QLatin1Char('0')))
            .d(5, 2 + i % 3)
            .d(6, i)
            .t(7, quando)
            .t(8, QStringLiteral("12345678"))
            .d(9, 10 + i % 90)
            .d(10, i % 25 == 0 ? 3 : 1)
            .t(11, LojaMovimentada::kDispositivoA)
            .run();
    }
}

void abrirNotas() { LojaMovimentada::abrir({{QStringLiteral("notas_fiscais"), &construirNotas}}); }

std::shared_ptr<NotasFiscaisRelController> controlador()
{
    return std::make_shared<NotasFiscaisRelController>(std::make_shared<NotaFiscalRepositoryLocal>(), nullptr, nullptr);
}

void BM_NotasFiscais_Filtrar(benchmark::State& state)
{
    abrirNotas();
    auto c = controlador();
    qint64 maior = 0;
    for (auto _ : state) {
        maior = std::max(maior, rodarMedindo(c->filtrar(false, LojaMovimentada::inicioDoAno(), LojaMovimentada::fimDoAno(), std::nullopt,
                                                        std::nullopt, EnumNotasFiscaisOrdenacao::porData)));
        if (c->qtdNotasFiscais() != kNotas) state.SkipWithError("not every note");
    }
    state.counters["linhas"] = c->qtdNotasFiscais();
    state.counters["longest_gap_ms"] = static_cast<double>(maior);
}

// The screen's "Filtrar" in a shown 1280x720 window: the same filtering, the rows handed to the
// frame's list, then the window painted with them.
void BM_NotasFiscais_FiltrarTela(benchmark::State& state)
{
    abrirNotas();
    NotasFiscaisRelPage page(controlador(), std::nullopt, {});
    page.periodo().setDataHoraInicial(LojaMovimentada::inicioDoAno());
    page.periodo().setDataHoraFinal(LojaMovimentada::fimDoAno());
    page.resize(1280, 720);
    page.show();
    QCoreApplication::processEvents();
    qint64 maior = 0;
    for (auto _ : state) {
        maior = std::max(maior, rodarMedindo(page.aplicarFiltros()));
        QCoreApplication::processEvents();
        page.repaint();
        if (page.frame()->lista()->model()->rowCount() != kNotas) state.SkipWithError("not every row");
    }
    state.counters["linhas"] = page.frame()->lista()->model()->rowCount();
    state.counters["longest_gap_ms"] = static_cast<double>(maior);
    // The filtered year as the screen shows it, for a look.
    if (const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR"); !dir.isEmpty()) {
        for (const QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
            page.resize(tamanho);
            QElapsedTimer t;
            t.start();
            esperarEventos([&] { return t.elapsed() > 200; });
            page.grab().save(dir + QStringLiteral("/notas_fiscais_ano_%1.png").arg(tamanho.width()));
        }
    }
}

void consultar()
{
    NotaFiscalRepositoryLocal().getLinhasByFilters(LojaMovimentada::inicioDoAno(), LojaMovimentada::fimDoAno(), {}, std::nullopt,
                                                   EnumOrdenacaoNotaFiscal::porData, false);
}

void BM_NotasFiscais_Leitura(benchmark::State& state)
{
    abrirNotas();
    for (auto _ : state) consultar();
}

void BM_NotasFiscais_SqlCru(benchmark::State& state)
{
    abrirNotas();
    passoCru(state, statements(&consultar));
}

}  // namespace

BENCHMARK(BM_NotasFiscais_Filtrar)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.1);
BENCHMARK(BM_NotasFiscais_FiltrarTela)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.1);
BENCHMARK(BM_NotasFiscais_Leitura)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.1);
BENCHMARK(BM_NotasFiscais_SqlCru)->Unit(benchmark::kMillisecond);
