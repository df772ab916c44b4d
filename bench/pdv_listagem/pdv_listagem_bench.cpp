// The look-back screens against the bare work they stand on: the sales list opened as the app
// opens it (today's search on the worker, the model and the first paint at 1280x720) and a filter
// change against the same SELECT stepped raw; the
// refresh of 15 past orders of 50 items over 20,000 products against the same refresh with a
// linear product search; 50,000 cash movements of a year, searched and shown, against the two raw
// queries and a sort.
#include <benchmark/benchmark.h>

#include <algorithm>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QListView>
#include <QTemporaryDir>
#include <sqlite3.h>

#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "modules/pdv/pages/pdv_listagem/pdv_listagem/pdv_listagem_controller.h"
#include "modules/pdv/pages/pdv_listagem/pdv_listagem/pdv_listagem_page.h"
#include "modules/pdv/pages/pdv_listagem/pdv_listagem_pedidos_cliente/pdv_listagem_pedidos_cliente_controller.h"
#include "modules/pdv/pages/pdv_listagem/pdv_listagem_sangria_suprimento/pdv_listagem_sangria_suprimento_controller.h"
#include "modules/pdv/pages/pdv_listagem/pdv_listagem_sangria_suprimento/pdv_listagem_sangria_suprimento_page.h"
#include "modules/pdv/submodules/sangria/sangria_repository_local.h"
#include "modules/pdv/submodules/suprimento/suprimento_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "shared/components/filtros/filtro_opcoes_controllers.h"
#include "shared/components/filtros/filtro_periodo_controller.h"
#include "shared/classes/background.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"
#include "../raw_statement.h"
#include "../esperar_eventos.h"

namespace {

// The temporary directory is a function-local static, made on the first call from main and removed
// when statics are destroyed at exit. main makes it the current directory before any benchmark
// runs and closes the database before returning, so the files are closed by the time the directory
// goes.
QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// Written as the device id of every row inserted here, and of the open till row.
const QString kDisp = BaseCentralizadaContext::kIdDispositivoPadrao;
// The sales start at midnight and are one second apart, so 50,000 of them end at 13:53:19, still
// before kHoje at 20:00 on the same day. Raising this past 72,000 would put sales after kHoje.
constexpr int kVendas = 50000;
const QDateTime kInicio(QDate(2025, 1, 1), QTime(0, 0));
// The page's "now": its opening search (today) covers every sale.
const QDateTime kHoje(QDate(2025, 1, 1), QTime(20, 0));

// Both populate functions call this, in whichever order the benchmarks are run, so OR IGNORE lets
// the second call pass over the existing 'cx' row.
void caixaAberto()
{
    SQFLiteHelper::getDb()->execute(QStringLiteral("INSERT OR IGNORE INTO fechamento_caixa (id_fechamento_caixa, data_abertura, "
                                                   "id_dispositivo) VALUES ('cx', '2000-01-01T00:00:00', ?)"),
                                    {kDisp});
}

// 50,000 finished sales of one busy day, a second apart, two payments each.
void popularVendas()
{
    // The library may call a benchmark function several times while it settles the number of
    // iterations, and four benchmarks share these rows, so the flag keeps the insert to one per
    // process.
    static bool feito = false;
    if (feito) return;
    feito = true;
    auto db = SQFLiteHelper::getDb();
    caixaAberto();
    // One transaction around all 150,000 inserts saves a commit, with its disk sync, for each row.
    Transaction txn(*db);
    // The fixed amounts agree with the two payments below: a total of 70, 80 paid (50 + 30) and 10
    // of change.
    const QString venda = QStringLiteral(
        "INSERT INTO venda (id_venda, data_hora_criado, codigo_venda, codigo_dispositivo, id_dispositivo, data_hora_finalizada, "
        "valor_total_bruto_itens, valor_total_complementos_itens, valor_total_desconto_reais_itens, valor_total_liquido_itens, "
        "desconto_percentual, desconto_reais, informado_desconto_percentual_ou_reais, valor_total_liquido, "
        "valor_total_liquido_recebimentos, valor_total, valor_pago, valor_troco, tipo_venda, nome_cliente) VALUES "
        "(?, ?, ?, 1, ?, ?, 70, 0, 0, 70, 0, 0, 0, 70, 0, 70, 80, 10, 1, ?)");
    const QString pagamento = QStringLiteral("INSERT INTO venda_forma_pagamento (id_venda_forma_pagamento, data_hora_criado, id_venda, "
                                             "id_dispositivo, forma_pagamento, valor) VALUES (?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < kVendas; ++i) {
        const QString id = QStringLiteral("v%1").arg(i);
        const QString t = DbTime::toText(kInicio.addSecs(i));
        // Every third sale, starting at i = 0, has a NULL client name, so the list also has to
        // handle rows without one; i = 1 gets "Cliente 1".
        db->execute(venda, {id, t, i + 1, kDisp, t, i % 3 ? QVariant(QStringLiteral("Cliente %1").arg(i)) : QVariant()});
        db->execute(pagamento, {id + QStringLiteral("a"), t, id, kDisp, 0, 50.0});
        db->execute(pagamento, {id + QStringLiteral("b"), t, id, kDisp, 1, 30.0});
    }
    txn.commit();
}

// SQLite calls this as a traced statement starts, with the statement itself in p. The expanded SQL
// has the bound values written in as literals, so it can later be prepared and run with nothing
// left to bind. The string belongs to SQLite's allocator: it is copied into the list and then
// released with sqlite3_free; a null result is skipped.
int rastrear(unsigned, void* contexto, void* p, void*)
{
    auto* todas = static_cast<QList<QByteArray>*>(contexto);
    if (char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(p))) {
        todas->append(QByteArray(sql));
        sqlite3_free(sql);
    }
    return 0;
}

