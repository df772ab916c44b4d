// The counter's hot paths at 50,000 products of two barcodes each: opening the sale page until
// the products are listed and painted (beside the bare read of the same rows), a scan through the
// sale page until the new line is in the item list (beside a raw indexed SELECT of the same
// product), and one filter keystroke (beside normalising every description at every keystroke).
#include <algorithm>
#include <cstring>
#include <ctime>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <sqlite3.h>
#include <sys/resource.h>

#include "../raw_statement.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/app_config/app_config_repository_local.h"
#include "modules/app_config/app_config_service.h"
#include "modules/pdv/pages/pdv_page.h"
#include "modules/pdv/pdv_controller.h"
#include "modules/pdv/services/pdv_produto_service.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_service.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "shared/components/app_locale.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/classes/memoria_processo.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"
#include "utilvano/extensions/string_extension.h"
#include "../esperar_eventos.h"

namespace {

QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

const char* const kTipos[] = {"Arroz", "Feijão", "Açúcar", "Café", "Macarrão", "Óleo", "Farinha", "Leite", "Biscoito", "Suco",
                              "Refrigerante", "Sabão", "Detergente", "Queijo", "Presunto", "Pão de Queijo", "Bolo", "Chocolate"};
const char* const kMarcas[] = {"Tio João", "Camil", "União", "Pilão", "Renata", "Soya", "Dona Benta", "Italac", "Piraquê",
                               "Maguary", "Guaraná", "Ypê", "Limpol", "Tirolez", "Sadia", "Pullman", "Seara", "Garoto"};

QString descricao(int i)
{
    return QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(kTipos[i % 18]), QString::fromUtf8(kMarcas[(i / 18) % 18])).arg(i);
}
QString codigoBarras(int i, int n) { return QString::number(7890000000000LL + i * 2 + n); }

// 50,000 products; QUELVO_BENCH_PRODUTOS sets another size (the aims hold at 10,000 to 200,000).
const int kCatalogo = [] {
    const int n = qEnvironmentVariableIntValue("QUELVO_BENCH_PRODUTOS");
    return n > 0 ? n : 50000;
}();

void catalogo()
{
    static bool feito = false;
    if (feito) return;
    feito = true;
    SQFLiteHelper::closeDb();
    QFile::remove(SQFLiteHelper::getPath());
    auto db = SQFLiteHelper::getDb();
    const QString unidade = db->scalar(QStringLiteral("SELECT id_prod_unidade FROM prod_unidade WHERE descricao = 'UN'")).toString();
    const QString grupo = db->scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_grupo")).toString();
    const QString subgrupo = db->scalar(QStringLiteral("SELECT id_prod_subgrupo FROM prod_subgrupo")).toString();
    const QString agora = DbTime::nowText();
    db->execute(QStringLiteral("UPDATE base_centralizada SET ativada = 1"));
    {
        Transaction txn(*db);
        for (int i = 0; i < kCatalogo; ++i) {
            const QString id = QStringLiteral("p%1").arg(i);
            txn.db().execute(QStringLiteral("INSERT INTO produto (id_produto, data_hora_criado, descricao, id_prod_unidade, "
                                            "id_prod_subgrupo, id_prod_grupo, preco_custo, margem, preco_venda, "
                                            "qtd_estoque_minimo, cst_icms, cst_pis_cofins, origem_mercadoria, codigo_produto) "
                                            "VALUES (?, ?, ?, ?, ?, ?, 5, 50, 7.5, 0, '102', '99', 0, ?)"),
                             {id, agora, descricao(i), unidade, subgrupo, grupo, i + 1});
            for (int b = 0; b < 2; ++b)
                txn.db().execute(QStringLiteral("INSERT INTO prod_cod_barras (id_prod_cod_barras, data_hora_criado, codigo_barra, "
                                                "id_produto) VALUES (?, ?, ?, ?)"),
                                 {QStringLiteral("b%1-%2").arg(i).arg(b), agora, codigoBarras(i, b), id});
        }
        txn.commit();
    }
    db->execute(QStringLiteral("UPDATE base_centralizada SET ativada = 0"));
}

