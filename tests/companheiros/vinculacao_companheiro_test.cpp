/*
 * Covers the linking of companion apps to an installation: the request sent to the linking
 * service, the reading of its answer, the storing of the resulting record and the encryption of
 * the password column. Both fixtures write a CA file, fill the settings and a context, and pass
 * the service address through an environment variable, which they clear again at the end. The
 * first talks to a scripted HTTP server, where a test sets the answer, makes the call and then
 * looks at the request received. The second talks to a fake that keeps track of which codes are on
 * show and which links were made. Errors are mostly compared as text, so the Portuguese messages
 * are part of what is tested.
 */
#include <QFile>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "db_test.h"
#include "fake_http_server.h"
#include "fake_vinculacao.h"
#include "shared/api/vinculacao_api.h"
#include "modules/busca_preco/busca_preco_encrypter_aes.h"
#include "modules/busca_preco/services/busca_preco_services.h"
#include "modules/pesavio/services/pesavio_vinculacao_service.h"
#include "shared/exceptions/app_exception.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/utils/instalacao_settings.h"

using Json = nlohmann::ordered_json;
using test_support::FakeHttpServer;
using test_support::ScriptedAnswer;

namespace {

// These are used as raw bytes: 32 characters make an AES-256 key and the 16 of the IV make one AES
// block. The ciphertexts expected in the password test were made with this pair, so changing
// either one means computing them again.
const char* const kChaveApps = "0123456789abcdef0123456789ABCDEF";
const char* const kIvApps = "iv-de-teste-1234";

// Turns the outcome of a call into text that can be compared. A call that succeeds gives "sem
// falha", so a test expecting a message also fails when nothing is thrown.
std::string mensagem(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "sem falha";
}

class Ativa : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return QStringLiteral("este"); }
};

// The linking service over HTTPS on loopback, trusted through the installation's extra CA.
class VinculacaoCompanheiroTest : public DbTest {
protected:
    // A failed ASSERT here leaves only this method; gtest then skips the test body but still runs
    // TearDown, so the clean-up there must cope with a half-finished set-up.
    void SetUp() override
    {
        DbTest::SetUp();
        InstalacaoSettings::reload();
        const QString caPath = pathOf(QStringLiteral("ca.pem"));
        QFile ca(caPath);
        ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
        ca.write(QByteArray::fromStdString(test_support::sharedCa().certPem()));
        // QFile buffers what is written, so the file is closed before its path goes into the
        // settings; a reader opening it by path then finds the whole certificate.
        ca.close();
        InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), caPath);
        InstalacaoSettings::setValue(QStringLiteral("vinculacaoApiKey"), QStringLiteral("chave-vinc"));
        InstalacaoSettings::setValue(QStringLiteral("chaveAppsCompanheiros"), QString::fromLatin1(kChaveApps));
        InstalacaoSettings::setValue(QStringLiteral("ivAppsCompanheiros"), QString::fromLatin1(kIvApps));
        // The server's address is known only at run time. The suffix added here, followed by
        // "v1/vinculacao-aplicativo", gives the path that the request test expects.
        qputenv("VINCULACAO_API_URL", QByteArray::fromStdString(servidor.baseUrl() + "/vinc/api/"));
        contexto.baseCentralizadaAtiva = true;
        contexto.possuiEmpresa = true;
        contexto.nomeEmpresa = QStringLiteral("Fulano Lanches");
        contexto.cpfCnpjEmpresa = QStringLiteral("12.345.678/0001-95");
        contexto.nomeAplicativo = QStringLiteral("Tarmelo");
        contexto.ipServidorLocal = QStringLiteral("192.168.0.10");
    }
    void TearDown() override
    {
        // The installed context is global and would outlive the fixture, so it is removed here
        // even though only one test installs one.
        BaseCentralizadaContext::install(nullptr);
        qunsetenv("VINCULACAO_API_URL");
        InstalacaoSettings::reload();
        DbTest::TearDown();
    }
    // As a member it is built before SetUp runs, which is why baseUrl() can already be used there.
    FakeHttpServer servidor{test_support::TlsOptions{}};
    ContextoVinculacao contexto;
};

