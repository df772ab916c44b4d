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
#include "modules/estoque/submodules/balanco_estoque/repositories/balanco_estoque_repository_local.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/relatorios/submodules/estoque/estoque_rel_controller.h"
#include "modules/relatorios/submodules/estoque_balanco/estoque_balanco_controller.h"
#include "modules/relatorios/submodules/estoque_minimo/estoque_minimo_controller.h"
#include "modules/relatorios/submodules/evolucao_vendas/evolucao_vendas_controller.h"
#include "utilvano/extensions/string_extension.h"
#include "modules/relatorios/submodules/margem_bruta_sobre_vendas/margem_bruta_sobre_vendas_controller.h"
#include "modules/relatorios/submodules/vendas/vendas_rel_controller.h"
#include "modules/relatorios/submodules/vendas_por_produto/vendas_por_produto_controller.h"
#include "modules/administrativo/financeiro_config/financeiro_config_repository_local.h"
#include "modules/conta_pagar_receber/stores/recebimento_pagamento_store.h"
#include "modules/pdv/submodules/sangria/sangria_repository_local.h"
#include "modules/pdv/submodules/suprimento/suprimento_repository_local.h"
#include "modules/relatorios/submodules/contas_receber/contas_receber_controller.h"
#include "modules/relatorios/submodules/totais_por_forma_pagamento/totais_por_forma_pagamento_rel_controller.h"
#include "modules/relatorios/submodules/totais_por_forma_pagamento/totais_por_forma_pagamento_rel_service.h"
#include "../loja_movimentada.h"
#include "relatorios_bench_apoio.h"

