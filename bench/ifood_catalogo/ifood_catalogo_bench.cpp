// One catalogue push of 1,000 queued products (their category already on iFood, one add-on of
// 3 items in their subgroup) through the push service, beside bare libcurl sending the very
// requests that push made (method, path, body, bearer), in order, over one kept-alive
// connection to the same fake marketplace. The baseline writes nothing locally: a floor.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <curl/curl.h>

#include "fake_ifood.h"
#include "fake_ifood_catalogo.h"
#include "modules/integracoes/delivery/submodules/ifood/api/api_ifood.h"
#include "modules/integracoes/delivery/submodules/ifood/catalogo/sincronizacao_ifood_service.h"
#include "modules/integracoes/delivery/submodules/ifood/repositories/sincronizacao_ifood_repository_local.h"
#include "modules/integracoes/delivery/submodules/ifood/services/configuracao_ifood_service_local.h"
#include "modules/produto/repositories/prod_complemento_repository_local.h"
#include "modules/produto/repositories/prod_grupo_repository_local.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/produto/services/prod_foto_service.h"
#include "modules/produto/services/prod_grupo_service.h"
#include "modules/produto/services/produto_service.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/utils/instalacao_settings.h"

namespace {

constexpr int kProdutos = 1000;

struct Cenario {
    QTemporaryDir dir;
    test_support::FakeIFood fake;
    test_support::FakeCatalogoIFood catalogo{fake};
    std::shared_ptr<ConfiguracaoIFoodService> service;
    std::shared_ptr<SincronizacaoIFoodService> push;
    std::string token;
    QString caPath;
    std::vector<test_support::RecordedRequest> ultimaPush;

    Cenario()
    {
        QDir::setCurrent(dir.path());
        InstalacaoSettings::reload();
        caPath = dir.filePath(QStringLiteral("ca.pem"));
        QFile f(caPath);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray::fromStdString(fake.caPem()));
        f.close();
        InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), caPath);
        qputenv("IFOOD_API_URL", QByteArray::fromStdString(fake.baseUrl()));
        ApiIFoodCredenciais::definirPelaEmpresa(QStringLiteral("11222333000181"));
        catalogo.addCatalogo("m-1", "cat-1");
        const auto par = fake.emitirTokens();
        token = par.accessToken;
        service = std::make_shared<ConfiguracaoIFoodService>();
        ConfiguracaoIFoodDto d;
        d.iFoodHabilitado = true;
        d.accessToken = QString::fromStdString(par.accessToken);
        d.refreshToken = QString::fromStdString(par.refreshToken);
        d.merchantId = QStringLiteral("m-1");
        d.catalogId = QStringLiteral("cat-1");
        service->saveOrUpdate(d);

        auto db = SQFLiteHelper::getDb();
        const QString agora = DbTime::nowText();
        const QString un = db->scalar(QStringLiteral("SELECT id_prod_unidade FROM prod_unidade WHERE descricao = 'UN'")).toString();
        db->execute(QStringLiteral("INSERT INTO prod_grupo (id_prod_grupo, data_hora_criado, descricao) VALUES ('gb', ?, 'BEBIDAS')"), {agora});
        db->execute(QStringLiteral("INSERT INTO prod_subgrupo (id_prod_subgrupo, data_hora_criado, id_prod_grupo, descricao) VALUES ('sb', ?, 'gb', 'LATAS')"),
                    {agora});
        db->execute(QStringLiteral("INSERT INTO prod_complemento (id_prod_complemento, data_hora_criado, nome, limite_minimo, limite_maximo, "
                                   "id_prod_subgrupo) VALUES ('c1', ?, 'Gelo', 0, 3, 'sb')"),
                    {agora});
        for (int i = 0; i < 3; ++i)
            db->execute(QStringLiteral("INSERT INTO prod_complemento_item (id_prod_complemento_item, data_hora_criado, descricao, preco, "
                                       "id_prod_complemento) VALUES (?, ?, ?, 1, 'c1')"),
                        {QStringLiteral("ci%1").arg(i), agora, QStringLiteral("Item %1").arg(i)});
        ProdutoRepositoryLocal repo;
        for (int k = 0; k < kProdutos; ++k) {
            ProdutoDto p = ProdutoDto::novo();
            p.base.id = QStringLiteral("p%1").arg(k);
            p.descricao = QStringLiteral("Produto %1").arg(k);
            p.precoVenda = 10;
            p.prodUnidade->base.id = un;
            p.prodUnidade->descricao = QStringLiteral("UN");
            p.prodSubgrupo->base.id = QStringLiteral("sb");
            p.prodGrupo->base.id = QStringLiteral("gb");
            p.origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
            p.vendidoNoIFood = true;
            repo.save(p);
        }
        SincronizacaoIFoodService::Dependencias s;
        s.configuracao = service;
        s.fila = std::make_shared<SincronizacaoIFoodRepositoryLocal>();
        s.grupos = std::make_shared<ProdGrupoService>(std::make_shared<ProdGrupoRepositoryLocal>());
        auto produtos = std::make_shared<ProdutoRepositoryLocal>();
        s.produtos = produtos;
        s.produtoService = std::make_shared<ProdutoService>(produtos);
        s.complementos = std::make_shared<ProdComplementoRepositoryLocal>();
        s.fotos = std::make_shared<ProdFotoService>(std::make_shared<ProdFotoRepositoryLocal>());
        push = std::make_shared<SincronizacaoIFoodService>(std::move(s));
        // The category is there already: a first push of the group alone.
        db->execute(QStringLiteral("DELETE FROM sincronizacao_ifood"));
        db->execute(QStringLiteral("INSERT INTO sincronizacao_ifood (nome_entidade, id_entidade) VALUES ('prod_grupo', 'gb')"));
        push->sincronizar();
    }

    // Every product new to iFood again and queued.
    void preparar()
    {
        auto db = SQFLiteHelper::getDb();
        db->execute(QStringLiteral("UPDATE produto SET id_produto_ifood = NULL WHERE id_prod_subgrupo = 'sb'"));
        db->execute(QStringLiteral("UPDATE prod_complemento SET id_prod_complemento_ifood = NULL WHERE id_prod_complemento = 'c1'"));
        db->execute(QStringLiteral("UPDATE prod_complemento_item SET id_prod_complemento_item_ifood = NULL WHERE id_prod_complemento = 'c1'"));
        db->execute(QStringLiteral("DELETE FROM sincronizacao_ifood"));
        db->execute(QStringLiteral("INSERT INTO sincronizacao_ifood (nome_entidade, id_entidade) SELECT 'produto', id_produto FROM produto "
                                   "WHERE id_prod_subgrupo = 'sb' ORDER BY id_produto"));
    }
};

