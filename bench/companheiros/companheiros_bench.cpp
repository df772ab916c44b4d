// One whole link of a weighing-app device (the linking POST, the cloud POST of the record, the
// local insert) against the fake linking service and the fake centralised base, beside two bare
// POSTs of the same bodies to the same fakes over the same client.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include "fake_base_centralizada.h"
#include "fake_vinculacao.h"
#include "modules/administrativo/sincronizacao/submodules/entidades/servicos_entidades.h"
#include "modules/administrativo/sincronizacao/submodules/perifericos/perifericos_contracts.h"
#include "modules/pesavio/services/pesavio_vinculacao_service.h"
#include "shared/api/api_context.h"
#include "shared/api/base_centralizada_api.h"
#include "shared/api/vinculacao_api.h"
#include "shared/module/injector.h"
#include "shared/sqflite/creation_batch.h"
#include "shared/utils/instalacao_settings.h"
#include "test_pki.h"
#include "utilvano/utils/encrypt.h"

namespace {

using Json = nlohmann::ordered_json;
// The device id, used in the contexts, in the base_centralizada row and in the record's contract,
// so that all of them speak of the same device.
const QString kEste = QStringLiteral("11111111-aaaa-4aaa-8aaa-111111111111");
// The company's number. The fake base is told to expect it, and its encrypted form as the
// password, so the contexts must give the same value.
const QString kCpf = QStringLiteral("11222333000181");
// Goes both to the settings the client reads and to the fake's options; the two must be equal for
// the calls to be accepted.
const QString kChave = QStringLiteral("chave-base-bench-7c6b5a4938271605");

// Answers as an activated device without reading the database.
class Dispositivo : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return kEste; }
};

class Contexto : public IApiContext {
public:
    std::optional<DadosEmpresaApi> dadosEmpresa() override { return DadosEmpresaApi{QStringLiteral("Padaria"), kCpf}; }
    BaseCentralizadaApiInfo baseCentralizada() override
    {
        // The fields not set here keep their defaults.
        BaseCentralizadaApiInfo i;
        i.idDispositivo = kEste;
        return i;
    }
};

// The fakes, the database and the service, once for the program.
struct Ambiente {
    // Declared first and therefore destroyed last, after the fakes, the injector and the service
    // that may still use files in it.
    QTemporaryDir dir;
    std::unique_ptr<test_support::FakeBaseCentralizada> base;
    std::unique_ptr<test_support::FakeVinculacao> vinculacao;
    Injector injector;
    std::shared_ptr<PesavioVinculacaoService> servico;
    // The service receives a copy of this through a callback, and the bare POST benchmark builds
    // its body from the same object.
    ContextoVinculacao contexto;
    int codigos = 0;

