// 500 pending offline notes selected and transmitted one after another against the fake authority
// (schema and signature checks off), beside 500 bare libcurl mTLS POSTs of the same envelopes in
// the same run; a 5 ms timer on the UI thread reports its longest gap while the batch runs. Then
// the pending-notes screen opened pre-filtered over those 500 notes, beside the raw read of
// getPendentes that feeds it.
#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include "../curl_mtls_post.h"
#include "fake_sefaz.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/ncm_config/ncm_config_repository_local.h"
#include "modules/administrativo/nfe_config/nfe_config_repository_local.h"
#include "modules/nfe_web_service_configuration/nfe_web_service.h"
#include "modules/nota_fiscal/nota_fiscal_repository_local.h"
#include "modules/nota_fiscal/nota_fiscal_service.h"
#include "modules/nota_fiscal_pendente/controllers/nota_fiscal_pendente_controller.h"
#include "modules/nota_fiscal_pendente/nota_fiscal_pendente_service.h"
#include "modules/nota_fiscal_pendente/pages/nota_fiscal_pendente_page.h"
#include "nota_fiscal_support.h"
#include "shared/sqflite/sqflite_helper.h"
#include "signer_support.h"
#include "test_pki.h"
#include "../esperar_eventos.h"

using test_support::FakeSefaz;

namespace {

// Sets the number of envelopes, of stored notes and of rows the screen must list, so the compared
// benchmarks handle the same amount.
constexpr int kNotas = 500;
const QString kDispositivo = QStringLiteral("disp-1");

// Answers without probing any network, so the result does not depend on the machine's connection.
struct Online : IConectividade {
    bool isOnline() override { return true; }
};

// A fixed issuer in SP, the same state as the NCM row and the web service row that Cenario sets
// up.
struct Empresa : IDadosEmpresaService {
    std::optional<DadosEmpresaDto> getFirst() override
    {
        DadosEmpresaDto e;
        e.cpfCnpj = QStringLiteral("11.222.333/0001-81");
        CidadeDto c;
        c.codigoCidade = 3550308;
        c.siglaEstado = QStringLiteral("SP");
        e.endereco.cidade = c;
        return e;
    }
};

// Runs the event loop until the task ends; `gap` gets the longest wait between two ticks of a
// 5 ms timer meanwhile.
template <typename T>
T rodar(QCoro::Task<T> task, qint64* gap = nullptr)
{
    bool fim = false;
    // An optional, so that T needs no default constructor. It stays empty when the task throws.
    std::optional<T> valor;
    std::exception_ptr erro;
    // The references point at locals of rodar(), which is why rodar() may not return before fim is
    // set.
    auto envolta = [](QCoro::Task<T> t, bool& fim, std::optional<T>& valor, std::exception_ptr& erro) -> QCoro::Task<void> {
        try {
            valor = co_await std::move(t);
        } catch (...) {
            erro = std::current_exception();
        }
        // Reached after success and after an exception alike, so a failing task also ends the wait
        // below.
        fim = true;
    }(std::move(task), fim, valor, erro);
    QTimer tique;
    QElapsedTimer relogio;
    qint64 ultimo = 0, maior = 0;
    relogio.start();
    QObject::connect(&tique, &QTimer::timeout, [&] {
        // Ticks at 5, 10 and 42 ms give gaps of 5, 5 and 32, and 32 is kept. A blocked thread
        // delays the tick, so the block shows up as a long gap.
        const qint64 agora = relogio.elapsed();
        maior = std::max(maior, agora - ultimo);
        ultimo = agora;
    });
    tique.start(5);
    esperarEventos([&] { return fim; });
    // Counts the stretch after the last tick too. Without it, a task that held the thread right up
    // to its end would go unnoticed.
    maior = std::max(maior, relogio.elapsed() - ultimo);
    if (gap) *gap = maior;
    // Must come before valor is read, since there is no value after an exception.
    if (erro) std::rethrow_exception(erro);
    return std::move(*valor);
}

// std::optional<void> does not exist, so a task without a result is wrapped in one that returns
// true and passed to the template above. Being a plain function, this overload is preferred for
// Task<void>.
void rodar(QCoro::Task<void> task)
{
    auto comValor = [](QCoro::Task<void> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    }(std::move(task));
    rodar(std::move(comValor));
}

// The fake authority, the certificate and the services shared by all the benchmarks here. Members
// are destroyed in reverse order, so sefaz, declared first, outlives the services that post to it.
struct Cenario {
    FakeSefaz sefaz{FakeSefaz::Opcoes{nullptr, false, false}};
    Certificate certificado = assinex_test::a1();
    std::shared_ptr<NfeConfigRepositoryLocal> configs = std::make_shared<NfeConfigRepositoryLocal>();
    std::shared_ptr<NotaFiscalRepositoryLocal> notas = std::make_shared<NotaFiscalRepositoryLocal>();
    std::shared_ptr<NotaFiscalService> emissor;
    std::shared_ptr<NotaFiscalPendenteService> pendentes;
    fiskaro::NFeRepositoryOpcoes opcoes;
    std::vector<QByteArray> envelopes;