namespace {

using namespace relatorios_bench;

// Sets the repository and the accounts service and leaves the other dependencies at their
// defaults. A filtering path that starts to need another one has to get it here.
std::shared_ptr<IVendaService> vendas()
{
    VendaService::Dependencias d;
    d.repository = std::make_shared<VendaRepositoryLocal>();
    d.contas = std::make_shared<ContaPagarReceberService>();
    return std::make_shared<VendaService>(std::move(d));
}

// Shared by the bare statement and the plan check. Period and situation repeat what
// BM_Vendas_Filtrar passes to the controller; if one side changes, the two times stop describing
// the same query.
VendaSimpleFiltro filtroVendas()
{
    VendaSimpleFiltro f;
    f.inicio = LojaMovimentada::inicioDoAno();
    f.fim = LojaMovimentada::fimDoAno();
    f.situacao = EnumVendaSituacao::ativa;
    f.somenteNegociacaoQueContemItens = true;
    return f;
}

// Sets the period alone and leaves the other criteria at their defaults, to match the empty
// filters given to the product and evolution controllers.
VendasFiltroRelatorio filtroAno()
{
    VendasFiltroRelatorio f;
    f.inicio = LojaMovimentada::inicioDoAno();
    f.fim = LojaMovimentada::fimDoAno();
    return f;
}

void BM_Vendas_Filtrar(benchmark::State& state)
{
    // Opening stays outside the timed loop. The library may call a benchmark function several
    // times while it settles on an iteration count, so this line can run more than once per
    // result.
    LojaMovimentada::abrir();
    VendasRelController c(vendas(), {});
    qint64 maior = 0;
    for (auto _ : state) {
        // The measuring helper returns the longest timer gap of one filtering, and the maximum
        // over the passes is what gets reported.
        maior = std::max(maior, rodarMedindo(c.filtrar(LojaMovimentada::inicioDoAno(), LojaMovimentada::fimDoAno(), EnumTipoVendaFiltro::qualquer,
                                                       EnumVendaSituacao::ativa)));
        // Half of the shop's sales is a deliberately loose floor: it tells an empty or truncated
        // result from a real one and still leaves room for sales that the filter excludes.
        if (c.qtdVendas() < LojaMovimentada::kVendas / 2) state.SkipWithError("too few rows");
    }
    state.counters["linhas"] = c.qtdVendas();
    state.counters["longest_gap_ms"] = static_cast<double>(maior);
}

void BM_Vendas_SqlCru(benchmark::State& state)
{
    LojaMovimentada::abrir();
    // The repository call runs to reveal its SQL, which is then stepped without mapping. The
    // difference from BM_Vendas_Filtrar is the cost of mapping, sorting, totals and the hand-over
    // between threads.
    passoCru(state, statements([] { VendaRepositoryLocal().getVendasSimple(filtroVendas()); }));
}

// Shared body of the two per-product reports. C needs a constructor from the Ambiente, the long
// filtrar below and vendasPorProdutoItems. The reports differ in the order and in custoDaVenda,
// which is also passed on to the query.
template <typename C>
void porProduto(benchmark::State& state, VendasPorProdutoConsulta::Ordem ordem, bool custoDaVenda)
{
    LojaMovimentada::abrir();
    RelatorioPorProdutoController::Ambiente a;
    auto repo = std::make_shared<VendaRepositoryLocal>();
    // The lambda holds its own reference to the repository, so the repository lives as long as the
    // controller can still call the query, whichever thread that happens on.
    a.consulta = [repo](const VendasFiltroRelatorio& f, bool custo) { return repo->getVendasPorProduto(f, custo); };
    C c(std::move(a));
    qint64 maior = 0;
    for (auto _ : state) {
        // The null and empty arguments leave the report unrestricted within the year, as filtroAno
        // does for the bare statement.
        maior = std::max(maior, rodarMedindo(c.filtrar(LojaMovimentada::inicioDoAno(), LojaMovimentada::fimDoAno(), nullptr, nullptr,
                                                       std::nullopt, std::nullopt, ordem, true, custoDaVenda, std::nullopt)));
    }
    // There is no row check in this body, so this counter is where an empty report would show.
    state.counters["linhas"] = static_cast<double>(c.vendasPorProdutoItems().size());
    state.counters["longest_gap_ms"] = static_cast<double>(maior);
}

void BM_VendasPorProduto_Filtrar(benchmark::State& state)
{
    // The true here and the true in BM_VendasPorProduto_SqlCru choose the same variant of the
    // query and have to change together.
    porProduto<VendasPorProdutoController>(state, VendasPorProdutoConsulta::Ordem::descricao, true);
}

void BM_VendasPorProduto_SqlCru(benchmark::State& state)
{
    LojaMovimentada::abrir();
    passoCru(state, statements([] { VendaRepositoryLocal().getVendasPorProduto(filtroAno(), true); }));
}

void BM_MargemBruta_Filtrar(benchmark::State& state)
{
    // Same pairing as above with false, the variant that BM_MargemBruta_SqlCru steps.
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
    // The controller reaches the repository through the real service, so the measured time
    // includes the service's own work.
    EvolucaoVendasController c(std::make_shared<EvolucaoVendasService>(std::make_shared<VendaRepositoryLocal>()));
    qint64 maior = 0;
    for (auto _ : state)
        maior = std::max(maior, rodarMedindo(c.filtrar(LojaMovimentada::inicioDoAno(), LojaMovimentada::fimDoAno(), 0, 0, 23)));
    // Counts the hourly rows only. The report's other groupings do not show in this number.
    state.counters["linhas"] = static_cast<double>(c.vendasPorHora().size());
    state.counters["longest_gap_ms"] = static_cast<double>(maior);
}

void BM_Evolucao_SqlCru(benchmark::State& state)
{
    LojaMovimentada::abrir();
    // Four repository calls, one for each g from 0 to 3, are collected as one baseline, with the
    // same 0, 0 and 23 that the controller gets. Stepping a single grouping would make the
    // filtering look slower than it is.
    passoCru(state, statements([] {
        VendaRepositoryLocal r;
        for (int g = 0; g < 4; ++g) r.getEvolucaoVendas(filtroAno(), g, 0, 0, 23);
    }));
}

// 20,000 store-credit instalments of 2,000 customers over the year's sales, 8,000 of them settled,
// and the one financial settings row.
constexpr int kContas = 20000;
// A named seed that the receivables benchmarks hand to the shop. Customers go in before the
// instalments that refer to them, and each settlement is written right after its instalment.
const LojaMovimentada::Parte kContasReceber{QStringLiteral("contas_receber"), [](sqlite3* h) {
    using LojaMovimentada::insercao;
    Stmt cliente(h, insercao(h, QStringLiteral("cliente"), {"id_cliente", "data_hora_criado", "nome"}).constData());
    // Capitals, lower case and accented initials are mixed on purpose. In plain byte order
    // "Ângela" would come after "bruno" and "Carlos" before it, so the sort by customer has real
    // folding to do.
    const QStringList nomes{QStringLiteral("Ângela"), QStringLiteral("bruno"), QStringLiteral("Érica"), QStringLiteral("Carlos"),
                            QStringLiteral("íris"), QStringLiteral("Otávio")};
    // Customer 7 is "bruno 7": the name repeats every six customers and the number keeps it
    // distinct.
    for (int c = 0; c < 2000; ++c)
        cliente.t(1, QStringLiteral("cli-%1").arg(c)).t(2, DbTime::toText(LojaMovimentada::inicioDoAno()))
            .t(3, QStringLiteral("%1 %2").arg(nomes[c % nomes.size()]).arg(c)).run();
    Stmt conta(h, insercao(h, QStringLiteral("conta_pagar_receber"), {"id_conta_pagar_receber", "data_hora_criado", "tipo_conta", "id_cliente",
                                                                     "id_venda", "positiva_negativa", "valor", "vencimento", "documento"})
                      .constData());
    Stmt recebimento(h, insercao(h, QStringLiteral("recebimento_pagamento"),
                                 {"id_recebimento_pagamento", "data_hora_criado", "id_venda", "id_conta_pagar_receber", "valor", "carencia",
                                  "tipo_juros", "juros_percentual", "multa_percentual", "data_liquidacao", "valor_liquidado"})
                            .constData());
    for (int i = 0; i < kContas; ++i) {
        // Steps of 1570 seconds put the last instalment about 363 days after the start, so all
        // 20,000 are created inside the filtered year.
        const QDateTime criado = LojaMovimentada::inicioDoAno().addSecs(static_cast<qint64>(i) * 1570);
        const QString id = QStringLiteral("cpr-%1").arg(i);
        // Each customer gets ten instalments, on every tenth sale. Instalment 6 belongs to cli-6
        // and sale v60, is worth 26 and falls due 30 days after its creation.
        conta.t(1, id).t(2, DbTime::toText(criado)).d(3, 0).t(4, QStringLiteral("cli-%1").arg(i % 2000)).t(5, QStringLiteral("v%1").arg(i * 10))
            .d(6, 1).d(7, 20 + i % 180).t(8, DbTime::toText(criado.addDays(30))).t(9, QStringLiteral("%1/1").arg(i)).run();
        // Two of every five are settled, 8,000 in all, in full and ten days before they fall due.
        // Instalment 6 qualifies (6 % 5 is 1), and its payment of 26 refers to sale v61, the one
        // after the sale of the instalment.
        if (i % 5 < 2)
            recebimento.t(1, QStringLiteral("rp-%1").arg(i)).t(2, DbTime::toText(criado.addDays(20))).t(3, QStringLiteral("v%1").arg(i * 10 + 1))
                .t(4, id).d(5, 20 + i % 180).d(6, 0).d(7, 0).d(8, 1).d(9, 2).t(10, DbTime::toText(criado.addDays(20))).d(11, 20 + i % 180).run();
    }
    Stmt config(h, insercao(h, QStringLiteral("financeiro_config"), {"id_financeiro_config", "data_hora_criado", "tipo_juros", "juros_percentual",
                                                                    "multa_percentual", "carencia"})
                       .constData());
    // The single settings row that the controller's financeiroConfig reads through getFirst.
    config.t(1, QStringLiteral("fc")).t(2, DbTime::toText(LojaMovimentada::inicioDoAno())).d(3, 0).d(4, 1).d(5, 2).d(6, 0).run();
}};

// Qualquer keeps both open and settled instalments, so the settlement columns are exercised too.
// The bare, the mapping-only and the plan benchmarks share this filter.
ContasReceberFiltro filtroContas()
{
    ContasReceberFiltro f;
    f.inicio = LojaMovimentada::inicioDoAno();
    f.fim = LojaMovimentada::fimDoAno();
    f.situacao = ContasReceberSituacao::Qualquer;
    return f;
}

void BM_ContasReceber_Filtrar(benchmark::State& state)
{
    LojaMovimentada::abrir({kContasReceber});
    ContasReceberController::Ambiente a;
    // The settings are read through the repository whenever the controller asks for them, so that
    // lookup is part of the filtering's time and not of the bare statement's.
    a.financeiroConfig = [] { return FinanceiroConfigRepositoryLocal().getFirst(); };
    ContasReceberController c(std::make_shared<ContasReceberService>(std::make_shared<ContasReceberRepositoryLocal>()), std::move(a));
    qint64 maior = 0;
    for (auto _ : state) {
        // The same year and situation as filtroContas, plus the sort by customer, which the bare
        // statement is not asked for.
        maior = std::max(maior, rodarMedindo(c.filtrar(LojaMovimentada::inicioDoAno(), LojaMovimentada::fimDoAno(), std::nullopt,
                                                       EnumTipoPeriodo::emissao, ContasReceberSituacao::Qualquer,
                                                       ContasReceberOrdenacao::Cliente, true)));
        // Fewer than 10,000 of the 20,000 seeded instalments means that the seed or the period no
        // longer matches.
        if (c.contasReceber().size() < kContas / 2) state.SkipWithError("too few rows");
    }
    state.counters["linhas"] = static_cast<double>(c.contasReceber().size());
    state.counters["longest_gap_ms"] = static_cast<double>(maior);
}

void BM_ContasReceber_SqlCru(benchmark::State& state)
{
    LojaMovimentada::abrir({kContasReceber});
    passoCru(state, statements([] { ContasReceberRepositoryLocal().getContasReceber(filtroContas()); }));
}

// The query's rows mapped to records, without the stores: how the filtering's time divides.
void BM_ContasReceber_Leitura(benchmark::State& state)
{
    LojaMovimentada::abrir({kContasReceber});
    ContasReceberRepositoryLocal repo;
    size_t n = 0;
    for (auto _ : state) {
        // Restarted per pass, so the counter holds the rows of one reading. The callback drops
        // each record at once, which leaves out the cost of keeping 20,000 of them.
        n = 0;
        repo.forEachContaReceber(filtroContas(), [&n](ContasReceberDto&&) { ++n; });
    }
    state.counters["linhas"] = static_cast<double>(n);
}

// The totals combine three sources of cash operations: supplies, withdrawals and sales. The
// filtering and its baseline both build the service here, so a source added to the list enters
// both.
std::shared_ptr<ITotaisPorFormaPagamentoRelService> totaisService()
{
    return std::make_shared<TotaisPorFormaPagamentoRelService>(std::vector<std::shared_ptr<IFechamentoCaixaOperacao>>{
        std::make_shared<SuprimentoRepositoryLocal>(), std::make_shared<SangriaRepositoryLocal>(), std::make_shared<VendaRepositoryLocal>()});
}

void BM_TotaisFormaPagamento_Filtrar(benchmark::State& state)
{
    LojaMovimentada::abrir();
    TotaisPorFormaPagamentoRelController c(totaisService(), {});
    qint64 maior = 0;
    for (auto _ : state)
        maior = std::max(maior, rodarMedindo(c.filtrar(LojaMovimentada::inicioDoAno(), LojaMovimentada::fimDoAno())));
    // The controller's rows are payment forms, a handful. Adding up the operations inside them
    // gives a count that reflects the amount of data handled.
    size_t ops = 0;
    for (const auto& t : c.totaisPorFormaPagamento()) ops += t.operacoes.size();
    state.counters["linhas"] = static_cast<double>(ops);
    state.counters["longest_gap_ms"] = static_cast<double>(maior);
}

void BM_TotaisFormaPagamento_SqlCru(benchmark::State& state)
{
    LojaMovimentada::abrir();
    // The service is built inside the lambda and queries its sources in turn, so the statements of
    // all three end up in the baseline.
    passoCru(state, statements([] { totaisService()->get(LojaMovimentada::inicioDoAno(), LojaMovimentada::fimDoAno(), std::nullopt); }));
}

// The receivables' plan for the year by creation time (printed: which index, if any, it takes).
void BM_PlanoContasReceber(benchmark::State& state)
{
    LojaMovimentada::abrir({kContasReceber});
    QVariantList args;
    // The text comes with its arguments in args, in placeholder order. It is the repository's own
    // SQL, so the plan follows changes made there.
    const QString sql = ContasReceberRepositoryLocal::sqlContasReceber(filtroContas(), args);
    sqlite3* h = SQFLiteHelper::getDb()->handle();
    QByteArray texto;
    for (auto _ : state) {
        texto.clear();
        // SQLite answers with one row per plan step instead of running the query. The fourth
        // column, index 3, is the readable description collected below.
        Stmt plano(h, ("EXPLAIN QUERY PLAN " + sql).toUtf8().constData());
        // SQLite numbers its parameters from 1, hence i + 1. Values are bound as text whatever
        // their type, which is enough for a plan because no row is compared.
        for (int i = 0; i < args.size(); ++i) plano.t(i + 1, args[i].toString());
        while (sqlite3_step(plano.s) == SQLITE_ROW) texto += reinterpret_cast<const char*>(sqlite3_column_text(plano.s, 3)) + QByteArray("\n");
    }
    fprintf(stderr, "plano de contas a receber:\n%s\n", texto.constData());
    // A plain match on the plan's wording. It also catches a walk over a whole index of the table,
    // and it depends on the query using the table under its own name, not an alias.
    state.counters["varre_contas"] = texto.contains("SCAN conta_pagar_receber") ? 1 : 0;
}

// 1 when every report statement searches the period through the creation-time index.
void BM_PlanoUsaIndiceDoPeriodo(benchmark::State& state)
{
    LojaMovimentada::abrir();
    // One grouping stands for the evolution report here, unlike its baseline, which steps four.
    QList<QByteArray> sqls = statements([] {
        VendaRepositoryLocal r;
        r.getVendasSimple(filtroVendas());
        r.getVendasPorProduto(filtroAno(), true);
        r.getEvolucaoVendas(filtroAno(), 0, 0, 0, 23);
    });
    sqlite3* h = SQFLiteHelper::getDb()->handle();
    int usam = 0, total = 0;
    for (auto _ : state) {
        // Both counts restart so that they describe one pass over the statements.
        usam = total = 0;
        for (const QByteArray& s : sqls) {
            // Leaves out what is not a period query: statements of other kinds, and the COUNT(*)
            // ones, which would otherwise lower the share that uses the index.
            if (!s.trimmed().toUpper().startsWith("SELECT") || s.contains("COUNT(*)")) continue;
            Stmt plano(h, ("EXPLAIN QUERY PLAN " + s).constData());
            QByteArray texto;
            while (sqlite3_step(plano.s) == SQLITE_ROW) texto += reinterpret_cast<const char*>(sqlite3_column_text(plano.s, 3)) + QByteArray("\n");
            ++total;
            // Only a plan without the index is printed, so a healthy run adds nothing to the error
            // stream.
            if (texto.contains("idx_venda_data_hora_criado")) ++usam;
            else fprintf(stderr, "plano sem o índice:\n%s\n", texto.constData());
        }
    }
    state.counters["consultas"] = total;
    state.counters["usam_indice"] = usam;
}


// ---- stock reports ----

constexpr int kBalancos = 200;
// 200 counts of 500 items make 100,000 item rows. The balance benchmark expects at least half of
// them back.
constexpr int kItensPorBalanco = 500;

// Units, a group and a subgroup on every product (the catalogue's reads join them), a minimum on one in ten (about half of them below it), and 200
// finalised counts of 500 items across the year. The product and count triggers are off while
// the rows go in: they would only queue them for synchronisation.
void construirEstoque(sqlite3* h)
{
    std::vector<std::pair<QByteArray, QByteArray>> gatilhos;
    {
        // Gathered in a block of its own, as copies, so that the statement is finished before the
        // triggers are dropped. The saved texts are the only record of the triggers until they are
        // created again at the end.
        Stmt q(h, "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name IN ('produto', 'balanco_estoque', "
                  "'balanco_estoque_item')");
        while (sqlite3_step(q.s) == SQLITE_ROW)
            gatilhos.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q.s, 0)), reinterpret_cast<const char*>(sqlite3_column_text(q.s, 1)));
    }
    for (const auto& g : gatilhos) LojaMovimentada::exec(h, ("DROP TRIGGER " + g.first).constData());
    // SUBSTR from position 6 takes the number after "prod-". Product 90 is sold in KG (divides by
    // 9) and has a minimum of 75 (divides by 10); product 91 gets UN and no minimum. The subgroup
    // is looked up inside the same oldest group, so the pair is consistent.
    LojaMovimentada::exec(h, "UPDATE produto SET id_prod_unidade = (SELECT id_prod_unidade FROM prod_unidade WHERE descricao = "
                             "CASE WHEN CAST(SUBSTR(id_produto, 6) AS INTEGER) % 9 = 0 THEN 'KG' ELSE 'UN' END), "
                             "qtd_estoque_minimo = CASE WHEN CAST(SUBSTR(id_produto, 6) AS INTEGER) % 10 = 0 THEN 75 ELSE 0 END, "
                             "id_prod_grupo = (SELECT id_prod_grupo FROM prod_grupo ORDER BY data_hora_criado LIMIT 1), "
                             "id_prod_subgrupo = (SELECT s.id_prod_subgrupo FROM prod_subgrupo s WHERE s.id_prod_grupo = "
                             "(SELECT id_prod_grupo FROM prod_grupo ORDER BY data_hora_criado LIMIT 1) LIMIT 1)");
    Stmt balanco(h, LojaMovimentada::insercao(h, QStringLiteral("balanco_estoque"), {"id_balanco_estoque", "data_hora_criado", "status", "grupos"}).constData());
    Stmt item(h, LojaMovimentada::insercao(h, QStringLiteral("balanco_estoque_item"), {"id_balanco_estoque_item", "data_hora_criado", "id_balanco_estoque",
                                                                                      "id_produto", "qtd_estoque", "estoque_anterior"})
                     .constData());
    for (int b = 0; b < kBalancos; ++b) {
        const QString id = QStringLiteral("bal-%1").arg(b);
        // Counts are 157,000 seconds apart, a little under two days. The last one falls about 361
        // days in, still inside the filtered year.
        const QString quando = DbTime::toText(LojaMovimentada::inicioDoAno().addSecs(qint64(b) * 157000));
        balanco.t(1, id).t(2, quando).d(3, 1).t(4, QStringLiteral("[]")).run();
        for (int i = 0; i < kItensPorBalanco; ++i) {
            // Each count starts 997 products after the previous one and moves in steps of 101,
            // wrapping at the catalogue's size. The items are spread over the catalogue instead of
            // hitting the same first 500 products.
            const int p = (b * 997 + i * 101) % LojaMovimentada::kProdutos;
            // The earlier stock lies between 51 and 100, and the counted one differs by -3 to +3.
            // Product 120 had 80; as item 8 of a count it is recorded as 80 + 1 - 3 = 78. Every
            // seventh item shows no difference.
            const double antes = 100 - p % 50;
            item.t(1, QStringLiteral("%1-%2").arg(id).arg(i)).t(2, quando).t(3, id).t(4, QStringLiteral("prod-%1").arg(p))
                .d(5, antes + (i % 7) - 3).d(6, antes).run();
        }
    }
    // Put back only after the last insert, so none of the 100,000 rows above fires them.
    for (const auto& g : gatilhos) LojaMovimentada::exec(h, g.second.constData());
}

