// Finishing on the counter: the longest gap between ticks of a 5 ms UI-thread timer while a
// finish prints its receipts to a printer that accepts and never reads (the gap is the row's
// time; the finish's own length is a counter); and saving a 200-item
// counter sale through the finishing save step, through the sale service alone, and by plain
// statements writing the same rows.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include "cupomaro/src/comprovante_interface.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "modules/cliente/services/cliente_service.h"
#include "modules/pdv/components/cpf_cnpj_dialogs.h"
#include "modules/pdv/pdv_controller.h"
#include "modules/pdv/pdv_finalizacao.h"
#include "modules/pdv/services/pdv_produto_service.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_service.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "imprilo/src/printers/printer_plugin.h"
#include "shared/components/dialogs/stepper_loading/step_store.h"
#include "shared/comprovante/impressao_comprovante_service.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"
#include "shared/utils/uuid_generator.h"
#include "tcp_sink.h"
#include "../raw_statement.h"
#include "../venda_modelo.h"

namespace {

// The static is created on the first call and removed with its contents at process exit, so it
// outlives main's call to closeDb(). Relative paths opened after main's setCurrent land in it.
QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// One device id ties together the cash opened in base(), the environment handed to the controller
// and the sales built by venda(); they have to agree on it.
const QString kDisp = BaseCentralizadaContext::kIdDispositivoPadrao;

// A fixed company held in memory, so asking for it costs no database read in the timed code.
class EmpresaBench : public IDadosEmpresaService {
public:
    std::optional<DadosEmpresaDto> getFirst() override
    {
        DadosEmpresaDto d;
        d.nome = QStringLiteral("Mercado");
        return d;
    }
};

// The operator is not an attendant and the cancel check passes without throwing, so neither one
// interrupts a finish.
class AmbienteBench : public IPdvAmbiente {
public:
    QString idDispositivo() override { return kDisp; }
    bool operadorAtendente() override { return false; }
    QCoro::Task<void> verificaOperadorPodeCancelar() override { co_return; }
};

// The stepper without a window: the steps one after the other; a failed one closes it.
class UiBench : public IPdvFinalizacaoUi {
public:
    // Confirmations answer yes and pickers come back empty, all without suspending, so no waiting
    // on a person enters the measured times.
    QCoro::Task<void> abrirPagina(QString) override { co_return; }
    QCoro::Task<std::optional<OperadorDto>> selecionarAtendente() override { co_return std::nullopt; }
    QCoro::Task<bool> confirmar(QString, QString, QString, QString) override { co_return true; }
    QCoro::Task<bool> confirmarTroco(QString) override { co_return true; }
    QCoro::Task<std::optional<DocumentoClienteResponse>> informarCpfCnpjCliente() override { co_return std::nullopt; }
    QCoro::Task<std::optional<bool>> informarCpfCnpjNota(bool) override { co_return true; }
    QCoro::Task<bool> confirmarHomologacao(EnumModelo) override { co_return true; }
    QCoro::Task<bool> confirmarProducao(EnumModelo) override { co_return true; }
    QCoro::Task<bool> clienteBuscarCadastrar(std::shared_ptr<VendaClienteStore>) override { co_return true; }
    QCoro::Task<std::optional<ClienteDto>> buscarCliente() override { co_return std::nullopt; }
    QCoro::Task<std::shared_ptr<VendaClienteStore>> clienteDelivery(std::shared_ptr<VendaClienteStore>, bool) override
    {
        co_return std::shared_ptr<VendaClienteStore>();
    }
    QCoro::Task<void> emProgresso(QString, std::function<QCoro::Task<void>()> operacao) override { co_await operacao(); }
    // The steps are taken by value: the coroutine frame owns them across each co_await, whatever
    // the caller does with its own vector.
    QCoro::Task<void> stepper(std::vector<std::shared_ptr<StepStore>> steps) override
    {
        for (const auto& s : steps) {
            std::exception_ptr falha;
            try {
                co_await s->action(*s, false);
            } catch (...) {
                falha = std::current_exception();
            }
            if (falha) {
                // The count goes up before the rethrow, so a failure is registered whatever its
                // type; only the text needs a std::exception.
                ++falhas;
                try {
                    std::rethrow_exception(falha);
                } catch (const std::exception& x) {
                    ultimoErro = x.what();
                }
                // The first failure ends the run without throwing: later steps never start, and
                // the caller learns of it through falhas and ultimoErro.
                co_return;
            }
        }
    }
    // Runs the same sequence and does not use the callback. The answer is true even when a step
    // failed, so falhas is what tells the two cases apart.
    QCoro::Task<bool> stepperCobranca(std::vector<std::shared_ptr<StepStore>> steps, std::function<void()>) override
    {
        co_await stepper(steps);
        co_return true;
    }
    // Prints the error instead of opening a dialog. It adds to falhas but leaves ultimoErro alone,
    // which holds step failures only.
    QCoro::Task<void> showError(std::exception_ptr e) override
    {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            fprintf(stderr, "erro: %s\n", x.what());
        }
        ++falhas;
        co_return;
    }
    void voltarAosAtendimentos() override {}
    QCoro::Task<std::optional<int>> menu(std::vector<PdvOpcaoMenu>, QPoint) override { co_return std::nullopt; }
    // Counts both failed steps and errors shown through showError.
    int falhas = 0;
    std::string ultimoErro;
};

