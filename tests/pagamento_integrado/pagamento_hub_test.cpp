/*
 * Tests the payment hub client in layers: the AES text wrapping and its installation keys, the
 * JSON records, then whole hub sessions against a fake hub. A session test scripts `fake` first,
 * starts a coroutine, waits for it through a shared Outcome, and then compares both ends: the
 * value, error or signals on the client side, and the invocations, headers and counters recorded
 * by the fake. The fixture's `cliente` holds the client identity that hubs share, including the
 * connection id that a started hub writes there and `dispose` clears. Scripts and signal spies
 * have to be in place before the step they observe.
 */
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>

#include "component_test.h"
#include "modules/pagamento_integrado/dtos/pagamento_hub_dtos.h"
#include "modules/pagamento_integrado/services/pagamento_hub_conexao_pos_service.h"
#include "modules/pagamento_integrado/services/pagamento_hub_encrypter_aes.h"
#include "pagamento_integrado_test_support.h"
#include "shared/exceptions/app_exception.h"
#include "shared/api/http_client.h"
#include "test_pki.h"

using namespace pagamento_teste;

namespace {

// Turns a stored exception into the text the tests compare. Rethrowing is how an exception_ptr
// gives its type back, and the handlers are tried in order, so an AppException yields its own
// QString message before the generic handler is considered. A null pointer gives a null QString,
// so comparing the result with an expected message also fails when no error happened.
QString mensagemDe(const std::exception_ptr& e)
{
    try {
        if (e) std::rethrow_exception(e);
    } catch (const AppException& a) {
        return a.message();
    } catch (const std::exception& x) {
        return QString::fromUtf8(x.what());
    }
    return {};
}

// Starts the task and waits until it finishes or `ms` milliseconds pass. On a timeout the Outcome
// comes back with `done` still false and no error stored, so a caller has to look at `done` to
// tell a timeout from a success. The lambda holds its own shared_ptr copy, which keeps the Outcome
// alive during the wait.
template <typename T>
std::shared_ptr<Outcome<T>> rodar(QCoro::Task<T> t, int ms = 5000)
{
    auto o = startTask(std::move(t));
    waitUntil([o] { return o->done; }, ms);
    return o;
}

// ---- the wrapping ----

TEST(PagamentoHubEncrypterTest, MatchesOpensslAndRefusesWhatIsNotItsOwn)
{
    const PagamentoHubEncryterAes aes(kAesKey, kAesIv);
    // Vectors from `openssl enc -aes-256-cbc -K <hex key> -iv <hex iv> -base64 -A` over the same bytes.
    struct Vetor {
        QByteArray json;
        QString base64;
    };
    // The lengths show the block padding at work. `{"a":1}` is 7 bytes, padded to one 16-byte
    // block, which is 24 base64 characters. The text with "Ção" has 31 characters but 33 UTF-8
    // bytes, so it needs 48 bytes and 64 base64 characters; encrypting by character count would
    // give a shorter result.
    const std::vector<Vetor> vetores{
        {R"({"mensagem":"PROCESSANDO"})", QStringLiteral("QHdqMElrQjittDYYFuU5tdIQ60o8wiqOvHXTkQOwZiM=")},
        {QStringLiteral(R"({"nome":"Caixa Ção","status":1})").toUtf8(),
         QStringLiteral("IIyinnYo+d3vTunfrtz98vAaI6Sr6yutYBSkNndKjI6NyUoulJ5+6XH1kYhirH4w")},
        {R"({"a":1})", QStringLiteral("ae29p5h3WlLXVdr5f/DYxw==")},
    };
    for (const Vetor& v : vetores) {
        EXPECT_EQ(aes.encrypt(v.json), v.base64) << v.json.constData();
        EXPECT_EQ(aes.encrypt(v.json), aes.encrypt(v.json));  // the fixed IV
        EXPECT_EQ(aes.decrypt(v.base64), v.json);
    }
    // Not base64, cut short, another key: refused, and the text never in the message.
    const PagamentoHubEncryterAes outra("outra-chave-0123456789abcdefghij", kAesIv);
    // Each input fails at a different stage. The 16-character text is valid base64 but decodes to
    // 12 bytes, which is not a whole AES block. The last one is a whole block made with another
    // key of the right 32-byte length, so its size gives nothing away and it can be refused only
    // after decryption is tried.
    for (const QString& ruim : {QStringLiteral("@@não base64@@"), QStringLiteral("QHdqMElrQjittDYY"), QStringLiteral(""),
                                outra.encrypt("{\"segredo\":1}")}) {
        try {
            (void)aes.decrypt(ruim);
            // Reached only if `decrypt` returned instead of throwing. It records the failure
            // without leaving the loop, so the remaining inputs are still tried.
            ADD_FAILURE() << ruim.toStdString();
        } catch (const AppException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Mensagem ilegível do pagamento integrado."));
        }
    }
}

class PagamentoHubChavesTest : public test_support::WorkDirTest {};

TEST_F(PagamentoHubChavesTest, MissingOrMalformedKeysAreRefused)
{
    // One set of installation keys; `ok` says whether building the encrypter from it has to
    // succeed, and `nome` labels the case in a failure.
    struct Caso {
        const char* nome;
        QString key, iv, chave;
        bool ok;
    };
    const QString k = QString::fromUtf8(kAesKey), iv = QString::fromUtf8(kAesIv);
    // Each malformed case spoils one value and keeps the other two good, so the refusal can be
    // tied to that value. Replacing the first digit by "g" keeps the length and tests the
    // hexadecimal check alone, while `left(63)` keeps valid digits and tests the length alone. In
    // the accented case "ç" takes two bytes in UTF-8, so 31 ASCII characters plus it make 32
    // characters but 33 bytes: the key length has to be measured in bytes.
    const std::vector<Caso> casos{
        {"todas", k, iv, kChave, true},
        {"vazias (padrao)", {}, {}, {}, false},
        {"chave AES curta", k.left(31), iv, kChave, false},
        {"IV longo", k, iv + QStringLiteral("x"), kChave, false},
        {"chave do hub nao hexadecimal", k, iv, QString(kChave).replace(0, 1, QStringLiteral("g")), false},
        {"chave do hub curta", k, iv, kChave.left(63), false},
        {"chave AES com acento (bytes a mais)", k.left(31) + QStringLiteral("ç"), iv, kChave, false},
    };
    for (const Caso& c : casos) {
        InstalacaoSettings::reload();
        // All three values are written in every round, so a bad value from the previous case
        // cannot decide this one.
        InstalacaoSettings::setValue(QStringLiteral("pagamentoHubAesChave"), c.key);
        InstalacaoSettings::setValue(QStringLiteral("pagamentoHubAesIv"), c.iv);
        InstalacaoSettings::setValue(QStringLiteral("pagamentoHubChave"), c.chave);
        QString erro;
        try {
            (void)PagamentoHubEncryterAes::daInstalacao();
        } catch (const AppException& e) {
            erro = e.message();
        }
        // `erro` stays empty when nothing was thrown, so its emptiness stands for success and is
        // compared directly with the expected flag.
        EXPECT_EQ(erro.isEmpty(), c.ok) << c.nome;
        if (!c.ok) EXPECT_EQ(erro, QStringLiteral("Chaves do pagamento integrado não configuradas nesta instalação.")) << c.nome;
    }
    InstalacaoSettings::reload();
}

// ---- the records ----

TEST(PagamentoHubDtosTest, WrittenInTheirKeyOrder)
{
    // The records are compared as bytes and not as parsed objects, so key order, null against a
    // missing key, and number formatting are all part of what is checked.
    PagamentoHubDto p;
    p.serialPOS = QStringLiteral("POS-1");
    p.serialCliente = QStringLiteral("CLI");
    p.origemConexaoId = QStringLiteral("group_x");
    p.valor = 12.5;
    p.tipo = 1;
    p.codigoExterno = QStringLiteral("pg-1");
    p.tipoParcelamento = EnumTipoParcelamentoPos::parceladoEmissor;
    p.numeroParcelas = 3;
    // The code passed here is 7, yet the expected JSON has `"codigo":1`: the written code does not
    // follow this field. Reading behaves the same way in the received-transaction test, where a 9
    // comes back as 1.
    p.pdv = PDVHubDto{7, QStringLiteral("Tarmelo"), QStringLiteral("1.2.3")};
    EXPECT_EQ(p.toJson(), QByteArray(R"({"serialPOS":"POS-1","serialCliente":"CLI","origemConexaoId":"group_x","valor":12.5,"tipo":1,)"
                                     R"("codigoExterno":"pg-1","tipoParcelamento":3,"numeroParcelas":3,)"
                                     R"("pdv":{"codigo":1,"nome":"Tarmelo","versao":"1.2.3"}})"));
    // A record with nothing filled in fixes the defaults: unset optional values are written as
    // null and not left out, the number of instalments is 1, and a zero amount keeps its decimal
    // as `0.0`.
    PagamentoHubDto semCredito;
    EXPECT_EQ(semCredito.toJson(), QByteArray(R"({"serialPOS":"","serialCliente":null,"origemConexaoId":"","valor":0.0,"tipo":0,)"
                                              R"("codigoExterno":"","tipoParcelamento":null,"numeroParcelas":1,"pdv":null})"));
    // The member is called `possuiPixPos` but its key in the JSON is `possuiPix`, and the status
    // goes out as its number, here 2 for `ocupado`. Renaming either side has to keep this mapping.
    POSHubDto pos;
    pos.nome = QStringLiteral("Caixa 2");
    pos.status = EnumStatusAplicativoHub::ocupado;
    pos.serial = QStringLiteral("S2");
    pos.possuiPixPos = true;
    EXPECT_EQ(pos.toJson(), QByteArray(R"({"nome":"Caixa 2","status":2,"serial":"S2","possuiPix":true})"));
    VinculacaoHubDto v;
    v.cliente.idCliente = 5;
    v.cliente.conexaoId = QStringLiteral("u");
    v.cliente.nome = QStringLiteral("N");
    v.cliente.cpfCnpj = QStringLiteral("C");
    v.cliente.empresa = QStringLiteral("E");
    v.cliente.serial = QStringLiteral("S");
    v.codigoVinculacao = QStringLiteral("AB12CD");
    EXPECT_EQ(v.toJson(), QByteArray(R"({"cliente":{"idCliente":5,"conexaoId":"u","nome":"N","cpfCnpj":"C","empresa":"E","serial":"S","pdv":null},)"
                                     R"("codigoVinculacao":"AB12CD"})"));
}

// Device and company names are typed by people: whatever they hold, the pairing request stays
// JSON that reads back the same text, escaped as the other records escape it.
TEST(PagamentoHubDtosTest, ThePairingRequestCarriesAnyNameIntact)
{
    // `escrito` is the exact JSON literal expected for `nome`, with its surrounding quotes.
    struct Caso {
        QString nome;
        QByteArray escrito;
    };
    const Caso casos[] = {
        {QStringLiteral("Caixa \"1\""), R"("Caixa \"1\"")"},
        {QStringLiteral("C:\\loja\\pdv"), R"("C:\\loja\\pdv")"},
        {QStringLiteral("a\nb\tc\rd\be\ff"), R"("a\nb\tc\rd\be\ff")"},
        {QString::fromUtf8("x\x01y\x1fz"), R"("x\u0001y\u001fz")"},
        {QString::fromUtf8("Caixa São João ☕ 😀"), "\"" + QByteArray("Caixa São João ☕ 😀") + "\""},
        {QStringLiteral("/ <b> &"), R"("/ <b> &")"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome.toStdString());
        VinculacaoHubDto v;
        v.cliente.nome = c.nome;
        v.cliente.empresa = c.nome;
        v.cliente.pdv = PDVHubDto{1, QStringLiteral("Tarmelo"), c.nome};
        v.codigoVinculacao = QStringLiteral("AB12CD");
        const QByteArray json = v.toJson();
        // The `pdv` object has a "nome" key too. Requiring `,"cpfCnpj"` right after the value pins
        // the match to the client's own name.
        EXPECT_TRUE(json.contains(R"("nome":)" + c.escrito + R"(,"cpfCnpj")")) << json.toStdString();
        QJsonParseError erro{};
        const QJsonObject o = QJsonDocument::fromJson(json, &erro).object();
        ASSERT_EQ(erro.error, QJsonParseError::NoError) << json.toStdString();
        const QJsonObject cliente = o.value(QStringLiteral("cliente")).toObject();
        // An id that was not set is written as null, unlike the 5 in the key-order test.
        EXPECT_TRUE(cliente.value(QStringLiteral("idCliente")).isNull());
        EXPECT_EQ(cliente.value(QStringLiteral("nome")).toString(), c.nome);
        EXPECT_EQ(cliente.value(QStringLiteral("empresa")).toString(), c.nome);
        EXPECT_EQ(cliente.value(QStringLiteral("pdv")).toObject().value(QStringLiteral("versao")).toString(), c.nome);
        EXPECT_EQ(o.value(QStringLiteral("codigoVinculacao")).toString(), QStringLiteral("AB12CD"));
        // The same text in a charge request, which the JSON library writes.
        PagamentoHubDto p;
        p.serialPOS = c.nome;
        EXPECT_TRUE(p.toJson().startsWith(R"({"serialPOS":)" + c.escrito + ",")) << p.toJson().toStdString();
    }
}

TEST(PagamentoHubDtosTest, ReceivedTransactionsAreCheckedKeyByKey)
{
    // A message with every key readable. The cases below start from it and change a single key, so
    // the outcome can be put down to that key.
    const QJsonObject completa = QJsonDocument::fromJson(
        R"({"serialPOS":"P","serialCliente":"C","origemConexaoId":"group_1","valor":10.5,"id":"t1","codigoAutorizacao":"A1",)"
        R"("codigoTransacao":"T","nsu":"N1","tipoParcelamento":2,"parcelas":2,"nomeAdquirente":"STONE","bandeiraCartao":3,)"
        R"("codigoExterno":"pg","cnpjInstituicaoFinanceira":"1","dataHoraCancelada":null,"dataHoraCriado":"2026-05-01T10:20:30",)"
        R"("tipo":1,"pdv":{"codigo":9,"nome":"Outro","versao":"2"},"serialDispositivo":"D"})").object();
    const TransacaoHubDto t = TransacaoHubDto::fromJson(QJsonDocument(completa).toJson());
    EXPECT_EQ(t.tipoParcelamento, EnumTipoParcelamentoPos::parceladoLojista);
    // The text carries no zone, so it is read as local time: this QDateTime constructor builds a
    // local time as well.
    EXPECT_EQ(t.dataHoraCriado, QDateTime(QDate(2026, 5, 1), QTime(10, 20, 30)));
    EXPECT_EQ(t.pdv->codigo, 1);  // whatever was sent
    EXPECT_EQ(t.tipo, EnumFormaPagamentoPos::cartaoCredito);
    EXPECT_FALSE(t.dataHoraCancelada);

    struct Caso {
        const char* chave;
        QJsonValue valor;  // undefined: key removed
        const char* campoRecusado;  // null: readable
    };
    // Two kinds of key are told apart. Those with a `campoRecusado` are required, and a missing
    // key, a null, a wrong type or a fraction such as 2.5 instalments rejects the message with the
    // key's name. The others are lenient: an absent or unknown instalment type (9) and an unknown
    // payment type (2) become an empty optional, and a missing or unreadable creation date is
    // replaced by the current time.
    const std::vector<Caso> casos{
        {"valor", QJsonValue(QJsonValue::Undefined), "valor"},
        {"valor", QStringLiteral("10.5"), "valor"},
        {"id", 12, "id"},
        {"nsu", QJsonValue(QJsonValue::Null), "nsu"},
        {"parcelas", 2.5, "parcelas"},
        {"bandeiraCartao", QStringLiteral("3"), "bandeiraCartao"},
        {"cnpjInstituicaoFinanceira", QJsonValue(QJsonValue::Undefined), "cnpjInstituicaoFinanceira"},
        {"tipoParcelamento", QJsonValue(QJsonValue::Undefined), nullptr},
        {"tipoParcelamento", QJsonValue(QJsonValue::Null), nullptr},
        {"tipoParcelamento", 9, nullptr},
        {"dataHoraCriado", QJsonValue(QJsonValue::Undefined), nullptr},
        {"dataHoraCriado", QStringLiteral("ontem"), nullptr},
        {"tipo", 2, nullptr},
    };
    for (const Caso& c : casos) {
        // A fresh copy per round keeps the changes from adding up across cases.
        QJsonObject o = completa;
        if (c.valor.isUndefined()) o.remove(QLatin1String(c.chave));
        else o.insert(QLatin1String(c.chave), c.valor);
        QString erro;
        // Filled only when reading succeeds, so the assertion further down separates an accepted
        // message from a refused one and prints the refusal text.
        std::optional<TransacaoHubDto> lida;
        try {
            lida = TransacaoHubDto::fromJson(QJsonDocument(o).toJson());
        } catch (const AppException& e) {
            erro = e.message();
        }
        if (c.campoRecusado) {
            EXPECT_EQ(erro, QStringLiteral("Mensagem inválida do pagamento integrado: campo \"%1\".").arg(QLatin1String(c.campoRecusado)))
                << c.chave;
            continue;
        }
        ASSERT_TRUE(lida) << c.chave << " " << erro.toStdString();
        if (QLatin1String(c.chave) == QLatin1String("tipoParcelamento")) EXPECT_FALSE(lida->tipoParcelamento);
        // The replacement date is taken while the message is read, slightly before this check,
        // hence the five seconds of tolerance.
        if (QLatin1String(c.chave) == QLatin1String("dataHoraCriado"))
            EXPECT_LE(qAbs(lida->dataHoraCriado.secsTo(QDateTime::currentDateTime())), 5);
        if (QLatin1String(c.chave) == QLatin1String("tipo")) EXPECT_FALSE(lida->tipo);
    }
    // An array and a bare string are valid JSON and "nada" is not JSON at all; none of them has an
    // object at the root, so each is refused.
    for (const QByteArray& ruim : {QByteArray("[1]"), QByteArray("nada"), QByteArray("\"texto\"")})
        EXPECT_THROW(TransacaoHubDto::fromJson(ruim), AppException);

    // A status number outside the known ones becomes `desconhecido`, so a terminal reporting 7 can
    // still be read. The next two lines show the limit of that leniency: a text where a boolean
    // belongs, or a missing serial, refuses the record.
    EXPECT_EQ(POSHubDto::fromJson(posJson(QStringLiteral("X"), QStringLiteral("S"), true, 7)).status, EnumStatusAplicativoHub::desconhecido);
    EXPECT_THROW(POSHubDto::fromJson(R"({"nome":"X","status":1,"serial":"S","possuiPix":"sim"})"), AppException);
    EXPECT_THROW(POSHubDto::fromJson(R"({"nome":"X","status":1,"possuiPix":true})"), AppException);
}

// ---- the hub over the fake ----

class PagamentoHubTest : public HubTest {
protected:
    // Creates a hub and waits for it. On an error it records the message as a failure, and without
    // a value it returns null, also after a timeout. ADD_FAILURE does not stop the test, so
    // callers assert the pointer before using it.
    std::shared_ptr<PagamentoHub> novoHub(PagamentoHub::Dependencias d)
    {
        auto o = rodar(PagamentoHub::novo(std::move(d)));
        if (o->error) ADD_FAILURE() << mensagemDe(o->error).toStdString();
        return o->value.value_or(nullptr);
    }
    std::shared_ptr<PagamentoHub> novoHub() { return novoHub(dependencias()); }
};

TEST_F(PagamentoHubTest, NovoMakesTheSettingsRowOnceAndAUserIdPerConnection)
{
    // The first call creates the settings row and the second has to find it, which is why a single
    // row is expected after two hubs.
    auto a = novoHub();
    auto b = novoHub();
    ASSERT_TRUE(a && b);
    const auto rows = db().query(QStringLiteral("SELECT nome_dispositivo, serial_dispositivo FROM config_pagamento_integrado"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text(u"nome_dispositivo"), QStringLiteral("operador-login"));
    const QString serial = rows[0].text(u"serial_dispositivo");
    EXPECT_EQ(QUuid(serial).version(), QUuid::Random);
    // A user id is `group_<cnpj>_<serial>_<uuid>`. The serial comes from the stored row and is
    // shared by both hubs, while the final random UUID is new for each, so two connections of one
    // installation stay distinct.
    const QString prefixo = QStringLiteral("group_%1_%2_").arg(kCnpj, serial);
    EXPECT_TRUE(a->userId().startsWith(prefixo));
    EXPECT_TRUE(b->userId().startsWith(prefixo));
    EXPECT_NE(a->userId(), b->userId());
    EXPECT_EQ(QUuid(a->userId().mid(prefixo.size())).version(), QUuid::Random);
    EXPECT_EQ(fake->negociacoes, 0);  // made, not started

    // A CNPJ made of spaces counts as not filled in, and the refusal already comes while the hub
    // is being created, before any connection.
    cnpj = QStringLiteral("  ");
    auto semCnpj = rodar(PagamentoHub::novo(dependencias()));
    EXPECT_EQ(mensagemDe(semCnpj->error), QStringLiteral("CPF/CNPJ não preenchido nos dados da empresa."));
}

TEST_F(PagamentoHubTest, PairingSendsTheIdentityAndTheCodeAndDisposes)
{
    // The fake answers this code by linking the terminal; the script has to be there before the
    // pairing request arrives.
    fake->terminais[QStringLiteral("AB12CD")] = {test_support::TerminalFake::Resposta::vincular,
                                                 posJson(QStringLiteral("Caixa 2"), QStringLiteral("POS-77")), {}};
    auto hub = novoHub();
    ASSERT_TRUE(hub);
    // Attached before the pairing starts, because a spy does not see signals emitted before it
    // exists.
    QSignalSpy desconectado(hub.get(), &PagamentoHub::onDesconectado);
    PagamentoHubConexaoPOSService servico(hub);
    auto o = rodar(servico.vincularPOS(QStringLiteral("AB12CD")));
    ASSERT_TRUE(o->done);
    ASSERT_FALSE(o->error) << mensagemDe(o->error).toStdString();
    EXPECT_EQ(o->value->serial, QStringLiteral("POS-77"));
    EXPECT_EQ(o->value->status, EnumStatusAplicativoHub::disponivel);
    EXPECT_TRUE(o->value->possuiPixPos);

    ASSERT_EQ(fake->invocacoes.size(), 1u);
    const auto& inv = fake->invocacoes[0];
    EXPECT_EQ(inv.target, QStringLiteral("VincularPOS"));
    EXPECT_EQ(inv.userId, hub->userId());
    // The device name is refreshed before sending: the row's, not the identity's first one.
    EXPECT_EQ(inv.json, QStringLiteral(R"({"cliente":{"idCliente":77,"conexaoId":"%1","nome":"operador-login","cpfCnpj":"%2",)"
                                       R"("empresa":"Loja Teste","serial":"serial-do-caixa","pdv":{"codigo":1,"nome":"Tarmelo","versao":"9.9.9"}},)"
                                       R"("codigoVinculacao":"AB12CD"})")
                            .arg(hub->userId(), kCnpj));
    // The key and the user id have to travel on both requests, the HTTP negotiation and the
    // WebSocket upgrade that follows it.
    ASSERT_EQ(fake->cabecalhosNegociacao.size(), 1u);
    EXPECT_EQ(fake->cabecalhosNegociacao[0], std::make_pair(kChave, hub->userId()));
    ASSERT_EQ(fake->cabecalhosUpgrade.size(), 1u);
    EXPECT_EQ(fake->cabecalhosUpgrade[0], std::make_pair(kChave, hub->userId()));
    // Disposed: the link closed, the identity's connection id cleared, the closed stream told once.
    EXPECT_TRUE(waitUntil([&] { return fake->conexoesAbertas() == 0; }));
    EXPECT_EQ(cliente->cliente->conexaoId, QString());
    EXPECT_EQ(desconectado.count(), 1);
}

// The settings row is read at once only when the database is free: behind another thread's
// transaction the UI thread goes on, and the hub and the pairing read the row once it is committed.
TEST_F(PagamentoHubTest, AnotherThreadsTransactionNeverHoldsTheUiThread)
{
    fake->terminais[QStringLiteral("AB12CD")] = {test_support::TerminalFake::Resposta::vincular,
                                                 posJson(QStringLiteral("Caixa 2"), QStringLiteral("POS-77")), {}};
    // Makes sure the row is there beforehand, so the rounds below test reading it behind a lock
    // and not creating it.
    ASSERT_TRUE(novoHub());  // the row exists
    const QString serial = db().query(QStringLiteral("SELECT serial_dispositivo FROM config_pagamento_integrado"))[0].text(u"serial_dispositivo");
    Database& banco = db();
    // The first round times the creation of a hub, the second a pairing on a hub that already
    // exists. That hub is made before the other thread takes its transaction, so its creation is
    // not part of the measurement.
    for (const bool pareando : {false, true}) {
        SCOPED_TRACE(pareando);
        const QString nome = pareando ? QStringLiteral("Nome do pareamento") : QStringLiteral("Nome do hub");
        std::shared_ptr<PagamentoHub> hub;
        if (pareando) {
            hub = novoHub();
            ASSERT_TRUE(hub);
        }
        // Raised by the other thread once its update has run inside the open transaction. This
        // thread waits for the flag before it goes on, so the timing below really starts while the
        // database is held.
        std::atomic<bool> preso{false};
        std::thread outra([&] {
            Transaction t(banco, Transaction::Kind::Immediate);
            banco.execute(QStringLiteral("UPDATE config_pagamento_integrado SET nome_dispositivo = ?"), {nome});
            preso = true;
            // Holds the transaction for 400 ms, twice the 200 ms allowed below. A start that
            // waited for the database would overrun the limit clearly, and one that hands the read
            // over returns well before it.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            t.commit();
        });
        while (!preso) std::this_thread::yield();
        std::shared_ptr<Outcome<POSHubDto>> pareamento;
        std::shared_ptr<Outcome<std::shared_ptr<PagamentoHub>>> criacao;
        QElapsedTimer relogio;
        relogio.start();
        // Declared outside the `if` because the pairing coroutine goes on after that block ends,
        // and the service it belongs to has to outlive it.
        std::optional<PagamentoHubConexaoPOSService> servico;
        if (pareando) {
            servico.emplace(hub);
            pareamento = startTask(servico->vincularPOS(QStringLiteral("AB12CD")));
        } else {
            criacao = startTask(PagamentoHub::novo(dependencias()));
        }
        EXPECT_LT(relogio.elapsed(), 200);  // gone on to the pool, not waiting here
        EXPECT_TRUE(waitUntil([&] { return pareando ? pareamento->done : criacao->done; }, 5000));
        // Joined before the assertions below, since a failed ASSERT returns from the test and
        // destroying a thread that is still joinable ends the whole process.
        outra.join();
        if (pareando) {
            ASSERT_FALSE(pareamento->error) << mensagemDe(pareamento->error).toStdString();
            ASSERT_FALSE(fake->invocacoes.empty());
            // The name was written inside the other thread's transaction, so finding it in the
            // request shows the row was read after the commit and not from the older state.
            EXPECT_TRUE(fake->invocacoes.back().json.contains(QStringLiteral("\"nome\":\"%1\"").arg(nome)));
        } else {
            ASSERT_FALSE(criacao->error) << mensagemDe(criacao->error).toStdString();
            EXPECT_TRUE((*criacao->value)->userId().startsWith(QStringLiteral("group_%1_%2_").arg(kCnpj, serial)));
        }
    }
}

// Invocation frames are written by hand when every argument is a text: whatever the texts hold,
// the hub reads the same target and arguments; other arguments go through the JSON document.
TEST_F(PagamentoHubTest, InvocationFramesCarryAnyTextIntact)
{
    auto hub = novoHub();
    ASSERT_TRUE(hub);
    // Starts the connection directly, without a pairing, so that the invocations recorded by the
    // fake are the ones made in this loop.
    auto inicio = rodar(hub->conexao().start());
    ASSERT_TRUE(inicio->done);
    ASSERT_FALSE(inicio->error) << mensagemDe(inicio->error).toStdString();
    // The first three lists hold texts only and the empty list counts as such too, while the last
    // one mixes in a number, a null and a boolean and so takes the document path. The literal is
    // split after `\x07` because the "f" of "fim" is a hexadecimal digit and would otherwise be
    // read as part of the escape.
    const QJsonArray casos[] = {
        {QStringLiteral("aspas \" e barra \\ e / fim")},
        {QString::fromUtf8("linha\nretorno\rtab\tbell\x07" "fim\x1f"), QString()},
        {QString::fromUtf8("São João ☕ 😀"), QStringLiteral("segundo")},
        {},
        {QStringLiteral("texto"), 42, QJsonValue::Null, true},
    };
    int n = 0;
    for (const QJsonArray& argumentos : casos) {
        SCOPED_TRACE(n);
        // The target holds a quote and a line break as well, so it needs escaping just like the
        // arguments. The running number makes it differ per round, so a leftover invocation from
        // the round before cannot pass for this one.
        const QString alvo = QStringLiteral("Alvo \"%1\"\n").arg(n++);
        auto chamada = rodar(hub->conexao().invoke(alvo, argumentos));
        ASSERT_TRUE(chamada->done);
        ASSERT_FALSE(chamada->error) << mensagemDe(chamada->error).toStdString();
        ASSERT_FALSE(fake->invocacoes.empty());
        EXPECT_EQ(fake->invocacoes.back().target, alvo);
        EXPECT_EQ(fake->invocacoes.back().argumentos, argumentos);
    }
    hub->dispose();
}

// Over TLS (https negotiation, wss socket): trusted through the installation's extra CA, refused
// without it, with nothing sent.
TEST_F(PagamentoHubTest, PairingOverTlsTrustsTheInstallationsExtraCaOnly)
{
    fake = std::make_unique<test_support::FakePagamentoHub>(kAesKey, kAesIv, kChave, true);
    ASSERT_TRUE(fake->url().startsWith(QStringLiteral("https://")));
    fake->terminais[QStringLiteral("AB12CD")] = {test_support::TerminalFake::Resposta::vincular,
                                                 posJson(QStringLiteral("Caixa 2"), QStringLiteral("POS-77")), {}};
    const QString caPath = workDir() + QStringLiteral("/ca-hub.pem");
    QFile ca(caPath);
    ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
    ca.write(QByteArray::fromStdString(test_support::sharedCa().certPem()));
    ca.close();
    // The trusted run comes first on purpose: it leaves one upgrade and one invocation behind, and
    // the refused run has to leave both counts at 1.
    for (bool confiavel : {true, false}) {
        SCOPED_TRACE(confiavel);
        InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), confiavel ? caPath : QString());
        // Drops the kept connections, so that each round has to negotiate TLS under its own
        // setting and cannot reuse a link accepted in the round before.
        HttpClient::closeKeptConnections();
        auto hub = novoHub();
        ASSERT_TRUE(hub);
        PagamentoHubConexaoPOSService servico(hub);
        auto o = rodar(servico.vincularPOS(QStringLiteral("AB12CD")));
        ASSERT_TRUE(o->done);
        if (!confiavel) {
            EXPECT_TRUE(o->error);
            EXPECT_FALSE(mensagemDe(o->error).isEmpty());
            EXPECT_EQ(fake->upgrades, 1);  // only the trusted run's
            EXPECT_EQ(fake->invocacoes.size(), 1u);
            continue;
        }
        ASSERT_FALSE(o->error) << mensagemDe(o->error).toStdString() << " negociacoes " << fake->negociacoes << " upgrades " << fake->upgrades;
        EXPECT_EQ(o->value->serial, QStringLiteral("POS-77"));
        EXPECT_EQ(fake->upgrades, 1);
        ASSERT_EQ(fake->invocacoes.size(), 1u);
        EXPECT_EQ(fake->invocacoes[0].target, QStringLiteral("VincularPOS"));
        EXPECT_TRUE(waitUntil([&] { return fake->conexoesAbertas() == 0; }));
    }
    // Clears the extra CA setting so it does not reach the tests that run later.
    InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), QString());
}