    Cenario()
    {
        NfeConfigDto config = nota_test::configCompleta(4);
        configs->save(config);
        NcmConfigDto ncm;
        ncm.siglaEstado = QStringLiteral("SP");
        ncm.codigoNcm = QStringLiteral("21069090");
        NcmConfigRepositoryLocal().save(ncm);
        NFeWebServiceConfigurationDto r;
        r.modelo = EnumModelo::NFCe;
        r.uf = QStringLiteral("SP");
        r.ambiente = EnumAmbiente::homologacao;
        r.versao = QStringLiteral("4.00");
        r.enderecoNfeAutorizacao = QString::fromStdString(sefaz.url(FakeSefaz::Servico::autorizacao));
        r.enderecoNfeRetAutorizacao = QString::fromStdString(sefaz.url(FakeSefaz::Servico::retAutorizacao));
        r.enderecoNfeConsulta = QString::fromStdString(sefaz.url(FakeSefaz::Servico::consultaProtocolo));
        // Makes the client accept the fake's certificate. It has to be filled in before fabrica()
        // receives opcoes below, and the bare POST reads the same value.
        opcoes.certificadosConfiaveisExtras = QByteArray::fromStdString(sefaz.caPem());
        NotaFiscalService::Dependencias d;
        d.configs = configs;
        d.conectividade = std::make_shared<Online>();
        d.empresa = std::make_shared<Empresa>();
        // Returns the same row whatever environment and model are asked for, so each lookup leads
        // to the fake authority.
        d.webService = NotaFiscalService::fabrica([r](EnumAmbiente, EnumModelo) { return std::optional(r); }, opcoes);
        // Waits requested through this hook return at once, which keeps deliberate pauses out of
        // the figures.
        d.esperar = [](std::chrono::milliseconds) {};
        d.console = [](const QString&) {};
        // The same id goes to controller() and to the bare getPendentes() read, so both ask for
        // the notes of one device.
        d.idDispositivo = [] { return kDispositivo; };
        d.fonteNcm = [] { return QStringLiteral("IBPT"); };
        emissor = std::make_shared<NotaFiscalService>(d);
        pendentes = std::make_shared<NotaFiscalPendenteService>(emissor, notas, std::make_shared<NcmConfigRepositoryLocal>());
    }

    // Envelopes of the same notes under numbers of their own: the fake refuses a key twice.
    void criarEnvelopes()
    {
        for (int i = 0; i < kNotas; ++i) {
            // Numbers 5000 to 5499, clear of the 100 to 599 used by criarPendentes(), so both
            // transmitting benchmarks can run against one fake.
            const NotaFiscalDto n = nota_test::nfce(5000 + i, 2);
            envelopes.push_back(NFeWebService::envelopePadrao(QStringLiteral("NFeAutorizacao4"),
                                                              QString::fromUtf8(n.autorizacao.xmlEnviado.value_or(QByteArray())))
                                    .toUtf8());
        }
    }

    // Replaces every note by 500 offline ones not sent yet.
    void criarPendentes()
    {
        // The notes below take the numbers 100 to 599 on every call, so the earlier ones have to
        // go first.
        SQFLiteHelper::getDb()->execute(QStringLiteral("DELETE FROM nota_fiscal"));
        for (int i = 0; i < kNotas; ++i) {
            NotaFiscalDto n = nota_test::nfce(100 + i, 2);
            n.offline = true;
            emissor->saveOrUpdateNotaFiscal(n);
        }
    }