std::shared_ptr<IVendaService> servicoVendas()
{
    VendaService::Dependencias d;
    d.repository = std::make_shared<VendaRepositoryLocal>();
    d.contas = std::make_shared<ContaPagarReceberService>();
    return std::make_shared<VendaService>(std::move(d));
}

// Runs a task to its end from ordinary code by spinning the event loop until the wrapper coroutine
// sets the flag. The wrapper captures nothing and takes the task by value, so the task lives in
// the coroutine frame; it holds the address of a local flag, which stays valid because this
// function does not return before the flag is set.
void esperar(QCoro::Task<void> t)
{
    bool pronto = false;
    auto w = [](QCoro::Task<void> t, bool* pronto) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (const std::exception& e) {
            // Ends the process on a failed task: the flag would otherwise stay false and the wait
            // below would go on.
            qFatal("%s", e.what());
        }
        *pronto = true;
    }(std::move(t), &pronto);
    esperarEventos([&] { return pronto; });
}

// The statements the list runs (its count and its SELECT), with their values, caught once; over
// today as the page opens, or over every day.
QList<QByteArray> sqlDaLista(EnumVendaSituacao situacao, bool hoje = false)
{
    auto db = SQFLiteHelper::getDb();
    sqlite3* h = db->handle();
    QList<QByteArray> sql;
    std::lock_guard lock(db->mutex());
    // From here until the trace is switched off, each statement started on this connection is
    // appended to the local list.
    sqlite3_trace_v2(h, SQLITE_TRACE_STMT, rastrear, &sql);
    VendaSimpleFiltro f;
    f.situacao = situacao;
    if (hoje) {
        // Goes through the same period controller type, with the clock fixed at kHoje, so the
        // bounds of "today" come from its own rule and are not written a second time here.
        FiltroPeriodoController periodo([] { return kHoje; });
        periodo.setHoje();
        f.inicio = periodo.dataHoraInicial.peek();
        f.fim = periodo.dataHoraFinal.peek();
    }
    // Run for its side effect on the trace; the rows it returns are dropped.
    VendaRepositoryLocal().getVendasSimple(f);
    // The trace holds a pointer to the local list, so it has to be detached before the function
    // returns.
    sqlite3_trace_v2(h, 0, nullptr, nullptr);
    return sql;
}

