// The product text filter over a stock-count sized catalogue, beside a loop over descriptions
// normalised beforehand (the least any word search must do per query). A query should stay
// well under 20 ms.
#include "modules/produto/utils/filter_produto_by_text.h"
#include "utilvano/extensions/string_extension.h"

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kProdutos = 20'000;

const QList<ProdutoDto>& catalogo()
{
    // Built on the first call, which both benchmarks make before their loops. The fixed seed
    // repeats the same draws in each run.
    static const QList<ProdutoDto> produtos = [] {
        // 16 names, 10 kinds and 8 sizes make 1,280 combinations, so a search naming one of each
        // should find about 20,000 / 1,280, or 16 products.
        const QStringList nomes{"Café", "Pão", "Açúcar", "Feijão", "Arroz", "Macarrão", "Óleo", "Sabão", "Leite",
                                "Refrigerante", "Biscoito", "Chocolate", "Maçã", "Limão", "Queijo", "Presunto"};
        const QStringList tipos{"tradicional", "integral", "orgânico", "extra forte", "light", "zero açúcar",
                                "com sal", "sem lactose", "premium", "econômico"};
        const QStringList medidas{"500g", "1kg", "2L", "350ml", "200g", "5kg", "1L", "90g"};
        QList<ProdutoDto> out;
        out.reserve(kProdutos);
        std::uint64_t seed = 42;
        // Gives an index from 0 to n - 1; n must not be zero.
        auto next = [&](qsizetype n) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            return static_cast<qsizetype>((seed >> 33) % static_cast<std::uint64_t>(n));
        };
        for (int i = 0; i < kProdutos; ++i) {
            ProdutoDto p;
            // The first arg call fills %1 to %3 in one pass, the second puts a number from 0 to
            // 299 in %4.
            p.descricao = QStringLiteral("%1 %2 %3 Marca %4")
                              .arg(nomes[next(nomes.size())], tipos[next(tipos.size())], medidas[next(medidas.size())])
                              .arg(i % 300);
            p.codigosBarras.append(ProdCodBarrasDto{QString::number(7891000000000LL + i)});
            out.append(p);
        }
        return out;
    }();
    return produtos;
}

// Capitals and accents make both searches normalise the text: its words become cafe, organico and
// 500g.
const QString kBusca = QStringLiteral("CAFÉ orgânico 500g");

void BM_FilterProdutoByText(benchmark::State& state)
{
    const auto& produtos = catalogo();
    qsizetype found = 0;
    for (auto _ : state) {
        const auto result = FilterProdutoByText::filter(kBusca, produtos);
        // Kept for the counter, so that the count can be compared with the baseline's.
        found = result.size();
        benchmark::DoNotOptimize(result.constData());
    }
    state.counters["found"] = static_cast<double>(found);
    state.counters["products"] = kProdutos;
}
BENCHMARK(BM_FilterProdutoByText)->Unit(benchmark::kMillisecond);

// Baseline: descriptions lower-cased and stripped of accents before the clock starts.
void BM_LoopOverNormalisedDescriptions(benchmark::State& state)
{
    const auto& produtos = catalogo();
    std::vector<QString> normalizadas;
    normalizadas.reserve(static_cast<size_t>(produtos.size()));
    // Position i here stands for produtos[i]; the loop below relies on that to pick the products.
    for (const auto& p : produtos) normalizadas.push_back(removerAcentos(*p.descricao).toLower());
    qsizetype found = 0;
    for (auto _ : state) {
        // The search text is normalised inside the timed loop, as this work belongs to each query;
        // only the descriptions are prepared beforehand.
        QStringList palavras;
        for (const auto& w : removerAcentos(kBusca).split(u' '))
            if (!w.isEmpty()) palavras << w.toLower();
        QList<ProdutoDto> result;
        for (size_t i = 0; i < normalizadas.size(); ++i) {
            // A product stays if its description contains each word, in whatever order, and the
            // first missing word ends the check. With no words at all, every product would stay.
            bool keep = true;
            for (const auto& w : palavras)
                if (!normalizadas[i].contains(w)) {
                    keep = false;
                    break;
                }
            // Appends the product itself, so the baseline also pays for building a result list.
            if (keep) result.append(produtos[static_cast<qsizetype>(i)]);
        }
        found = result.size();
        benchmark::DoNotOptimize(result.constData());
    }
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_LoopOverNormalisedDescriptions)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