TEST_F(PagamentoHubTest, PairingFailuresGiveTheirTextAndDisposeTheHub)
{
    using R = test_support::TerminalFake::Resposta;
    // `roteiro` prepares a new fake for one failure, and `mensagem` is the exact text the user has
    // to get for it.
    struct Caso {
        const char* nome;
        std::function<void(test_support::FakePagamentoHub&)> roteiro;
        QString mensagem;
    };
    // The failures go in the order of a session: negotiation, transport choice, handshake, the
    // invocation's own completion, and then the terminal's answer. The last case sends a
    // POSVinculado whose name is a number; it is dropped as unreadable, so the pairing keeps
    // waiting and ends with the same timeout text as a silent terminal.
    const std::vector<Caso> casos{
        {"negociacao 401", [](auto& f) { f.statusNegociacao = 401; }, QStringLiteral("O sistema do pagamento integrado recusou a conexão (HTTP 401).")},
        {"negociacao 503", [](auto& f) { f.statusNegociacao = 503; }, QStringLiteral("O sistema do pagamento integrado recusou a conexão (HTTP 503).")},
        {"sem WebSockets", [](auto& f) { f.semWebSockets = true; },
         QStringLiteral("O sistema do pagamento integrado não oferece conexão por WebSocket.")},
        {"handshake recusado", [](auto& f) { f.erroHandshake = QStringLiteral("Protocolo não suportado."); },
         QStringLiteral("Protocolo não suportado.")},
        {"completion com error", [](auto& f) { f.erroCompletion[QStringLiteral("VincularPOS")] = QStringLiteral("Cliente bloqueado."); },
         QStringLiteral("Cliente bloqueado.")},
        {"terminal responde Erro",
         [](auto& f) { f.terminais[QStringLiteral("AB12CD")] = {R::erro, {}, QStringLiteral("POS ocupado com outra venda.")}; },
         QStringLiteral("POS ocupado com outra venda.")},
        {"terminal em silencio", [](auto& f) { f.terminais[QStringLiteral("AB12CD")] = {R::silencio, {}, {}}; },
         QStringLiteral("Tempo excedido durante a conexão com o aplicativo.")},
        {"POSVinculado ilegivel e depois silencio",
         [](auto& f) { f.terminais[QStringLiteral("AB12CD")] = {R::vincular, QByteArray(R"({"nome":1})"), {}}; },
         QStringLiteral("Tempo excedido durante a conexão com o aplicativo.")},
    };
    for (const Caso& c : casos) {
        // A new fake and an empty identity for each case, so neither scripts and counters nor a
        // connection id carry over.
        fake = std::make_unique<test_support::FakePagamentoHub>(kAesKey, kAesIv, kChave);
        c.roteiro(*fake);
        cliente->cliente.reset();
        auto hub = novoHub();
        ASSERT_TRUE(hub) << c.nome;
        // The 600 keeps the wait for a silent terminal far below the 5000 ms of `rodar`, so those
        // cases end with the service's own timeout error and not as an unfinished task.
        PagamentoHubConexaoPOSService servico(hub, 600);
        auto o = rodar(servico.vincularPOS(QStringLiteral("AB12CD")));
        ASSERT_TRUE(o->done) << c.nome;
        EXPECT_EQ(mensagemDe(o->error), c.mensagem) << c.nome;
        EXPECT_TRUE(waitUntil([&] { return fake->conexoesAbertas() == 0; })) << c.nome;
        EXPECT_EQ(hub->conexao().estado(), SignalRHubConnection::Estado::desconectado) << c.nome;
        // The identity was reset for this case, and a failure may come before it is loaded again;
        // only when it exists is there a connection id to check.
        if (cliente->cliente) EXPECT_EQ(cliente->cliente->conexaoId, QString()) << c.nome;
    }
    // No terminal may be stored by a pairing that failed, whatever the stage.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM config_pagamento_integrado_pos")).toInt(), 0);
}

