// Activating synchronisation by download on a company of 20,000 products and 5,000 sales, as the
// settings page does it through the root's centralised-base service (restore point, company and
// device found, tables cleared, the walk, this device's rows, the engine started), beside the walk
// alone over the same engine's entities into the same cleared file.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <nlohmann/json.hpp>

#include "app_controller.h"
#include "app_module.h"
#include "fake_base_centralizada.h"
#include "modules/administrativo/base_centralizada/repositories/base_centralizada_repository_local.h"
#include "modules/administrativo/base_centralizada/services/base_centralizada_service.h"
#include "modules/administrativo/sincronizacao/services/carga_inicial_sinc.h"
#include "modules/administrativo/sincronizacao/services/sincronizacao_service.h"
#include "modules/administrativo/sincronizacao/submodules/empresa/empresa_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/produto/produto_contracts.h"
#include "modules/pdv/submodules/venda/dtos/venda_transferencia.h"
#include "shared/module/injector.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/utils/instalacao_settings.h"
#include "sincronizacao/sinc_loja.h"
#include "sincronizacao/venda_completa.h"
#include "test_pki.h"
#include "utilvano/utils/encrypt.h"

namespace {

// The device id passed to the contract for every record stored in the base, so all of the data
// carries the same one.
const QString kOutro = QStringLiteral("22222222-bbbb-4bbb-8bbb-222222222222");
// The same number goes into the base's options, the company record kept there and the local
// company row; change it here and all of them stay in step.
const QString kCpf = QStringLiteral("11222333000181");
// Given both to the fake base and to this installation's settings; the two must be equal.
const QString kChave = QStringLiteral("chave-base-bench-7c6b5a4938271605");
constexpr int kProdutos = 20000;
constexpr int kVendas = 5000;

// The company's base, filled once; a new installation with its root module as the program starts.
struct Ambiente {
    // Members are destroyed in reverse order, so the folder is removed last, after the service,
    // the controller, the root module, the injector and the base have gone.
    QTemporaryDir dir;
    std::unique_ptr<test_support::FakeBaseCentralizada> base;
    Injector injector;
    AppModule raiz;
    std::shared_ptr<AppController> controller;
    std::shared_ptr<IBaseCentralizadaService> servico;