    // A new controller on each call, over the shared services, so no list or selection is carried
    // from one pass to the next.
    std::shared_ptr<NotaFiscalPendenteController> controller()
    {
        NotaFiscalPendenteController::Dependencias d;
        d.service = pendentes;
        d.configs = configs;
        d.idDispositivo = [] { return kDispositivo; };
        d.console = [](const QString&) {};
        return std::make_shared<NotaFiscalPendenteController>(d);
    }
};

// Built on first use, not at program start, because its constructor writes to the database and
// main must have set the working directory by then.
Cenario& cenario()
{
    static Cenario c;
    return c;
}

void BM_Transmitir500_RawCurlMtlsPost(benchmark::State& state)
{
    Cenario& c = cenario();
    // Built once and before the loop, so that creating the notes and envelopes is not timed.
    if (c.envelopes.empty()) c.criarEnvelopes();
    const QByteArray chain = c.certificado.chainCertBase64->toUtf8();
    const QByteArray key = c.certificado.privateKeyCertBase64->toUtf8();
    const std::string url = c.sefaz.url(FakeSefaz::Servico::autorizacao);
    for (auto _ : state)
        for (const QByteArray& e : c.envelopes)
            if (!bench_fiscal::curlMtlsPost(url, e, chain, key, c.opcoes.certificadosConfiaveisExtras)) state.SkipWithError("curl failed");
}
// One iteration only: a second pass would send the same keys, which the fake refuses.
BENCHMARK(BM_Transmitir500_RawCurlMtlsPost)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_Transmitir500_Selecionadas(benchmark::State& state)
{
    Cenario& c = cenario();
    qint64 maior = 0;
    for (auto _ : state) {
        state.PauseTiming();
        c.criarPendentes();
        auto controller = c.controller();
        rodar(controller->carregarNotasFiscais());
        // A toggle: on a new controller, where nothing is ticked yet, it selects every listed
        // note.
        controller->selecionarDesselecionarTodos();
        // Guards the comparison, as a shorter list would make the batch look faster than the 500
        // bare POSTs.
        if (controller->notasFiscaisOfflines.peek().size() != size_t(kNotas)) state.SkipWithError("not all listed");
        state.ResumeTiming();
        qint64 gap = 0;
        // Only this call is timed. It returns false when a note fails, and gap receives the
        // longest silence of the UI timer during the batch.
        const bool ok = rodar(controller->transmitirNotasSelecionadas(), &gap);
        maior = std::max(maior, gap);
        if (!ok) state.SkipWithError("a note did not go through");
    }
    state.counters["maior_intervalo_ui_ms"] = double(maior);
}
// Held to one iteration like the bare POST, because criarPendentes() would produce the same note
// numbers again.
BENCHMARK(BM_Transmitir500_Selecionadas)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_Pendentes500_SqlCru(benchmark::State& state)
{
    Cenario& c = cenario();
    // Filled once, since the loop only reads. It also replaces notes that the transmitting
    // benchmark has already sent.
    c.criarPendentes();
    for (auto _ : state)
        benchmark::DoNotOptimize(c.notas->getPendentes(kDispositivo, std::nullopt, std::nullopt, false, std::nullopt));
}
BENCHMARK(BM_Pendentes500_SqlCru)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Pendentes500_Controlador(benchmark::State& state)
{
    Cenario& c = cenario();
    // Does not fill the table itself: it reads the notes left by BM_Pendentes500_SqlCru,
    // registered just before it, so that order matters.
    for (auto _ : state) {
        auto controller = c.controller();
        rodar(controller->carregarNotasFiscais());
        controller->selecionarDesselecionarTodos();
    }
}
BENCHMARK(BM_Pendentes500_Controlador)->Unit(benchmark::kMillisecond)->UseRealTime();

// The page opened on the series with every note ticked, as "Séries" opens it, until its rows are
// listed; with `pintar`, also laid out and painted once at the window's size.
void abrirTela(benchmark::State& state, bool pintar)
{
    Cenario& c = cenario();
    c.criarPendentes();
    for (auto _ : state) {
        auto page = std::make_unique<NotaFiscalPendentePage>(c.controller(), 1, true);
        page->resize(1280, 720);
        // Waits for both conditions, so the pass ends with all 500 rows in the model and the
        // loading finished.
        esperarEventos([&] { return page->model()->rowCount() == kNotas && !page->controller()->isLoading.peek(); });
        // grab() renders the page into a pixmap, which forces the layout and one full paint even
        // without a visible window.
        if (pintar) benchmark::DoNotOptimize(page->grab());
        state.PauseTiming();
        page.reset();
        // Objects released with deleteLater() normally wait for the event loop. Flushing them here
        // keeps their destruction out of the next timed pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

void BM_Pendentes500_AbrirTela(benchmark::State& state) { abrirTela(state, false); }
BENCHMARK(BM_Pendentes500_AbrirTela)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same opening as above plus one grab(), so the difference between the two figures is the
// layout and the paint.
void BM_Pendentes500_AbrirEPintarTela(benchmark::State& state) { abrirTela(state, true); }
BENCHMARK(BM_Pendentes500_AbrirEPintarTela)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // Comes before any benchmark, so that files opened by a relative path end up in the temporary
    // folder.
    QDir::setCurrent(dir.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Closes the database before dir goes out of scope and deletes the folder; some platforms
    // refuse to remove a file that is still open.
    SQFLiteHelper::closeDb();
    return 0;
}
