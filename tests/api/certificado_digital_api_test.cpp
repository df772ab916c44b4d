/*
 * Tests the digital certificate client against a scripted local server: the short answer about the
 * latest certificate, the full record, and answers that are empty or malformed. The helpers
 * latest() and full() start a fresh server with one answer, and the next client call reads it.
 * Failures must come as an AppException that shows no value from the answer.
 */
#include <gtest/gtest.h>

#include "api_test.h"
#include "modules/administrativo/nfe_config/services/certificado_digital_api_service.h"

using namespace api_test;
using test_support::FakeHttpServer;
using test_support::ScriptedAnswer;

namespace {

class CertificadoDigitalApiTest : public ApiTest {
protected:
    void SetUp() override
    {
        // The base goes first: it clears the account token and installs the keys before a client
        // call can be made.
        ApiTest::SetUp();
        novoServidor();
    }
    // Each scripted answer on a server of its own: a route's last answer repeats, so a second
    // answer on the same server would only come after the first.
    void novoServidor()
    {
        // Replacing the server also drops the requests it recorded, so requests() covers only the
        // calls made since the last latest() or full().
        server = std::make_unique<FakeHttpServer>();
        // Set again each time, because the address belongs to the new server.
        setEnv("QUELVO_API_URL", server->baseUrl() + "/public/api/");
        // Scripted on each server, so a call that first asks for an account token gets one here.
        server->answer("POST", "/public/api/v1/token/generate", ScriptedAnswer(200, R"({"token":"conta-T1"})"));
    }
    void latest(const std::string& data)
    {
        novoServidor();
        // `data` is spliced in as raw JSON: {} becomes {"data":{}}.
        server->answer("POST", "/public/api/v1/certificado_digital/latest", ScriptedAnswer(200, "{\"data\":" + data + "}"));
    }
    void full(const std::string& data)
    {
        novoServidor();
        // The route carries the id, so only a request for certificate 7 meets this answer.
        server->answer("POST", "/public/api/v1/certificado_digital/7", ScriptedAnswer(200, "{\"data\":" + data + "}"));
    }
    std::unique_ptr<FakeHttpServer> server;
    CertificadoDigitalApiService api;
};

const std::string kCompleto =
    R"({"id":7,"data_hora":"2026-05-01T10:00:00","nome":"EMPRESA:11222333000181","vencimento":"2027-05-01T00:00:00",)"
    R"("senha":"senha-da-nuvem","id_csc":"7","csc":"CSC-NUVEM","uuid":"u-7","certificado_digital":"UEZY"})";

TEST_F(CertificadoDigitalApiTest, AnswersAreReadAndAnEmptyObjectIsNone)
{
    latest(R"({"id":7,"data_hora":"2026-05-01T10:00:00","uuid":"u-7"})");
    const auto ultimo = api.latest(QStringLiteral("11222333000181"));
    ASSERT_TRUE(ultimo);
    EXPECT_EQ(ultimo->id, 7);
    EXPECT_EQ(ultimo->uuid, QStringLiteral("u-7"));
    full(kCompleto);
    const auto c = api.get(QStringLiteral("11222333000181"), 7);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->nome, QStringLiteral("EMPRESA:11222333000181"));
    EXPECT_EQ(c->senha, QStringLiteral("senha-da-nuvem"));
    // The answer holds id_csc as the text "7", and the client turns it into a number.
    EXPECT_EQ(c->idCsc, 7);
    EXPECT_EQ(c->csc, QStringLiteral("CSC-NUVEM"));
    // The text has no offset and is expected as local time.
    EXPECT_EQ(c->vencimento, QDateTime(QDate(2027, 5, 1), QTime(0, 0)));
    // The file travels as Base64, and "UEZY" is the encoded form of these three bytes.
    EXPECT_EQ(c->certificadoDigital, QByteArray("PFX"));
    // The last request is the certificate call, since a token request would come before it.
    EXPECT_EQ(bodyOf(server->requests().back())["cnpj"], "11222333000181");
    // Neither the password, the file nor the CSC reaches the log.
    const QString log = logText();
    EXPECT_FALSE(log.contains(QStringLiteral("senha-da-nuvem")));
    EXPECT_FALSE(log.contains(QStringLiteral("CSC-NUVEM")));
    EXPECT_FALSE(log.contains(QStringLiteral("UEZY")));

    // Optional keys left out.
    full(R"({"id":7,"data_hora":"2026-05-01T10:00:00","nome":"N","senha":"s","uuid":"u","certificado_digital":"UEZY"})");
    const auto sem = api.get(QStringLiteral("1"), 7);
    ASSERT_TRUE(sem);
    // False only when all three are absent, so a single check covers them.
    EXPECT_FALSE(sem->idCsc || sem->csc || sem->vencimento);

    // An empty object means that there is no certificate: the result is empty and nothing is
    // thrown.
    latest("{}");
    EXPECT_FALSE(api.latest(QStringLiteral("1")));
    full("{}");
    EXPECT_FALSE(api.get(QStringLiteral("1"), 7));
}

TEST_F(CertificadoDigitalApiTest, AMissingOrMistypedKeyFailsTheCallWithoutShowingValues)
{
    const struct {
        const char* nome;
        // Chooses the call: true for latest(), false for get().
        bool ultimo;
        std::string data;
    } casos[] = {
        {"latest sem uuid", true, R"({"id":7,"data_hora":"2026-05-01T10:00:00"})"},
        {"latest id em texto", true, R"({"id":"7","data_hora":"2026-05-01T10:00:00","uuid":"u"})"},
        {"latest data inválida", true, R"({"id":7,"data_hora":"ontem","uuid":"u"})"},
        {"sem senha", false, R"({"id":7,"data_hora":"2026-05-01T10:00:00","nome":"N","uuid":"u","certificado_digital":"UEZY"})"},
        {"sem arquivo", false, R"({"id":7,"data_hora":"2026-05-01T10:00:00","nome":"N","senha":"s","uuid":"u"})"},
        {"id_csc número", false,
         R"({"id":7,"data_hora":"2026-05-01T10:00:00","nome":"N","senha":"segredo","id_csc":7,"uuid":"u","certificado_digital":"UEZY"})"},
        {"id_csc não decimal", false,
         R"({"id":7,"data_hora":"2026-05-01T10:00:00","nome":"N","senha":"segredo","id_csc":"x1","uuid":"u","certificado_digital":"UEZY"})"},
        {"arquivo fora de base64", false,
         R"({"id":7,"data_hora":"2026-05-01T10:00:00","nome":"N","senha":"segredo","uuid":"u","certificado_digital":"**"})"},
    };
    for (const auto& c : casos) {
        // Names the case in a failure message, as all cases share the lines below.
        SCOPED_TRACE(c.nome);
        try {
            if (c.ultimo) {
                latest(c.data);
                api.latest(QStringLiteral("1"));
            } else {
                full(c.data);
                api.get(QStringLiteral("1"), 7);
            }
            // Reached only when the call accepted the bad answer. The failure is not fatal, so the
            // remaining cases still run.
            ADD_FAILURE() << "no failure";
        } catch (const AppException& e) {
            // Only the beginning is fixed; what follows may differ from case to case.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Resposta inválida do serviço de certificados digitais")));
            // Has weight in the cases whose password is "segredo", where the call fails on another
            // key while the password is present.
            EXPECT_FALSE(e.message().contains(QStringLiteral("segredo")));
        }
    }
}

}  // namespace