// Every statement stepped bare in turn, each column's text touched.
size_t passar(const std::vector<std::unique_ptr<Stmt>>& qs, int& linhas)
{
    // Adding the first byte of each non-null text gives a result that depends on every column, so
    // the reads cannot be dropped as dead work.
    size_t bytes = 0;
    // Restarted on each call, so the count is that of one pass over all the statements; a count
    // query adds its own single row to it.
    linhas = 0;
    for (const auto& q : qs) {
        while (sqlite3_step(q->s) == SQLITE_ROW) {
            ++linhas;
            for (int c = 0; c < sqlite3_column_count(q->s); ++c)
                if (const unsigned char* t = sqlite3_column_text(q->s, c)) bytes += t[0];
        }
        // Puts the statement back at its start, so the next pass can step the same prepared
        // statement again.
        sqlite3_reset(q->s);
    }
    return bytes;
}

// Prepares each text once, ahead of the timed loop, so the raw figures cover stepping and reading
// but not parsing. Statements sit behind unique_ptr, so they stay in place as the vector grows,
// and they must be released before the database is closed.
std::vector<std::unique_ptr<Stmt>> preparados(const QList<QByteArray>& sqls)
{
    sqlite3* h = SQFLiteHelper::getDb()->handle();
    std::vector<std::unique_ptr<Stmt>> qs;
    for (const QByteArray& s : sqls) qs.push_back(std::make_unique<Stmt>(h, s.constData()));
    return qs;
}

// The counter is written after the loop and shows the rows of the last pass, a quick check that
// the raw side reads as much as the screen does.
void passoCru(benchmark::State& state, const QList<QByteArray>& sqls)
{
    const auto qs = preparados(sqls);
    int linhas = 0;
    for (auto _ : state) benchmark::DoNotOptimize(passar(qs, linhas));
    state.counters["linhas"] = linhas;
}

// Opening as the module opens it: the page built at 1280x720 and shown searches today on the
// worker; timed until the model holds the rows and the first frame is painted. Freeing the page
// (leaving it) is not part of the wait.
void BM_ListaPrimeiraPagina_Tela(benchmark::State& state)
{
    popularVendas();
    auto vendas = servicoVendas();
    for (auto _ : state) {
        PdvListagemController::Ambiente a;
        // The controller gets its background runner from outside; this one passes the query on to
        // Background::run and hands back what that returns.
        a.emSegundoPlano = [](std::function<std::vector<VendaSimpleDto>()> consulta) { return Background::run(std::move(consulta)); };
        auto c = std::make_shared<PdvListagemController>(vendas, std::move(a));
        PdvListagemPage::Ambiente amb;
        amb.agora = [] { return kHoje; };
        auto page = std::make_unique<PdvListagemPage>(c, amb);
        page->resize(1280, 720);
        page->show();
        // show() starts the opening search, and this spins the event loop until the controller
        // says it is no longer filtering.
        esperarEventos([&] { return !c->filtrando.peek(); });
        // grab() renders the page into a pixmap, which forces the first layout and paint to happen
        // inside the timed part.
        benchmark::DoNotOptimize(page->grab());
        state.PauseTiming();
        // Also catches a wait that ended before the rows reached the model, which would otherwise
        // pass for a very fast opening.
        if (page->model()->rowCount() != kVendas) state.SkipWithError("wrong list");
        // Page and controller are both dropped while the clock is paused, so each iteration starts
        // from a new pair.
        page.reset();
        c.reset();
        state.ResumeTiming();
    }
}

void BM_ListaPrimeiraPagina_SqlCru(benchmark::State& state)
{
    popularVendas();
    // true limits the captured statements to today, the range the page opens with.
    passoCru(state, sqlDaLista(EnumVendaSituacao::qualquer, true));
}