    Ambiente()
    {
        // The folders made below are relative paths, so the working directory has to move into the
        // temporary one first. This holds for the whole process.
        QDir::setCurrent(dir.path());
        for (const char* sub : {"databases", "logs", "temp"}) QDir().mkpath(QString::fromLatin1(sub));
        const QString caPath = dir.filePath(QStringLiteral("ca.pem"));
        QFile ca(caPath);
        ca.open(QIODevice::WriteOnly);
        ca.write(QByteArray::fromStdString(test_support::sharedCa().certPem()));
        ca.close();
        // The settings are written before the root module starts, so its services find them in
        // place. The file is already closed here, which puts the whole certificate on disk.
        InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), caPath);
        InstalacaoSettings::setValue(QStringLiteral("chaveCriptografia"), QStringLiteral("0f1e2d3c4b5a69788796a5b4c3d2e1f0"));
        InstalacaoSettings::setValue(QStringLiteral("baseCentralizadaApiKey"), kChave);
        test_support::FakeBaseCentralizada::Opcoes o;
        o.cpfCnpj = kCpf.toStdString();
        o.senhaEsperada = Encrypt::encrypt(kCpf).toStdString();
        o.chave = kChave.toStdString();
        base = std::make_unique<test_support::FakeBaseCentralizada>(o);
        // The address is known only once the fake base exists, and it has to be in the environment
        // before the root module starts.
        qputenv("BASE_CENTRALIZADA_API_URL", QByteArray::fromStdString(base->urlNuvem()));
        base->cadastrarEmpresa(true);
        DadosEmpresaDto empresa;
        empresa.base.id = QStringLiteral("empresa-1");
        empresa.base.dataHoraCriado = QDateTime::currentDateTime();
        empresa.nome = QStringLiteral("Padaria");
        empresa.cpfCnpj = kCpf;
        empresa.email = QStringLiteral("padaria@example.com");
        // Records are stored as the contract's JSON text under a table name and an id, so the
        // download has to read back what the contracts wrote.
        base->guardar("dados_empresa", "empresa-1", DadosEmpresaContract(empresa, kOutro).toJson().dump());
        ProdUnidadeDto u;
        u.base.id = QStringLiteral("unidade-1");
        u.base.dataHoraCriado = QDateTime::currentDateTime();
        u.descricao = QStringLiteral("UN");
        u.numeroCasasDecimais = 0;
        base->guardar("prod_unidade", "unidade-1", UnidadeContract(u, kOutro).toJson().dump());
        ProdGrupoDto g;
        g.base.id = QStringLiteral("grupo-1");
        g.base.dataHoraCriado = QDateTime::currentDateTime();
        g.descricao = QStringLiteral("Padaria");
        ProdSubgrupoDto sg;
        sg.base.id = QStringLiteral("subgrupo-1");
        sg.base.dataHoraCriado = QDateTime::currentDateTime();
        sg.descricao = QStringLiteral("Pães");
        sg.idProdGrupo = QStringLiteral("grupo-1");
        // The subgroup is added before the group is stored and before the products copy it, so
        // both carry the full group. idProdGrupo repeats the id of the group that holds it.
        g.prodSubgrupos.append(sg);
        base->guardar("prod_grupo", "grupo-1", GrupoContract(g, kOutro).toJson().dump());
        for (int k = 0; k < kProdutos; ++k) {
            ProdutoDto p;
            p.base.id = QStringLiteral("produto-%1").arg(k);
            p.base.dataHoraCriado = QDateTime::currentDateTime();
            p.descricao = QStringLiteral("Produto %1").arg(k);
            // Codes are unique and prices repeat every 50 products: k = 19999 gets code 20099 and
            // price 59.00.
            p.codigoProduto = 100 + k;
            p.precoVenda = 10.0 + k % 50;
            p.qtdEstoque = 100;
            p.origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
            // Keeps the address of the entry that the lookup returns by reference, not a copy, so
            // that entry must outlive the product.
            p.sitTribIcms = &SituacaoTributariaIcmsDto::getByCodigo(QStringLiteral("102"));
            p.sitTribPisCofins = &SituacaoTributariaPisCofinsDto::getByCodigo(QStringLiteral("99"));
            p.ncm = QStringLiteral("19059090");
            p.prodUnidade = u;
            p.prodGrupo = g;
            p.prodSubgrupo = sg;
            base->guardar("produto", p.base.id->toStdString(), ProdutoContract(p, kOutro).toJson().dump());
        }

        // A new installation with its company record, as the settings page finds it.
        {
            auto db = SQFLiteHelper::getDb();
            // Same tax number as the company in the base but another id, "empresa-local" against
            // "empresa-1", so the two records can be matched by number and not by id.
            sinc_test::inserir(*db, QStringLiteral("dados_empresa"),
                               {{QStringLiteral("id_dados_empresa"), QStringLiteral("empresa-local")},
                                {QStringLiteral("nome"), QStringLiteral("Padaria")},
                                {QStringLiteral("cpf_cnpj"), kCpf},
                                {QStringLiteral("email"), QStringLiteral("padaria@example.com")}});
        }
        raiz.start(injector, "root");
        controller = injector.get<AppController>();
        QElapsedTimer espera;
        espera.start();
        // The gate is polled while events are processed, because work waiting on this thread's
        // event loop could not finish otherwise. The loop ends when the gate opens, when it fails
        // or after 30 seconds; the short sleep keeps it from spinning.
        while (!controller->deviceInfoGate().isOpen() && !controller->deviceInfoGate().isFailed() && espera.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        controller->carregarBaseCentralizada();
        servico = injector.get<IBaseCentralizadaService>();
        // The sales contract comes from the injector, which the root module has to fill first;
        // that is why the sales are stored after the start and the other records before it.
        const auto contrato = injector.get<IVendaContract>();
        for (int n = 0; n < kVendas; ++n) {
            const VendaDto v = venda_completa::venda(kOutro, n);
            base->guardar("venda", v.base.id->toStdString(), contrato->toJson(v, kOutro).dump());
        }
    }

