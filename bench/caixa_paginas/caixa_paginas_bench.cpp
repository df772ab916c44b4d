// The cash totals page and the cash conference on screen over a busy session, beside the bare
// SQL of the same load and the same conference with ten operations.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include "modules/pdv/submodules/fechamento_caixa/controllers/conferencia_fechamento_caixa_controller.h"
#include "modules/pdv/submodules/fechamento_caixa/controllers/fechamento_caixa_controller.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_service.h"
#include "modules/pdv/submodules/fechamento_caixa/pages/conferencia_fechamento_caixa_page.h"
#include "modules/pdv/submodules/fechamento_caixa/pages/fechamento_caixa_page.h"
#include "shared/components/app_theme.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/sqflite_helper.h"
#include "../caixa_sessao.h"
#include "../raw_statement.h"
#include "../esperar_eventos.h"

namespace {

// Opens the real cash pages on an offscreen window and times them until their content is ready.
// abrirTotais is the common path: it builds the page, runs the event loop until the load is done
// and checks the lines. sqlDaCarga records the SQL of one such opening, and the baseline replays
// it without the page. The conference benchmarks use a session built in memory and need no rows.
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

// The offset is added in seconds, so the rows of sale 0 are stored at 08:00:01.
QString quando(int minuto) { return DbTime::toText(QDateTime(QDate(2026, 3, 1), QTime(8, 0)).addSecs(minuto)); }

void popular()
{
    static bool feito = false;
    if (feito) return;
    feito = true;
    auto db = SQFLiteHelper::getDb();
    db->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    Transaction txn(*db);
    popularSessaoComVendas(*db, kDisp, quando);
    txn.commit();
}

// Runs the event loop until `pronto` holds.
void esperar(const std::function<bool()>& pronto)
{
    esperarEventos(pronto);
}

// Opens the page: the load off the UI thread, then the body's lines built. The page is left
// open, for the caller to close.
std::unique_ptr<FechamentoCaixaPage> abrirTotais(QWidget& janela)
{
    FechamentoCaixaController::Dependencias d;
    d.service = FechamentoCaixaService::criar();
    auto c = std::make_shared<FechamentoCaixaController>(d);
    // The page has a Qt parent as well as a unique_ptr, so it must be destroyed before janela;
    // otherwise the window would delete it first and the pointer would delete it again.
    auto page = std::make_unique<FechamentoCaixaPage>(c, kDisp, std::nullopt, true, &janela);
    page->resize(janela.size());
    page->show();
    // A finished load is not enough: isLoading can be false with no session present, so current is
    // required too.
    esperar([&] { return !c->isLoading.peek() && c->current.peek(); });
    QApplication::processEvents();
    // Throwing here keeps a page with missing totals from being timed as if it had opened fully.
    if (page->linhas().filter(QStringLiteral("R$")).size() < 8) throw std::runtime_error("sem as oito linhas");
    return page;
}

// The statements one load runs, as SQLite expanded them.
QStringList sqlDaCarga()
{
    static QStringList sql;
    if (!sql.isEmpty()) return sql;
    sqlite3* h = SQFLiteHelper::getDb()->handle();
    // The trace sees statements run on this connection. Expanded text carries the bound values, so
    // the baseline can replay it without binding anything.
    sqlite3_trace_v2(
        h, SQLITE_TRACE_STMT,
        [](unsigned, void* ctx, void* p, void*) -> int {
            char* x = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(p));
            if (x) static_cast<QStringList*>(ctx)->append(QString::fromUtf8(x));
            // The expanded text is allocated by SQLite and belongs to the caller. It can be null,
            // which sqlite3_free accepts.
            sqlite3_free(x);
            return 0;
        },
        &sql);
    QWidget janela;
    janela.resize(1280, 720);
    janela.show();
    abrirTotais(janela);
    // Tracing stops before returning, or later statements would keep being added to the static
    // list.
    sqlite3_trace_v2(h, 0, nullptr, nullptr);
    return sql;
}

