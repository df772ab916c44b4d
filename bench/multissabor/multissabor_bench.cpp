// One pick in the flavour dialog of an 8-flavour product: the proportional price of the choice
// worked out again and the dialog painted, which must fit in one 16 ms frame. Beside it the
// paint alone, the floor a pick cannot go under.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "modules/pdv/components/multissabor_dialog.h"
#include "modules/pdv/pdv_controller.h"
#include "modules/produto/dtos/produto_dto.h"
#include "modules/produto/services/prod_composicao_service.h"

namespace {

constexpr int kSabores = 8;

// The window, the controller and the dialog shared by both benchmarks. The dialog is a plain
// pointer that main does not delete itself; it only resets the window and the controller.
struct TelaSabores {
    std::unique_ptr<QWidget> janela;
    std::shared_ptr<PdvController> controller;
    InformarProdutosMultissabor* dialogo = nullptr;
};

TelaSabores& tela()
{
    static TelaSabores t;
    // A set dialog pointer marks the screen as built, so later calls return the same one. The
    // first call needs a running QApplication.
    if (t.dialogo) return t;
    t.janela = std::make_unique<QWidget>();
    t.janela->resize(1024, 680);
    t.janela->show();
    t.controller = std::make_shared<PdvController>(PdvController::Servicos{});
    PdvComplementosServicos s;
    s.composicao = std::make_shared<ProdComposicaoService>(nullptr);
    t.controller->setComplementos(s);
    auto pizza = std::make_shared<ProdutoDto>(ProdutoDto::novo());
    pizza->base.id = QStringLiteral("pizza");
    pizza->descricao = QStringLiteral("Pizza grande");
    pizza->tipoProdutoComposicao = EnumTipoProdutoComposicao::multissabor;
    pizza->prodMultissabor = std::make_shared<ProdMultissaborDto>();
    pizza->prodMultissabor->limiteSabores = kSabores;
    pizza->prodMultissabor->formaCalculoMultissabor = EnumFormaCalculoMultissabor::proporcional;
    std::vector<VendaItemPtr> candidatos;
    for (int k = 0; k < kSabores; ++k) {
        ProdutoVenda p;
        p.id = QStringLiteral("sabor%1").arg(k);
        p.descricao = QStringLiteral("Sabor número %1").arg(k + 1);
        p.unidadeDescricao = QStringLiteral("UN");
        // Prices run from 39.90 for k = 0 to 63.35 for k = 7. As they all differ, the proportional
        // price depends on which flavours are picked.
        p.precoVenda = 39.9 + 3.35 * k;
        candidatos.push_back(VendaItemStoreFactory::novo(p, 1, QStringLiteral("venda")));
    }
    t.dialogo = new InformarProdutosMultissabor(t.janela.get(), t.controller, pizza, std::move(candidatos));
    t.dialogo->setVisible(true);
    // Handles the pending show and layout events now, so they do not fall into the first timed
    // pass.
    QApplication::processEvents();
    return t;
}

// Empties the choice through the dialog's own menos(), one unit at a time, so dialog and
// controller stay in step.
void limpar(InformarProdutosMultissabor& d)
{
    for (int k = 0; k < kSabores; ++k)
        while (d.controller().quantidadeDoSabor(QStringLiteral("sabor%1").arg(k)) > 0) d.menos(k);
}

void BM_PickRepricedAndRepainted(benchmark::State& state)
{
    InformarProdutosMultissabor& d = *tela().dialogo;
    limpar(d);
    int k = 0;
    for (auto _ : state) {
        // Once the choice is full no further pick is possible, so it is emptied off the clock.
        if (!d.controller().podeInserirSabores()) {
            state.PauseTiming();
            limpar(d);
            state.ResumeTiming();
        }
        d.mais(k++ % kSabores);
        // repaint() paints before it returns, whereas update() would only queue the paint and
        // leave it out of the timing.
        d.repaint();
    }
    limpar(d);
}

void BM_RepaintOnly(benchmark::State& state)
{
    InformarProdutosMultissabor& d = *tela().dialogo;
    for (auto _ : state) d.repaint();
}

}  // namespace

BENCHMARK(BM_PickRepricedAndRepainted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintOnly)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Qt reads the platform when QApplication is constructed, so this must be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    // Widgets must be destroyed while QApplication exists, and the static would outlive it. The
    // dialog pointer stays set, so the next tela() call returns the same struct instead of
    // building a new window.
    tela().janela.reset();
    tela().controller.reset();
    return 0;
}