    // Back to a device that has not joined (the tables stay as the last load left them).
    void desativar()
    {
        // The engine is stopped before the row is changed, so that it is not running on a row
        // being reset.
        servico->stop_sync();
        // Works on a copy and saves it at the end. A row must exist, since the result is
        // dereferenced without a test.
        BaseCentralizadaDto row = *servico->getFirst();
        row.ativada = row.sincronizando = row.cargaInicial = false;
        row.tabelasSincronizadas = QStringList();
        servico->saveOrUpdate(row);
    }
};

Ambiente& ambiente()
{
    // Built on the first call, which comes from a benchmark and so after main has created the
    // application object that event processing needs. Both benchmarks share it, and filling the
    // base is paid for once.
    static Ambiente a;
    return a;
}

const QVariantMap kInfo{{QStringLiteral("accessFrom"), QStringLiteral("CAIXA-01")}, {QStringLiteral("serial"), QStringLiteral("SERIAL-A")}};

// Times the lookup of the company and the whole initial synchronisation. The count check and the
// reset fall between PauseTiming and ResumeTiming, so they are left out.
void BM_AtivacaoPorDownload_Servico(benchmark::State& state)
{
    Ambiente& a = ambiente();
    for (auto _ : state) {
        // Repeated in every iteration because the service object is shared: a lookup answered from
        // what the last round kept would make later rounds cheaper than the first.
        a.servico->invalidarCachesEmpresa();
        const BaseCentralizadaDto row = a.servico->buscarCadastroNoCloud(kInfo);
        a.servico->realizarSincronizacaoInicial([](const QString&) {}, row);
        state.PauseTiming();
        // A load that ended early would look fast, so the time counts only if all 5,000 sales are
        // in the table.
        if (SQFLiteHelper::getDb()->scalar(QStringLiteral("SELECT COUNT(*) FROM venda")).toInt() != kVendas)
            state.SkipWithError("the sales did not all arrive");
        a.desativar();
        state.ResumeTiming();
    }
}

void BM_AtivacaoPorDownload_RawCaminhada(benchmark::State& state)
{
    Ambiente& a = ambiente();
    // A reference to the controller's own engine, so the walk covers the same entities as the
    // service does.
    SincronizacaoService& motor = *a.controller->motorSincronizacao;
    for (auto _ : state) {
        BaseCentralizadaDto row = *a.servico->getFirst();
        // Set on the local copy only; nothing here saves it before the walk.
        row.sincronizando = true;
        // Needed in each round because desativar leaves the loaded rows in place. It is timed, as
        // the clearing is also part of what the service does.
        SQFLiteHelper::limparTabelasDoBanco();
        CargaInicialSinc::Dependencias cd;
        cd.servicos = motor.servicos();
        cd.baseCentralizada = std::make_shared<BaseCentralizadaRepositoryLocal>();
        // A pointer to the engine's own flag, so the walk and the engine see one value; the engine
        // has to outlive the walk.
        cd.triggersHabilitadas = &motor.triggersHabilitadas;
        CargaInicialSinc(cd).buscarCargaInicial([](const QString&) {}, row);
        state.PauseTiming();
        if (SQFLiteHelper::getDb()->scalar(QStringLiteral("SELECT COUNT(*) FROM venda")).toInt() != kVendas)
            state.SkipWithError("the sales did not all arrive");
        a.desativar();
        state.ResumeTiming();
    }
}

}  // namespace

// Two fixed iterations, since each one downloads 20,000 products and 5,000 sales. Both benchmarks
// run on the same database file, so each relies on the reset made by the round before it.
BENCHMARK(BM_AtivacaoPorDownload_Servico)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_AtivacaoPorDownload_RawCaminhada)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