// Closing the page (freeing the session it showed) is not part of the opening.
void BM_TotaisPagina_Abrir(benchmark::State& state)
{
    popular();
    QWidget janela;
    janela.resize(1280, 720);
    janela.show();
    for (auto _ : state) {
        auto page = abrirTotais(janela);
        state.PauseTiming();
        page.reset();
        // Events left over from closing are handled while the clock is stopped, so the next
        // opening does not pay for them.
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

// Baseline: the same statements, prepared and stepped on the bare API, rows not mapped.
void BM_TotaisPagina_SqlCru(benchmark::State& state)
{
    popular();
    // Recording opens a page, so it is done before the timed loop and after popular has stored the
    // session.
    const QStringList sql = sqlDaCarga();
    sqlite3* h = SQFLiteHelper::getDb()->handle();
    std::vector<QByteArray> textos;
    for (const QString& s : sql) textos.push_back(s.toUtf8());
    state.counters["statements"] = double(textos.size());
    for (auto _ : state) {
        int64_t linhas = 0;
        for (const QByteArray& t : textos) {
            Stmt st(h, t.constData());
            while (sqlite3_step(st.s) == SQLITE_ROW) ++linhas;
        }
        benchmark::DoNotOptimize(linhas);
    }
}

// A 5 ms UI timer keeps ticking while the page loads: the widest gap between its ticks.
void BM_TotaisPagina_IntervaloUi(benchmark::State& state)
{
    popular();
    QWidget janela;
    janela.resize(1280, 720);
    janela.show();
    double pior = 0;
    for (auto _ : state) {
        QElapsedTimer relogio;
        qint64 ultimo = 0;
        // Declared after relogio and ultimo, the timer is destroyed before them, so its callback
        // cannot touch dead variables.
        QTimer timer;
        timer.setInterval(5);
        relogio.start();
        QObject::connect(&timer, &QTimer::timeout, [&] {
            const qint64 agora = relogio.elapsed();
            // With ticks at 5, 10 and 52 ms the widest gap is 42 ms. pior lives outside the loop,
            // so it keeps the worst gap of all the openings.
            pior = std::max(pior, double(agora - ultimo));
            ultimo = agora;
        });
        timer.start();
        abrirTotais(janela);
    }
    state.counters["pior_intervalo_ms"] = pior;
}

std::shared_ptr<FechamentoCaixaStore> sessaoCom(int operacoes)
{
    FechamentoCaixaDto d = FechamentoCaixaDto::novo(kDisp);
    d.dataAbertura = QDateTime(QDate(2026, 3, 1), QTime(8, 0));
    for (int i = 0; i < operacoes; ++i) {
        FechamentoCaixaOperacaoItem op;
        op.formaPagamento = EnumFormaPagamento::dinheiro;
        // One operation in five is negative: with 10 operations, 8 x 10 - 2 x 1.5 gives 77.
        op.valor = i % 5 == 0 ? -1.5 : 10.0;
        op.dataHoraCriadoTexto = quando(i);
        d.operacoes.push_back(op);
    }
    return FechamentoCaixaStoreFactory::fromDto(d);
}

// The first screen of the conference: the page built, laid out and drawn.
void conferencia(benchmark::State& state, int operacoes)
{
    QWidget janela;
    janela.resize(1280, 720);
    janela.show();
    const auto sessao = sessaoCom(operacoes);
    for (auto _ : state) {
        auto* page = new ConferenciaFechamentoCaixaPage(
            std::make_shared<ConferenciaFechamentoCaixaController>(ConferenciaFechamentoCaixaController::Dependencias{}), sessao,
            EnumFormaPagamento::dinheiro, QString(), &janela);
        page->resize(janela.size());
        page->show();
        // show alone leaves painting to the event loop, which does not run here; grab lays the
        // page out and draws it at once.
        benchmark::DoNotOptimize(page->grab());
        delete page;
    }
}
void BM_Conferencia_4500(benchmark::State& state) { conferencia(state, 4500); }
void BM_Conferencia_10(benchmark::State& state) { conferencia(state, 10); }

}  // namespace

// The load runs on another thread while this one waits, so CPU time of the main thread would
// understate the opening.
BENCHMARK(BM_TotaisPagina_Abrir)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TotaisPagina_SqlCru)->Unit(benchmark::kMillisecond);
// A maximum tends to grow with the number of tries, so the iteration count is fixed to keep
// results comparable.
BENCHMARK(BM_TotaisPagina_IntervaloUi)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Conferencia_4500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Conferencia_10)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable must be set
    // before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QDir::setCurrent(workDir().path());
    AppTheme::apply(CustomizacaoApp::padrao());
    BaseCentralizadaContext::install(std::make_shared<DispositivoBench>());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SQFLiteHelper::closeDb();
    return 0;
}
