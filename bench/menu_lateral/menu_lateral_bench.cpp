// The sale screen's side menu over a 200-item sale with add-ons: opening it (every entry of
// every group built) and its rebuild after one change of the sale, against the sale's change
// test alone, which both must read. Each must fit in one frame (16 ms) and stay within 2x of it.
#include <benchmark/benchmark.h>

#include <memory>

#include <QApplication>
#include <QWidget>

#include "modules/pdv/components/menu_lateral.h"
#include "modules/pdv/pdv_controller.h"
#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"
#include "modules/pdv/submodules/venda/stores/venda_item_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/pdv/submodules/venda/stores/venda_timers.h"

namespace {

// The hash timer fires when the bench says so.
struct TimerParado : IVendaTimer {
    bool ativo = true;
    void cancel() override { ativo = false; }
    bool isActive() const override { return ativo; }
};
std::function<void()> ultimoDisparo;

class AmbienteBench : public IPdvAmbiente {
public:
    QString idDispositivo() override { return QStringLiteral("disp-bench"); }
    bool operadorAtendente() override { return false; }
    QCoro::Task<void> verificaOperadorPodeCancelar() override { co_return; }
};

ProdutoVenda produtoBench(int i)
{
    ProdutoVenda p;
    p.id = QStringLiteral("produto-%1").arg(i);
    p.descricao = QStringLiteral("Produto de teste número %1").arg(i);
    p.unidadeDescricao = QStringLiteral("UN");
    p.precoVenda = 7.35 + i % 13;
    p.precoCusto = 3.1;
    return p;
}

std::vector<ComplementoItemPtr> adicionais(int i)
{
    std::vector<ComplementoItemPtr> out;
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

// The controller with 200 items on its sale, a discount and a cash payment; the hash taken.
std::shared_ptr<PdvController> controller200()
{
    VendaTimers::factory() = [](int, bool, std::function<void()> fn) -> std::unique_ptr<IVendaTimer> {
        ultimoDisparo = std::move(fn);
        return std::make_unique<TimerParado>();
    };
    PdvController::Servicos s;
    s.ambiente = std::make_shared<AmbienteBench>();
    auto c = std::make_shared<PdvController>(std::move(s));
    auto v = std::make_shared<VendaStore>(false, 0);
    const QString id = *v->base.peek().id;
    for (int i = 0; i < 200; ++i) v->adicionarItem(VendaItemStoreFactory::novo(produtoBench(i), 1 + i % 3, id, adicionais(i)));
    v->preco.setDescontoReaisTotal(12.34);
    auto dinheiro = std::make_shared<VendaFormaPagamentoStore>(
        VendaFormaPagamentoStore::Campos{.formaPagamento = EnumFormaPagamento::dinheiro, .valor = 100});
    v->setPagamento(std::make_shared<VendaPagamentoStore>(std::vector<FormaPagamentoPtr>{dinheiro}));
    ultimoDisparo();
    c->venda = v;
    return c;
}

// Every command the screen can give, each doing nothing.
MenuLateralWidget::Acoes todas()
{
    MenuLateralWidget::Acoes a;
    for (int k = 0; k <= int(MenuLateralComando::sair); ++k)
        a[MenuLateralComando(k)] = []() -> QCoro::Task<void> { co_return; };
    return a;
}

// The window the menus open on; main closes it before the application goes, as no widget may
// outlive it.
std::unique_ptr<QWidget>& janelaAberta()
{
    static std::unique_ptr<QWidget> w;
    return w;
}

QWidget& janela()
{
    std::unique_ptr<QWidget>& w = janelaAberta();
    if (!w) w = std::make_unique<QWidget>();
    if (!w->isVisible()) {
        w->resize(1280, 720);
        w->show();
    }
    return *w;
}

// The baseline: the change test the menu's entries read.
void BM_Alterada200(benchmark::State& state)
{
    auto c = controller200();
    for (auto _ : state) benchmark::DoNotOptimize(c->venda.peek()->alterada());
}

void BM_MenuAbre200(benchmark::State& state)
{
    auto c = controller200();
    MenuLateralContexto ctx;
    for (auto _ : state) {
        auto* menu = new MenuLateralWidget(&janela(), c, ctx, todas());
        benchmark::DoNotOptimize(menu->grupos().size());
        state.PauseTiming();
        delete menu;
        state.ResumeTiming();
    }
}

// One change of the sale (its note) and the entries drawn again.
void BM_MenuReconstroiAposMudanca200(benchmark::State& state)
{
    auto c = controller200();
    auto* menu = new MenuLateralWidget(&janela(), c, MenuLateralContexto{}, todas());
    int n = 0;
    for (auto _ : state) {
        c->venda.peek()->observacao = QStringLiteral("Observação %1").arg(++n);
        benchmark::DoNotOptimize(menu->entrada(MenuLateralComando::observacao));
        if (n % 64 == 0) {
            // The replaced entries go when the event loop would take them.
            state.PauseTiming();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            state.ResumeTiming();
        }
    }
    delete menu;
}

}  // namespace

BENCHMARK(BM_Alterada200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MenuAbre200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MenuReconstroiAposMudanca200)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    janelaAberta().reset();
    return 0;
}