// All stock benchmarks open through this seed, including the two sorts, which get there through
// linhasEstoque.
void abrirEstoque() { LojaMovimentada::abrir({{QStringLiteral("estoque_relatorios"), &construirEstoque}}); }

void BM_Estoque_Filtrar(benchmark::State& state)
{
    abrirEstoque();
    EstoqueRelController c(std::make_shared<EstoqueRelService>(), {});
    qint64 maior = 0;
    for (auto _ : state) maior = std::max(maior, rodarMedindo(c.filtrar(std::nullopt, std::nullopt, EstoqueRelOrdenacao::Descricao, true, nullptr, nullptr)));
    // Nothing is filtered out, so the comparison is exact: the report has to list the whole
    // catalogue.
    if (c.produtos().size() != size_t(LojaMovimentada::kProdutos)) state.SkipWithError("missing rows");
    state.counters["linhas"] = static_cast<double>(c.produtos().size());
    state.counters["longest_gap_ms"] = static_cast<double>(maior);
}

void BM_Estoque_SqlCru(benchmark::State& state)
{
    abrirEstoque();
    // The four empty arguments ask for the unrestricted catalogue, as the controller's filtering
    // above does.
    passoCru(state, statements([] { EstoqueRelService().getEstoqueProdutos(std::nullopt, std::nullopt, std::nullopt, std::nullopt); }));
}