// A receipt job of 16 MB: far more than the stuck printer's window and the socket buffers take.
class LayoutGrande : public cupomaro::IComprovante {
public:
    // The job is built once, here, so its cost stays out of the timed finish. Whole lines are
    // appended until the size reaches 16 MiB, so it can end slightly above that.
    LayoutGrande()
    {
        while (bytes_.size() < 16 * 1024 * 1024) bytes_ += QByteArray("ITEM 0001 PRODUTO DE TESTE           1 x 10,00\n");
    }
    // QByteArray shares its data implicitly, so returning it does not copy the 16 MB.
    QByteArray bytes() const override { return bytes_; }
    const cupomaro::IImpressoraConfig& impressoraConfig() const override { return config_; }
    int numeroColunas() const override { return 48; }
    // The drawing calls do nothing, clear() included: whatever is laid out on this receipt, the
    // job keeps the bytes from the constructor.
    void initialize() override {}
    void clear() override {}
    void text(const QString&, const cupomaro::TextOptions&) override {}
    void textLeftAndRight(const QString&, const QString&, const cupomaro::LeftRightOptions&) override {}
    void line(int) override {}
    void hr(const QString&) override {}
    void cut() override {}
    QCoro::Task<void> qrCode(const QString&, int) override { co_return; }
    QCoro::Task<void> addImage(const QByteArray&, const QString&) override { co_return; }
    QCoro::Task<QByteArray> getBytes() override { co_return bytes_; }

private:
    QByteArray bytes_;
    cupomaro::ImpressoraConfig config_;
};

ImpressoraConfigDto impressora(int porta)
{
    ImpressoraConfigDto dto;
    dto.impressoraHabilitada = true;
    dto.gavetaDinheiroHabilitado = true;
    dto.tipoComunicacaoImpressora = EnumPrinterType::network;
    dto.ipComunicacao = QStringLiteral("127.0.0.1:%1").arg(porta);
    dto.configuracao = EnumPrinterMode::desabilitado;
    dto.gavetaModeloImpressora = EnumGavetaDinheiroImpressora::bematech;
    return dto;
}

class ComprovantesNaImpressora : public IPdvComprovantes {
public:
    explicit ComprovantesNaImpressora(int porta) : dto_(impressora(porta)) {}
    // Always true, so the answer never depends on the model or on the sale.
    bool temImpressoesAutomaticas(EnumModelo, bool, const VendaDto&) override { return true; }
    // The coroutine reaches dto_ and layout_ through this, so the object must live until the
    // printing ends. The service itself lives in the coroutine frame.
    QCoro::Task<void> impressoesAutomaticas(std::optional<QString>, std::vector<ContaPagarReceberDto>, VendaDto, VendaDto) override
    {
        ImpressaoComprovanteService servico(layout_, dto_, layout_.impressoraConfig());
        co_await servico.imprimir();
    }

private:
    ImpressoraConfigDto dto_;
    LayoutGrande layout_;
};

// How many products the database already holds. The benchmarks share one database, and the library
// may enter a benchmark function several times while it settles the iteration count.
int produtosCriados = 0;

