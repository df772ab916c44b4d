/*
 * Feeds small JSON literals to the typed reader and writer that the contracts are built on, then
 * to the contract of the server's change records. Each refusal is seen through `falha`, which runs
 * a call and gives back its error text, empty when nothing was raised. The first tests pin the
 * types, messages, enumerations and written forms key by key. The last two show that a change
 * record is read whole or not at all, and that its operation travels as a number.
 */
#include <gtest/gtest.h>

#include "modules/administrativo/sincronizacao/submodules/base/sinc_json.h"
#include "modules/administrativo/sincronizacao/submodules/sincronizacao/sincronizacao_contract.h"
#include "sinc_test_support.h"
#include "utilvano/utils/local_time.h"

using namespace sinc_test;

namespace {

enum class Tipo { inteiro, real, realOuInteiro, texto, booleano, objeto, lista, dataHora, base64 };

// Reads key "k" of `json` as `tipo`; the error text, or "ok".
QString ler(Tipo tipo, const char* json, bool obrigatorio)
{
    // The parse and the reader stay outside `falha`, so a malformed literal in a table surfaces as
    // its own exception and is not taken for an expected "erro".
    const Json j = Json::parse(json);
    const sinc::Leitor in(j, "ContratoTeste");
    return falha([&] {
        // `obrigatorio` has no effect on realOuInteiro, objeto, lista and base64, which have one
        // form here. Elsewhere both arms are cast to void, because the required and the optional
        // read need not return the same type.
        switch (tipo) {
        case Tipo::inteiro: obrigatorio ? (void)in.inteiroObrigatorio("k") : (void)in.inteiro("k"); break;
        case Tipo::real: obrigatorio ? (void)in.realObrigatorio("k") : (void)in.real("k"); break;
        case Tipo::realOuInteiro: (void)in.real("k", sinc::AceitaInteiro::sim); break;
        case Tipo::texto: obrigatorio ? (void)in.textoObrigatorio("k") : (void)in.texto("k"); break;
        case Tipo::booleano: obrigatorio ? (void)in.booleanoObrigatorio("k") : (void)in.booleano("k"); break;
        case Tipo::objeto: (void)in.objeto("k"); break;
        // The callback does nothing, so the error for `[{}, 1]` comes from the reader itself: each
        // element must be an object.
        case Tipo::lista: in.lista("k", [](const Json&) {}); break;
        case Tipo::dataHora: obrigatorio ? (void)in.dataHoraObrigatoria("k") : (void)in.dataHora("k"); break;
        case Tipo::base64: (void)in.base64("k"); break;
        }
    }).isEmpty() ? QStringLiteral("ok") : QStringLiteral("erro");
}

}  // namespace

