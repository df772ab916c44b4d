// The menu page's sort of 20,000 products (lower case, no accents) as it runs on the worker: the
// list handed to the pool and back, beside a plain sort of the same keys computed beforehand.
#include <benchmark/benchmark.h>

#include <algorithm>

#include <QCoreApplication>
#include <QtConcurrent/QtConcurrentRun>

#include "modules/integracoes/delivery/submodules/ifood/cardapio/cardapio_ifood_controller.h"
#include "modules/produto/dtos/produto_dto.h"
#include "shared/classes/background.h"
#include "utilvano/extensions/string_extension.h"

namespace {

constexpr int kProdutos = 20000;

// The seed is fixed, so every call gives the same products and both benchmarks sort the same
// descriptions.
std::vector<CardapioIFoodController::Produto> catalogo()
{
    // Capitals, small letters and accents are mixed so that the order depends on folding: by raw
    // character codes "Água" would come after "X-Burguer".
    static const QStringList palavras{QStringLiteral("Pizza"), QStringLiteral("Água"), QStringLiteral("calabresa"), QStringLiteral("Pão"),
                                      QStringLiteral("Suco"), QStringLiteral("média"), QStringLiteral("Açaí"), QStringLiteral("X-Burguer")};
    std::vector<CardapioIFoodController::Produto> lista;
    lista.reserve(kProdutos);
    quint32 semente = 12345;
    for (int i = 0; i < kProdutos; ++i) {
        // Unsigned arithmetic wraps modulo 2^32 by definition. The first step gives 3554416254:
        // shifted by 16 it picks word 4, shifted by 8 word 6, and the remainder is 16254, so the
        // first product is "Suco Açaí 16254". The shifts also keep the value within int, so the
        // index is never negative.
        semente = semente * 1103515245u + 12345u;
        auto p = std::make_shared<ProdutoDto>();
        p->descricao = palavras[static_cast<int>(semente >> 16) % palavras.size()] + QLatin1Char(' ') +
                       palavras[static_cast<int>(semente >> 8) % palavras.size()] + QLatin1Char(' ') + QString::number(semente % 100000);
        lista.push_back(std::move(p));
    }
    return lista;
}

void BM_OrdenarCardapio20k_Trabalhador(benchmark::State& state)
{
    const auto origem = catalogo();
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration needs the unsorted order again. The copy duplicates pointers, not
        // products, and is made off the clock.
        auto lista = origem;
        state.ResumeTiming();
        // mutable lets the worker sort the captured list in place. As l is a capture and not a
        // local variable, returning it copies the pointers, and that copy is part of the time.
        auto feito = QtConcurrent::run(&Background::pool(), [l = std::move(lista)]() mutable {
            CardapioIFoodController::ordenar(l);
            return l;
        });
        // Blocks until the worker has finished, so the time covers the handing over, the sort and
        // the way back.
        auto ordenada = feito.result();
        benchmark::DoNotOptimize(ordenada.data());
    }
}
BENCHMARK(BM_OrdenarCardapio20k_Trabalhador)->Unit(benchmark::kMillisecond);

void BM_OrdenarCardapio20k_ChavesProntas(benchmark::State& state)
{
    std::vector<QString> chaves;
    // "Água" becomes "agua" here, before any timing. The descriptions are dereferenced unchecked
    // because catalogo sets every one.
    for (const auto& p : catalogo()) chaves.push_back(removerAcentos(*p->descricao).toLower());
    for (auto _ : state) {
        state.PauseTiming();
        auto copia = chaves;
        state.ResumeTiming();
        // Compares ready-made strings with QString's own order, so no folding is paid for in the
        // loop.
        std::stable_sort(copia.begin(), copia.end());
        benchmark::DoNotOptimize(copia.data());
    }
}
BENCHMARK(BM_OrdenarCardapio20k_ChavesProntas)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