class EmpresaBench : public IDadosEmpresaService {
public:
    std::optional<DadosEmpresaDto> getFirst() override
    {
        DadosEmpresaDto d;
        EnderecoDto e;
        CidadeDto c;
        c.siglaEstado = QStringLiteral("SC");
        e.cidade = c;
        d.endereco = e;
        return d;
    }
};

class AmbienteBench : public IPdvAmbiente {
public:
    QString idDispositivo() override { return BaseCentralizadaContext::idDispositivo(); }
    bool operadorAtendente() override { return false; }
    QCoro::Task<void> verificaOperadorPodeCancelar() override { co_return; }
};

struct TimerParado : IPdvTimer {
    void cancel() override { ativo = false; }
    bool isActive() const override { return ativo; }
    bool ativo = true;
};

// The sale page over the catalogue, loaded once.
struct Tela {
    std::shared_ptr<PdvController> controller;
    std::unique_ptr<QWidget> host;
    PdvPage* page = nullptr;
    std::function<void()> pendente;
};

void abrirCaixa()
{
    auto fechamento = FechamentoCaixaService::criar();
    if (!fechamento->temCaixaAberto(BaseCentralizadaContext::idDispositivo()))
        fechamento->abrirCaixa(BaseCentralizadaContext::idDispositivo(), 0, QDateTime::currentDateTime());
}

// A sale page over the catalogue, shown at 1280x720 and not yet loaded.
Tela novaTela(std::function<void()>* pendente)
{
    Tela t;
    PdvController::Servicos s;
    s.dadosEmpresa = std::make_shared<EmpresaBench>();
    s.produtos = std::make_shared<PdvProdutoService>(std::make_shared<ProdutoRepositoryLocal>());
    s.fechamentoCaixa = FechamentoCaixaService::criar();
    s.appConfig = std::make_shared<AppConfigService>(std::make_shared<AppConfigRepositoryLocal>(),
                                                     std::make_shared<AppConfigDefaultUfRepositoryLocal>());
    s.ambiente = std::make_shared<AmbienteBench>();
    // The debounce never fires by itself here: each benchmark decides when the filter runs.
    s.timer = [pendente](int, std::function<void()> fn) {
        *pendente = std::move(fn);
        return std::make_unique<TimerParado>();
    };
    t.controller = std::make_shared<PdvController>(std::move(s));
    t.host = std::make_unique<QWidget>();
    auto* l = new QVBoxLayout(t.host.get());
    t.page = new PdvPage(t.controller, PdvPageArgs{}, PdvPageAmbiente{});
    l->addWidget(t.page);
    t.host->resize(1280, 720);
    t.host->show();
    return t;
}

bool carregada(const Tela& t) { return t.controller->produtos().size() == size_t(kCatalogo) && !t.controller->filtrando.peek(); }

Tela& tela()
{
    static Tela t;
    if (t.controller) return t;
    catalogo();
    abrirCaixa();
    t = novaTela(&t.pendente);
    auto init = t.page->init();
    esperarEventos([&] { return carregada(t); });
    QCoreApplication::processEvents();
    return t;
}

long faltasDePagina()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt + u.ru_majflt;
}

// The process's user and system CPU in milliseconds (every thread).
std::pair<double, double> cpuDoProcesso()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return {ms(u.ru_utime), ms(u.ru_stime)};
}