TEST(SincJsonTest, EachKeyDemandsItsJsonType)
{
    struct Caso {
        Tipo tipo;
        const char* json;
        bool obrigatorio;
        const char* esperado;
    };
    // A number's JSON form decides, not its value: 5.0 and 5e0 are refused as integers and 10 as a
    // real, while 1e3 is a real. 18446744073709551615 is 2^64 - 1, which no signed 64-bit integer
    // holds, and it is an error even for an optional key. A text of blanks counts as no moment, so
    // it passes when optional and fails when required.
    const Caso casos[] = {
        {Tipo::inteiro, R"({"k": 5})", true, "ok"},
        {Tipo::inteiro, R"({"k": -5})", true, "ok"},
        {Tipo::inteiro, R"({"k": 5.0})", true, "erro"},
        {Tipo::inteiro, R"({"k": 5e0})", true, "erro"},
        {Tipo::inteiro, R"({"k": "5"})", true, "erro"},
        {Tipo::inteiro, R"({"k": 18446744073709551615})", false, "erro"},
        {Tipo::real, R"({"k": 10.0})", true, "ok"},
        {Tipo::real, R"({"k": 1e3})", true, "ok"},
        {Tipo::real, R"({"k": 10})", true, "erro"},
        {Tipo::real, R"({"k": "10.0"})", true, "erro"},
        {Tipo::realOuInteiro, R"({"k": 10})", false, "ok"},
        {Tipo::texto, R"({"k": "a"})", true, "ok"},
        {Tipo::texto, R"({"k": 1})", false, "erro"},
        {Tipo::booleano, R"({"k": false})", true, "ok"},
        {Tipo::booleano, R"({"k": 1})", false, "erro"},
        {Tipo::objeto, R"({"k": {}})", false, "ok"},
        {Tipo::objeto, R"({"k": []})", false, "erro"},
        {Tipo::lista, R"({"k": [{}, {}]})", false, "ok"},
        {Tipo::lista, R"({"k": [{}, 1]})", false, "erro"},
        {Tipo::lista, R"({"k": {}})", false, "erro"},
        {Tipo::dataHora, R"({"k": "2024-03-05T14:07:09.250"})", true, "ok"},
        {Tipo::dataHora, R"({"k": "2024-03-05 14:07:09"})", true, "ok"},
        {Tipo::dataHora, R"({"k": "2024-03-05T14:07:09Z"})", true, "ok"},
        {Tipo::dataHora, R"({"k": "05/03/2024"})", false, "erro"},
        {Tipo::dataHora, R"({"k": "   "})", false, "ok"},
        {Tipo::dataHora, R"({"k": "   "})", true, "erro"},
        {Tipo::base64, R"({"k": "aGVsbG8="})", false, "ok"},
        {Tipo::base64, R"({"k": "não é base64"})", false, "erro"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ler(c.tipo, c.json, c.obrigatorio), QString::fromLatin1(c.esperado)) << c.json << " tipo " << int(c.tipo);

    // Absent and null: none when optional, an error when required.
    for (Tipo t : {Tipo::inteiro, Tipo::real, Tipo::texto, Tipo::booleano, Tipo::dataHora})
        for (const char* vazio : {R"({})", R"({"k": null})"}) {
            // The loop takes just the types that `ler` reads both ways; for the others the flag
            // changes nothing and the required check would see "ok".
            EXPECT_EQ(ler(t, vazio, false), QStringLiteral("ok")) << vazio;
            EXPECT_EQ(ler(t, vazio, true), QStringLiteral("erro")) << vazio;
        }
}

TEST(SincJsonTest, ErrorsNameTheContractAndTheKeyInPortuguese)
{
    const Json j = Json::parse(R"({"qtd": 2})");
    const sinc::Leitor in(j, "VendaItemContract");
    EXPECT_EQ(falha([&] { (void)in.realObrigatorio("qtd"); }),
              QStringLiteral("Dados inválidos da sincronização em VendaItemContract, chave \"qtd\": esperado um número "
                             "real (com casas decimais), veio um inteiro."));
    EXPECT_EQ(falha([&] { (void)in.textoObrigatorio("nome"); }),
              QStringLiteral("Dados inválidos da sincronização em VendaItemContract, chave \"nome\": valor obrigatório ausente."));
    // The constructor itself refuses a value that is no object. No key was being read yet, so the
    // key in the message is empty.
    EXPECT_EQ(falha([] { sinc::Leitor(Json::array(), "VendaContract"); }),
              QStringLiteral("Dados inválidos da sincronização em VendaContract, chave \"\": esperado um objeto."));
}

TEST(SincJsonTest, EnumerationsByDeclaredValueGiveNoneADefaultOrAnError)
{
    const auto porValor = [](int v) -> std::optional<int> { return v == 7 || v == 99 ? std::optional<int>(v) : std::nullopt; };
    const Json j = Json::parse(R"({"a": 7, "b": 3, "c": 4294967303})");
    const sinc::Leitor in(j, "ContratoTeste");
    EXPECT_EQ(in.enumeracao<int>("a", porValor), 7);
    EXPECT_EQ(in.enumeracao<int>("b", porValor), std::nullopt);
    EXPECT_EQ(in.enumeracao<int>("ausente", porValor), std::nullopt);
    // A value beyond int does not wrap around into a member (4294967303 is 7 modulo 2^32).
    EXPECT_EQ(in.enumeracao<int>("c", porValor), std::nullopt);
    // 3 is present but undeclared: the plain read gives none, this one falls back to 99, and the
    // required read below fails just as it does for an absent key.
    EXPECT_EQ(in.enumeracaoOu<int>("b", porValor, 99), 99);
    EXPECT_NE(falha([&] { (void)in.enumeracaoObrigatoria<int>("b", porValor); }), QString());
    EXPECT_NE(falha([&] { (void)in.enumeracaoObrigatoria<int>("ausente", porValor); }), QString());
}

TEST(SincJsonTest, WritesLocalTimeWithMillisecondsRealsInFloatFormAndNullForNone)
{
    sinc::Escritor out;
    out.dataHora("local", LocalTime::at(QDate(2024, 3, 5), QTime(14, 7, 9, 250)));
    // A universal instant is written as the local wall clock of that instant, without zone.
    const QDateTime utc(QDate(2024, 3, 5), QTime(17, 7, 9, 250), Qt::UTC);
    // `dataHora` converts to local time and drops the zone, while `dataHoraComoEsta` keeps 17:07
    // with its Z.
    out.dataHora("utc", utc);
    out.dataHoraComoEsta("comoEsta", utc);
    out.dataHora("nenhuma", std::nullopt);
    // Must come out as 10.0 and not 10, since `real` refuses an integer when the text is read
    // back.
    out.real("inteiro", 10.0);
    out.real("fracao", 0.1);
    out.real("nan", std::nan(""));
    out.inteiro("int", 10);
    // The explicit length keeps the leading zero byte, which would end a plain C string. The bits
    // 000000 001111 111100 give A, P and 8, then one = of padding.
    out.base64("bytes", QByteArray("\x00\xff", 2));
    const Json j = out.pronto();
    EXPECT_EQ(j["local"], "2024-03-05T14:07:09.250");
    // The expected text is computed by two routes instead of being written out, so the test does
    // not depend on one particular zone.
    EXPECT_EQ(j["utc"], sinc::dataHoraLocal(utc));
    EXPECT_EQ(QString::fromStdString(j["utc"].get<std::string>()),
              LocalTime::from(utc).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    EXPECT_EQ(j["comoEsta"], "2024-03-05T17:07:09.250Z");
    EXPECT_TRUE(j["nenhuma"].is_null());
    EXPECT_TRUE(j["nan"].is_null());
    EXPECT_EQ(j.dump(), R"({"local":"2024-03-05T14:07:09.250","utc":)" + j["utc"].dump() +
                            R"(,"comoEsta":"2024-03-05T17:07:09.250Z","nenhuma":null,"inteiro":10.0,"fracao":0.1,)"
                            R"("nan":null,"int":10,"bytes":"AP8="})");

    // Read back: the same instant, and the bytes.
    const sinc::Leitor in(j, "ContratoTeste");
    // Text without a zone is read as local time, which is what brings back the same instant.
    EXPECT_EQ(in.dataHora("utc"), utc);
    EXPECT_EQ(in.base64("bytes"), QByteArray("\x00\xff", 2));
}

TEST(SincronizacaoContractTest, ReadsTheServersChangeRecords)
{
    SincronizacaoContract c;
    c.fromJson(Json::parse(R"({"id": 981, "dataHora": "2024-03-05T17:07:09Z", "nomeEntidade": "venda",
                              "idEntidade": "v1", "idDispositivo": null, "operacao": 1})"));
    ASSERT_TRUE(c.record);
    EXPECT_EQ(c.record->base.id, QStringLiteral("981"));
    EXPECT_EQ(c.record->operacao, QStringLiteral("update"));
    EXPECT_EQ(c.record->nomeEntidade, QStringLiteral("venda"));
    EXPECT_EQ(c.record->base.dataHoraCriado, QDateTime(QDate(2024, 3, 5), QTime(17, 7, 9), Qt::UTC));
    EXPECT_EQ(c.idDispositivo, std::nullopt);

    // "id" of any type is taken as text; the codes are 0, 1 and 2.
    c.fromJson(Json::parse(R"({"id": "x-7", "nomeEntidade": "nota_fiscal", "idEntidade": "n", "idDispositivo": "d", "operacao": 2})"));
    EXPECT_EQ(c.record->base.id, QStringLiteral("x-7"));
    EXPECT_EQ(c.record->operacao, QStringLiteral("delete"));
    EXPECT_EQ(c.idDispositivo, QStringLiteral("d"));

    // One defect per row: an undeclared code, a missing entity name, a missing entity id, a
    // missing operation, a numeric entity id (unlike "id", it is not turned into text) and the
    // operation as a word.
    const char* quebrados[] = {
        R"({"id": 1, "nomeEntidade": "venda", "idEntidade": "v", "operacao": 7})",
        R"({"id": 1, "idEntidade": "v", "operacao": 0})",
        R"({"id": 1, "nomeEntidade": "venda", "operacao": 0})",
        R"({"id": 1, "nomeEntidade": "venda", "idEntidade": "v"})",
        R"({"id": 1, "nomeEntidade": "venda", "idEntidade": 5, "operacao": 0})",
        R"({"id": 1, "nomeEntidade": "venda", "idEntidade": "v", "operacao": "insert"})",
    };
    for (const char* q : quebrados) {
        // Starts from an empty record, so the "id": 1 present in each row would show up if the
        // contract filled its record before the reading was complete.
        SincronizacaoContract antes(SincronizacaoDto{}, QStringLiteral("d"));
        EXPECT_NE(falha([&] { antes.fromJson(Json::parse(q)); }), QString()) << q;
        // Nothing half-read is kept.
        EXPECT_EQ(antes.record, SincronizacaoDto{}) << q;
    }
}

TEST(SincronizacaoContractTest, WritesTheCodeOfTheOperationAndNullForNoMoment)
{
    SincronizacaoDto r;
    r.base.id = QStringLiteral("12");
    r.nomeEntidade = QStringLiteral("sangria");
    r.idEntidade = QStringLiteral("s1");
    r.operacao = QStringLiteral("insert");
    EXPECT_EQ(SincronizacaoContract(r, kEste).toJson().dump(),
              R"({"id":"12","dataHora":null,"nomeEntidade":"sangria","idEntidade":"s1","idDispositivo":")" +
                  kEste.toStdString() + R"(","operacao":0})");
    // A word without a code makes the writing fail, so no invented number is sent.
    r.operacao = QStringLiteral("upsert");
    EXPECT_NE(falha([&] { SincronizacaoContract(r, kEste).toJson(); }), QString());
}