// A filter change on the open page, as the module mounts it (the search on the worker), the
// situation switched back and forth; timed until the new rows are painted.
void BM_ListaTrocaFiltro_Tela(benchmark::State& state)
{
    popularVendas();
    PdvListagemController::Ambiente a;
    a.emSegundoPlano = [](std::function<std::vector<VendaSimpleDto>()> consulta) { return Background::run(std::move(consulta)); };
    auto c = std::make_shared<PdvListagemController>(servicoVendas(), std::move(a));
    PdvListagemPage::Ambiente amb;
    amb.agora = [] { return kHoje; };
    PdvListagemPage page(c, amb);
    page.resize(1280, 720);
    page.show();
    // Lets the opening search finish first, so that it does not overlap with the filter changes
    // below.
    esperarEventos([&] { return !c->filtrando.peek(); });
    // With both bounds cleared the page searches every day, which matches the raw twin's
    // statements, captured without dates.
    page.periodo().setDataHoraInicial(std::nullopt);
    page.periodo().setDataHoraFinal(std::nullopt);
    esperar(page.aplicarFiltros());
    // Taken after the first full list is in place, so the counter below shows just the widgets
    // added by the filter changes.
    const int widgets = static_cast<int>(page.findChildren<QWidget*>().size());
    bool ativa = false;
    for (auto _ : state) {
        ativa = !ativa;
        // The flag is flipped before use, so the first timed search is for index 1 and the next
        // for index 0; every iteration therefore changes the filter.
        page.situacao().setItemSelecionado(ativa ? 1 : 0);
        esperar(page.aplicarFiltros());
        benchmark::DoNotOptimize(page.grab());
    }
    // Holds whichever situation came last, since both searches are expected to return all the
    // stored sales.
    if (page.model()->rowCount() != kVendas) state.SkipWithError("wrong list");
    // Flat whatever the row count: the rows are painted, not made of widgets.
    state.counters["widgets"] = static_cast<double>(page.findChildren<QWidget*>().size() - widgets);
}

// The same two searches the page alternates, stepped bare.
void BM_ListaTrocaFiltro_SqlCru(benchmark::State& state)
{
    popularVendas();
    // Both sets are captured and prepared before the loop; each iteration steps just one of them,
    // starting with ativa as the page does.
    const auto ativa = preparados(sqlDaLista(EnumVendaSituacao::ativa));
    const auto qualquer = preparados(sqlDaLista(EnumVendaSituacao::qualquer));
    bool alterna = false;
    int linhas = 0;
    for (auto _ : state) {
        alterna = !alterna;
        benchmark::DoNotOptimize(passar(alterna ? ativa : qualquer, linhas));
    }
}

// ---- last orders ----

struct Catalogo {
    // 20,000 products with ids prod-0 to prod-19999, in that order, which sets how far a linear
    // search has to walk.
    std::vector<ProdutoDto> produtos;
    // 15 orders of 50 items each, so one refresh of them all is 750 product look-ups.
    std::vector<VendaDto> vendas;
};

// Built on the first call and kept for the whole process, so both refresh benchmarks work on the
// same data and may hold references into it.
const Catalogo& catalogo()
{
    static Catalogo c = [] {
        Catalogo k;
        for (int i = 0; i < 20000; ++i) {
            ProdutoDto p;
            p.base.id = QStringLiteral("prod-%1").arg(i);
            p.descricao = QStringLiteral("Produto %1").arg(i);
            // Prices run from 10 to 16, so none equals the 9 stored in the order items and a
            // refresh has a new price to set for each item.
            p.precoVenda = 10 + i % 7;
            p.qtdEstoque = 5;
            k.produtos.push_back(std::move(p));
        }
        for (int v = 0; v < 15; ++v) {
            VendaDto d;
            d.base.id = QStringLiteral("venda-%1").arg(v);
            for (int i = 0; i < 50; ++i) {
                VendaItemDto item;
                item.base.id = QStringLiteral("i-%1-%2").arg(v).arg(i);
                // Spreads the items over the catalogue, and the modulo keeps each id inside it, so
                // every look-up finds a product. Order 0, item 1 gives prod-389; order 14, item 49
                // gives 13,678 + 19,061 = 32,739, which wraps to prod-12739.
                item.idProduto = QStringLiteral("prod-%1").arg((v * 977 + i * 389) % 20000);
                item.unidade = QStringLiteral("UN");
                item.descricao = QStringLiteral("Item");
                item.valorUnitario = 9;
                item.qtd = 1;
                d.vendaItens.append(item);
            }
            k.vendas.push_back(std::move(d));
        }
        return k;
    }();
    return c;
}