TEST_F(PagamentoHubTest, UnreadableEventsPublishNothingAndTheNextOneArrives)
{
    auto hub = novoHub();
    ASSERT_TRUE(hub);
    auto inicio = rodar(hub->vincularPOS(QStringLiteral("ZZ")));  // unknown code: the hub answers "Erro"
    ASSERT_TRUE(inicio->done);
    QSignalSpy status(hub.get(), &PagamentoHub::onStatusPagamento);
    QSignalSpy avisos(hub.get(), &PagamentoHub::onAviso);
    const QString u = hub->userId();
    const QString status_ = QStringLiteral("StatusPagamento");
    // Seven unreadable events go first and a good one last, on the same connection. They range
    // from no argument at all, through text that is not base64, to valid JSON of the wrong shape
    // or with a key missing. Once the good one has arrived, the link has clearly survived the
    // others.
    fake->enviarEventoCru(u, status_, QJsonValue(QJsonValue::Undefined));
    fake->enviarEventoCru(u, status_, QJsonValue(QJsonValue::Null));
    fake->enviarEventoCru(u, status_, QString());
    fake->enviarEventoCru(u, status_, QStringLiteral("isto não é base64!"));
    fake->enviarEvento(u, status_, "[\"lista\"]");
    fake->enviarEvento(u, status_, R"({"outra":"coisa"})");
    fake->enviarEvento(u, QStringLiteral("Aviso"), R"({"mensagem":"m","titulo":"t"})");  // "codigo" missing
    fake->enviarEvento(u, status_, R"({"mensagem":"Aproxime o cartão"})");
    ASSERT_TRUE(waitUntil([&] { return status.count() == 1; }));
    // Leaves time for late signals, so that the count of 1 also rules out an extra one arriving
    // after the wait ended.
    settle();
    EXPECT_EQ(status.count(), 1);
    EXPECT_EQ(avisos.count(), 0);
    EXPECT_EQ(status.at(0).at(0).value<StatusPagamentoHubDto>().mensagem, QStringLiteral("Aproxime o cartão"));
    hub->dispose();
}