TEST_F(VinculacaoCompanheiroTest, RefusalsComeInOrderBeforeAnyRequest)
{
    struct Caso {
        const char* nome;
        QString codigo;
        std::function<void(ContextoVinculacao&)> mudar;
        const char* esperado;
    };
    // The first two cases break a second condition as well, so the message shows which check comes
    // first. A blank code is reported even with the cloud off, and the cloud being off is reported
    // even with no company. Only the last case breaks a single condition.
    const Caso casos[] = {
        {"código em branco", QStringLiteral("   "), [](ContextoVinculacao& c) { c.baseCentralizadaAtiva = false; },
         "Informe o código de vinculação."},
        {"nuvem desligada", QStringLiteral("ab1"), [](ContextoVinculacao& c) { c.baseCentralizadaAtiva = false; c.possuiEmpresa = false; },
         "Sincronização com o cloud não está ativada."},
        {"sem empresa", QStringLiteral("ab1"), [](ContextoVinculacao& c) { c.possuiEmpresa = false; }, "Dados da empresa não encontrados."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case changes its own copy, so a condition switched off in one does not carry over
        // to the next.
        ContextoVinculacao ctx = contexto;
        c.mudar(ctx);
        EXPECT_EQ(mensagem([&] { VinculacaoCompanheiro::vincular(AppCompanheiro::precivo, c.codigo, ctx); }), c.esperado);
    }
    EXPECT_EQ(servidor.requestCount(), 0u);
}

TEST_F(VinculacaoCompanheiroTest, EachAppSendsItsBodyInOrderAndGetsANewUnsavedRecord)
{
    servidor.setDefault(ScriptedAnswer(200, R"({"idVinculacaoAplicativo":"vb-1"})"));
    struct Caso {
        const char* nome;
        AppCompanheiro app;
        bool redeLocal;
        qint64 idCliente;
        Json esperado;
    };
    // The typed " ab1c " is expected as " AB1C ": put in upper case, but with its spaces kept.
    // Precivo goes out as linked app 3 and pesavio as 2. Host and Porta are sent as null in the
    // cloud case, not left out, and carry the local server's values when redeLocal is set.
    const Caso casos[] = {
        {"precivo na nuvem", AppCompanheiro::precivo, false, 0,
         Json{{"Codigo", " AB1C "}, {"Aplicativo", 2}, {"AplicativoVinculado", 3}, {"CpfCnpj", "12.345.678/0001-95"},
              {"NomeEmpresa", "Fulano Lanches"}, {"IdCliente", 0}, {"Host", nullptr}, {"Porta", nullptr},
              {"Detalhes", {{"NomeAplicativo", "Tarmelo"}, {"ServidorLocal", false}}}}},
        {"pesavio na rede local", AppCompanheiro::pesavio, true, 4321,
         Json{{"Codigo", " AB1C "}, {"Aplicativo", 2}, {"AplicativoVinculado", 2}, {"CpfCnpj", "12.345.678/0001-95"},
              {"NomeEmpresa", "Fulano Lanches"}, {"IdCliente", 4321}, {"Host", "192.168.0.10"}, {"Porta", "5185"},
              {"Detalhes", {{"ServidorLocal", true}}}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        contexto.redeLocal = c.redeLocal;
        contexto.idCliente = c.idCliente;
        // The service receives a function and not a context, so it sees the redeLocal and
        // idCliente set just above for this case.
        const auto ctx = [this] { return contexto; };
        QString id;
        QString uuid;
        if (c.app == AppCompanheiro::precivo) {
            // No synchronisation is passed: linking by itself stores nothing, and the empty
            // getAll() below confirms it.
            BuscaPrecoVinculacaoService s(std::make_shared<BuscaPrecoVinculacaoRepositoryLocal>(), nullptr, ctx);
            const BuscaPrecoVinculacaoDto d = s.vincularBuscaPreco(QStringLiteral(" ab1c "));
            id = d.idVinculacao;
            uuid = d.base.id.value_or(QString());
            EXPECT_TRUE(d.base.isNew());
            EXPECT_EQ(d.nomeDispositivo, QString());
            EXPECT_TRUE(s.getAll().empty());  // nothing saved by the call
        } else {
            PesavioVinculacaoService s(std::make_shared<PesavioVinculacaoRepositoryLocal>(), nullptr, ctx);
            const PesavioVinculacaoDto d = s.vincularPesavio(QStringLiteral(" ab1c "));
            id = d.idVinculacao;
            uuid = d.base.id.value_or(QString());
        }
        EXPECT_EQ(id, QStringLiteral("vb-1"));
        // The id is the plain 36-character form, 32 hex digits and four hyphens without braces.
        // Its version digit opens the third group, at index 8 + 1 + 4 + 1 = 14.
        EXPECT_EQ(uuid.size(), 36);
        EXPECT_EQ(uuid.at(14), QLatin1Char('1'));  // time-based
        const auto r = servidor.lastRequest();
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.path, "/vinc/api/v1/vinculacao-aplicativo");
        EXPECT_EQ(r.header("Chave"), "chave-vinc");
        // Both sides are ordered_json and are compared as dumped text, so a field in another
        // position fails the test just as a wrong value does.
        EXPECT_EQ(Json::parse(r.body).dump(), c.esperado.dump());
    }
}

TEST_F(VinculacaoCompanheiroTest, AnAnswerWithoutATextIdIsRefused)
{
    struct Caso {
        const char* nome;
        ScriptedAnswer resposta;
        std::string esperado;  // the id, or the error's text
    };
    const std::string semId = "O serviço de vinculação respondeu sem o identificador da vinculação.";
    // The id may stand at the top level or inside "data". A numeric 42 is not converted to text,
    // and a successful status with no body counts as an answer without an id.
    const Caso casos[] = {
        {"dentro de data", ScriptedAnswer(200, R"({"data":{"idVinculacaoAplicativo":"vb-2"}})"), "vb-2"},
        {"número", ScriptedAnswer(200, R"({"idVinculacaoAplicativo":42})"), semId},
        {"sem o campo", ScriptedAnswer(200, R"({"outro":"x"})"), semId},
        {"sem corpo", ScriptedAnswer(204, ""), semId},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        servidor.setDefault(c.resposta);
        std::string obtido;
        try {
            obtido = VinculacaoCompanheiro::vincular(AppCompanheiro::precivo, QStringLiteral("X1"), contexto).toStdString();
        } catch (const std::exception& e) {
            obtido = e.what();
        }
        EXPECT_EQ(obtido, c.esperado);
    }
    // An unknown or used code reaches the user in words about the code, never the library's.
    servidor.setDefault(ScriptedAnswer(404, R"({"message":"not found"})"));
    EXPECT_EQ(mensagem([&] { VinculacaoCompanheiro::vincular(AppCompanheiro::pesavio, QStringLiteral("X1"), contexto); }),
              "Código de vinculação não encontrado. Confira o código apresentado no aplicativo.");
}

// The cloud half, over a stand-in of the synchronisation's post and put that answers the
// record with the cloud's creation time, or refuses.
class SincVinculacao : public IBuscaPrecoVinculacaoSincService {
public:
    // The answer differs from the record received only in its creation time. Finding that time in
    // the stored row therefore proves that the answer was saved and not the record that was sent.
    BuscaPrecoVinculacaoDto post(const BuscaPrecoVinculacaoDto& r) override
    {
        enviados.push_back(r);
        BuscaPrecoVinculacaoDto a = r;
        a.base.dataHoraCriado = QDateTime(QDate(2026, 1, 2), QTime(3, 4));
        return a;
    }
    BuscaPrecoVinculacaoDto put(const BuscaPrecoVinculacaoDto& r) override
    {
        // The refusal comes before the record is noted, so enviados holds only what was accepted.
        if (recusar) throw AppException(QStringLiteral("O servidor recusou a alteração."));
        enviados.push_back(r);
        return r;
    }
    // Filled by both post and put in the order of the calls, so back() is the latest accepted
    // record.
    std::vector<BuscaPrecoVinculacaoDto> enviados;
    bool recusar = false;
};

TEST_F(VinculacaoCompanheiroTest, TheStoredRowIsTheOneTheCloudAcceptedAndARefusedUnlinkLeavesIt)
{
    BaseCentralizadaContext::install(std::make_shared<Ativa>());
    servidor.setDefault(ScriptedAnswer(200, R"({"idVinculacaoAplicativo":"vb-3"})"));
    auto sinc = std::make_shared<SincVinculacao>();
    BuscaPrecoVinculacaoService s(std::make_shared<BuscaPrecoVinculacaoRepositoryLocal>(), sinc, [this] { return contexto; });
    BuscaPrecoVinculacaoDto d = s.vincularBuscaPreco(QStringLiteral("c1"));
    d.nomeDispositivo = QStringLiteral("caixa da frente");
    s.saveOrUpdate(d);
    // A single entry after linking and saving together: the one record that went out to the cloud.
    // Being an ASSERT, the size check on salvos below also guards the indexing that follows it.
    ASSERT_EQ(sinc->enviados.size(), 1u);
    auto salvos = s.getAll();
    ASSERT_EQ(salvos.size(), 1u);
    EXPECT_EQ(salvos[0].idVinculacao, QStringLiteral("vb-3"));
    EXPECT_EQ(salvos[0].base.dataHoraCriado, QDateTime(QDate(2026, 1, 2), QTime(3, 4)));

    // Only put looks at this flag, so the refusal seen below shows that a deletion travels as an
    // update of the record. The exception reaches the caller and the local row stays.
    sinc->recusar = true;
    EXPECT_EQ(mensagem([&] { s.deleteRecord(salvos[0]); }), "O servidor recusou a alteração.");
    EXPECT_EQ(s.getAll().size(), 1u);
    sinc->recusar = false;
    // Linking has already made a request in this test, so the count is compared with this snapshot
    // and not with zero.
    const size_t pedidos = servidor.requestCount();
    s.deleteRecord(salvos[0]);
    EXPECT_TRUE(sinc->enviados.back().base.isDeleted());
    EXPECT_EQ(servidor.requestCount(), pedidos);  // unlinking never calls the linking service
    // Holds both when the deleted row is still listed with its mark and when it is no longer
    // listed at all.
    for (const auto& r : s.getAll()) EXPECT_TRUE(r.base.isDeleted());
}

TEST_F(VinculacaoCompanheiroTest, ThePasswordColumnHoldsWhatOpensslMakesAndAnUnreadableOneFailsTheRead)
{
    // printf '1234' | openssl enc -aes-256-cbc -K <hex of the key> -iv <hex of the IV> -base64
    const BuscaPrecoEncrypterAes cifra;
    // Four bytes are padded to one 16-byte block, which is 24 characters in Base64. The accented
    // pair below is also four bytes in UTF-8, so it shows that the text is encoded that way before
    // encryption.
    EXPECT_EQ(cifra.encrypt(QStringLiteral("1234")), QStringLiteral("6dp8FfJRJPkAW6qQnALpqQ=="));
    EXPECT_EQ(cifra.encrypt(QStringLiteral("çã")), QStringLiteral("YynUomti1LqXFYbM+br6kQ=="));
    // A null text is encrypted too and not passed through: the padding always adds at least one
    // byte, so even no input gives a full block.
    EXPECT_EQ(cifra.encrypt(QString()), QStringLiteral("zoF91mLKCMcJKpSAPDukcw=="));
    EXPECT_EQ(cifra.decrypt(QStringLiteral("YynUomti1LqXFYbM+br6kQ==")), QStringLiteral("çã"));

    BuscaPrecoConfigService s(std::make_shared<BuscaPrecoConfigRepositoryLocal>(), nullptr);
    BuscaPrecoConfigDto c;
    c.base.id = QStringLiteral("bp-1");
    c.senha = QStringLiteral("1234");
    s.saveOrUpdate(c);
    auto db = SQFLiteHelper::getDb();
    // Plain SQL goes past the service's decryption and shows what is really stored; getFirst()
    // then has to give back the clear text.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT senha FROM busca_preco_config")).toString(), QStringLiteral("6dp8FfJRJPkAW6qQnALpqQ=="));
    EXPECT_EQ(s.getFirst()->senha, QStringLiteral("1234"));

    // Puts a value in the column that cannot be decoded. The read must fail with its own message
    // instead of returning some other password, and the last check makes sure the failed read did
    // not rewrite the column.
    db->execute(QStringLiteral("UPDATE busca_preco_config SET senha = 'não é base64'"));
    EXPECT_EQ(mensagem([&] { s.getFirst(); }), "Senha do aplicativo inválida.");
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT senha FROM busca_preco_config")).toString(), QStringLiteral("não é base64"));
}

}  // namespace

namespace {

// The linking call against the faithful fake of the linking service, through the real client.
class FakeVinculacaoTest : public DbTest {
protected:
    // Here url() is used as it is, with no path added. No key or IV is set for the apps' password,
    // since these tests only link and encrypt nothing.
    void SetUp() override
    {
        DbTest::SetUp();
        InstalacaoSettings::reload();
        const QString caPath = pathOf(QStringLiteral("ca.pem"));
        QFile ca(caPath);
        ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
        ca.write(QByteArray::fromStdString(test_support::sharedCa().certPem()));
        ca.close();
        InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), caPath);
        InstalacaoSettings::setValue(QStringLiteral("vinculacaoApiKey"), QStringLiteral("chave-vinc"));
        qputenv("VINCULACAO_API_URL", QByteArray::fromStdString(servico.url()));
        contexto.baseCentralizadaAtiva = true;
        contexto.possuiEmpresa = true;
        contexto.nomeEmpresa = QStringLiteral("Fulano Lanches");
        contexto.cpfCnpjEmpresa = QStringLiteral("12345678000195");
        contexto.nomeAplicativo = QStringLiteral("Tarmelo");
    }
    void TearDown() override
    {
        qunsetenv("VINCULACAO_API_URL");
        InstalacaoSettings::reload();
        DbTest::TearDown();
    }
    // The binding id, or the error's text.
    std::string vincular(AppCompanheiro app, const QString& codigo, int tempoLimiteMs = Api::kDefaultTimeoutMs)
    {
        try {
            // A client is built for each call, so a test can choose its time limit. The function
            // passed to vincular does the sending, which takes the body through this client to the
            // fake.
            const VinculacaoApi api(tempoLimiteMs);
            return VinculacaoCompanheiro::vincular(app, codigo, contexto, [&](const Json& b) { return api.post(b); }).toStdString();
        } catch (const std::exception& e) {
            // The prefix keeps errors apart from ids: the tests look for it at position 0 with
            // rfind, which a binding id does not match.
            return std::string("erro: ") + e.what();
        }
    }
    test_support::FakeVinculacao servico;
    ContextoVinculacao contexto;
};

}  // namespace