    // The order matters: working directory and settings first, then the fakes, then the
    // environment variables with the fakes' addresses, then the contexts, the database row and the
    // token, and last the service. Each step uses something an earlier one put in place.
    Ambiente()
    {
        QDir::setCurrent(dir.path());
        for (const char* sub : {"databases", "logs", "temp"}) QDir().mkpath(QString::fromLatin1(sub));
        const QString caPath = dir.filePath(QStringLiteral("ca.pem"));
        QFile ca(caPath);
        ca.open(QIODevice::WriteOnly);
        ca.write(QByteArray::fromStdString(test_support::sharedCa().certPem()));
        // Closed before its path goes into the settings, so that whoever opens the file finds the
        // whole certificate.
        ca.close();
        InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), caPath);
        InstalacaoSettings::setValue(QStringLiteral("chaveCriptografia"), QStringLiteral("0f1e2d3c4b5a69788796a5b4c3d2e1f0"));
        InstalacaoSettings::setValue(QStringLiteral("baseCentralizadaApiKey"), kChave);
        InstalacaoSettings::setValue(QStringLiteral("vinculacaoApiKey"), QStringLiteral("chave-vinc"));
        test_support::FakeBaseCentralizada::Opcoes o;
        o.cpfCnpj = kCpf.toStdString();
        o.senhaEsperada = Encrypt::encrypt(kCpf).toStdString();
        o.chave = kChave.toStdString();
        base = std::make_unique<test_support::FakeBaseCentralizada>(o);
        vinculacao = std::make_unique<test_support::FakeVinculacao>();
        // The addresses are known once the fakes exist, and the variables must be set before the
        // first API call below.
        qputenv("BASE_CENTRALIZADA_API_URL", QByteArray::fromStdString(base->urlNuvem()));
        qputenv("VINCULACAO_API_URL", QByteArray::fromStdString(vinculacao->url()));
        ApiContext::install(std::make_shared<Contexto>());
        BaseCentralizadaContext::install(std::make_shared<Dispositivo>());
        // Comes before this program's first getDb, on the next line, so the database is opened
        // with no city rows to load.
        CreationBatch::setCityRowsSource({});
        // There is no WHERE clause: whatever rows the table has are marked as activated with the
        // initial load done, under the device id the contexts report.
        SQFLiteHelper::getDb()->execute(QStringLiteral("UPDATE base_centralizada SET ativada = 1, carga_inicial = 1, id_dispositivo = ?"),
                                        {kEste});
        // Requested during setup, so this call is not part of either timed loop. It needs the
        // address, the contexts and the database row set above.
        BaseCentralizadaApi().gerarToken();
        // Fills the injector, from which the service's second argument is taken below.
        ServicosEntidades::ligar(injector, ServicosEntidades::criar(nullptr, nullptr));
        contexto.baseCentralizadaAtiva = true;
        contexto.possuiEmpresa = true;
        contexto.nomeEmpresa = QStringLiteral("Padaria");
        contexto.cpfCnpjEmpresa = kCpf;
        // The lambda captures this, so the object must not move; ambiente() holds it as a static.
        servico = std::make_shared<PesavioVinculacaoService>(std::make_shared<PesavioVinculacaoRepositoryLocal>(),
                                                            injector.get<IPesavioVinculacaoSincService>(),
                                                            [this] { return contexto; });
    }
    // A code the fake's device shows now.
    QString novoCodigo()
    {
        // Gives C1, C2 and so on, a new code per call. The fake is told of the code before it is
        // returned, so it already knows it when the linking POST arrives.
        const std::string c = "C" + std::to_string(++codigos);
        vinculacao->mostrarCodigo(2, c);
        return QString::fromStdString(c);
    }
};

// Built at the first call from a benchmark, when main already has its QCoreApplication, and then
// shared, so both benchmarks talk to the same fakes.
Ambiente& ambiente()
{
    static Ambiente a;
    return a;
}

void BM_Vincular_Servico(benchmark::State& state)
{
    Ambiente& a = ambiente();
    for (auto _ : state) {
        // Each pass links with a fresh code and ends with a saved record, so the local table grows
        // as the run goes on.
        PesavioVinculacaoDto d = a.servico->vincularPesavio(a.novoCodigo());
        // The same device name as in the reference's record, which keeps the two record bodies
        // alike.
        d.nomeDispositivo = QStringLiteral("Balança");
        benchmark::DoNotOptimize(a.servico->saveOrUpdate(d));
    }
}

// The same two bodies, built before the run, posted by the same clients.
void BM_Vincular_DoisPostsNus(benchmark::State& state)
{
    Ambiente& a = ambiente();
    PesavioVinculacaoDto modelo = PesavioVinculacaoService::novo();
    modelo.idVinculacao = QStringLiteral("00000000-0000-4000-8000-000000000000");
    modelo.nomeDispositivo = QStringLiteral("Balança");
    // Turned into JSON once, so every pass posts the same record with the same fixed id.
    const Json registro = PesavioVinculacaoContract(modelo, kEste).toJson();
    for (auto _ : state) {
        // This body is made inside the loop because the code in it changes from pass to pass. Both
        // benchmarks call novoCodigo within their timing, so its cost falls on both.
        const Json corpo = VinculacaoCompanheiro::corpo(AppCompanheiro::pesavio, a.novoCodigo(), a.contexto);
        benchmark::DoNotOptimize(VinculacaoApi().post(corpo));
        benchmark::DoNotOptimize(BaseCentralizadaApi().post(QStringLiteral("PesavioVinculacao"), registro));
    }
}

}  // namespace

// At least one second of measuring each, as a pass is made of a few slow network calls whose times
// vary.
BENCHMARK(BM_Vincular_Servico)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Vincular_DoisPostsNus)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