void BM_EstoqueMinimo_Filtrar(benchmark::State& state)
{
    abrirEstoque();
    EstoqueMinimoController c(std::make_shared<EstoqueMinimoService>(std::make_shared<ProdutoRepositoryLocal>()), {});
    qint64 maior = 0;
    for (auto _ : state) maior = std::max(maior, rodarMedindo(c.carregarProdutosEstoqueMinimo()));
    // No floor is checked here. About half of the products with a minimum should be listed, and
    // this counter is where a change would show.
    state.counters["linhas"] = static_cast<double>(c.produtos().size());
    state.counters["longest_gap_ms"] = static_cast<double>(maior);
}

// The list's WHERE over the columns the screen and the report read.
void BM_EstoqueMinimo_SqlCru(benchmark::State& state)
{
    abrirEstoque();
    // Written out by hand, not collected from the repository, so a change to the real query has to
    // be copied here. A NULL stock counts as 0 and is listed when there is a minimum. The last
    // condition drops products without a minimum, which negative stock would otherwise bring in.
    passoCru(state, {"SELECT produto.id_produto, produto.descricao, produto.qtd_estoque, produto.qtd_estoque_minimo, "
                     "prod_unidade.numero_casas_decimais FROM produto LEFT JOIN prod_unidade USING(id_prod_unidade) "
                     "WHERE produto.data_hora_deletado IS NULL AND COALESCE(produto.qtd_estoque, 0) < produto.qtd_estoque_minimo "
                     "AND produto.qtd_estoque_minimo > 0"});
}