TEST_F(PagamentoHubTest, DisposeKeepsTheConnectionIdOfAHubThatStartedLater)
{
    auto cobranca = novoHub();
    auto pareamento = novoHub();
    ASSERT_TRUE(cobranca && pareamento);
    // The order of the starts matters: both hubs write their user id into the shared identity, so
    // the one started second, `cobranca`, owns it afterwards. The made-up codes do no harm,
    // because the call on the hub itself completes without an error.
    ASSERT_FALSE(rodar(pareamento->vincularPOS(QStringLiteral("X")))->error);
    ASSERT_FALSE(rodar(cobranca->vincularPOS(QStringLiteral("Y")))->error);
    ASSERT_EQ(cliente->cliente->conexaoId, cobranca->userId());
    // Disposing clears the shared id only while it is still the hub's own. Clearing it
    // unconditionally would take the id away from the charge that is still running.
    pareamento->dispose();  // the pairing ends beside the running charge
    EXPECT_EQ(cliente->cliente->conexaoId, cobranca->userId());
    cobranca->dispose();
    EXPECT_EQ(cliente->cliente->conexaoId, QString());
}

TEST_F(PagamentoHubTest, AFailedRestartInsideAnInvocationIsLoggedWithTheFixedText)
{
    // Aborting on a hub that was not started makes it try to connect first, and this status
    // refuses the attempt. The caller gets the fixed general text here, where a pairing with the
    // same 503 reports the HTTP status.
    fake->statusNegociacao = 503;
    auto hub = novoHub();
    ASSERT_TRUE(hub);
    PagamentoHubDto p;
    p.valor = 10;
    auto o = rodar(hub->abortarPagamento(QStringLiteral("POS-1"), p));
    EXPECT_EQ(mensagemDe(o->error), QStringLiteral("Não foi possível criar uma conexão com o sistema do pagamento integrado. "
                                                   "Se esta mensagem permanecer, reinicie o sistema."));
    EXPECT_FALSE(cliente->cliente);  // abort never loads the identity itself
    hub->dispose();
}

