// Sending a 50-item sale's payment order (built from the sale, written as JSON, posted over HTTPS
// to the fake service, its answer read into the records, the sale's order row inserted) beside a
// bare libcurl POST of the same bytes to the same fake with the same raw row insert.
#include <benchmark/benchmark.h>

#include <memory>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <curl/curl.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <nlohmann/json.hpp>

#include "fake_ordem_pagamento.h"
#include "modules/mesas_comandas/services/ordem_pagamento_api_service.h"
#include "modules/ordem_pagamento/services/ordem_pagamento_config_services.h"
#include "modules/ordem_pagamento/services/ordem_pagamento_factory.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/repositories/venda_ordem_pagamento_repository_local.h"
#include "shared/api/api_context.h"
#include "shared/api/ordem_pagamento_api.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"
#include "shared/utils/instalacao_settings.h"

namespace {

// Gives the client the same name, CNPJ and id 42 that the fake service is built with in
// ambiente(), so both sides describe one company.
class Empresa : public IApiContext {
public:
    std::optional<DadosEmpresaApi> dadosEmpresa() override
    {
        return DadosEmpresaApi{QStringLiteral("Padaria Teste"), QStringLiteral("11222333000181")};
    }
    std::optional<qint64> idCliente() override { return 42; }
};

struct Ambiente {
    QTemporaryDir pasta;
    std::unique_ptr<test_support::FakeOrdemPagamento> fake;
    OrdemPagamentoConfigPosDto pos;
    VendaDto venda;
    QString caPath;
    std::string corpo;  // the order's JSON, what the bare side posts
};

Ambiente& ambiente()
{
    // Built once, at the first benchmark's call and outside its timed loop, then kept until the
    // process ends. The steps depend on their order: directory and settings first, then the CA
    // file, the fake with its terminal, the service address and the company context, and only then
    // the terminal link and the order body.
    static Ambiente* a = [] {
        auto* e = new Ambiente;
        QDir::setCurrent(e->pasta.path());
        InstalacaoSettings::reload();
        e->caPath = e->pasta.filePath(QStringLiteral("ca.pem"));
        QFile ca(e->caPath);
        ca.open(QIODevice::WriteOnly);
        ca.write(QByteArray::fromStdString(test_support::sharedCa().certPem()));
        // Closing flushes the PEM to disk before its path is stored in the settings.
        ca.close();
        InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), e->caPath);
        e->fake = std::make_unique<test_support::FakeOrdemPagamento>(test_support::FakeOrdemPagamento::Empresa{"Padaria Teste", "11222333000181", 42});
        // The code registered here is the one vincular() is given below.
        e->fake->terminal("AB12CD", {31, "Smart 31", "SER-31"});
        qputenv("ORDEM_PAGAMENTO_URL", QByteArray::fromStdString(e->fake->baseUrl()));
        ApiContext::install(std::make_shared<Empresa>());
        e->pos = OrdemPagamentoConfigPosService().vincular(QStringLiteral("AB12CD"));

        auto db = SQFLiteHelper::getDb();
        // The stored sale that the order rows of both benchmarks name as 'v1'.
        db->execute(QStringLiteral(
            "INSERT INTO venda (id_venda, data_hora_criado, codigo_venda, codigo_dispositivo, id_dispositivo, valor_total_bruto_itens, "
            "valor_total_complementos_itens, valor_total_desconto_reais_itens, valor_total_liquido_itens, desconto_percentual, desconto_reais, "
            "informado_desconto_percentual_ou_reais, valor_total_liquido, valor_total_liquido_recebimentos, valor_total, valor_pago, valor_troco, "
            "tipo_venda) VALUES ('v1', '2026-01-01T10:00:00', 1, 1, 'd', 0, 0, 0, 500, 0, 0, 0, 500, 0, 500, 0, 0, 3)"));
        // The sale sent is filled in by hand with the same id and total as the row above; it is
        // not read back from the database.
        e->venda.base.id = QStringLiteral("v1");
        e->venda.valorTotal = 500;
        e->venda.observacao = QStringLiteral("Sem cebola");
        for (int i = 0; i < 50; ++i) {
            VendaItemDto item;
            item.descricao = QStringLiteral("Produto %1").arg(i);
            // Quantities go 1, 2, 3 and start again.
            item.qtd = 1 + i % 3;
            item.valorUnitario = 10;
            item.casasDecimaisUnidade = 0;
            e->venda.vendaItens.push_back(item);
        }
        // Uses the idPos and serial returned by vincular(), so it must follow the link.
        // Serialising here, once, keeps the cost of building the JSON out of the bare side's time.
        e->corpo = OrdemPagamentoFactory::toJson(OrdemPagamentoFactory::fromVendaDto(e->pos.idPos, e->pos.serial, e->venda)).dump();
        return e;
    }();
    return *a;
}

