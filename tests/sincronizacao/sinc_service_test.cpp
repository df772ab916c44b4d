/*
 * Calls the sync services over HTTP against a fake base and checks three things: the requests
 * sent, the contracts read from the answers, and the exception class and text a caller gets. The
 * fake keeps records, a numbered change feed and a log of requests, all of which grow during a
 * test. Expected counts and positions therefore depend on the earlier calls, above all on the
 * first one, which also signs in. Failures are scripted on the fake by method and path or by
 * request number, and erroDe turns the resulting exception into a pair that can be compared.
 */
#include <gtest/gtest.h>

#include "modules/administrativo/sincronizacao/submodules/sincronizacao/sincronizacao_sinc_service.h"
#include "modules/administrativo/sincronizacao/submodules/venda/venda_sinc_service.h"
#include "modules/administrativo/sincronizacao/submodules/venda_atendimento/venda_atendimento_base_sinc_service.h"
#include "modules/administrativo/sincronizacao/submodules/vincular_venda_nota_fiscal/vincular_venda_nota_fiscal_sinc_service.h"
#include "sinc_base_test.h"
#include "venda_completa.h"

using namespace sinc_test;
using test_support::FalhaFake;

namespace {

// Only the id varies. The sale, the table name and version 1 are fixed, so later checks can rely
// on them.
VendaAtendimentoDto atendimento(const QString& id)
{
    VendaAtendimentoDto a;
    a.base = venda_completa::base(id, 1);
    a.idVenda = QStringLiteral("venda-1");
    a.identificador = QStringLiteral("Mesa 1");
    a.versao = 1;
    return a;
}

// The class of the error `f` raised and its text.
std::pair<std::string, QString> erroDe(const std::function<void()>& f)
{
    // C++ takes the first handler that matches, so the specific classes stand before ApiException
    // and AppException. A general class placed higher would hide the name of any class derived
    // from it. An exception of another type passes through and fails the test.
    try {
        f();
    } catch (const NoContentException& e) {
        return {"NoContentException", e.message()};
    } catch (const UnauthorizedException& e) {
        return {"UnauthorizedException", e.message()};
    } catch (const ApiNoPermissionAccess& e) {
        return {"ApiNoPermissionAccess", e.message()};
    } catch (const NotFoundException& e) {
        return {"NotFoundException", e.message()};
    } catch (const ConflictException& e) {
        return {"ConflictException", e.message()};
    } catch (const LockedException& e) {
        return {"LockedException", e.message()};
    } catch (const CSOSNInvalidoException& e) {
        return {"CSOSNInvalidoException", e.message()};
    } catch (const AplicativoDesatualizadoParaSincronizar& e) {
        return {"AplicativoDesatualizadoParaSincronizar", e.message()};
    } catch (const BadGatewayException& e) {
        return {"BadGatewayException", e.message()};
    } catch (const sinc::SincContractException& e) {
        return {"SincContractException", e.message()};
    } catch (const ApiException& e) {
        return {"ApiException", e.message()};
    } catch (const AppException& e) {
        return {"AppException", e.message()};
    }
    // Reached only when the call did not throw; tests compare with this word to assert success.
    return {"nada", {}};
}

class SincServiceTest : public SincBaseTest {};
class SincRedeLocalTest : public SincBaseTest {
protected:
    void SetUp() override
    {
        // Goes straight to WorkDirTest and leaves out SincBaseTest::SetUp, so that iniciar runs
        // with true for the local network test.
        test_support::WorkDirTest::SetUp();
        iniciar(true);
    }
};

}  // namespace

