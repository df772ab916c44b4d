// A4 DANFE of 500 items and NFC-e PDFs of 200 and 500 items, each beside a baseline: the same
// writer and fonts painting the same item strings at fixed positions, with no measuring,
// wrapping or pagination.
#include <QApplication>
#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include "danfe_amostras.h"
#include "fiskaro/src/campo/to_nfe.h"
#include "fiskaro/src/nfe/icms.h"
#include "shared/danfe/danfe.h"
#include "shared/danfe/danfe_format.h"
#include "shared/danfe/danfe_layout.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// Each note is built once per kind and size, and the benchmarks ask for it before their loops, so
// building it is not timed. The returned reference stays valid because a std::map does not move
// its entries when others are added.
const fiskaro::NFe& nota(bool a4, int itens)
{
    static std::map<std::pair<bool, int>, fiskaro::NFe> cache;
    auto it = cache.find({a4, itens});
    if (it == cache.end()) it = cache.emplace(std::pair{a4, itens}, a4 ? danfe_amostras::nfe(itens) : danfe_amostras::nfceDeItens(itens)).first;
    return it->second;
}

// The strings of the item lines: the A4 table's fourteen cells, or the NFC-e's six texts.
std::vector<QString> textosDosItens(const fiskaro::NFe& nfe, bool a4)
{
    // One flat list, item after item, with no separators. The reader finds the columns by dividing
    // by the number of texts per item, so each item must add the same number.
    std::vector<QString> out;
    for (const fiskaro::Det& d : nfe.infNFe->det) {
        const double q = fiskaro::lerDecimalOuZero(d.prod->qCom), v = fiskaro::lerDecimalOuZero(d.prod->vUnCom);
        out.push_back(d.prod->cProd.value_or(QString()));
        out.push_back(d.prod->xProd.value_or(QString()));
        out.push_back(DoubleExtension::formatted(q));
        out.push_back(d.prod->uCom.value_or(QString()));
        out.push_back(DanfeFormat::money(v));
        // The total is computed from quantity and price, not read from the note.
        out.push_back(DanfeFormat::money(q * v));
        if (!a4) continue;
        out.push_back(d.prod->NCM.value_or(QString()));
        out.push_back(d.prod->CFOP.value_or(QString()));
        // Requires each item of an A4 note to carry its ICMS group: the pointers are followed
        // without a test.
        out.push_back(d.imposto->ICMS->item->CsosnCst().value_or(QString()));
        for (int i = 0; i < 5; ++i) out.push_back(DanfeFormat::money(0));  // discount, net, BC, ICMS, rate
    }
    return out;
}

QByteArray baseline(const fiskaro::NFe& nfe, bool a4)
{
    // Built on every call, so formatting the numbers is part of the baseline's time, and only the
    // layout work is left out.
    const std::vector<QString> textos = textosDosItens(nfe, a4);
    // Must equal the number of texts pushed per item above: six common ones, plus three codes and
    // five zero amounts on A4.
    const size_t porItem = a4 ? 14 : 6;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block makes the painter and then the writer end before bytes is returned; the
        // PDF is complete only after that.
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one unit is one point, so the positions below are in points.
        writer.setResolution(72);
        // The NFC-e is one tall page with 22 points per item: 200 items give 4,460 and 500 give
        // 11,060. The cap of 14,400 would be reached from 652 items on.
        const double altura = a4 ? 841.89 : std::min(14400.0, 60.0 + static_cast<double>(textos.size() / porItem) * 22.0);
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(595.28, altura), QPageSize::Point, QString(), QPageSize::ExactMatch),
                                         QPageLayout::Portrait, QMarginsF(), QPageLayout::Point));
        DanfeTema tema(a4, a4 ? 6 : 18, &writer);
        QPainter p(&writer);
        p.setFont(tema.fonte());
        const double passo = a4 ? 8.5 : 22;
        double y = 20;
        for (size_t i = 0; i < textos.size(); ++i) {
            const size_t coluna = i % porItem;
            if (coluna == 0) {
                y += passo;
                // On A4, rows of 8.5 points from 20 to the lower margin give 94 per page, so 500
                // items take six pages. The NFC-e page is sized to its items and does not break at
                // the sizes used here.
                if (y > altura - 20) {
                    writer.newPage();
                    y = 20 + passo;
                }
            }
            // Columns sit 39 points apart whatever the text's width, so the fourteenth starts at
            // 527 and nothing is measured.
            p.drawText(QPointF(20 + coluna * 39.0, y), textos[i]);
        }
    }
    return bytes;
}

void BM_DanfeA4_Gerar(benchmark::State& state)
{
    Danfe d;
    // The note is set once; the loop then times only pdf(), called repeatedly on the same object.
    d.nfe = nota(true, static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(d.pdf());
}

void BM_DanfeA4_BaselineTextos(benchmark::State& state)
{
    const fiskaro::NFe& n = nota(true, static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(baseline(n, true));
}

void BM_DanfeNfce_Gerar(benchmark::State& state)
{
    Danfe d;
    d.nfe = nota(false, static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(d.pdf());
}

void BM_DanfeNfce_BaselineTextos(benchmark::State& state)
{
    const fiskaro::NFe& n = nota(false, static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(baseline(n, false));
}

BENCHMARK(BM_DanfeA4_Gerar)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DanfeA4_BaselineTextos)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DanfeNfce_Gerar)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DanfeNfce_BaselineTextos)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