void BM_Balanco_Filtrar(benchmark::State& state)
{
    abrirEstoque();
    EstoqueBalancoController c(std::make_shared<EstoqueBalancoService>(std::make_shared<BalancoEstoqueRepositoryLocal>()), {});
    qint64 maior = 0;
    for (auto _ : state)
        maior = std::max(maior, rodarMedindo(c.filtrar(LojaMovimentada::inicioDoAno(), LojaMovimentada::fimDoAno(), std::nullopt)));
    // The cast comes first so that the product is computed as size_t, the type it is compared
    // with. The floor is 50,000 items.
    if (c.balancosItens().size() < size_t(kBalancos) * kItensPorBalanco / 2) state.SkipWithError("too few rows");
    state.counters["linhas"] = static_cast<double>(c.balancosItens().size());
    state.counters["longest_gap_ms"] = static_cast<double>(maior);
}

// The count records alone, as the repository reads them.
void BM_Balanco_Repositorio(benchmark::State& state)
{
    // Counts records, not items: a full read gives 200, while the controller's benchmark reports
    // item rows. The gap between the two times is what the controller adds to this reading.
    abrirEstoque();
    size_t n = 0;
    for (auto _ : state)
        n = BalancoEstoqueRepositoryLocal()
                .filtrar(LojaMovimentada::inicioDoAno(), LojaMovimentada::fimDoAno(), std::nullopt, {EnumStatusBalancoEstoque::finalizado})
                .size();
    state.counters["balancos"] = static_cast<double>(n);
}

