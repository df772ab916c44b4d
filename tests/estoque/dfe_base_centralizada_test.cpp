/*
 * Exercises the DF-e query when several devices share one central database. A fake HTTP server
 * plays the central API, `DfeConfigNuvem` holds the shared settings row, and the fake tax
 * authority comes from the base fixture. A query first consults the shared row, then sends the
 * authority's answer to the server, stores the copy the server returns, and marks invoices on the
 * server before marking them locally. SetUp has to swap in the shared settings before it rebuilds
 * the service.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "dfe_fixture.h"
#include "fake_http_server.h"
#include "modules/administrativo/sincronizacao/submodules/estoque/estoque_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/produto/produto_contracts.h"
#include "shared/api/base_centralizada_api.h"
#include "shared/sqflite/db_time.h"
#include "shared/utils/instalacao_settings.h"

using namespace dfe_teste;
using Json = nlohmann::ordered_json;

namespace {

// Reports the central database as enabled. Its device id is the one expected in the settings sent
// to the server.
class BaseAtiva : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return QStringLiteral("dispositivo-1"); }
};

// Stands for the settings' sync service: the row the other devices share.
struct DfeConfigNuvem final : IDfeConfigSincService {
    // Public so that a test can change it behind the service's back, as another device would;
    // reads and writes through the interface go to this same value.
    DfeConfigDto linha;
    DfeConfigDto post(const DfeConfigDto& r) override { return linha = r; }
    DfeConfigDto put(const DfeConfigDto& r) override { return linha = r; }
    std::vector<DfeConfigDto> getAll() override { return {linha}; }
};

class DfeBaseCentralizadaTest : public DfeTest {
protected:
    test_support::FakeHttpServer server;
    std::shared_ptr<DfeConfigNuvem> nuvem = std::make_shared<DfeConfigNuvem>();

    void SetUp() override
    {
        DfeTest::SetUp();
        // The shared row, stored here as well (the cloud copy updates it).
        DfeConfigDto d = dfeConfig->getConfig();
        // Both marks at 2 mean nothing is outstanding, and a next query time one minute in the
        // past means a query is allowed. A test that wants a refusal moves that time forward.
        d.ultNSU = 2;
        d.maxNSU = 2;
        d.dataHoraProximaConsulta = agora.addSecs(-60);
        dfeConfig->saveOrUpdate(d);
        // Shared and local rows start out equal, same id included, so a later difference comes
        // from the test itself.
        nuvem->linha = d;
        dfeConfig = std::make_shared<DfeConfigService>(std::make_shared<DfeConfigRepositoryLocal>(), nuvem);
        // The service built by the base fixture predates the new `dfeConfig`, so it is created
        // again to work with the shared row.
        service = criar();
        InstalacaoSettings::reload();
        InstalacaoSettings::setValue(QStringLiteral("baseCentralizadaApiKey"), QStringLiteral("chave-teste"));
        // The base URL already ends in /api/, and the scripted answers are therefore registered
        // under /api/v1/.
        qputenv("BASE_CENTRALIZADA_API_URL", QByteArray::fromStdString(server.baseUrl() + "/api/"));
        BaseCentralizadaApi::setBearerToken(QStringLiteral("portador"));
        BaseCentralizadaContext::install(std::make_shared<BaseAtiva>());
    }
    // Token, environment variable and settings are process-wide, so they are put back here before
    // the base fixture closes down; otherwise later tests would inherit them.
    void TearDown() override
    {
        BaseCentralizadaApi::setBearerToken(QString());
        qunsetenv("BASE_CENTRALIZADA_API_URL");
        InstalacaoSettings::reload();
        DfeTest::TearDown();
    }
};

TEST_F(DfeBaseCentralizadaTest, AnotherDeviceQueriedTooRecently)
{
    // Just the shared row moves, 30 minutes ahead; the stored one still allows a query. The
    // refusal therefore proves that the shared row is consulted, and it comes before the authority
    // receives a request.
    nuvem->linha.dataHoraProximaConsulta = agora.addSecs(1800);
    EXPECT_EQ(falha([&] { service->consultarDFe(); }),
              QStringLiteral("Não é possível consultar no momento pois outro dispositivo já realizou a consulta."));
    EXPECT_EQ(sefaz.quantidade(Servico::distribuicaoDFe), 0u);
}

TEST_F(DfeBaseCentralizadaTest, TheServerKeepsTheAnswerAndTheMarksGoThereFirst)
{
    // The authority answers with status 138, last and highest NSU both 3, and one summary, so a
    // single query is enough.
    sefaz.roteirizar(Servico::distribuicaoDFe,
                     FakeSefaz::Roteiro::dfe({138, 3, 3, {FakeSefaz::DocumentoDFe{3, "resNFe_v1.01", resNFe(chave(1)), std::nullopt}}}));
    // The server answers with its own copy of the invoice and of the settings.
    NotaFiscalCompraDto daNuvem = NotaFiscalCompraDto::novo(QStringLiteral("id-do-servidor"));
    daNuvem.chaveAcesso = chave(1);
    daNuvem.nomeFornecedor = QStringLiteral("Nome do servidor");
    daNuvem.cpfCnpjFornecedor = QStringLiteral("12345678000199");
    Json dfe = {{"id", nuvem->linha.base.id->toStdString()},
                {"dataHoraCriado", DbTime::toText(agora).toStdString()},
                {"dataHoraDeletado", nullptr},
                {"dataHoraUltimaAlteracao", nullptr},
                {"ultNSU", 3},
                {"maxNSU", 3},
                {"dataHoraProximaConsulta", DbTime::toText(agora.addSecs(3600)).toStdString()},
                {"idDispositivo", "servidor"}};
    server.answer("POST", "/api/v1/notaFiscalCompra/notasConsultadas",
                  test_support::ScriptedAnswer(
                      200, Json{{"data", {{"notasFiscais", {NotaFiscalCompraContract{daNuvem, QStringLiteral("servidor")}.toJson()}},
                                          {"dfeConfig", dfe}}}}
                               .dump()));
    server.answer("PATCH", "/api/v1/notaFiscalCompra", test_support::ScriptedAnswer(200, "[]"));

    service->consultarDFe();

    const auto pedidos = server.requests();
    // Exactly two requests, in this order: the POST with the authority's answer, then the PATCH
    // that marks the invoice.
    ASSERT_EQ(pedidos.size(), 2u);
    const Json enviado = Json::parse(pedidos[0].body);
    EXPECT_EQ(enviado["notasFiscais"].size(), 1u);
    EXPECT_EQ(enviado["notasFiscais"][0]["chaveAcesso"], chave(1).toStdString());
    EXPECT_EQ(enviado["dfeConfig"]["ultNSU"], 3);
    // The row goes out under this device's id, whatever device the server names in its answer.
    EXPECT_EQ(enviado["dfeConfig"]["idDispositivo"], "dispositivo-1");
    const Json patch = Json::parse(pedidos[1].body);
    // The PATCH carries the id the server assigned, so its answer must have been taken over before
    // the manifestation began. Sending a locally generated id would mark nothing known to the
    // server.
    EXPECT_EQ(patch["Ids"], Json::array({"id-do-servidor"}));

    const NotaFiscalCompraDto guardada = *notas->getByChaveAcesso(chave(1));
    EXPECT_EQ(guardada.base.id, QStringLiteral("id-do-servidor"));
    EXPECT_EQ(guardada.nomeFornecedor, QStringLiteral("Nome do servidor"));
    // The local mark follows once the server has accepted the PATCH.
    EXPECT_TRUE(guardada.manifestacaoRealizada);
    EXPECT_EQ(estado().ultNSU, 3);
}

TEST_F(DfeBaseCentralizadaTest, ARefusedPatchLeavesTheInvoicesUnmarked)
{
    const NotaFiscalCompraDto n = resumoArmazenado(chave(2));
    // The server is asked before the local row is written: when it answers 500, the error reaches
    // the caller and the invoice stays unmarked here, so it remains due for another attempt.
    server.answer("PATCH", "/api/v1/notaFiscalCompra", test_support::ScriptedAnswer(500, "{\"message\":\"falhou\"}"));
    EXPECT_FALSE(falha([&] { service->manifestarDFe({n}); }).isEmpty());
    EXPECT_FALSE(notas->getByChaveAcesso(chave(2))->manifestacaoRealizada);
}

}  // namespace