TEST_F(PagamentoHubTest, APairingWithoutTheClientIdentityIsRefused)
{
    // With no identity to load, the hub can still be created. The refusal comes from the pairing
    // call, before anything is invoked on the fake.
    cliente->carregar = false;
    auto hub = novoHub();
    ASSERT_TRUE(hub);
    auto o = rodar(hub->vincularPOS(QStringLiteral("AB")));
    EXPECT_EQ(mensagemDe(o->error), QStringLiteral("Dados do cliente não carregados."));
    EXPECT_TRUE(fake->invocacoes.empty());
    hub->dispose();
}

TEST_F(PagamentoHubTest, ALostLinkReconnectsAndGivesUpAfterTheLastRetry)
{
    auto d = dependencias();
    // A short interval, so that two keep-alive pings arrive quickly.
    d.conexao.keepAliveMs = 40;
    auto hub = novoHub(d);
    ASSERT_TRUE(hub);
    QSignalSpy desconectado(hub.get(), &PagamentoHub::onDesconectado);
    ASSERT_FALSE(rodar(hub->vincularPOS(QStringLiteral("X")))->error);
    EXPECT_TRUE(waitUntil([&] { return fake->pingsRecebidos >= 2; }));  // keep-alive pings
    // Dropped: one retry at once, which the hub takes.
    fake->derrubar(hub->userId());
    // Two upgrades are the first connection and the one after the drop. Since the hub recovers,
    // `onDesconectado` must not be emitted for it.
    EXPECT_TRUE(waitUntil([&] { return fake->upgrades == 2 && hub->conexao().estado() == SignalRHubConnection::Estado::conectado; }));
    EXPECT_EQ(desconectado.count(), 0);
    // Closed with an error and every retry refused: four retries, then closed for good.
    fake->recusarNegociacoes = 10;
    // The counter already includes the earlier connections, so only the difference from here on
    // counts the retries.
    const int antes = fake->negociacoes;
    fake->fecharComErro(hub->userId(), QStringLiteral("Servidor reiniciando."), true);
    EXPECT_TRUE(waitUntil([&] { return desconectado.count() == 1; }));
    EXPECT_EQ(fake->negociacoes - antes, 4);
    EXPECT_EQ(hub->conexao().estado(), SignalRHubConnection::Estado::desconectado);
    // The link is already closed for good, so disposing must not announce the disconnection a
    // second time.
    hub->dispose();
    EXPECT_EQ(desconectado.count(), 1);
}

TEST_F(PagamentoHubTest, TheHubsSilenceLosesTheLink)
{
    // The fake's ping interval is far longer than the test, so the hub falls silent after
    // answering. The client gives up after 150 ms without traffic, and with the retry list empty
    // the first loss is final and is signalled directly.
    fake->intervaloPingMs = 100000;
    auto d = dependencias();
    d.conexao.serverTimeoutMs = 150;
    d.conexao.reconnectDelaysMs = {};
    auto hub = novoHub(d);
    ASSERT_TRUE(hub);
    QSignalSpy desconectado(hub.get(), &PagamentoHub::onDesconectado);
    ASSERT_FALSE(rodar(hub->vincularPOS(QStringLiteral("X")))->error);
    EXPECT_TRUE(waitUntil([&] { return desconectado.count() == 1; }));
    hub->dispose();
}

}  // namespace