TEST_F(FakeVinculacaoTest, AShownCodeLinksOnceForItsOwnAppAndEveryOtherAnswerIsAClearError)
{
    using F = test_support::FakeVinculacao::Falha;
    // The numbers are the AplicativoVinculado values of the request body: 2 is pesavio and 3 is
    // precivo. The codes are typed in lower case below and match because the body carries them in
    // upper case.
    servico.mostrarCodigo(2, "PZ9");
    servico.mostrarCodigo(3, "AB1");
    const std::string naoEncontrado = "erro: Código de vinculação não encontrado. Confira o código apresentado no aplicativo.";
    // Another app's code is unknown to this one; a code counts once.
    EXPECT_EQ(vincular(AppCompanheiro::precivo, QStringLiteral("pz9")), naoEncontrado);
    const std::string id = vincular(AppCompanheiro::pesavio, QStringLiteral("pz9"));
    EXPECT_EQ(id.size(), 36u) << id;
    // Exactly one link exists, so the refused attempt by the other app left none behind.
    EXPECT_EQ(servico.vinculacoes(), std::vector<std::string>{id});
    EXPECT_EQ(vincular(AppCompanheiro::pesavio, QStringLiteral("pz9")), naoEncontrado);
    servico.responderEmData(true);
    EXPECT_EQ(vincular(AppCompanheiro::precivo, QStringLiteral("ab1")).size(), 36u);

    const std::string semId = "erro: O serviço de vinculação respondeu sem o identificador da vinculação.";
    const struct {
        const char* nome;
        F falha;
        std::string esperado;  // empty: any Portuguese error
    } casos[] = {
        {"204", F::semConteudo, semId},
        {"500", F::erroInterno, "erro: Erro interno no servidor."},
        {"id numérico", F::idNumerico, semId},
        {"JSON malformado", F::jsonMalformado, ""},
        {"corpo interrompido", F::corpoInterrompido, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The code is shown again in each round, because an earlier round may have used it up.
        // Without this a "not found" error could take the place of the fault being tested, and the
        // cases with no fixed text would still pass.
        servico.mostrarCodigo(2, "K1");
        servico.falharProxima(c.falha);
        const std::string r = vincular(AppCompanheiro::pesavio, QStringLiteral("k1"));
        // With no fixed text, the two checks below still apply: the result is an error, and it
        // does not let through the JSON library's own wording, which contains "parse".
        if (!c.esperado.empty()) EXPECT_EQ(r, c.esperado);
        EXPECT_EQ(r.rfind("erro: ", 0), 0u) << r;
        EXPECT_EQ(r.find("parse"), std::string::npos) << r;
    }
    // An answer after the client's time-out is a failure too.
    servico.falharProxima(F::depoisDoTempo, std::chrono::milliseconds(1500));
    // The client waits 300 ms for an answer held back for 1500 ms, a gap wide enough for the
    // time-out to come first even on a slow machine.
    const std::string tarde = vincular(AppCompanheiro::pesavio, QStringLiteral("k1"), 300);
    EXPECT_EQ(tarde.rfind("erro: ", 0), 0u) << tarde;

    // The service's own checks: its key and the body's types.
    InstalacaoSettings::setValue(QStringLiteral("vinculacaoApiKey"), QStringLiteral("outra"));
    servico.mostrarCodigo(2, "K2");
    EXPECT_EQ(vincular(AppCompanheiro::pesavio, QStringLiteral("k2")).rfind("erro: ", 0), 0u);
    InstalacaoSettings::setValue(QStringLiteral("vinculacaoApiKey"), QStringLiteral("chave-vinc"));
    // Starts from the real body and spoils a single field, sending IdCliente as text instead of a
    // number, so the type is the only reason for a refusal.
    Json errado = VinculacaoCompanheiro::corpo(AppCompanheiro::pesavio, QStringLiteral("k2"), contexto);
    errado["IdCliente"] = "7";
    // Any failure will do here; only the "sem falha" that mensagem gives for a successful call is
    // ruled out.
    EXPECT_NE(mensagem([&] { VinculacaoApi().post(errado); }), "sem falha");
    const auto pedidos = servico.requests();
    ASSERT_FALSE(pedidos.empty());
    EXPECT_EQ(pedidos.back().path, "/vinc/api/v1/vinculacao-aplicativo");
    // The code reached the service still usable: the refused calls did not spend it.
    EXPECT_EQ(vincular(AppCompanheiro::pesavio, QStringLiteral("k2")).size(), 36u);
}