// Both services return copies of the static catalogue in place of reading a database. The load is
// awaited here, so the controller already holds its orders when the timed loop begins.
std::unique_ptr<PdvListagemPedidosClienteController> pedidos()
{
    PdvListagemPedidosClienteController::Servicos s;
    s.vendasPorCliente = [](const QString&) { return catalogo().vendas; };
    s.produtos = [] { return catalogo().produtos; };
    auto c = std::make_unique<PdvListagemPedidosClienteController>(std::move(s));
    esperar(c->load(QStringLiteral("cli")));
    return c;
}

// One iteration refreshes all 15 orders. Loading and indexing done by pedidos() stay outside the
// timing.
void BM_PedidosAtualizar_PorId(benchmark::State& state)
{
    auto c = pedidos();
    for (auto _ : state)
        for (const VendaStorePtr& v : c->vendas.items()) benchmark::DoNotOptimize(c->atualizarVenda(*v).venda);
}

// The same refresh with the product found by walking the catalogue.
void BM_PedidosAtualizar_BuscaLinear(benchmark::State& state)
{
    auto c = pedidos();
    const auto& produtos = catalogo().produtos;
    for (auto _ : state)
        for (const VendaStorePtr& v : c->vendas.items())
            for (const VendaItemPtr& i : v->listaItens()) {
                // Compares ids one by one from the front: for prod-389 that is 390 string
                // comparisons before the match.
                auto p = std::find_if(produtos.begin(), produtos.end(), [&](const ProdutoDto& x) { return x.base.id == i->idProduto; });
                // The price goes on a clone, so the order keeps its old 9 and each iteration
                // repeats the same work.
                VendaItemPtr copia = i->clone();
                // An item whose product is missing would keep its own price; for prod-389 the new
                // one is 10 + 389 % 7 = 14.
                if (p != produtos.end()) copia->valorUnitario = p->precoVenda;
                benchmark::DoNotOptimize(copia);
            }
}

// ---- cash movements ----

void popularMovimentos()
{
    // Guards against a second insert when the library calls a benchmark again or another movement
    // benchmark follows.
    static bool feito = false;
    if (feito) return;
    feito = true;
    caixaAberto();
    auto db = SQFLiteHelper::getDb();
    Transaction txn(*db);
    for (int i = 0; i < 50000; ++i) {
        // One movement every 630 seconds: the last, i = 49,999, falls 31,499,370 seconds after the
        // start, on 31 December 2025 at 13:49:30, inside the 366 days the searches ask for.
        const QString t = DbTime::toText(kInicio.addSecs(i * 630));
        // Odd numbers go to sangria and even ones to suprimento, 25,000 rows each, interleaved in
        // time so that joining the two tables needs a real sort.
        const bool sangria = i % 2;
        // The table name fills both %1 places, giving for example sangria and its key column
        // id_sangria; the values themselves are bound.
        db->execute(QStringLiteral("INSERT INTO %1 (id_%1, data_hora_criado, valor, id_dispositivo, observacao) VALUES (?, ?, ?, ?, ?)")
                        .arg(sangria ? QStringLiteral("sangria") : QStringLiteral("suprimento")),
                    {QStringLiteral("m%1").arg(i), t, sangria ? -10.0 : 15.0, kDisp, QStringLiteral("Observação %1").arg(i)});
    }
    txn.commit();
}

// The search reads on the worker: its wall time is what counts.
void BM_Movimentos_Controller(benchmark::State& state)
{
    popularMovimentos();
    PdvListagemSangriaSuprimentoController::Servicos s;
    s.sangrias = std::make_shared<SangriaService>();
    s.suprimentos = std::make_shared<SuprimentoService>();
    PdvListagemSangriaSuprimentoController c(std::move(s));
    const QDateTime fim = kInicio.addDays(366);
    for (auto _ : state) {
        // No filter on kind or status, so both tables are read and the size check below can expect
        // all 50,000 movements.
        esperar(c.filtrar(kInicio, fim, std::nullopt, EnumStatusOperacoesFiltradas::qualquer, EnumTipoOperacoesFiltradas::qualquer,
                          std::nullopt));
        if (c.operacoes.items().size() != 50000) state.SkipWithError("wrong list");
    }
}

