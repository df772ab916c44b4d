// The open sale in memory: the change test and the record of a 200-item sale with add-ons,
// against SHA-512 of a text of the same size; and one more item with every total read again.
// Each must fit in one frame (16 ms).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCryptographicHash>

#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"
#include "modules/pdv/submodules/venda/stores/venda_item_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/pdv/submodules/venda/stores/venda_timers.h"

namespace {

// The hash timer fires when the bench says so.
struct TimerParado : IVendaTimer {
    // Starts true, so a store that asks sees its timer as pending; only cancel() clears it, and
    // running the kept callback leaves it as it is.
    bool ativo = true;
    void cancel() override { ativo = false; }
    bool isActive() const override { return ativo; }
};
// Holds the callback of the newest timer only: each timer made through the factory replaces the
// one before.
std::function<void()> ultimoDisparo;

void instalarTimers()
{
    // The delay and the flag are ignored, so no real clock can fire in the middle of a
    // measurement.
    VendaTimers::factory() = [](int, bool, std::function<void()> fn) -> std::unique_ptr<IVendaTimer> {
        ultimoDisparo = std::move(fn);
        return std::make_unique<TimerParado>();
    };
}

ProdutoVenda produtoBench(int i)
{
    ProdutoVenda p;
    p.id = QStringLiteral("produto-%1").arg(i);
    p.descricao = QStringLiteral("Produto de teste número %1").arg(i);
    p.unidadeDescricao = QStringLiteral("UN");
    p.unidadeNumeroCasasDecimais = 0;
    // Prices cycle through 13 values, 7.35 to 19.35; i = 14 gives 8.35.
    p.precoVenda = 7.35 + i % 13;
    p.precoCusto = 3.1;
    return p;
}

std::vector<ComplementoItemPtr> adicionais(int i)
{
    std::vector<ComplementoItemPtr> out;
    // Three selected add-ons at 1.50, 2.50 and 3.50, which just fill the limit of 3 in their
    // group.
    for (int k = 0; k < 3; ++k)
        out.push_back(std::make_shared<VendaItemComplementoItemStore>(VendaItemComplementoItemStore::Campos{
            .descricao = QStringLiteral("Adicional %1").arg(k),
            .descricaoComplemento = QStringLiteral("Adicionais"),
            .idComplemento = QStringLiteral("grupo-%1").arg(i % 5),
            .limiteMaximo = 3,
            .preco = 1.5 + k,
            .selecionado = true,
        }));
    return out;
}

// 200 items, each with three add-ons, a sale discount and a cash payment; the hash taken.
std::shared_ptr<VendaStore> venda200()
{
    // Goes before the store is built, so that every timer the store asks for comes from the stub.
    instalarTimers();
    auto v = std::make_shared<VendaStore>(false, 0);
    const QString id = *v->base.peek().id;
    // Quantities run 1, 2, 3 and repeat: item 5 is 3 units at 12.35 with add-ons of "grupo-0", and
    // the 200 items hold 399 units.
    for (int i = 0; i < 200; ++i) v->adicionarItem(VendaItemStoreFactory::novo(produtoBench(i), 1 + i % 3, id, adicionais(i)));
    v->preco.setDescontoReaisTotal(12.34);
    auto dinheiro = std::make_shared<VendaFormaPagamentoStore>(
        VendaFormaPagamentoStore::Campos{.formaPagamento = EnumFormaPagamento::dinheiro, .valor = 100});
    v->setPagamento(std::make_shared<VendaPagamentoStore>(std::vector<FormaPagamentoPtr>{dinheiro}));
    // Runs the pending work at once instead of waiting. The changes above must have asked for a
    // timer, since calling an empty std::function throws std::bad_function_call.
    ultimoDisparo();
    return v;
}

void BM_Alterada200(benchmark::State& state)
{
    auto v = venda200();
    for (auto _ : state) benchmark::DoNotOptimize(v->alterada());
    // Read after the loop, so building the text is not part of the time.
    state.counters["bytes"] = double(v->toText().size());
}

void BM_ToDto200(benchmark::State& state)
{
    auto v = venda200();
    for (auto _ : state) {
        VendaDto dto = v->toDto();
        benchmark::DoNotOptimize(dto);
    }
}

// The baseline: SHA-512 of a text as long as the sale's change text.
void BM_Sha512MesmoTamanho(benchmark::State& state)
{
    auto v = venda200();
    // Only the length matters, as the cost of SHA-512 does not depend on the content.
    const std::string texto(v->toText().size(), 'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(QCryptographicHash::hash(QByteArrayView(texto.data(), qsizetype(texto.size())),
                                                          QCryptographicHash::Sha512));
    state.counters["bytes"] = double(texto.size());
}

double lerTotais(const VendaStore& v)
{
    // The sum means nothing as an amount; it makes one result depend on all eleven reads, so none
    // can be optimised away.
    return v.valorTotalBrutoItens() + v.valorTotalComplementosItens() + v.valorTotalDescontoReaisItens() +
           v.valorTotalLiquidoItens() + v.valorTotalTaxasServico() + v.valorTotalTaxaEntrega() + v.valorTotal() +
           v.valorPago() + v.valorTroco() + v.valorRestante() + v.preco.descontoReaisTotal();
}

void BM_AdicionarItemELerTotais200(benchmark::State& state)
{
    auto v = venda200();
    // A first read before the loop keeps whatever the store computes on first use out of the
    // timing.
    benchmark::DoNotOptimize(lerTotais(*v));
    const QString id = *v->base.peek().id;
    // Continues after ids 0 to 199, so each added product is new to the sale: the first is
    // "produto-200" at 12.35.
    int n = 200;
    for (auto _ : state) {
        auto item = VendaItemStoreFactory::novo(produtoBench(n), 1, id, adicionais(n));
        v->adicionarItem(item);
        benchmark::DoNotOptimize(lerTotais(*v));
        // The undo is not timed. Dropping the last row brings the sale back to its starting size,
        // and reading the totals again settles them before the next timed pass.
        state.PauseTiming();
        v->itens()->removeAt(v->itens()->size() - 1);
        benchmark::DoNotOptimize(lerTotais(*v));
        ++n;
        state.ResumeTiming();
    }
}

}  // namespace

// Shown in microseconds, so the 16 ms frame is 16000 in the report; the baseline runs first.
BENCHMARK(BM_Sha512MesmoTamanho)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Alterada200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToDto200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AdicionarItemELerTotais200)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // Lives until main returns, so the Qt objects in the benchmarks have an application
    // throughout.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