// The UI thread's own CPU time in milliseconds: what it worked, whatever else the machine ran.
double cpuDaThread()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Opening the sale page: init until every product is listed, then the window painted. The
// longest gap of a 5 ms timer on the UI thread meanwhile is "ui_gap_ms" (the worst iteration),
// the most CPU the UI thread spent within one such gap "ui_gap_cpu_ms" (the same gap without
// the waits for a loaded machine's cores);
// "page_faults" the process's page faults during the opening (what a first one pays);
// "tela_ms" the building and showing of the page, "ui_cpu_ms" the UI thread's CPU over the whole
// opening (what a first one does on that thread that a warm one does not), "user_ms" and
// "sys_ms" the whole process's CPU in user code and in the system (where fresh pages are made).
// "preparo_ms" is what the program does once its home screen is up, on a worker, before a first
// opening (PdvProdutoService::prepararMemoria); QUELVO_BENCH_SEM_PREPARO=1 leaves it out, to compare.
void BM_AbrirTela_Page(benchmark::State& state)
{
    catalogo();
    abrirCaixa();
    double preparo = 0;
    if (!qEnvironmentVariableIsSet("QUELVO_BENCH_SEM_PREPARO")) {
        QElapsedTimer relogio;
        relogio.start();
        PdvProdutoService::prepararMemoria();
        preparo = double(relogio.nsecsElapsed()) / 1e6;
    }
    qint64 pior = 0;
    double piorCpu = 0;
    long faltas = 0;
    double montagem = 0, cpuUi = 0, usuario = 0, sistema = 0;
    for (auto _ : state) {
        const long antes = faltasDePagina();
        const auto [u0, s0] = cpuDoProcesso();
        const double cpuInicio = cpuDaThread();
        QElapsedTimer construcao;
        construcao.start();
        std::function<void()> pendente;
        Tela t = novaTela(&pendente);
        montagem += double(construcao.nsecsElapsed()) / 1e6;
        QElapsedTimer relogio;
        relogio.start();
        qint64 ultimo = 0, gap = 0;
        double cpuUltimo = cpuDaThread(), cpuGap = 0;
        QTimer pulso;
        QObject::connect(&pulso, &QTimer::timeout, [&] {
            const qint64 agora = relogio.elapsed();
            gap = std::max(gap, agora - ultimo);
            ultimo = agora;
            const double cpu = cpuDaThread();
            cpuGap = std::max(cpuGap, cpu - cpuUltimo);
            cpuUltimo = cpu;
        });
        pulso.start(5);
        auto init = t.page->init();
        esperarEventos([&] { return carregada(t); });
        t.host->repaint();
        pior = std::max(pior, std::max(gap, relogio.elapsed() - ultimo));
        piorCpu = std::max(piorCpu, std::max(cpuGap, cpuDaThread() - cpuUltimo));
        cpuUi += cpuDaThread() - cpuInicio;
        const auto [u1, s1] = cpuDoProcesso();
        usuario += u1 - u0;
        sistema += s1 - s0;
        state.PauseTiming();
        faltas += faltasDePagina() - antes;
        pulso.stop();
        t.host.reset();
        t.controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["ui_gap_ms"] = static_cast<double>(pior);
    state.counters["ui_gap_cpu_ms"] = piorCpu;
    state.counters["page_faults"] = benchmark::Counter(static_cast<double>(faltas), benchmark::Counter::kAvgIterations);
    state.counters["tela_ms"] = benchmark::Counter(montagem, benchmark::Counter::kAvgIterations);
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpuUi, benchmark::Counter::kAvgIterations);
    state.counters["user_ms"] = benchmark::Counter(usuario, benchmark::Counter::kAvgIterations);
    state.counters["sys_ms"] = benchmark::Counter(sistema, benchmark::Counter::kAvgIterations);
    state.counters["preparo_ms"] = preparo;
}

// The statements the sale page's catalogue read runs (caught from SQLite's trace with their
// values), stepped by hand with every column read as text: the bare cost of the same rows.
void BM_AbrirTela_RawRead(benchmark::State& state)
{
    catalogo();
    auto db = SQFLiteHelper::getDb();
    static std::vector<QByteArray> sqls;
    if (sqls.empty()) sqls = sentencasDe(db->handle(), [] { PdvProdutoService(std::make_shared<ProdutoRepositoryLocal>()).getAll(); });
    for (auto _ : state) {
        size_t bytes = 0;
        for (const QByteArray& sql : sqls) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db->handle(), sql.constData(), -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW)
                for (int c = 0, k = sqlite3_column_count(st); c < k; ++c)
                    if (const unsigned char* t = sqlite3_column_text(st, c)) bytes += t[0];
            sqlite3_finalize(st);
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["statements"] = static_cast<double>(sqls.size());
}

// The parts of an opening: the sale screen's catalogue read alone, on this thread.
void BM_AbrirTelaParts_ServiceRead(benchmark::State& state)
{
    catalogo();
    PdvProdutoService servico(std::make_shared<ProdutoRepositoryLocal>());
    for (auto _ : state) {
        auto lidos = servico.getAll();
        if (lidos.size() != size_t(kCatalogo)) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(lidos);
    }
}