// Brings the database up to the given number of products and can be called repeatedly. After
// base(50) has written p0 to p49, base(100) adds p50 to p99, and another base(100) inserts
// nothing.
void base(int produtos)
{
    auto db = SQFLiteHelper::getDb();
    // Zero products also means the first call, so the cash is opened just once. The opening is set
    // a minute back, so that sales finished now come after it.
    if (produtosCriados == 0)
        FechamentoCaixaService::criar()->abrirCaixa(kDisp, 0, QDateTime::currentDateTime().addSecs(-60));
    // One transaction around all the inserts, so the filling pays for one commit and not for one
    // per row.
    Transaction txn(*db);
    for (int i = produtosCriados; i < produtos; ++i)
        db->execute(QStringLiteral("INSERT INTO produto (id_produto, descricao, id_prod_unidade, id_prod_subgrupo, id_prod_grupo, "
                                   "origem_mercadoria, codigo_produto, qtd_estoque) VALUES (?, ?, (SELECT id_prod_unidade FROM "
                                   "prod_unidade WHERE descricao = 'UN'), (SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1), "
                                   "(SELECT id_prod_grupo FROM prod_grupo LIMIT 1), 0, ?, 1000000)"),
                    {QStringLiteral("p%1").arg(i), QStringLiteral("Produto %1").arg(i), i + 1});
    txn.commit();
    // Moves only after the commit. The maximum keeps the count right when a smaller request
    // follows a larger one: 100, then base(50), stays 100.
    produtosCriados = std::max(produtosCriados, produtos);
}

// Builds a controller on the real product, cash, sale and accounts services, with only company,
// environment and dialogs replaced. The ui is passed by address and must outlive the controller,
// so callers declare it first. The save benchmark passes null receipts and drawer because it calls
// the save step directly.
std::shared_ptr<PdvController> controlador(UiBench& ui, std::shared_ptr<IPdvComprovantes> comprovantes, std::shared_ptr<IPdvGaveta> gaveta)
{
    PdvController::Servicos s;
    s.dadosEmpresa = std::make_shared<EmpresaBench>();
    s.produtos = std::make_shared<PdvProdutoService>(std::make_shared<ProdutoRepositoryLocal>());
    s.fechamentoCaixa = FechamentoCaixaService::criar();
    s.ambiente = std::make_shared<AmbienteBench>();
    auto c = std::make_shared<PdvController>(std::move(s));
    PdvFinalizacaoServicos f;
    VendaService::Dependencias d;
    d.repository = std::make_shared<VendaRepositoryLocal>();
    d.contas = std::make_shared<ContaPagarReceberService>();
    f.vendas = std::make_shared<VendaService>(std::move(d));
    f.comprovantes = std::move(comprovantes);
    f.gaveta = std::move(gaveta);
    c->setFinalizacao(std::move(f));
    c->setFinalizacaoUi(&ui);
    return c;
}

// `itens` items over the products, two add-ons each, three payments; new, never stored.
VendaDto venda(int itens, int produtos) { return vendaDeBancada(itens, produtos, kDisp); }

// Runs the task on the event loop until it ends, waiting (not spinning) between events.
template <typename T>
T rodar(QCoro::Task<T> task)
{
    QEventLoop laco;
    bool feito = false;
    std::optional<T> valor;
    // The lambda captures nothing and takes everything as parameters: parameters are kept in the
    // coroutine frame, while captures would die with the temporary lambda at the end of this
    // statement. The pointers are to locals of rodar, which stays here until the task ends.
    auto envolvida = [](QCoro::Task<T> t, bool* f, std::optional<T>* v, QEventLoop* l) -> QCoro::Task<void> {
        try {
            *v = co_await std::move(t);
        } catch (...) {
        }
        *f = true;
        // Reached after an exception too, since the handler above swallows it; otherwise the loop
        // would never end.
        l->quit();
    }(std::move(task), &feito, &valor, &laco);
    // QCoro starts a task at once, so one that never suspends is finished by now. Its quit() came
    // before exec() and would not stop a loop entered afterwards, which would wait forever.
    if (!feito) laco.exec();
    // A task that threw left no value and gives T{}, which is false for the bool tasks run here.
    return valor.value_or(T{});
}

