// Opening the withdrawal dialog of the sale screen (open-register check, the period's totals,
// the cash available and the dialog itself) against the period's totals query alone.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>

#include "modules/pdv/components/sangria_suprimento_dialog.h"
#include "modules/pdv/pdv_controller.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_service.h"
#include "modules/pdv/submodules/fechamento_caixa/stores/fechamento_caixa_store.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"
#include "../caixa_sessao.h"

namespace {

// The directory is made on the first call, from main, and as a function-local static it is removed
// only after main returns, so the database is already closed by then.
QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// One id shared by the installed context, the controller's environment, the inserted rows and the
// totals query; with a different id in one of them, the benchmarks would ask for another device's
// rows.
const QString kDisp = QStringLiteral("disp-bench");

class DispositivoBench : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return false; }
    QString idDispositivo() const override { return kDisp; }
};

class AmbienteBench : public IPdvAmbiente {
public:
    QString idDispositivo() override { return kDisp; }
    bool operadorAtendente() override { return false; }
    QCoro::Task<void> verificaOperadorPodeCancelar() override { co_return; }
};

// Runs the progress work and builds the withdrawal dialog it leads to, as the screen does.
class TelaBench : public IPdvCaixaUi {
public:
    std::shared_ptr<PdvController> controller;
    QWidget* janela = nullptr;
    double disponivel = 0;
    QCoro::Task<void> abrirSangriaSuprimento(SangriaSuprimentoType tipo, double d) override
    {
        // Kept so that BM_AbrirSangria can check, after its loop, that the dialog was reached with
        // a positive amount.
        disponivel = d;
        // The dialog is built and destroyed without being shown, so the timing holds its
        // construction but no painting.
        auto* dialogo = new SangriaSuprimentoDialog(janela, controller, tipo, d);
        benchmark::DoNotOptimize(dialogo);
        delete dialogo;
        co_return;
    }
    QCoro::Task<void> emProgresso(QString, std::function<QCoro::Task<void>()> op) override
    {
        // op stays in this coroutine's frame until the awaited task ends, which keeps alive
        // whatever its closure captured.
        auto t = op();
        co_await std::move(t);
    }
    QCoro::Task<bool> confirmarCancelarOperacao(std::function<QCoro::Task<bool>()>) override { co_return false; }
    QCoro::Task<bool> confirmarDescarteSaida(std::function<QCoro::Task<bool>()>) override { co_return false; }
    QCoro::Task<bool> confirmarExclusaoNegociacao(const ExclusaoNegociacaoResumo&) override { co_return false; }
    QCoro::Task<bool> confirmar(QString, QString, QString) override { co_return false; }
    QCoro::Task<void> stepperExclusao(std::vector<std::shared_ptr<StepStore>>) override { co_return; }
    QCoro::Task<void> abrirTotaisCaixa(QString) override { co_return; }
    QCoro::Task<void> mostrarErro(std::exception_ptr) override
    {
        // The exception itself is dropped. The flag is never reset, so one failing iteration marks
        // the whole run.
        erro = true;
        co_return;
    }
    void voltarPara(PdvDestino) override {}
    bool erro = false;
};

// The argument is added as seconds to this time yesterday: 1000 gives 16 min 40 s after it, still
// in the past.
QString quando(int minuto) { return DbTime::toText(QDateTime::currentDateTime().addDays(-1).addSecs(minuto)); }

// 10,000 sales of this device with two payments each (20,000) in an open session; 1,000
// withdrawals beside them.
void popular()
{
    // Both benchmarks call this, and the library may run each function several times while it
    // settles the iteration count; without the flag the same ids would be inserted again.
    static bool feito = false;
    if (feito) return;
    feito = true;
    auto db = SQFLiteHelper::getDb();
    db->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    Transaction txn(*db);
    popularSessaoComVendas(*db, kDisp, quando);
    // Ids sg0 to sg999, each of -1, so the withdrawals add up to -1000.
    for (int i = 0; i < 1000; ++i)
        db->execute(QStringLiteral("INSERT INTO sangria (id_sangria, data_hora_criado, valor, id_dispositivo) VALUES (?, ?, -1, ?)"),
                    {QStringLiteral("sg%1").arg(i), quando(i + 1), kDisp});
    txn.commit();
}

// Waits in an event loop (not polling, which would take the worker's CPU) until the task ends.
template <typename T>
void esperar(QCoro::Task<T> t)
{
    QEventLoop loop;
    bool fim = false;
    // The task and the pointers are passed as parameters, not captured: the coroutine frame keeps
    // its parameters, while captures would die with this temporary lambda.
    auto vigia = [](QCoro::Task<T> t, bool* fim, QEventLoop* loop) -> QCoro::Task<void> {
        co_await std::move(t);
        *fim = true;
        loop->quit();
    }(std::move(t), &fim, &loop);
    // A task that ends without suspending has already called quit, which does nothing before exec;
    // entering the loop then would wait forever.
    if (!fim) loop.exec();
}

void BM_TotaisDoPeriodo(benchmark::State& state)
{
    popular();
    auto service = FechamentoCaixaService::criar();
    for (auto _ : state) {
        auto s = service->getCurrent(kDisp);
        benchmark::DoNotOptimize(s);
    }
}

void BM_AbrirSangria(benchmark::State& state)
{
    popular();
    QWidget janela;
    janela.resize(1024, 700);
    PdvController::Servicos s;
    s.fechamentoCaixa = FechamentoCaixaService::criar();
    s.ambiente = std::make_shared<AmbienteBench>();
    auto controller = std::make_shared<PdvController>(std::move(s));
    TelaBench tela;
    tela.controller = controller;
    tela.janela = &janela;
    // The controller gets the address of a local, hence the reset to nullptr before tela goes out
    // of scope.
    controller->setCaixaUi(&tela);
    for (auto _ : state) esperar(controller->sangriaOptionMenu());
    if (tela.erro || tela.disponivel <= 0) state.SkipWithError("the dialog did not open with the cash available");
    controller->setCaixaUi(nullptr);
}

}  // namespace

BENCHMARK(BM_TotaisDoPeriodo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AbrirSangria)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this must be set earlier;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QDir::setCurrent(workDir().path());
    BaseCentralizadaContext::install(std::make_shared<DispositivoBench>());
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    SQFLiteHelper::closeDb();
    return 0;
}