// Counts the pixels of the paint events of a widget: how much of the tile grid a scan repaints.
class PixelsPintados : public QObject {
public:
    qint64 pixels = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            for (const QRect& r : static_cast<QPaintEvent*>(e)->region()) pixels += qint64(r.width()) * r.height();
        return false;
    }
};

// Key to pixels: the thirteen digits and Enter through the page, then the event loop turns once
// (the paint of the line list and of the tiles whose quantity changed) inside the timing.
void BM_ScanToLine_Page(benchmark::State& state)
{
    Tela& t = tela();
    auto* grade = t.page->findChild<QListView*>(QStringLiteral("scroll produtos"));
    PixelsPintados pintados;
    if (grade) grade->viewport()->installEventFilter(&pintados);
    QCoreApplication::processEvents();
    pintados.pixels = 0;
    int i = 0;
    qint64 scans = 0;
    for (auto _ : state) {
        const QString codigo = codigoBarras((i * 7919) % kCatalogo, i % 2);
        ++i;
        const size_t antes = t.controller->venda.peek()->listaItens().size();
        QTest::keyClicks(t.page, codigo);
        QTest::keyClick(t.page, Qt::Key_Return);
        if (t.controller->venda.peek()->listaItens().size() != antes + 1 ||
            t.page->resumo()->linhas().size() != static_cast<qsizetype>(antes + 1))
            state.SkipWithError("the line did not reach the item list");
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        ++scans;
        if (antes + 1 >= 20) {
            // A counter sale of twenty lines, then a fresh one.
            state.PauseTiming();
            const qint64 contados = pintados.pixels;  // the fresh sale's repaint is not a scan's
            t.controller->limparOperacao();
            QCoreApplication::processEvents();
            pintados.pixels = contados;
            state.ResumeTiming();
        }
    }
    if (grade) grade->viewport()->removeEventFilter(&pintados);
    // The share of the shown grid one scan repaints (1 = all of it).
    if (grade && scans)
        state.counters["grid_repainted"] = static_cast<double>(pintados.pixels) / static_cast<double>(scans) /
                                           static_cast<double>(grade->viewport()->width() * grade->viewport()->height());
}

// The parts of a scan: the thirteen digits alone, and the controller's entry without the page.
void BM_ScanParts_DigitsThroughThePage(benchmark::State& state)
{
    Tela& t = tela();
    for (auto _ : state) {
        QTest::keyClicks(t.page, codigoBarras(4242, 0));
        state.PauseTiming();
        t.controller->setTextoPesquisa(QString());
        state.ResumeTiming();
    }
}