void BM_Balanco_SqlCru(benchmark::State& state)
{
    abrirEstoque();
    // The same period and status as the repository reading above, so the three balance benchmarks
    // divide the time of one request.
    passoCru(state, statements([] {
        BalancoEstoqueRepositoryLocal().filtrar(LojaMovimentada::inicioDoAno(), LojaMovimentada::fimDoAno(), std::nullopt,
                                                {EnumStatusBalancoEstoque::finalizado});
    }));
}

// Opens the shop itself, so the two sorting benchmarks need no other setup. The rows come as the
// service returns them, before the controller's sort.
std::vector<ProdutoEstoqueRelDto> linhasEstoque()
{
    abrirEstoque();
    return EstoqueRelService().getEstoqueProdutos(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}

// One folded key per row.
void BM_Estoque_OrdenarDobrado(benchmark::State& state)
{
    const std::vector<ProdutoEstoqueRelDto> base = linhasEstoque();
    for (auto _ : state) {
        // The copy is made with the clock stopped. It is needed in every pass: sorting the same
        // vector again would measure input that is already in order.
        state.PauseTiming();
        std::vector<ProdutoEstoqueRelDto> l = base;
        state.ResumeTiming();
        // Calls the controller's own sort, so the benchmark follows the code the screen uses.
        EstoqueRelController::ordenar(l, EstoqueRelOrdenacao::Descricao, true);
        benchmark::DoNotOptimize(l.data());
    }
}

// The baseline: the comparator folds both descriptions on every comparison.
void BM_Estoque_OrdenarComparadorDobrando(benchmark::State& state)
{
    const std::vector<ProdutoEstoqueRelDto> base = linhasEstoque();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<ProdutoEstoqueRelDto> l = base;
        state.ResumeTiming();
        // With n rows there are roughly n * log2(n) comparisons, each folding two texts: about
        // 20,000 foldings for 1,000 rows, against 1,000 with one key per row. The sort is stable,
        // so equal descriptions keep the order of the base.
        std::stable_sort(l.begin(), l.end(), [](const ProdutoEstoqueRelDto& a, const ProdutoEstoqueRelDto& b) {
            return removerAcentos(a.descricao) < removerAcentos(b.descricao);
        });
        benchmark::DoNotOptimize(l.data());
    }
}
}  // namespace