// What the user waits for: the page at 1280x720 over the year searched again, until the rows are
// painted; the list lays out every row's height (its reason and note cut to two lines) first.
void BM_Movimentos_Tela(benchmark::State& state)
{
    popularMovimentos();
    PdvListagemSangriaSuprimentoController::Servicos s;
    s.sangrias = std::make_shared<SangriaService>();
    s.suprimentos = std::make_shared<SuprimentoService>();
    auto c = std::make_shared<PdvListagemSangriaSuprimentoController>(std::move(s));
    PdvListagemSangriaSuprimentoPage::Ambiente amb;
    amb.agora = [] { return kHoje; };
    PdvListagemSangriaSuprimentoPage page(c, amb);
    page.resize(1280, 720);
    page.show();
    // The opening search must be over before the period is widened to the year.
    esperarEventos([&] { return !c->filtrando.peek(); });
    page.periodo().setDataHoraInicial(kInicio);
    page.periodo().setDataHoraFinal(kInicio.addDays(366));
    for (auto _ : state) {
        esperar(page.aplicarFiltros());
        benchmark::DoNotOptimize(page.grab());
    }
    // Checked once after the loop, so it costs nothing in the timed part.
    if (page.model()->rowCount() != 50000) state.SkipWithError("wrong list");
}

void BM_Movimentos_SqlCru(benchmark::State& state)
{
    popularMovimentos();
    sqlite3* h = SQFLiteHelper::getDb()->handle();
    // SELECT * makes the column numbers 1 and 4 used below depend on the column order of the
    // tables.
    Stmt a(h, "SELECT * FROM sangria WHERE data_hora_criado BETWEEN ? and ?");
    Stmt b(h, "SELECT * FROM suprimento WHERE data_hora_criado BETWEEN ? and ?");
    const QString de = DbTime::toText(kInicio);
    const QString ate = DbTime::toText(kInicio.addDays(366));
    for (auto _ : state) {
        // Declared inside the loop, so allocating the result is part of the measured work, as it
        // is for a new list of rows.
        std::vector<std::pair<std::string, double>> linhas;
        linhas.reserve(50000);
        for (Stmt* q : {&a, &b}) {
            q->t(1, de).t(2, ate);
            while (sqlite3_step(q->s) == SQLITE_ROW) {
                for (int c = 0; c < sqlite3_column_count(q->s); ++c) benchmark::DoNotOptimize(sqlite3_column_text(q->s, c));
                // The text pointer is valid just until the next step or reset, so the date is
                // copied into a std::string.
                linhas.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q->s, 1)), sqlite3_column_double(q->s, 4));
            }
            // Needed before the next iteration binds again: SQLite refuses to bind a statement
            // that has been stepped and not reset.
            sqlite3_reset(q->s);
        }
        // Newest first, comparing the dates as text; being stable, it leaves a sangria ahead of a
        // suprimento with the same date.
        std::stable_sort(linhas.begin(), linhas.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
        benchmark::DoNotOptimize(linhas.data());
    }
}

}  // namespace

// Real time, because the search runs on a worker thread and the main thread's CPU time would leave
// that work out.
BENCHMARK(BM_ListaPrimeiraPagina_Tela)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListaPrimeiraPagina_SqlCru)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListaTrocaFiltro_Tela)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListaTrocaFiltro_SqlCru)->Unit(benchmark::kMillisecond);
// Both refreshes run wholly on this thread, so the default CPU time is enough to compare them.
BENCHMARK(BM_PedidosAtualizar_PorId)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PedidosAtualizar_BuscaLinear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Movimentos_Controller)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Movimentos_Tela)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Movimentos_SqlCru)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Qt reads this while QApplication is built, so it has to be set first; the benchmarks then
    // run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QDir::setCurrent(workDir().path());
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    // Closed while the temporary directory still exists, since that is removed later, with the
    // statics.
    SQFLiteHelper::closeDb();
    return 0;
}