void BM_FinishPrintingToAStuckPrinter_LongestUiGap(benchmark::State& state)
{
    base(50);
    // The limit is shared by the whole process. A short one keeps each stuck finish brief, and it
    // is set to 8 seconds again at the end of this benchmark.
    imprilo::setTempoLimite(std::chrono::milliseconds(1500));
    test_support::TcpSink muda(test_support::TcpSink::Modo::naoLe);
    UiBench ui;
    auto comprovantes = std::make_shared<ComprovantesNaImpressora>(muda.port());
    // The port is captured by value, so the callback does not depend on the sink object.
    auto gaveta = std::make_shared<PdvGavetaImpressora>([porta = muda.port()] { return std::optional<ImpressoraConfigDto>(impressora(porta)); });
    auto c = controlador(ui, comprovantes, gaveta);
    qint64 maior = 0;
    qint64 finalizacao = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each finish needs an unfinished sale of its own, as the previous one was consumed.
        c->venda = VendaStoreFactory::fromDto(venda(5, 50));
        state.ResumeTiming();
        QElapsedTimer relogio;
        relogio.start();
        // Starting from zero makes a block before the first tick count as a gap.
        qint64 anterior = 0;
        qint64 lacuna = 0;
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 agora = relogio.elapsed();
            // With ticks at 5, 10 and 52 ms the gaps are 5, 5 and 42, so lacuna becomes 42.
            lacuna = std::max(lacuna, agora - anterior);
            anterior = agora;
        });
        tick.start();
        const bool ok = rodar(c->finalizarVenda(true));
        tick.stop();
        const qint64 fim = relogio.elapsed();
        // The stretch after the last tick counts as well: a last tick at 52 ms and an end at 100
        // give 48. Without this, a block lasting until the finish returns would go unseen.
        lacuna = std::max(lacuna, fim - anterior);
        maior = std::max(maior, lacuna);
        finalizacao = std::max(finalizacao, fim);
        // The row's time is the gap, which its aim is about; the finish itself mostly waits on the
        // printer off the UI thread.
        state.SetIterationTime(static_cast<double>(lacuna) / 1000.0);
        if (!ok) {
            state.SkipWithError("the finish did not store the sale");
            break;
        }
    }
    // The counters keep the worst iteration, while the row's time averages the gaps.
    state.counters["longest_gap_ms"] = static_cast<double>(maior);
    state.counters["longest_finish_ms"] = static_cast<double>(finalizacao);
    imprilo::setTempoLimite(std::chrono::seconds(8));
}

void BM_Save200_FinishingSaveStep(benchmark::State& state)
{
    base(100);
    UiBench ui;
    auto c = controlador(ui, nullptr, nullptr);
    VendaDto modelo = venda(200, 100);
    modelo.dataHoraFinalizada = QDateTime::currentDateTime();
    for (auto _ : state) {
        state.PauseTiming();
        // Every iteration starts again from the unsaved model, so nothing an earlier save left in
        // the store carries over.
        c->venda = VendaStoreFactory::fromDto(modelo);
        state.ResumeTiming();
        // The conversion from store to record is timed here, unlike in the service-only row, where
        // it happens while the clock is paused.
        const VendaDto registro = c->venda.peek()->toDto();
        if (!rodar(c->finalizarNegociacaoStepper(true, EnumModelo::NFCe, false, registro))) {
            // Holds the step's message if one failed; an exception thrown outside the stepper
            // leaves it empty.
            fprintf(stderr, "%s\n", ui.ultimoErro.c_str());
            state.SkipWithError("not stored");
            break;
        }
    }
}

// The sale service's own save of the same record, without the step around it.
void BM_Save200_ServiceOnly(benchmark::State& state)
{
    base(100);
    VendaService::Dependencias d;
    d.repository = std::make_shared<VendaRepositoryLocal>();
    d.contas = std::make_shared<ContaPagarReceberService>();
    // The same repository and accounts service that controlador() wires in, so the two rows differ
    // by the step and not by the storage.
    VendaService servico(std::move(d));
    VendaDto modelo = venda(200, 100);
    modelo.dataHoraFinalizada = QDateTime::currentDateTime();
    for (auto _ : state) {
        state.PauseTiming();
        const VendaDto registro = VendaStoreFactory::fromDto(modelo)->toDto();
        state.ResumeTiming();
        benchmark::DoNotOptimize(servico.saveOrUpdate(registro));
    }
}


// The same rows by hand: the sale, its 200 items and 400 add-ons, its payments.
void BM_Save200_PlainStatements(benchmark::State& state)
{
    base(100);
    auto db = SQFLiteHelper::getDb();
    sqlite3* h = db->handle();
    // Built once before the loop, so its setup is not timed.
    VendaCrua200 crua(h);
    for (auto _ : state) crua.gravar(kDisp, 100);
}

}  // namespace

// UseManualTime makes the library report the gap given to SetIterationTime instead of the elapsed
// time. The count is fixed at three because each finish can wait out the printer's time limit, and
// a tiny gap would otherwise call for many more iterations.
BENCHMARK(BM_FinishPrintingToAStuckPrinter_LongestUiGap)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save200_FinishingSaveStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save200_ServiceOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save200_PlainStatements)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Qt reads the platform when the application object is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Must precede the benchmarks, whose first base() call opens the database.
    QDir::setCurrent(workDir().path());
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    // Closed before main returns, as the temporary directory is deleted during static destruction.
    SQFLiteHelper::closeDb();
    return 0;
}