TEST_F(SincServiceTest, PostSignsInStoresTheTextAndReadsTheAnswerIntoTheSameContract)
{
    VendaSincService vendas;
    EXPECT_EQ(vendas.getNomeEntidade(), QStringLiteral("venda"));
    const VendaDto v = venda_completa::venda(kEste);
    const VendaContract enviado = vendas.post(v);
    EXPECT_EQ(enviado.idDispositivo, kEste);
    ASSERT_TRUE(enviado.record);
    EXPECT_EQ(enviado.record->base.id, v.base.id);

    // First refused for want of a token, then signed in with the encrypted CPF/CNPJ and repeated.
    const auto todas = base->requests();
    // The sequence is the sale without a token, the sign-in, then the sale again. Later tests that
    // count requests start from these three.
    ASSERT_EQ(todas.size(), 3u);
    EXPECT_EQ(todas[0].path, "/api/v1/vendas");
    EXPECT_EQ(todas[1].path, "/api/v1/usuarios/autenticar");
    EXPECT_EQ(nlohmann::json::parse(todas[1].body)["dispositivo"], kEste.toStdString());
    EXPECT_EQ(todas[2].header("Chave"), kChaveBase.toStdString());
    // rfind with position 0 looks only at the start of the header, so 0 means it begins with the
    // Bearer scheme.
    EXPECT_EQ(todas[2].header("Authorization").rfind("Bearer ", 0), 0u);
    // Compared as text, so the order of keys and the format of numbers must match too, not just
    // the values.
    EXPECT_EQ(*base->registro("venda", "venda-1"), VendaContract(v, kEste).toJson().dump());
    const auto feed = base->mudancas();
    ASSERT_EQ(feed.size(), 1u);
    EXPECT_EQ(feed[0].nomeEntidade, "venda");
    // 0 marks an insertion; the put further down is recorded as 1.
    EXPECT_EQ(feed[0].operacao, 0);
    EXPECT_EQ(feed[0].idDispositivo, kEste.toStdString());

    // Read back by id, and put; the bare object answer too.
    base->responderEmData(false);
    const std::optional<VendaContract> lido = vendas.getById(QStringLiteral("venda-1"));
    ASSERT_TRUE(lido && lido->record);
    EXPECT_EQ(lido->record->valorTotal, v.valorTotal);
    EXPECT_EQ(vendas.put(v).record->versao, 3);
    EXPECT_EQ(base->mudancas().back().operacao, 1);
    // The token from the first sign-in also served the read and the put.
    EXPECT_EQ(base->tokensEmitidos(), 1u);

    // Expired tokens: one new sign-in, then the call goes through.
    base->expirarTokens();
    EXPECT_TRUE(vendas.getById(QStringLiteral("venda-1")));
    EXPECT_EQ(base->tokensEmitidos(), 2u);
}

TEST_F(SincServiceTest, EmptyAnswersFailExceptForPost)
{
    VendaAtendimentoBaseSincService atendimentos;
    EXPECT_EQ(atendimentos.getNomeEntidade(), QStringLiteral("venda_atendimento"));
    // Done before the failures are set, so the calls below already hold a token and meet the
    // scripted 204 directly.
    atendimentos.post(atendimento(QStringLiteral("a1")));  // signed in
    // The true flag keeps a failure in force for later matching requests; with false it is spent
    // on one.
    for (const char* metodo : {"POST", "PUT", "PATCH"})
        base->falhar({std::nullopt, metodo, "vendaAtendimento", true, FalhaFake::status(204)});
    base->falhar({std::nullopt, "GET", "vendaAtendimento/a1", true, FalhaFake::status(204)});
    // POST: an empty object reaches the contract, whose required keys are missing.
    const auto post = erroDe([&] { atendimentos.post(atendimento(QStringLiteral("a1"))); });
    EXPECT_EQ(post.first, "SincContractException");
    EXPECT_TRUE(post.second.contains(QStringLiteral("VendaAtendimentoContract"))) << post.second.toStdString();
    const std::pair<std::string, QString> vazia{"NoContentException", QStringLiteral("Resposta vazia.")};
    EXPECT_EQ(erroDe([&] { atendimentos.put(atendimento(QStringLiteral("a1"))); }), vazia);
    EXPECT_EQ(erroDe([&] { atendimentos.getById(QStringLiteral("a1")); }), vazia);
    EXPECT_EQ(erroDe([&] { atendimentos.updatePatch(JsonPatchDocument{{QStringLiteral("a1")}, {}}); }), vazia);
    // A GET of an id the base does not hold answers 204 too.
    EXPECT_EQ(erroDe([&] { atendimentos.getById(QStringLiteral("nenhum")); }), vazia);
}