void BM_ScanParts_ControllerEntryOnly(benchmark::State& state)
{
    Tela& t = tela();
    t.controller->setUi(nullptr);
    int i = 0;
    for (auto _ : state) {
        const QString codigo = codigoBarras((i * 7919) % kCatalogo, i % 2);
        ++i;
        auto entrada = t.controller->adicionarItemCodigoBarras(codigo);
        if (t.controller->venda.peek()->listaItens().size() >= 20) {
            state.PauseTiming();
            t.controller->limparOperacao();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
    }
    t.controller->setUi(t.page);
}

void BM_ScanToLine_RawIndexedSelect(benchmark::State& state)
{
    catalogo();
    auto db = SQFLiteHelper::getDb();
    int i = 0;
    for (auto _ : state) {
        const QString codigo = codigoBarras((i * 7919) % kCatalogo, i % 2);
        ++i;
        const QVariant id = db->scalar(QStringLiteral("SELECT p.id_produto FROM prod_cod_barras cb JOIN produto p ON p.id_produto = cb.id_produto "
                                                      "WHERE cb.codigo_barra = ? AND cb.data_hora_deletado IS NULL"),
                                       {codigo});
        if (!id.isValid()) state.SkipWithError("not found");
        benchmark::DoNotOptimize(id);
    }
}

// The barcode lookup the sale page makes: a whole code typed in the search lists its one
// product, from the index built when the catalogue was loaded (beside the raw indexed SELECT).
void BM_Barcode_SaleScreenLookup(benchmark::State& state)
{
    Tela& t = tela();
    int i = 0;
    for (auto _ : state) {
        t.controller->setTextoPesquisa(codigoBarras((i * 7919) % kCatalogo, i % 2));
        ++i;
        auto f = std::move(t.pendente);
        f();
        if (t.controller->produtosFiltrados.items().size() != 1) state.SkipWithError("not found");
    }
    t.controller->setTextoPesquisa(QString());
    if (auto f = std::move(t.pendente)) f();
    QCoreApplication::processEvents();
}

// One filter keystroke: the keys were normalised when the catalogue was loaded.
void BM_FilterKeystroke_KeysNormalisedAtLoad(benchmark::State& state)
{
    Tela& t = tela();
    bool alterna = false;
    for (auto _ : state) {
        // Two texts of the same words, so every keystroke filters anew.
        t.controller->setTextoPesquisa(alterna ? QStringLiteral("pao queijo") : QStringLiteral("queijo pao"));
        alterna = !alterna;
        auto f = std::move(t.pendente);
        f();
        if (t.controller->produtosFiltrados.items().empty()) state.SkipWithError("nothing found");
    }
    state.counters["found"] = static_cast<double>(t.controller->produtosFiltrados.items().size());
}

// The same keystroke up to the screen: the filtering, then the product grid laid out and the
// window painted with the new tiles.
void BM_FilterKeystroke_Painted(benchmark::State& state)
{
    Tela& t = tela();
    bool alterna = false;
    for (auto _ : state) {
        t.controller->setTextoPesquisa(alterna ? QStringLiteral("pao queijo") : QStringLiteral("queijo pao"));
        alterna = !alterna;
        auto f = std::move(t.pendente);
        f();
        QCoreApplication::processEvents();
        t.host->repaint();
        if (t.controller->produtosFiltrados.items().empty()) state.SkipWithError("nothing found");
    }
    state.counters["found"] = static_cast<double>(t.controller->produtosFiltrados.items().size());
}

// The same filter normalising every description at every keystroke.
void BM_FilterKeystroke_NormalisingEveryKeystroke(benchmark::State& state)
{
    Tela& t = tela();
    const auto& produtos = t.controller->produtos();
    for (auto _ : state) {
        const QStringList palavras = removerAcentos(QStringLiteral("pao queijo")).toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        std::vector<ProdutoPtr> out;
        for (const ProdutoPtr& p : produtos) {
            const QString chave = removerAcentos(p->descricao.value_or(QString())).toLower();
            bool todas = true;
            for (const QString& w : palavras)
                if (!chave.contains(w)) {
                    todas = false;
                    break;
                }
            if (todas) out.push_back(p);
        }
        benchmark::DoNotOptimize(out);
    }
}

}  // namespace

// One opening per repetition: the first of the process apart from the warm ones (the table prints both).
BENCHMARK(BM_AbrirTela_Page)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(8);
BENCHMARK(BM_AbrirTela_RawRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AbrirTelaParts_ServiceRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanToLine_Page)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanParts_DigitsThroughThePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanParts_ControllerEntryOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanToLine_RawIndexedSelect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Barcode_SaleScreenLookup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FilterKeystroke_KeysNormalisedAtLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterKeystroke_Painted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterKeystroke_NormalisingEveryKeystroke)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // As the program starts, so a first opening here pays what it pays there;
    // QUELVO_BENCH_ALOCADOR_PADRAO=1 keeps glibc's defaults, to compare.
    if (!qEnvironmentVariableIsSet("QUELVO_BENCH_ALOCADOR_PADRAO")) memoria_processo::prepararAlocador();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's locale and text font are set as it starts, before any screen.
    AppLocale::prepararAmbiente();
    QApplication app(argc, argv);
    AppLocale::install(app);
    // The start screen (the dashboard) draws icons of the icon font before any other screen
    // opens, so the font is loaded by then.
    benchmark::DoNotOptimize(AppIcons::pixmap(AppIcons::Kind::refresh, Qt::white, 24));
    QDir::setCurrent(workDir().path());
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    tela().host.reset();
    tela().controller.reset();
    SQFLiteHelper::closeDb();
    return 0;
}