Cenario& cenario()
{
    static Cenario c;
    return c;
}

size_t guardar(char* data, size_t size, size_t n, void* body)
{
    static_cast<std::string*>(body)->append(data, size * n);
    return size * n;
}

void BM_Push1000Produtos_Servico(benchmark::State& state)
{
    Cenario& c = cenario();
    size_t pedidos = 0;
    for (auto _ : state) {
        state.PauseTiming();
        c.preparar();
        const size_t antes = c.fake.requests().size();
        state.ResumeTiming();
        c.push->sincronizar();
        state.PauseTiming();
        auto todos = c.fake.requests();
        c.ultimaPush.assign(todos.begin() + static_cast<std::ptrdiff_t>(antes), todos.end());
        pedidos = c.ultimaPush.size();
        state.ResumeTiming();
    }
    state.counters["pedidos"] = static_cast<double>(pedidos);
}
BENCHMARK(BM_Push1000Produtos_Servico)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

void BM_Push1000Produtos_CurlCru(benchmark::State& state)
{
    Cenario& c = cenario();
    if (c.ultimaPush.empty()) {
        c.preparar();
        const size_t antes = c.fake.requests().size();
        c.push->sincronizar();
        auto todos = c.fake.requests();
        c.ultimaPush.assign(todos.begin() + static_cast<std::ptrdiff_t>(antes), todos.end());
    }
    const std::string auth = "Authorization: Bearer " + c.token;
    const QByteArray ca = c.caPath.toUtf8();
    for (auto _ : state) {
        CURL* curl = curl_easy_init();
        curl_slist* h = curl_slist_append(nullptr, auth.c_str());
        h = curl_slist_append(h, "Content-Type: application/json");
        std::string body;
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, h);
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, guardar);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        for (const test_support::RecordedRequest& r : c.ultimaPush) {
            body.clear();
            std::string url = c.fake.baseUrl() + r.path;
            char sep = '?';
            for (const auto& [k, v] : r.query) {
                char* ek = curl_easy_escape(curl, k.c_str(), static_cast<int>(k.size()));
                char* ev = curl_easy_escape(curl, v.c_str(), static_cast<int>(v.size()));
                url += sep + std::string(ek) + '=' + ev;
                sep = '&';
                curl_free(ek);
                curl_free(ev);
            }
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, r.method.c_str());
            if (r.method == "GET") {
                curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
                curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, nullptr);
            } else {
                curl_easy_setopt(curl, CURLOPT_POSTFIELDS, r.body.c_str());
                curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(r.body.size()));
            }
            if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("curl failed");
        }
        curl_slist_free_all(h);
        curl_easy_cleanup(curl);
    }
    state.counters["pedidos"] = static_cast<double>(c.ultimaPush.size());
}
BENCHMARK(BM_Push1000Produtos_CurlCru)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
