// Opening the summary of a stored 200-item sale in a shown 1280x720 window, up to the page painted
// with the sale, against reading the same sale with VendaService.getById alone. One opening per
// repetition: the first of the process apart from the warm ones.
#include <memory>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QTemporaryDir>

#include "modules/pdv/pages/pdv_listagem/pdv_venda_resumo/pdv_venda_resumo_page.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/sqflite_helper.h"
#include "../venda_modelo.h"
#include "../esperar_eventos.h"

namespace {

// The temporary directory lives in a static from main's first call until exit. main switches to it
// before idVenda() stores anything and closes the database before returning, ahead of the
// directory's removal.
QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

const QString kDisp = BaseCentralizadaContext::kIdDispositivoPadrao;

// One service for the whole process, shared by both benchmarks, with just the repository filled
// in.
std::shared_ptr<VendaService> servico()
{
    static std::shared_ptr<VendaService> s = [] {
        VendaService::Dependencias d;
        d.repository = std::make_shared<VendaRepositoryLocal>();
        return std::make_shared<VendaService>(std::move(d));
    }();
    return s;
}

// The sale, stored once.
const QString& idVenda()
{
    // The first caller creates the till, the products and the sale; later calls return the same
    // id. Both benchmarks call it before their loop, so the storing is not timed.
    static const QString id = [] {
        auto db = SQFLiteHelper::getDb();
        db->execute(QStringLiteral("INSERT INTO fechamento_caixa (id_fechamento_caixa, data_abertura, id_dispositivo) VALUES ('cx', "
                                   "'2000-01-01T00:00:00', ?)"),
                    {kDisp});
        Transaction txn(*db);
        for (int i = 0; i < 100; ++i)
            db->execute(QStringLiteral("INSERT INTO produto (id_produto, descricao, id_prod_unidade, id_prod_subgrupo, id_prod_grupo, "
                                       "origem_mercadoria, codigo_produto, qtd_estoque) VALUES (?, ?, (SELECT id_prod_unidade FROM "
                                       "prod_unidade WHERE descricao = 'UN'), (SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1), "
                                       "(SELECT id_prod_grupo FROM prod_grupo LIMIT 1), 0, ?, 1000000)"),
                        {QStringLiteral("p%1").arg(i), QStringLiteral("Produto %1").arg(i), i + 1});
        // The products are committed before the sale is saved through its own repository.
        txn.commit();
        VendaDto v = vendaDeBancada(200, 100, kDisp);
        v.codigoDispositivo = 1;
        v.dataHoraFinalizada = QDateTime::currentDateTime();
        // The totals are set by hand and have to agree: 600 gross + 200 extras - 0 discount = 800
        // net, which is also the amount paid.
        v.valorTotalBrutoItens = 600;
        v.valorTotalComplementosItens = 200;
        v.valorTotalDescontoReaisItens = v.valorTotalTaxasServico = 0;
        v.valorTotalLiquidoItens = v.valorTotalLiquido = v.valorTotal = v.valorPago = 800;
        // Each payment counts in full towards the sale, so there is no change to give.
        for (VendaFormaPagamentoDto& p : v.pagamento.formasPagamento) p.valorVenda = p.valor;
        VendaRepositoryLocal().save(v);
        // Dereferences the id, so the sale must have one by this point.
        return *v.base.id;
    }();
    return id;
}

void BM_ResumoAbrir200_Pagina(benchmark::State& state)
{
    const QString id = idVenda();
    PdvVendaResumoController::Servicos s;
    s.vendas = servico();
    auto controller = std::make_shared<PdvVendaResumoController>(std::move(s));
    std::unique_ptr<PdvVendaResumoPage> page;
    for (auto _ : state) {
        // The last opening's page closed outside the timing.
        state.PauseTiming();
        page.reset();
        // reset() may leave objects queued with deleteLater; delivering those events here keeps
        // their cleanup out of the next timed opening.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
        PdvVendaResumoPage::Ambiente a;
        a.idVenda = id;
        // Showing the page does not start the load, so the explicit abrir() below is the one load
        // and its end can be awaited.
        a.carregarAoMostrar = false;
        page = std::make_unique<PdvVendaResumoPage>(controller, a);
        page->resize(1280, 720);
        page->show();
        bool pronto = false;
        // The coroutine holds references to the page and the flag; both outlive it because the
        // wait below ends after the flag is set. The lambda captures nothing, so its own end does
        // no harm.
        auto abrir = [](PdvVendaResumoPage& p, bool& fim) -> QCoro::Task<void> {
            co_await p.abrir();
            fim = true;
        }(*page, pronto);
        esperarEventos([&] { return pronto; });
        // The layout the load asked for, then the window painted with the sale.
        QCoreApplication::processEvents();
        // repaint() paints at once, where update() would just queue a paint that could fall
        // outside the timing.
        page->repaint();
    }
    // Destroys the page before the controller and before the next repetition starts.
    page.reset();
}

// The service and the sale are ready before the loop, so this times the read alone.
void BM_ResumoAbrir200_GetById(benchmark::State& state)
{
    const QString id = idVenda();
    auto s = servico();
    for (auto _ : state) benchmark::DoNotOptimize(s->getById(id, true));
}

}  // namespace

// With a single iteration, each of the ten repetitions reports one opening, which keeps the cold
// first one from being averaged into the warm ones.
BENCHMARK(BM_ResumoAbrir200_Pagina)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10);
BENCHMARK(BM_ResumoAbrir200_GetById)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform plugin as it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QDir::setCurrent(workDir().path());
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    // Comes before the static temporary directory is removed at exit.
    SQFLiteHelper::closeDb();
    return 0;
}
