// The automatic registration's lookup of a product with a 200 KB photo against the faked lookup
// service (HTTPS on 127.0.0.1), next to a bare GET of the same path through the same client.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "../esperar_eventos.h"
#include "fake_produto_api.h"
#include "modules/produto/controllers/produto_cadastro_controller.h"
#include "modules/produto/repositories/prod_grupo_repository_local.h"
#include "shared/api/api_context.h"
#include "shared/api/produto_api.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/utils/instalacao_settings.h"
#include "test_pki.h"

namespace {

// Times the registration controller's barcode lookup and a plain request for the same product,
// both against a local fake HTTPS service. Whichever benchmark runs first builds one shared
// environment: certificate and token in the settings, service address in the process environment,
// a fresh database and a controller. This has to precede the first request, and it needs the
// application object that main creates. Its cost stays outside the timed loops.
const std::string kToken = "token-bench-produto";
const QString kCodigo = QStringLiteral("7894900011517");

QTemporaryDir& pasta()
{
    static QTemporaryDir d;
    return d;
}

// Drives a coroutine to its end from ordinary code: the wrapper stores the value or the exception
// in locals, and the event loop turns until one is set. A null pointer still fills the optional,
// so it also ends the wait. The lambda must stay a named local, because its coroutine reaches the
// captures through it after suspending.
template <typename T>
T esperar(QCoro::Task<T> tarefa)
{
    std::optional<T> r;
    std::exception_ptr erro;
    auto envolver = [&]() -> QCoro::Task<void> {
        try {
            r = co_await std::move(tarefa);
        } catch (...) {
            erro = std::current_exception();
        }
    };
    auto t = envolver();
    esperarEventos([&] { return r || erro; });
    if (erro) std::rethrow_exception(erro);
    return std::move(*r);
}

struct Ambiente {
    test_support::FakeProdutoApi api{kToken};
    std::shared_ptr<ProdutoCadastroController> controller;

    Ambiente()
    {
        QDir::setCurrent(pasta().path());
        InstalacaoSettings::reload();
        const QString ca = QDir(pasta().path()).filePath(QStringLiteral("ca.pem"));
        QFile f(ca);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray::fromStdString(test_support::sharedCa().certPem()));
        f.close();
        InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), ca);
        InstalacaoSettings::setValue(QStringLiteral("produtoApiToken"), QString::fromStdString(kToken));
        ApiContext::install(std::make_shared<IApiContext>());
        qputenv("PRODUTO_API_URL", QByteArray::fromStdString(api.baseUrl()));
        // Gives 204,800 bytes that vary: byte 1 is 131, and byte 128 is 128 ^ 1 = 129. In Base64
        // they become 273,068 characters, none of which needs escaping inside the JSON string.
        QByteArray foto(200 * 1024, '\0');
        for (int i = 0; i < foto.size(); ++i) foto[i] = char((i * 131) ^ (i >> 7));
        api.produto("SP", kCodigo.toStdString(),
                    R"({"descricao":"Refrigerante","unidade":"UN","numero_casas_decimais":0,"grupo":"Bebidas","subgrupo":"Refrigerantes",)"
                    R"("ncm":"22021000","cest":"0300700","cst_pis_cofins":"04","icms_fcp_uf":{"csosn":"500","p_red_bc":"0","p_aliq":"18",)"
                    R"("data_hora_conferencia":"2026-03-04 05:06:07"},"foto":")" + foto.toBase64().toStdString() + "\"}");
        // The connection is closed before its file is deleted, so the next getDb opens a new
        // database.
        SQFLiteHelper::closeDb();
        QFile::remove(SQFLiteHelper::getPath());
        (void)SQFLiteHelper::getDb();
        ProdutoCadastroController::Servicos s;
        s.produto = std::make_shared<ProdutoService>(std::make_shared<ProdutoRepositoryLocal>());
        s.grupo = std::make_shared<ProdGrupoService>(std::make_shared<ProdGrupoRepositoryLocal>());
        s.unidade = std::make_shared<ProdUnidadeService>(std::make_shared<ProdUnidadeRepositoryLocal>());
        // SP has to agree with the state the fake answer is registered under and with the one in
        // the raw request's path.
        s.dadosEmpresa = [] {
            DadosEmpresaDto e;
            CidadeDto cidade;
            cidade.siglaEstado = QStringLiteral("SP");
            e.endereco.cidade = cidade;
            return std::optional<DadosEmpresaDto>(e);
        };
        controller = std::make_shared<ProdutoCadastroController>(s);
    }
};

Ambiente& ambiente()
{
    static Ambiente a;
    return a;
}

void BM_Consulta200KB_Controlador(benchmark::State& state)
{
    Ambiente& a = ambiente();
    for (auto _ : state) {
        std::shared_ptr<ProdutoStore> p = esperar(a.controller->escanearCodigoBarras(kCodigo));
        benchmark::DoNotOptimize(p.get());
    }
}

// The same path and client, the answer only parsed.
void BM_Consulta200KB_GetCru(benchmark::State& state)
{
    // Called for its side effects, so this benchmark also works when a filter selects it alone.
    ambiente();
    const QString caminho = ProdutoCadastroController::caminhoConsulta(QStringLiteral("SP"), kCodigo);
    for (auto _ : state) {
        auto r = ProdutoApi().get(caminho);
        benchmark::DoNotOptimize(r.size());
    }
}

// Wall-clock time is used because waiting for the answer costs this thread little CPU time.
BENCHMARK(BM_Consulta200KB_Controlador)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Consulta200KB_GetCru)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