TEST_F(SincServiceTest, PatchGivesOneContractPerElementInTheAnswersOrder)
{
    VendaAtendimentoBaseSincService atendimentos;
    atendimentos.post(atendimento(QStringLiteral("a1")));
    atendimentos.post(atendimento(QStringLiteral("a2")));
    JsonPatchDocument doc;
    // Deliberately the reverse of the order of creation: a2 first shows that the results follow
    // the request and not the stored order.
    doc.ids = {QStringLiteral("a2"), QStringLiteral("a1")};
    doc.operations = {Operations{QStringLiteral("EmFechamento"), true, QStringLiteral("a2"), 0},
                      Operations{QStringLiteral("Versao"), 7, QStringLiteral("a1"), 1}};
    const std::vector<VendaAtendimentoContract> r = atendimentos.updatePatch(doc);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].record->base.id, QStringLiteral("a2"));
    EXPECT_TRUE(r[0].record->emFechamento);
    EXPECT_EQ(r[1].record->base.id, QStringLiteral("a1"));
    EXPECT_EQ(r[1].record->versao, 7);
    // Two posts and two patched records, each listed as its own change.
    EXPECT_EQ(base->mudancas().size(), 4u);
    // An element that is not an object fails the whole call.
    base->falhar({std::nullopt, "PATCH", "vendaAtendimento", false, FalhaFake::status(200, R"([{"identificador":"x","emFechamento":false,"versao":1}, 5])")});
    // The first element is an object, but the caller gets an exception and no partial list.
    EXPECT_EQ(erroDe([&] { atendimentos.updatePatch(doc); }).first, "SincContractException");
}

TEST_F(SincServiceTest, TheIdFromTheServerIsOnePathSegment)
{
    VendaSincService vendas;
    vendas.post(venda_completa::venda(kEste));
    // Put into the path as they are, these ids would climb to another route, add a segment, or
    // start a query or fragment. They must reach the server encoded, as an id it does not know,
    // which it answers with 204.
    for (const QString& id : {QStringLiteral("../usuarios/autenticar"), QStringLiteral("a/b?c=1#d"), QStringLiteral("%2e%2e")}) {
        EXPECT_EQ(erroDe([&] { vendas.getById(id); }).first, "NoContentException") << id.toStdString();
        const auto r = chamadas().back();
        EXPECT_EQ(r.target.rfind("/api/v1/vendas/", 0), 0u) << r.target;
        // 15 is the length of "/api/v1/vendas/", so this searches only the id part for a slash.
        EXPECT_EQ(r.target.substr(15).find('/'), std::string::npos) << r.target;
        EXPECT_EQ(r.target.find('?'), std::string::npos) << r.target;
    }
}

