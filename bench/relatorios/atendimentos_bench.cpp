// The commissions and service fees reports over the busy shop's year, against the statements
// they run stepped bare: 20 attendants on the sales and on a quarter of the items, and 300,000
// fee rows (two of three selected) on 100,000 table and tab attendances. Also the plans of both
// statements for the finishing-time bounds.
#include <benchmark/benchmark.h>

#include "modules/relatorios/submodules/comissoes/comissoes_rel_controller.h"
#include "modules/relatorios/submodules/taxas_por_atendimento/taxas_por_atendimento_controller.h"
#include "../loja_movimentada.h"
#include "relatorios_bench_apoio.h"

namespace {

using namespace relatorios_bench;

// The SQL below repeats this number as the literal 20 in its modulos. Change them together, or
// sales will point to operators that do not exist or leave some without sales.
constexpr int kAtendentes = 20;

// The item triggers move stock on every update: set aside while the attendants are written.
void semGatilhosDeItem(sqlite3* h, const std::function<void()>& trabalho)
{
    // Both texts are copied, because SQLite's column pointers stop being valid at the next step of
    // the statement.
    std::vector<std::pair<QByteArray, QByteArray>> gatilhos;  // name, statement
    {
        // The reading statement lives in its own block so that it is gone before the first DROP
        // TRIGGER: SQLite refuses to drop schema objects while a statement on the connection is
        // still reading.
        Stmt q(h, "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'venda_item'");
        while (sqlite3_step(q.s) == SQLITE_ROW)
            gatilhos.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q.s, 0)),
                                  reinterpret_cast<const char*>(sqlite3_column_text(q.s, 1)));
    }
    for (const auto& g : gatilhos) LojaMovimentada::exec(h, ("DROP TRIGGER " + g.first).constData());
    trabalho();
    // Runs the saved CREATE TRIGGER texts unchanged, so item updates made after this point move
    // stock again.
    for (const auto& g : gatilhos) LojaMovimentada::exec(h, g.second.constData());
}

// The order matters: operators come first, then the sales and items that name them, then the
// attendances, and last the fees, which are selected from the attendances just written.
void construirAtendimentos(sqlite3* h)
{
    // The numbers in the binding chain below are positions in this column list, so a column added
    // in the middle shifts those after it.
    Stmt op(h, LojaMovimentada::insercao(h, QStringLiteral("operador"), {"id_operador", "data_hora_criado", "nome", "login", "senha", "funcao",
                                                                         "comissao_percentual"})
                   .constData());
    // Names alternate between an accented capital and a plain lower-case initial, which gives a
    // sort by name something to fold. Commission runs from 3 to 7 percent: operator 6 is "Garçom
    // 6" with 4.
    for (int i = 0; i < kAtendentes; ++i)
        op.t(1, QStringLiteral("op-%1").arg(i))
            .t(2, DbTime::toText(LojaMovimentada::inicioDoAno()))
            .t(3, QStringLiteral("%1 %2").arg(i % 2 ? QStringLiteral("atendente") : QStringLiteral("Garçom")).arg(i))
            .t(4, QStringLiteral("op%1").arg(i))
            .t(5, QStringLiteral("x"))
            .d(6, i == 0 ? 0 : 2)
            .d(7, 3 + i % 5)
            .run();
    // Sale code 41 goes to op-1. Consecutive codes reach all twenty operators, which the row check
    // in the commissions benchmark relies on.
    LojaMovimentada::exec(h, "UPDATE venda SET id_operador = 'op-' || (codigo_venda % 20)");
    semGatilhosDeItem(h, [h] {
        // Item percentages cycle through 0, 2.5, 5 and 7.5. An item has its own operator only when
        // its rowid divides by 4, and such rowids modulo 20 give just op-0, op-4, op-8, op-12 and
        // op-16; the rest stay NULL.
        LojaMovimentada::exec(h, "UPDATE venda_item SET comissao_percentual = 2.5 * (rowid % 4), "
                                 "taxa_servico_reais_operacao = valor_total_operacao / 10, "
                                 "id_operador = CASE WHEN rowid % 4 = 0 THEN 'op-' || (rowid % 20) END");
    });
    // Every other sale was a table (even codes) or a tab, with a fee, a cover and a tip not taken.
    LojaMovimentada::exec(h, "INSERT INTO venda_atendimento (id_venda_atendimento, data_hora_criado, id_venda, id_mesa_config, "
                             "id_comanda_config, identificador) SELECT 'at-' || id_venda, data_hora_criado, id_venda, "
                             "CASE WHEN codigo_venda % 2 = 0 THEN 'mesa-' || (codigo_venda % 30) END, "
                             "CASE WHEN codigo_venda % 2 = 1 THEN 'comanda-' || (codigo_venda % 200) END, "
                             "CAST(codigo_venda % 200 AS TEXT) FROM venda WHERE rowid % 2 = 0");
    // The cross join with k makes three fees per attendance. For a net sale of 80 they are 8 (ten
    // percent), 5 and 5, and the third is left unselected. The k.n in the id keeps the three keys
    // apart.
    LojaMovimentada::exec(h, "INSERT INTO venda_taxa_servico (id_venda_taxa_servico, data_hora_criado, id_venda, id_taxa_servico, nome, tipo, "
                             "valor, valor_total, selecionada) "
                             "SELECT 'ts-' || k.n || '-' || a.id_venda, a.data_hora_criado, a.id_venda, 'taxa-' || k.n, "
                             "CASE k.n WHEN 0 THEN 'Serviço 10%' WHEN 1 THEN 'Couvert' ELSE 'Gorjeta' END, CASE k.n WHEN 0 THEN 1 ELSE 2 END, "
                             "CASE k.n WHEN 0 THEN 10 ELSE 5 END, CASE k.n WHEN 0 THEN v.valor_total_liquido / 10 ELSE 5 END, "
                             "CASE WHEN k.n < 2 THEN 1 ELSE 0 END FROM venda_atendimento a JOIN venda v ON v.id_venda = a.id_venda "
                             "CROSS JOIN (SELECT 0 AS n UNION ALL SELECT 1 UNION ALL SELECT 2) k");
}