// The trust the client has: the system's store with the installation's extra CA added.
CURLcode comCaExtra(CURL*, void* sslCtx, void* pem)
{
    const std::string& texto = *static_cast<const std::string*>(pem);
    // The memory BIO reads the string in place without copying it, so the text must outlive the
    // BIO.
    BIO* bio = BIO_new_mem_buf(texto.data(), int(texto.size()));
    X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    // Adding to the context's existing store keeps the certificates already in it. The store takes
    // its own reference to the certificate, so ours is freed below, while the store itself belongs
    // to the context and is not freed here.
    X509_STORE_add_cert(SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslCtx)), cert);
    X509_free(cert);
    BIO_free(bio);
    return CURLE_OK;
}

size_t guardar(char* data, size_t size, size_t n, void* body)
{
    // libcurl may deliver one answer in several pieces, so each is appended. Returning any count
    // other than the bytes received would make it abort the transfer.
    static_cast<std::string*>(body)->append(data, size * n);
    return size * n;
}

}  // namespace

static void BM_EnviarOrdem_50Itens(benchmark::State& state)
{
    Ambiente& a = ambiente();
    OrdemPagamentoApiService envio(nullptr);
    VendaOrdemPagamentoRepositoryLocal ordens;
    auto db = SQFLiteHelper::getDb();
    for (auto _ : state) {
        // The number from the answer goes into the row, so the insert cannot start before the
        // request has finished. Request, row and commit are all inside the timed loop.
        const int numero = envio.enviarOrdemPagamento(a.venda, a.pos);
        VendaOrdemPagamentoDto linha = VendaOrdemPagamentoDto::novo({}, numero, QStringLiteral("v1"), EnumStatusOrdemPagamento::pendente, a.pos.nome);
        Transaction txn(*db);
        ordens.saveInTransaction(linha, txn);
        txn.commit();
        benchmark::DoNotOptimize(numero);
    }
}
// Each repetition times a single order, so the mean, median and deviation are taken over 50
// separate sends rather than over one averaged batch.
BENCHMARK(BM_EnviarOrdem_50Itens)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(50)->ReportAggregatesOnly(true);

// The same bytes by libcurl to the same fake (a new connection per order and the same trust, the
// system's store with the extra CA, as the client has), the answer's "id" read, and one raw
// insert of the order row.
static void BM_EnviarOrdem_50Itens_CurlCru(benchmark::State& state)
{
    Ambiente& a = ambiente();
    const std::string url = a.fake->baseUrl() + "/ordemPagamento";
    const std::string auth = "Authorization: Bearer " + OrdemPagamentoApi::token().toStdString();
    // Only a pointer to this string is handed to libcurl, so it has to live as long as the loop.
    const std::string pemCa = test_support::sharedCa().certPem();
    curl_slist* h = curl_slist_append(nullptr, "Content-Type: application/json");
    h = curl_slist_append(h, auth.c_str());
    // An empty Expect header stops libcurl from announcing a larger body with "100-continue" and
    // waiting for the server's go-ahead, which would add a delay to the measured time.
    h = curl_slist_append(h, "Expect:");
    auto db = SQFLiteHelper::getDb();
    for (auto _ : state) {
        // A fresh handle for each order means no open connection is reused, so the TLS handshake
        // is paid every time.
        CURL* curl = curl_easy_init();
        std::string resposta;
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, comCaExtra);
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &pemCa);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, h);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(a.corpo.size()));
        // libcurl keeps the pointer and does not copy the body; a.corpo lives in the shared
        // Ambiente, so it stays valid. The size is cast above because this variadic call needs
        // exactly a curl_off_t.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, a.corpo.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, guardar);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &resposta);
        if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("curl");
        curl_easy_cleanup(curl);
        // An answer without "id" gives 0.
        const long long numero = nlohmann::json::parse(resposta).value("id", 0LL);
        Transaction txn(*db);
        // The key comes from the number in the answer, 7 giving "raw-7", so two answers with the
        // same number would get the same key.
        txn.db().execute(QStringLiteral("INSERT INTO venda_ordem_pagamento (id_venda_ordem_pagamento, data_hora_criado, id_ordem_pagamento, "
                                        "id_venda, nome_pos, status) VALUES (?, '2026-01-01T10:00:00', ?, 'v1', 'Smart', 0)"),
                         {QStringLiteral("raw-%1").arg(numero), numero});
        txn.commit();
    }
    // The handles only borrow the header list, so it is freed after the last transfer.
    curl_slist_free_all(h);
}
// Same repetition settings as the client's benchmark, so the two sets of aggregates compare
// directly.
BENCHMARK(BM_EnviarOrdem_50Itens_CurlCru)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(50)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    // The application object exists before ambiente() runs, since that is first called from inside
    // a benchmark.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