// The SQL baselines read the file once before timing (to learn the statements); the filters
// get the same warm page cache.
BENCHMARK(BM_Vendas_Filtrar)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.1);
// CPU time is the right measure for the bare statements, which are stepped on the calling thread.
// The filtering benchmarks use real time because their work is spread over threads.
BENCHMARK(BM_Vendas_SqlCru)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VendasPorProduto_Filtrar)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.1);
BENCHMARK(BM_VendasPorProduto_SqlCru)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MargemBruta_Filtrar)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.1);
BENCHMARK(BM_MargemBruta_SqlCru)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Evolucao_Filtrar)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.1);
BENCHMARK(BM_Evolucao_SqlCru)->Unit(benchmark::kMillisecond);
// Run once, since the counters are the result and the time is of no interest. The same holds for
// BM_PlanoContasReceber.
BENCHMARK(BM_PlanoUsaIndiceDoPeriodo)->Iterations(1);
BENCHMARK(BM_ContasReceber_Filtrar)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.1);
BENCHMARK(BM_ContasReceber_SqlCru)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContasReceber_Leitura)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TotaisFormaPagamento_Filtrar)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.1);
BENCHMARK(BM_TotaisFormaPagamento_SqlCru)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanoContasReceber)->Iterations(1);
BENCHMARK(BM_Estoque_Filtrar)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.1);
BENCHMARK(BM_Estoque_SqlCru)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EstoqueMinimo_Filtrar)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.1);
BENCHMARK(BM_EstoqueMinimo_SqlCru)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Balanco_Filtrar)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.1);
BENCHMARK(BM_Balanco_Repositorio)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.1);
BENCHMARK(BM_Balanco_SqlCru)->Unit(benchmark::kMillisecond);
// Both sorts run on the calling thread over the same rows, so their times can be compared
// directly.
BENCHMARK(BM_Estoque_OrdenarDobrado)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Estoque_OrdenarComparadorDobrando)->Unit(benchmark::kMillisecond);

// BENCHMARK registers its function during static initialisation, so this main also runs the
// benchmarks of other sources linked into the same program.
int main(int argc, char** argv)
{
    // Has to be set before the application object exists, because Qt picks its platform there.
    // Windows are then rendered in memory, with no display needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    // Closed after the last benchmark and while the application object is still alive, instead of
    // leaving the shared connection to the end of the process.
    SQFLiteHelper::closeDb();
    return 0;
}