TEST_F(SincServiceTest, ScriptedFailuresReachTheCallerAsTheClientsErrors)
{
    VendaAtendimentoBaseSincService atendimentos;
    // Signs in first, so each put in the loop is a single request and the numbering below holds.
    atendimentos.post(atendimento(QStringLiteral("a1")));
    struct Caso {
        test_support::ScriptedAnswer resposta;
        std::string classe;
    };
    // Status 401 is left out because it triggers a new sign-in and is tested at the end. The last
    // three cases concern the body: a cut or malformed one is an ApiException, while valid JSON of
    // the wrong type gets as far as the contract and fails there.
    const std::vector<Caso> casos = {
        {FalhaFake::status(400, R"({"errors":{"identificador":["Obrigatório"]}})"), "ApiException"},
        {FalhaFake::status(403), "ApiNoPermissionAccess"},
        {FalhaFake::status(404), "NotFoundException"},
        {FalhaFake::status(409, R"({"title":"Atendimento já existe."})"), "ConflictException"},
        {FalhaFake::status(415), "CSOSNInvalidoException"},
        {FalhaFake::status(423), "LockedException"},
        {FalhaFake::status(426), "AplicativoDesatualizadoParaSincronizar"},
        {FalhaFake::status(500), "ApiException"},
        {FalhaFake::status(502), "BadGatewayException"},
        {FalhaFake::corpoInterrompido(), "ApiException"},
        {FalhaFake::jsonMalformado(), "ApiException"},
        {FalhaFake::outroTipoJson(), "SincContractException"},
    };
    for (const Caso& c : casos) {
        // Requests are numbered from 1, so this is the next one. After the first post has used
        // three, k is 4. Method and path are left empty, and the number alone selects the request.
        const size_t k = base->requests().size() + 1;
        base->falhar({k, "", "", false, c.resposta});
        const auto e = erroDe([&] { atendimentos.put(atendimento(QStringLiteral("a1"))); });
        EXPECT_EQ(e.first, c.classe) << c.resposta.status << " " << c.resposta.body;
        EXPECT_FALSE(e.second.isEmpty());
        // English library text never reaches the caller.
        EXPECT_FALSE(e.second.contains(QStringLiteral("parse_error"))) << e.second.toStdString();
    }
    // The same put now succeeds, so no failure from the loop is left waiting.
    EXPECT_EQ(erroDe([&] { atendimentos.put(atendimento(QStringLiteral("a1"))); }).first, "nada");
    // A refused token that stays refused: one new sign-in, then the error.
    base->falhar({std::nullopt, "PUT", "vendaAtendimento", true, FalhaFake::status(401)});
    EXPECT_EQ(erroDe([&] { atendimentos.put(atendimento(QStringLiteral("a1"))); }).first, "UnauthorizedException");
}

TEST_F(SincServiceTest, TheChangeFeedListsAcceptedWritesAfterANumberUpToTheCap)
{
    SincronizacaoSincService feed;
    EXPECT_EQ(feed.getNomeEntidade(), QStringLiteral("sincronizacao"));
    EXPECT_EQ(erroDe([&] { feed.post(SincronizacaoDto{}); }), (std::pair<std::string, QString>{"AppException", QStringLiteral("Método POST não implementado")}));
    EXPECT_EQ(erroDe([&] { feed.put(SincronizacaoDto{}); }), (std::pair<std::string, QString>{"AppException", QStringLiteral("Método PUT não implementado")}));
    // Both refusals come from the service itself, before anything is sent.
    EXPECT_TRUE(base->requests().empty());

    // An empty feed is an empty list, not a NoContentException.
    EXPECT_TRUE(feed.filtrar(0).empty());
    VendaAtendimentoBaseSincService atendimentos;
    for (const char* id : {"a1", "a2", "a3"}) atendimentos.post(atendimento(QString::fromLatin1(id)));
    // Three changes exist, numbered 1 to 3. With a cap of 2, asking after 0 gives 1 and 2, and
    // asking after 2 gives 3. The number passed is excluded, so a reader continues with the last
    // one it received.
    base->limiteFiltrar(2);
    const auto primeiras = feed.filtrar(0);
    ASSERT_EQ(primeiras.size(), 2u);
    EXPECT_EQ(primeiras[0].record->base.id, QStringLiteral("1"));
    EXPECT_EQ(primeiras[1].record->idEntidade, QStringLiteral("a2"));
    // The contract carries the operation as a word, where the base's own list has the number 0.
    EXPECT_EQ(primeiras[0].record->operacao, QStringLiteral("insert"));
    EXPECT_EQ(primeiras[0].idDispositivo, kEste);
    const auto resto = feed.filtrar(2);
    ASSERT_EQ(resto.size(), 1u);
    EXPECT_EQ(resto[0].record->idEntidade, QStringLiteral("a3"));
}

