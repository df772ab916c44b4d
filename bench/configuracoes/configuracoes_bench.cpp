// One key typed on the settings hub at 1280 x 720 (event, search, cards, drawing) beside a
// drawing of the unchanged page; every entry shown (each route counts as mounted).
#include <benchmark/benchmark.h>

#include <algorithm>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>

#include "modules/configuracoes/configuracoes_controller.h"
#include "modules/configuracoes/configuracoes_page.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_theme.h"
#include "../esperar_eventos.h"

namespace {

// Answers from memory with three features switched on, so no storage is read while the page loads
// its summary.
class ResumoBench : public IConfiguracoesService {
public:
    ConfiguracoesResumoDto getResumo() override
    {
        ConfiguracoesResumoDto r;
        r.pixHabilitado = r.impressoraHabilitada = r.mesasComandasHabilitado = true;
        return r;
    }
};

// A coroutine that reaches its result without suspending on anything, used as the update check's
// answer.
QCoro::Task<bool> sim() { co_return true; }

// A loaded and already drawn settings page in its own window. Each benchmark builds a new one, so
// the search text left by one run never reaches another.
struct Hub {
    QWidget janela;
    ConfiguracoesPage* page = nullptr;
    std::shared_ptr<ConfiguracoesController> c;
    Hub()
    {
        ConfiguracoesController::Dependencias d;
        d.service = std::make_shared<ResumoBench>();
        d.nfceConfigurada = [] { return true; };
        d.needUpdate = [] { return sim(); };
        d.rotaExiste = [](const QString&) { return true; };
        c = std::make_shared<ConfiguracoesController>(std::move(d));
        c->iniciar();
        // Wait for all three loaded values; otherwise their arrival would redraw the page inside
        // the first timed keys.
        esperarEventos([&] { return c->configuracoesResumoDto.peek() && c->nfceConfigurada.peek() && c->updateAvailable.peek(); });
        janela.resize(1280, 720);
        page = new ConfiguracoesPage(c, QStringLiteral("18.2.0"), {}, &janela);
        page->resize(janela.size());
        janela.show();
        QApplication::processEvents();
        // The first drawing also pays for layout and font loading, so it is done here, before any
        // clock starts.
        page->grab();
    }
    // The key goes where the keyboard is: the page first, then the search field.
    void tecla(int key, const QString& texto)
    {
        QWidget* alvo = QApplication::focusWidget() ? QApplication::focusWidget() : page;
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, texto);
        QApplication::sendEvent(alvo, &e);
        // Runs whatever the key queued, so the drawing that follows shows the new search result
        // and its cost falls in the same sample.
        QApplication::processEvents();
    }
};

const QString kPalavra = QStringLiteral("impressora");

// Per key: its median over 200 keys typed and erased.
double mediana(std::vector<double> v)
{
    // Sorting needs a private copy, hence the parameter by value. With an even count the upper
    // middle is taken: 200 samples give index 100.
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_Hub_UmaTecla(benchmark::State& state)
{
    Hub h;
    int passo = 0;  // types the word, then erases it, over and over
    std::vector<double> tempos;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // The word has ten letters, so n runs from 0 to 19: 0 to 9 type a letter, 10 to 19 erase
        // one. Step 23 gives n = 3 and types the "r".
        const int n = passo % (2 * int(kPalavra.size()));
        // Qt's letter keys are consecutive, so 'i' is Key_A + 8. This holds only for a word in
        // plain lowercase letters.
        if (n < kPalavra.size()) h.tecla(Qt::Key_A + (kPalavra[n].unicode() - 'a'), kPalavra.mid(n, 1));
        else h.tecla(Qt::Key_Backspace, QString());
        benchmark::DoNotOptimize(h.page->grab());
        const double s = double(t.nsecsElapsed()) / 1e9;
        // The benchmark is registered with manual time and takes seconds; the samples for the
        // median are kept in milliseconds.
        state.SetIterationTime(s);
        tempos.push_back(s * 1000);
        ++passo;
    }
    state.counters["mediana_ms"] = mediana(tempos);
    // Each round erases as many letters as it typed, so text longer than the word means that some
    // erasures had no effect.
    if (h.c->search.peek().size() > kPalavra.size()) state.SkipWithError("a busca não acompanhou as teclas");
}

// Baseline: drawing the same page, nothing changed.
void BM_Hub_DesenhoParado(benchmark::State& state)
{
    Hub h;
    std::vector<double> tempos;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(h.page->grab());
        const double s = double(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(s);
        tempos.push_back(s * 1000);
    }
    state.counters["mediana_ms"] = mediana(tempos);
}

}  // namespace

// 200 steps are ten full rounds of twenty, so typing and erasing weigh the same in the median.
BENCHMARK(BM_Hub_UmaTecla)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);
BENCHMARK(BM_Hub_DesenhoParado)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

int main(int argc, char** argv)
{
    // Must be set before the application object exists, since Qt picks its platform plugin in that
    // constructor.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppTheme::apply(CustomizacaoApp::padrao());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
