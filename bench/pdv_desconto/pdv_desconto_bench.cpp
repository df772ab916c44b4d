// The item discount check on a 200-item sale with add-ons (it tries the change on a copy of the
// whole sale) beside the copy alone (the sale turned into its record and back) and beside the
// copy with the totals the check reads (their first reading computes every item's prices).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <qcoro/qcorotask.h>

#include "modules/pdv/pdv_controller.h"
#include "modules/pdv/pdv_controller_desconto.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"

namespace {

// 200 items, two add-ons each, a tenth of them discounted, and a sale discount.
VendaStorePtr venda200()
{
    auto v = std::make_shared<VendaStore>(false, 0);
    const QString id = v->base.peek().id.value_or(QString());
    for (int k = 0; k < 200; ++k) {
        ProdutoVenda p;
        p.id = QStringLiteral("p%1").arg(k);
        p.descricao = QStringLiteral("Produto %1").arg(k);
        p.unidadeDescricao = QStringLiteral("UN");
        p.unidadeNumeroCasasDecimais = 0;
        p.precoVenda = 3 + (k % 7);
        std::vector<ComplementoItemPtr> adicionais;
        for (int c = 0; c < 2; ++c)
            adicionais.push_back(std::make_shared<VendaItemComplementoItemStore>(VendaItemComplementoItemStore::Campos{
                .descricao = QStringLiteral("Adicional %1").arg(c), .descricaoComplemento = QStringLiteral("Grupo"),
                .idComplemento = QStringLiteral("g"), .limiteMaximo = 2, .preco = 0.5, .selecionado = true}));
        auto i = VendaItemStoreFactory::novo(p, 1 + k % 3, id, std::move(adicionais));
        if (k % 10 == 0) i->descontoPercentual.setValue(2);
        v->adicionarItem(i);
    }
    v->descontoPercentual.setValue(1);
    return v;
}

struct Cenario {
    std::shared_ptr<PdvController> controller;
    VendaItemPtr alvo;
    Cenario()
    {
        controller = std::make_shared<PdvController>(PdvController::Servicos{});
        controller->venda = venda200();
        PdvDescontoServicos s;
        s.operadorAdmin = [] { return false; };
        s.descontoMaximo = []() -> QCoro::Task<double> { co_return 10.0; };
        controller->setDesconto(std::move(s));
        alvo = controller->venda.peek()->listaItens()[100];
    }
};

void BM_VerificaDescontoItem200(benchmark::State& state)
{
    Cenario c;
    DescontoDto dto = PdvController::descontoDoItem(*c.alvo);
    dto.setDescontoPercentual(5);  // above the current one: the whole check runs
    for (auto _ : state) {
        const bool ok = QCoro::waitFor(c.controller->verificaDescontoItem(c.alvo, dto));
        benchmark::DoNotOptimize(ok);
    }
}

void BM_ToDtoFromDto200(benchmark::State& state)
{
    Cenario c;
    const VendaStorePtr venda = c.controller->venda.peek();
    for (auto _ : state) {
        VendaStorePtr copia = VendaStoreFactory::fromDto(venda->toDto());
        copia->dispose();
        benchmark::DoNotOptimize(copia);
    }
}

void BM_ToDtoFromDtoComTotais200(benchmark::State& state)
{
    Cenario c;
    const VendaStorePtr venda = c.controller->venda.peek();
    for (auto _ : state) {
        VendaStorePtr copia = VendaStoreFactory::fromDto(venda->toDto());
        const double t = copia->valorTotalDescontoReaisItens() + copia->preco.descontoReaisTotal() + copia->preco.valorMaximoDescontoReais(10);
        copia->dispose();
        benchmark::DoNotOptimize(t);
    }
}

}  // namespace

BENCHMARK(BM_VerificaDescontoItem200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToDtoFromDto200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToDtoFromDtoComTotais200)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