TEST_F(SincServiceTest, TheNoteLinkIsPostedOnceAndNeverFetched)
{
    VendaSincService vendas;
    VendaDto v = venda_completa::venda(kOutro);
    vendas.post(v);
    v.idNotaFiscal = QStringLiteral("nota-1");
    VincularVendaNotaFiscalSincService links;
    EXPECT_EQ(links.getNomeEntidade(), QStringLiteral("vincular_venda_nota_fiscal"));
    const VincularVendaNotaFiscalContract c = links.post(v);
    // The sale was built for kOutro, yet the link names the device that sends it.
    EXPECT_EQ(c.idDispositivo, kEste);
    const auto r = chamadas().back();
    EXPECT_EQ(r.path, "/api/v1/vincularVendaNotaFiscal");
    EXPECT_EQ(r.body, c.toJson().dump());
    // The stored sale takes the note and the others learn it as a change of the sale.
    EXPECT_EQ(nlohmann::json::parse(*base->registro("venda", "venda-1"))["idNotaFiscal"], "nota-1");
    EXPECT_EQ(base->mudancas().back().nomeEntidade, "venda");

    // The sale held by the base already has a note, so repeating the link is a conflict, even with
    // the same note.
    const auto segundo = erroDe([&] { links.post(v); });
    EXPECT_EQ(segundo.first, "ConflictException");
    EXPECT_EQ(segundo.second, QStringLiteral("A venda já está vinculada a uma nota fiscal."));
    const size_t antes = base->requests().size();
    EXPECT_EQ(links.getById(QStringLiteral("venda-1")), std::nullopt);
    // The unchanged count proves that the empty result came without asking the server.
    EXPECT_EQ(base->requests().size(), antes);
}

TEST_F(SincServiceTest, WithoutTheKeyOrTheRightPasswordNothingIsAccepted)
{
    VendaAtendimentoBaseSincService atendimentos;
    InstalacaoSettings::setValue(QStringLiteral("baseCentralizadaApiKey"), QStringLiteral("outra-chave"));
    EXPECT_EQ(erroDe([&] { atendimentos.post(atendimento(QStringLiteral("a1"))); }).first, "ApiNoPermissionAccess");
    // Put back so that the next refusal can come only from the password.
    InstalacaoSettings::setValue(QStringLiteral("baseCentralizadaApiKey"), kChaveBase);
    // Another encryption key gives another password: the sign-in is refused.
    InstalacaoSettings::setValue(QStringLiteral("chaveCriptografia"), QStringLiteral("ffffffffffffffffffffffffffffffff"));
    // A refused sign-in reaches the caller as ApiException, not as UnauthorizedException, which is
    // kept for a token refused again after signing in.
    EXPECT_EQ(erroDe([&] { atendimentos.post(atendimento(QStringLiteral("a1"))); }).first, "ApiException");
    // Checked after both attempts: neither left a record or a change.
    EXPECT_FALSE(base->registro("venda_atendimento", "a1"));
    EXPECT_TRUE(base->mudancas().empty());
}

TEST_F(SincRedeLocalTest, TheLocalNetworkServerIsTheSameCompanyOverPlainHttp)
{
    // The context is changed while the test runs, and the same service object follows it from the
    // local address to the cloud one.
    contexto->info.ambienteNuvem = false;
    contexto->info.ipServidorLocal = QStringLiteral("127.0.0.1");
    VendaAtendimentoBaseSincService atendimentos;
    atendimentos.post(atendimento(QStringLiteral("a1")));
    // Written on the local face, read on the cloud face.
    contexto->info.ambienteNuvem = true;
    EXPECT_EQ(atendimentos.getById(QStringLiteral("a1"))->record->identificador, QStringLiteral("Mesa 1"));
    // The first request in the log is the local post, so its Host header shows which address was
    // used.
    EXPECT_EQ(base->requests().front().header("Host"), "127.0.0.1:5185");
}