// The benchmarks of this group all open the shop through here, so the filtering, the bare
// statements and the plans see the same rows.
void abrir() { LojaMovimentada::abrir({{QStringLiteral("atendimentos"), &construirAtendimentos}}); }

// The result is dropped: the call exists so that its statements can be collected. The year's end
// is passed before its start, as in the controller's filtering, while the fees call below passes
// the start first.
void comissoesDoAno(const IComissoesRelService& s)
{
    s.getComissoes(true, LojaMovimentada::fimDoAno(), LojaMovimentada::inicioDoAno(), std::nullopt, std::nullopt,
                   EnumTipoComissaoRel::valorVendido);
}

void taxasDoAno(const ITaxasPorAtendimentoService& s)
{
    s.getTaxasPorAtendimento(LojaMovimentada::inicioDoAno(), LojaMovimentada::fimDoAno(), std::nullopt);
}

// One controller serves all iterations, so each pass replaces the rows of the one before, as
// repeated filtering does. The arguments have to match those of comissoesDoAno for the bare time
// to be comparable.
void BM_Comissoes_Filtrar(benchmark::State& state)
{
    abrir();
    ComissoesRelController c(std::make_shared<ComissoesRelService>(), {});
    qint64 maior = 0;
    for (auto _ : state)
        maior = std::max(maior, rodarMedindo(c.filtrar(true, LojaMovimentada::fimDoAno(), LojaMovimentada::inicioDoAno(), std::nullopt,
                                                       EnumOrdenacaoComissaoRel::comissao, std::nullopt, EnumTipoComissaoRel::valorVendido)));
    // A missing attendant means the seed or the query changed, and the run is reported as an error
    // instead of as a fast time.
    if (c.comissoes().size() != kAtendentes) state.SkipWithError("an attendant is missing");
    state.counters["linhas"] = static_cast<double>(c.comissoes().size());
    state.counters["longest_gap_ms"] = static_cast<double>(maior);
}

void BM_Comissoes_SqlCru(benchmark::State& state)
{
    abrir();
    passoCru(state, statements([] { comissoesDoAno(ComissoesRelService()); }));
}

void BM_Taxas_Filtrar(benchmark::State& state)
{
    abrir();
    TaxasPorAtendimentoController c(std::make_shared<TaxasPorAtendimentoService>(), {});
    qint64 maior = 0;
    for (auto _ : state)
        maior = std::max(maior, rodarMedindo(c.filtrar(LojaMovimentada::inicioDoAno(), LojaMovimentada::fimDoAno(), std::nullopt)));
    // Two of every three fees are selected, about 200,000 of the 300,000, so this floor catches an
    // empty or badly cut result without fixing the exact count.
    if (c.qtd() < 150000) state.SkipWithError("too few rows");
    state.counters["linhas"] = c.qtd();
    state.counters["longest_gap_ms"] = static_cast<double>(maior);
}

void BM_Taxas_SqlCru(benchmark::State& state)
{
    abrir();
    passoCru(state, statements([] { taxasDoAno(TaxasPorAtendimentoService()); }));
}

// 1 per statement whose finishing-time bounds are searched through idx_venda_aberta; the
// plans are printed either way.
void BM_PlanoAtendimentos(benchmark::State& state)
{
    abrir();
    // Both reports run once here, before the loop, and the plans are then asked for the collected
    // texts.
    const QList<QByteArray> sqls = statements([] {
        comissoesDoAno(ComissoesRelService());
        taxasDoAno(TaxasPorAtendimentoService());
    });
    int usam = 0;
    for (auto _ : state) {
        // Reset per pass, so the counter is a number of statements and does not grow with the
        // iterations.
        usam = 0;
        for (const QByteArray& s : sqls) {
            const QByteArray p = plano(s);
            // A statement counts once, even when its plan names the index on several lines.
            if (p.contains("idx_venda_aberta")) ++usam;
            fprintf(stderr, "%s\n%s\n", s.left(60).constData(), p.constData());
        }
    }
    // Read the two counters together: usam_indice below consultas means that some statement no
    // longer uses the index.
    state.counters["consultas"] = sqls.size();
    state.counters["usam_indice"] = usam;
}

}  // namespace

// Real time, because the filtering works off the UI thread and the CPU time of the calling thread
// would leave that work out. The bare statements keep the default CPU time.
BENCHMARK(BM_Comissoes_Filtrar)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Comissoes_SqlCru)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Taxas_Filtrar)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Taxas_SqlCru)->Unit(benchmark::kMillisecond);
// The plan is the result here, not the time, so a single pass is enough.
BENCHMARK(BM_PlanoAtendimentos)->Iterations(1);