TEST_F(SincServiceTest, SwitchesOfTheBaseAndALateAnswer)
{
    VendaAtendimentoBaseSincService atendimentos;
    BaseCentralizadaApi api;
    // With no change recorded yet the answer is empty, which this client raises as an exception
    // instead of returning null.
    EXPECT_EQ(erroDe([&] { api.get(QStringLiteral("sincronizacoes/ultimo")); }).first, "NoContentException");
    atendimentos.post(atendimento(QStringLiteral("a1")));
    EXPECT_EQ(api.get(QStringLiteral("sincronizacoes/ultimo"))["id"], 1);

    // A POST of a held id is stored again, or refused once the switch is on.
    atendimentos.post(atendimento(QStringLiteral("a1")));
    // The repeated post counts as a second change, though the record is the same.
    EXPECT_EQ(base->mudancas().size(), 2u);
    base->postRepetidoConflita(true);
    EXPECT_EQ(erroDe([&] { atendimentos.post(atendimento(QStringLiteral("a1"))); }).first, "ConflictException");
    EXPECT_EQ(base->mudancas().size(), 2u);

    // An answer that comes after the client's time-out is a time-out, in Portuguese.
    Api curto;
    // A separate client, so the short time-out affects this call alone: 300 against an answer held
    // back for 1500 ms.
    curto.baseUrl = QString::fromStdString(base->urlNuvem());
    curto.version = 1;
    curto.timeout = 300;
    base->falhar({base->requests().size() + 1, "", "", false, FalhaFake::depoisDe(std::chrono::milliseconds(1500))});
    const auto tarde = erroDe([&] { curto.get(QStringLiteral("version")); });
    EXPECT_EQ(tarde.first, "ApiException");
    EXPECT_FALSE(tarde.second.isEmpty());
}

TEST_F(SincServiceTest, ListingsCountsPagesAndClearingOfAnEntity)
{
    VendaAtendimentoBaseSincService atendimentos;
    // Posted out of order on purpose, because the listing must come back sorted by id.
    for (const char* id : {"a3", "a1", "a2"}) atendimentos.post(atendimento(QString::fromLatin1(id)));
    BaseCentralizadaApi api;
    const sinc::Json todos = api.get(QStringLiteral("vendaAtendimento"));
    ASSERT_TRUE(todos.is_array());
    ASSERT_EQ(todos.size(), 3u);
    EXPECT_EQ(todos[0]["id"], "a1");
    EXPECT_EQ(api.get(QStringLiteral("vendaAtendimento/count"))["value"], 3);
    // Skips one and asks for up to five. Of a1, a2 and a3 that leaves a2 and a3, so a limit beyond
    // the end is no error.
    const sinc::Json pagina = api.get(QStringLiteral("vendaAtendimento/1/offset/5/limit"));
    ASSERT_EQ(pagina.size(), 2u);
    EXPECT_EQ(pagina[0]["id"], "a2");
    // Clearing answers with an empty object, so it does not raise the error for empty answers.
    EXPECT_EQ(api.deleteRequest(QStringLiteral("vendaAtendimento/remover/todos")), sinc::Json::object());
    EXPECT_EQ(api.get(QStringLiteral("vendaAtendimento/count"))["value"], 0);
    EXPECT_EQ(api.getApiVersion(), QStringLiteral("2.0.0"));
    // The server now gives no version, and the client reports 1.0.0 instead of failing.
    base->versaoServidor(std::nullopt);
    EXPECT_EQ(api.getApiVersion(), QStringLiteral("1.0.0"));
}
