/*
 * Issues NFC-e notes through the real service against a fake authority and a test database, then
 * checks three things: the message thrown, the rows left in nota_fiscal and the last number in
 * config_nfe. The fixture saves a configuration whose last NFC-e number is 4, so note 5 is the
 * next one in these tests. Each test scripts the fake's answers, builds the service from deps()
 * and calls it; waits and console lines are recorded in the fixture rather than slept or printed.
 * Table values are read back with SQL, so what is checked is what was stored, not just what was
 * returned.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

#include "db_test.h"
#include "fake_sefaz.h"
#include "fiskaro/src/nfe/envi_nfe.h"
#include "fiskaro/src/retorno/ret_envi_nfe.h"
#include "fiskaro/src/xml/xml_reader.h"
#include "modules/administrativo/ncm_config/ncm_config_repository_local.h"
#include "modules/administrativo/nfe_config/nfe_config_repository_local.h"
#include "modules/nfe_web_service_configuration/nfe_web_service.h"
#include "modules/nota_fiscal/nota_fiscal_exceptions.h"
#include "modules/nota_fiscal/nota_fiscal_repository_local.h"
#include "modules/nota_fiscal/nota_fiscal_service.h"
#include "modules/relatorios/submodules/exportar_xml/exportar_xml_service.h"
#include "nota_fiscal_support.h"
#include "schema_validation.h"
#include "shared/exceptions/certificate_exceptions.h"
#include "utilvano/connectivity/connectivity_utils.h"

using test_support::FakeSefaz;
using Servico = FakeSefaz::Servico;
using S = EnumSituacaoNotaFiscal;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Counts its calls, so a test can prove that connectivity was not even consulted, whatever answer
// it would have given.
struct Conexao : IConectividade {
    bool online = true;
    int chamadas = 0;
    // The comma operator counts the call first and then yields online.
    bool isOnline() override { return ++chamadas, online; }
};

// The callbacks made by deps() and the lambda given to fabrica capture this, so a service built
// from them must not outlive the fixture.
class NotaFiscalServiceTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db();
        NfeConfigDto c = nota_test::configCompleta(4);
        configs->save(c);
    }

    // The addresses are those of the running fake, read anew each time the factory asks.
    // Environment and model are fixed here, because the lambda in deps() ignores the ones it
    // receives.
    NFeWebServiceConfigurationDto linha() const
    {
        NFeWebServiceConfigurationDto r;
        r.modelo = EnumModelo::NFCe;
        r.uf = QStringLiteral("SP");
        r.ambiente = EnumAmbiente::homologacao;
        r.versao = QStringLiteral("4.00");
        r.enderecoNfeAutorizacao = q(fake.url(Servico::autorizacao));
        r.enderecoNfeRetAutorizacao = q(fake.url(Servico::retAutorizacao));
        r.enderecoNfeConsulta = q(fake.url(Servico::consultaProtocolo));
        return r;
    }

    // The 30 s default leaves room for a slow TLS handshake; a test about the deadline passes a
    // shorter one.
    NotaFiscalService::Dependencias deps(std::chrono::milliseconds prazo = std::chrono::seconds(30))
    {
        fiskaro::NFeRepositoryOpcoes o;
        // The fake presents a certificate from its own CA. Without that CA among the trusted ones
        // the send stops with the message checked in ServidorNaoConfiavelDizOQueInstalar.
        o.certificadosConfiaveisExtras = QByteArray::fromStdString(fake.caPem());
        o.prazo = prazo;
        NotaFiscalService::Dependencias d;
        d.configs = configs;
        d.conectividade = conexao;
        d.webService = NotaFiscalService::fabrica([this](EnumAmbiente, EnumModelo) { return std::optional(linha()); }, o);
        // The wait is noted and returns at once, so a test can check how long the service meant to
        // wait without spending that time.
        d.esperar = [this](std::chrono::milliseconds t) { esperas.push_back(t); };
        d.console = [this](const QString& l) { console << l; };
        d.idDispositivo = [] { return QStringLiteral("disp-1"); };
        return d;
    }

    int ultimoNfce() { return static_cast<int>(db().scalar(QStringLiteral("SELECT ultimo_numero_nfce FROM config_nfe")).toInt()); }
    // Dropped notes may remain as rows with data_hora_deletado filled. The default skips them;
    // notas(false) counts them too, which is what a test needs to show that nothing was ever
    // written.
    std::vector<Row> notas(bool vivas = true)
    {
        return db().query(QStringLiteral("SELECT * FROM nota_fiscal") +
                          (vivas ? QStringLiteral(" WHERE data_hora_deletado IS NULL") : QString()));
    }
    // Turns the outcome into text that can be compared in one line. Only AppException is caught:
    // another exception type escapes and fails the test instead of passing for an expected
    // message.
    template <typename F>
    QString falha(F&& f)
    {
        try {
            f();
        } catch (const AppException& e) {
            return e.message();
        }
        // A marker of its own, so that a call that did not throw cannot be confused with an
        // exception whose message is empty.
        return QStringLiteral("(sem falha)");
    }

    FakeSefaz fake;
    std::shared_ptr<NfeConfigRepositoryLocal> configs = std::make_shared<NfeConfigRepositoryLocal>();
    std::shared_ptr<Conexao> conexao = std::make_shared<Conexao>();
    std::vector<std::chrono::milliseconds> esperas;
    QStringList console;
};

}  // namespace

// A new NFC-e authorised: stored once with its protocol and the rebuilt answer, the counter at
// its number, the sale linked inside the first write.
TEST_F(NotaFiscalServiceTest, AutorizadaComProtocoloEContador)
{
    NotaFiscalService service(deps());
    int vinculos = 0;
    NotaFiscalService::Vinculo v;
    // Adds 1 only if the note already has its id, so the total of 1 below means the link ran once
    // with a stored note, and not before the id existed.
    v.vincular = [&](const NotaFiscalDto& n, Transaction&) { vinculos += n.base.id ? 1 : 0; };
    const NotaFiscalDto nota = service.emitir(nota_test::nfce(5), v);

    EXPECT_EQ(nota.situacao, S::autorizada);
    EXPECT_FALSE(nota.pendente);
    EXPECT_EQ(vinculos, 1);
    EXPECT_EQ(ultimoNfce(), 5);
    EXPECT_EQ(fake.chavesAutorizadas().count(nota.chaveAcesso.toStdString()), 1u);
    const std::vector<Row> rows = notas();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].integer(u"situacao"), 1);
    EXPECT_EQ(rows[0].integer(u"is_pendente"), 0);
    // 1LL << 32 is 4294967296: the protocol must come back from the column whole, which a 32-bit
    // integer on the way would prevent.
    EXPECT_GT(rows[0].integer(u"protocolo_autorizacao"), 1LL << 32);
    const fiskaro::XmlElement ret = fiskaro::parseXml(rows[0].value(u"xml_retornado_autorizacao").toByteArray());
    EXPECT_EQ(ret.name(), QStringLiteral("retEnviNFe"));
    // value(0) gives an empty string when the line is absent, so a missing message fails the
    // comparison rather than reading out of range.
    EXPECT_EQ(console.value(0), QStringLiteral("Transmitindo NFC-e Série/Número 1/5. Chave de acesso: ") + nota.chaveAcesso);
    EXPECT_EQ(console.value(1), QStringLiteral("AUTORIZADA NFC-e Série/Número 1/5. Chave de acesso: ") + nota.chaveAcesso);

    // A lower number saved later leaves the counter where it is.
    service.emitir(nota_test::nfce(3));
    // The counter holds the highest number used, not the latest: after 5, issuing 3 must not bring
    // it back to 3, or 4 and 5 would be offered again.
    EXPECT_EQ(ultimoNfce(), 5);
}

// What each ending of the authorisation leaves in the table and tells the caller.
TEST_F(NotaFiscalServiceTest, CadaFinalDaAutorizacao)
{
    const QString tempo = QStringLiteral("Tempo de espera de resposta excedido.");
    const QString comunicacao = QStringLiteral("Não foi possível realizar uma comunicação estável com o servidor da SEFAZ.");
    // Three groups of endings. A rejection leaves no live row and the counter at 4, so number 5
    // can be used again. A denial keeps the note as 2 and consumes the number. A lost or
    // unreadable answer keeps it as 9, also with the number consumed, since the authority may have
    // authorised it. Note which text goes with which failure: the closed connection gives the
    // waiting-time message, while the exceeded deadline gives the communication one.
    const struct {
        const char* nome;
        FakeSefaz::Roteiro roteiro;
        QString erro;
        std::optional<int> situacao;  // none: no live row
        int contador;
    } casos[] = {
        {"rejeição", FakeSefaz::Roteiro::codigo(999),
         QStringLiteral("Rejeição 999: ") + NotaFiscalService::trataMotivo(q(FakeSefaz::xMotivo(999))), std::nullopt, 4},
        {"duplicidade", FakeSefaz::Roteiro::codigo(204), QStringLiteral("Rejeição 204: Duplicidade de NF-e"), std::nullopt, 4},
        {"consumo indevido", FakeSefaz::Roteiro::codigo(656),
         QStringLiteral("Consumo Indevido - 656 - ") + NotaFiscalService::trataMotivo(q(FakeSefaz::xMotivo(656))), std::nullopt, 4},
        {"denegada 110", FakeSefaz::Roteiro::codigo(110),
         QStringLiteral("Uso denegado 110: ") + NotaFiscalService::trataMotivo(q(FakeSefaz::xMotivo(110))), 2, 5},
        {"denegada 302", FakeSefaz::Roteiro::codigo(302),
         QStringLiteral("Uso denegado 302: ") + NotaFiscalService::trataMotivo(q(FakeSefaz::xMotivo(302))), 2, 5},
        {"conexão fechada", FakeSefaz::Roteiro::comFalha(FakeSefaz::Falha::fecharSemResposta), tempo, 9, 5},
        {"corpo cortado", FakeSefaz::Roteiro::comFalha(FakeSefaz::Falha::cortarCorpo), comunicacao, 9, 5},
        {"HTTP 500", FakeSefaz::Roteiro::erroHttp(500, "erro interno"), comunicacao, 9, 5},
        {"XML malformado", FakeSefaz::Roteiro::comFalha(FakeSefaz::Falha::xmlMalformado), comunicacao, 9, 5},
        {"prazo", FakeSefaz::Roteiro::atrasada(std::chrono::milliseconds(1500)), comunicacao, 9, 5},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The cases share one database. Without this reset a row or a counter at 5 left by one
        // case would satisfy or break the expectations of the next.
        db().execute(QStringLiteral("DELETE FROM nota_fiscal"));
        db().execute(QStringLiteral("UPDATE config_nfe SET ultimo_numero_nfce = 4"));
        fake.roteirizar(Servico::autorizacao, c.roteiro);
        // Only the delayed answer may meet the short deadline: under a loaded machine a handshake alone can
        // take longer than it, and the other cases would end as a timeout.
        const bool atrasada = std::string_view(c.nome) == "prazo";
        // The delayed answer takes 1500 ms against a deadline of 700 ms, so it cannot arrive in
        // time; the other cases get 30 s.
        NotaFiscalService service(deps(atrasada ? std::chrono::milliseconds(700) : std::chrono::milliseconds(30000)));
        bool desvinculada = false;
        NotaFiscalService::Vinculo v;
        v.desvincular = [&](const NotaFiscalDto&, Transaction&) { desvinculada = true; };
        EXPECT_EQ(falha([&] { service.emitir(nota_test::nfce(5), v); }), c.erro);
        const std::vector<Row> rows = notas();
        if (!c.situacao) {
            EXPECT_TRUE(rows.empty());
            // When the note goes, the sale must be released as well, or it would stay tied to a
            // note that no longer exists.
            EXPECT_TRUE(desvinculada);
        } else {
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0].integer(u"situacao"), *c.situacao);
            // Only the undefined note (9) is pending, because its fate is still to be asked; a
            // denial (2) is a final answer.
            EXPECT_EQ(rows[0].integer(u"is_pendente"), *c.situacao == 9 ? 1 : 0);
            // A denial comes with a protocol of its own, which has to be kept like that of an
            // authorisation.
            if (*c.situacao == 2) EXPECT_FALSE(rows[0].isNull(u"protocolo_autorizacao"));
        }
        EXPECT_EQ(ultimoNfce(), c.contador);
    }
    // A static check, apart from the table above: a denial by code 110 must not be turned into an
    // offline issue.
    EXPECT_FALSE(fiskaro::ExcRejeicao::podeEmitirOfflineByCodigo(QStringLiteral("110")));
}

// A batch for asynchronous processing: the receipt is kept and queried once, 3 s later; 105
// keeps the note pending, 106 drops it and frees its number.
TEST_F(NotaFiscalServiceTest, LoteAssincronoEConsultaDoRecibo)
{
    NotaFiscalService service(deps());
    // The third argument false makes the batch asynchronous, so the first answer brings a receipt
    // and the result comes from a second request.
    NotaFiscalDto nota = service.emitir(nota_test::nfce(5, 2, false));
    EXPECT_EQ(nota.situacao, S::autorizada);
    EXPECT_TRUE(nota.nRec && !nota.nRec->isEmpty());
    // One wait and one receipt query: the service does not poll again when the first query settles
    // the note.
    ASSERT_EQ(esperas.size(), 1u);
    EXPECT_EQ(esperas[0], std::chrono::seconds(3));
    EXPECT_EQ(fake.quantidade(Servico::retAutorizacao), 1u);

    fake.roteirizar(Servico::retAutorizacao, FakeSefaz::Roteiro::codigo(105));
    EXPECT_EQ(falha([&] { service.emitir(nota_test::nfce(6, 2, false)); }), QStringLiteral("Lote em processamento."));
    std::vector<Row> rows = db().query(QStringLiteral("SELECT * FROM nota_fiscal WHERE numero = 6"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].integer(u"situacao"), 4);
    EXPECT_EQ(rows[0].integer(u"is_pendente"), 1);
    // The receipt must survive in the row, since it is what lets a later attempt ask for this same
    // batch.
    EXPECT_FALSE(rows[0].isNull(u"n_rec"));

    fake.roteirizar(Servico::retAutorizacao, FakeSefaz::Roteiro::codigo(106));
    EXPECT_EQ(falha([&] { service.emitir(nota_test::nfce(7, 2, false)); }), QStringLiteral("Lote não localizado."));
    EXPECT_TRUE(db().query(QStringLiteral("SELECT 1 FROM nota_fiscal WHERE numero = 7 AND data_hora_deletado IS NULL")).empty());
    // Note 6 keeps its number while its batch is being processed, and note 7 gave its own back:
    // the counter goes to 7 and returns to 6.
    EXPECT_EQ(ultimoNfce(), 6);
    // The NF-e counter is separate and must not move when an NFC-e is issued.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ultimo_numero_nfe FROM config_nfe")).toInt(), 0);
}

// A receipt answered 106 says nothing of the note: it is asked by its key first. Authorised there,
// it is kept authorised with its protocol; unknown there, it is dropped and its number freed.
TEST_F(NotaFiscalServiceTest, LoteNaoLocalizadoConsultaAChaveAntes)
{
    NotaFiscalService service(deps());
    // The authority authorised the batch but answers the receipt as forgotten.
    FakeSefaz::Roteiro esquecido;
    // Rewrites the receipt's answer on its way out: the batch status becomes 106 and the whole
    // protNFe is cut, so that the answer holds no trace of the authorisation the fake has
    // recorded.
    esquecido.alterar = [](std::string corpo) {
        const size_t c = corpo.find("<cStat>104</cStat>");
        // 18 is the length of the searched text, and the new one is just as long.
        if (c != std::string::npos) corpo.replace(c, 18, "<cStat>106</cStat>");
        const size_t a = corpo.find("<protNFe"), b = corpo.find("</protNFe>");
        // b points at the start of the closing tag, so its 10 characters are added to erase it
        // too; without them a stray </protNFe> would make the XML malformed.
        if (a != std::string::npos && b != std::string::npos) corpo.erase(a, b + 10 - a);
        return corpo;
    };
    fake.roteirizar(Servico::retAutorizacao, esquecido);
    const NotaFiscalDto nota = service.emitir(nota_test::nfce(5, 2, false));
    EXPECT_EQ(nota.situacao, S::autorizada);
    std::vector<Row> rows = notas();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].integer(u"situacao"), 1);
    EXPECT_EQ(rows[0].integer(u"is_pendente"), 0);
    EXPECT_GT(rows[0].integer(u"protocolo_autorizacao"), 0);
    // The last request received is the query by key, which shows where the authorisation came
    // from, given that the receipt denied knowing the batch.
    EXPECT_EQ(fake.recebidos().back().servico, Servico::consultaProtocolo);
    EXPECT_EQ(ultimoNfce(), 5);

    // Forgotten for real (the authority holds nothing): the query says so, and only then it goes.
    fake.roteirizar(Servico::retAutorizacao, FakeSefaz::Roteiro::codigo(106));
    EXPECT_EQ(falha([&] { service.emitir(nota_test::nfce(6, 2, false)); }), QStringLiteral("Lote não localizado."));
    EXPECT_EQ(fake.recebidos().back().servico, Servico::consultaProtocolo);
    // 217 is the fake's answer for a key it does not hold. This second refusal, and not the 106
    // alone, is what permits dropping the note.
    EXPECT_EQ(fake.recebidos().back().cStat, 217);
    // The single live row is note 5 from the first half; note 6 is gone and the counter is back at
    // 5.
    EXPECT_EQ(notas().size(), 1u);
    EXPECT_EQ(ultimoNfce(), 5);
}

// The authority's protNFe (its own namespace declaration, infProt's Id, a line break and its
// signature) is stored and exported as it came, whichever answer brought it: the send, the
// receipt query, the query by key after a forgotten receipt.
TEST_F(NotaFiscalServiceTest, ProtocoloGuardadoComoVeio)
{
    NotaFiscalService service(deps());
    std::string visto;
    // Copies the raw protNFe out of the answer, closing tag included, and passes the body on
    // unchanged, so the comparison below is with the bytes that were really sent.
    const auto copiar = [&visto](std::string corpo) {
        const size_t a = corpo.find("<protNFe"), b = corpo.find("</protNFe>");
        if (a != std::string::npos && b != std::string::npos) visto = corpo.substr(a, b + 10 - a);
        return corpo;
    };
    FakeSefaz::Roteiro guardar;
    guardar.alterar = copiar;
    FakeSefaz::Roteiro esquecido;
    // The same forgotten receipt as in the previous test, which forces the service on to the query
    // by key.
    esquecido.alterar = [](std::string corpo) {
        const size_t c = corpo.find("<cStat>104</cStat>");
        if (c != std::string::npos) corpo.replace(c, 18, "<cStat>106</cStat>");
        const size_t a = corpo.find("<protNFe"), b = corpo.find("</protNFe>");
        if (a != std::string::npos && b != std::string::npos) corpo.erase(a, b + 10 - a);
        return corpo;
    };
    struct Caso {
        const char* nome;
        std::function<NotaFiscalDto()> emitir;
    };
    // Each case attaches the copier to the request that should bring the protocol, and uses its
    // own number: 5, 6 and 7.
    const std::vector<Caso> casos{
        {"envio", [&] { fake.roteirizar(Servico::autorizacao, guardar); return service.emitir(nota_test::nfce(5)); }},
        {"recibo", [&] { fake.roteirizar(Servico::retAutorizacao, guardar); return service.emitir(nota_test::nfce(6, 2, false)); }},
        {"consulta", [&] {
             // Both answers are scripted before the send, because a single emitir goes through the
             // receipt and then the key query.
             fake.roteirizar(Servico::retAutorizacao, esquecido);
             fake.roteirizar(Servico::consultaProtocolo, guardar);
             return service.emitir(nota_test::nfce(7, 2, false));
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Without this, a case whose answer was not copied would be compared with the protocol of
        // the case before it.
        visto.clear();
        const NotaFiscalDto nota = c.emitir();
        ASSERT_EQ(nota.situacao, S::autorizada);
        // Guards the test itself: an empty or plain protNFe would let contains() succeed without
        // proving that signature and Id were preserved.
        ASSERT_NE(visto.find("<Signature"), std::string::npos);
        ASSERT_NE(visto.find(" Id=\"ID"), std::string::npos);
        const QByteArray prot = QByteArray::fromStdString(visto);
        const std::vector<Row> rows = db().query(QStringLiteral("SELECT xml_retornado_autorizacao FROM nota_fiscal WHERE id_nota_fiscal = ?"),
                                                 {*nota.base.id});
        ASSERT_EQ(rows.size(), 1u);
        const QByteArray guardado = rows[0].value(u"xml_retornado_autorizacao").toByteArray();
        // A byte comparison, on purpose: parsing and writing the element again could alter
        // namespaces or line breaks and spoil its signature while the values stayed equal.
        EXPECT_TRUE(guardado.contains(prot)) << guardado.toStdString();
        // The stored answer must also still parse, and its protocol must agree with the number
        // kept in the note's own field.
        EXPECT_EQ(fiskaro::RetEnviNFe::fromElement(fiskaro::parseXml(guardado)).protNFe->infProt.nProt,
                  QString::number(*nota.autorizacao.protocolo));

        const QByteArray proc = ExportarXmlDocumentos::nfeProc(nota.autorizacao);
        EXPECT_TRUE(proc.contains(prot));
        // The validator's messages are joined into one text, so an empty result means the exported
        // document fits the schema, and a failure prints the reasons.
        EXPECT_EQ(test_support::validarXmlContraXsd(proc, test_support::esquemaNfe(QStringLiteral("procNFe_v4.00.xsd"))).join(u'\n'),
                  QString());
    }
}

// Offline notes are validated and stored, never sent, even with the internet at hand.
TEST_F(NotaFiscalServiceTest, OfflineNuncaEnviada)
{
    NotaFiscalService service(deps());
    NotaFiscalDto n = nota_test::nfce(5);
    n.offline = true;
    // Connectivity would answer no here, yet the issue succeeds; chamadas at 0 below shows that
    // the question was not asked at all.
    conexao->online = false;
    const NotaFiscalDto nota = service.emitir(n);
    EXPECT_EQ(nota.situacao, S::naoEnviada);
    EXPECT_TRUE(nota.pendente);
    EXPECT_EQ(fake.recebidos().size(), 0u);
    EXPECT_EQ(conexao->chamadas, 0);
    // An offline note consumes its number like a sent one, or the next sale would repeat it.
    EXPECT_EQ(ultimoNfce(), 5);
    EXPECT_EQ(console.value(0), QStringLiteral("EMITIDA OFFLINE NFC-e Série/Número 1/5"));
}

// Refusals before anything is written.
TEST_F(NotaFiscalServiceTest, RecusasAntesDeGravar)
{
    // The refusals are provoked on one service in sequence, and the configuration is spoiled last,
    // since the steps before it need a valid one.
    NotaFiscalService service(deps());
    conexao->online = false;
    EXPECT_EQ(falha([&] { service.emitir(nota_test::nfce(5)); }), QStringLiteral("Sem comunicação com a internet."));
    conexao->online = true;
    NotaFiscalDto autorizada = nota_test::nfce(5);
    autorizada.situacao = S::autorizada;
    EXPECT_EQ(falha([&] { service.validarEmissao(autorizada); }), QStringLiteral("Nota fiscal na situação \"Autorizada\" não pode ser emitida."));
    NotaFiscalDto semSituacao = nota_test::nfce(5);
    // A note with no situation is refused too, and its name shows as empty quotes instead of
    // failing on the missing value.
    semSituacao.situacao.reset();
    EXPECT_EQ(falha([&] { service.validarEmissao(semSituacao); }), QStringLiteral("Nota fiscal na situação \"\" não pode ser emitida."));

    // The expiry is changed straight in the table after the service was built, so it also shows
    // that the service reads the configuration at the time of the issue.
    db().execute(QStringLiteral("UPDATE config_nfe SET vencimento = '2020-01-01T00:00:00.000'"));
    EXPECT_EQ(falha([&] { service.emitir(nota_test::nfce(5)); }), QStringLiteral("Certificado digital está vencido."));
    db().execute(QStringLiteral("DELETE FROM config_nfe"));
    EXPECT_EQ(falha([&] { service.emitir(nota_test::nfce(5)); }), QStringLiteral("As configurações da nota fiscal não foram cadastradas."));
    // Deleted rows count here: a note written and then dropped would still be a failure.
    EXPECT_TRUE(notas(false).empty());
    EXPECT_EQ(fake.recebidos().size(), 0u);
}

// The NCM and CEST lists name the items; only the batch's first document is read.
TEST_F(NotaFiscalServiceTest, ListasDeNcmECest)
{
    NotaFiscalService service(deps());
    const NotaFiscalDto base = nota_test::nfce(5, 3);
    const QByteArray xml = *base.autorizacao.xmlEnviado;
    // Replaces the first vezes occurrences, each search starting where the last replacement was
    // made. With vezes at 1 only the first of the three items changes.
    const auto trocar = [](QByteArray x, const QByteArray& de, const QByteArray& para, int vezes) {
        for (int i = 0, p = 0; i < vezes && (p = x.indexOf(de, p)) >= 0; ++i) x.replace(p, de.size(), para);
        return x;
    };
    const QByteArray semNcm1 = trocar(xml, "<NCM>21069090</NCM>", "<NCM></NCM>", 1);
    // Two problems at once: item 1 has no NCM, and items 1 and 2 carry CSOSN 500, which asks for a
    // CEST they lack.
    const QByteArray cest500 = trocar(semNcm1, "<CSOSN>102</CSOSN>", "<CSOSN>500</CSOSN>", 2);
    const QString item1 = QStringLiteral("NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
    // With both lists filled the NCM message wins. Its plural comes from the two CEST items,
    // although a single product is listed.
    EXPECT_EQ(falha([&] { service.validarXmlNcmCest(nota_test::comXml(base, cest500)); }),
              QStringLiteral("NCM não informado para os produtos: \n\t- ") + item1 + QStringLiteral("\n"))
        << "two CEST items make the plural";
    const QByteArray semNcm2 = trocar(xml, "<NCM>21069090</NCM>", "<NCM></NCM>", 2);
    // Only the start of the second item's name is compared; what follows it is not part of this
    // check.
    EXPECT_TRUE(falha([&] { service.validarXmlNcmCest(nota_test::comXml(base, semNcm2)); })
                    .startsWith(QStringLiteral("NCM não informado para os produtos: \n\t- ") + item1 + QStringLiteral("\n\t- CAFE")));
    // One CEST item gives the singular, and this text has no space after the dash, unlike the NCM
    // one.
    EXPECT_EQ(falha([&] { service.validarXmlNcmCest(nota_test::comXml(base, trocar(xml, "<CSOSN>102</CSOSN>", "<CSOSN>500</CSOSN>", 1))); }),
              QStringLiteral("CEST não informado para o produto: \n\t-") + item1 + QStringLiteral("\n"));
    EXPECT_EQ(falha([&] { service.validarXmlNcmCest(nota_test::comXml(base, trocar(semNcm1, "<CRT>1</CRT>", "<CRT>4</CRT>", 1))); }),
              QStringLiteral("(sem falha)"))
        << "an MEI issuer needs no NCM";
    // The type matters as well as the text, since a caller can catch this exception apart from
    // other failures.
    EXPECT_THROW(service.validarXmlNcmCest(nota_test::comXml(base, semNcm1)), NcmXmlException);

    // Lets the ncm_config row below be inserted without the rows it would refer to.
    SQFLiteHelper::desabilitarForeignKeys(db());
    NcmConfigRepositoryLocal ncm;
    const fiskaro::EnviNFe envi = *base.autorizacao.getEnviNFe();
    // True while the table has no entry for the item's NCM; after the row for SP and 21069090 is
    // inserted the same batch needs nothing more.
    EXPECT_TRUE(NotaFiscalService::precisaGerarXmlPorNcm(envi, ncm));
    db().execute(QStringLiteral("INSERT INTO ncm_config (id_ncm_config, sigla_estado, codigo_ncm, excecao) VALUES ('n', 'SP', '21069090', '')"));
    EXPECT_FALSE(NotaFiscalService::precisaGerarXmlPorNcm(envi, ncm));
}

TEST(NotaFiscalTextosTest, MotivoEPosicaoDoItem)
{
    // The prefix is removed in any letter case, with or without accents, and also when the accents
    // are separate combining characters, as in the second text. In the third, both prefixes go and
    // the spaces around the second one remain, hence the two spaces in "x  y". No text gives an
    // empty one.
    const struct {
        std::optional<QString> texto;
        QString limpo;
    } motivos[] = {
        {QStringLiteral("Rejeição: Duplicidade de NF-e"), QStringLiteral("Duplicidade de NF-e")},
        {QStringLiteral("REJEIC\u0327A\u0303O: Falha no schema"), QStringLiteral("Falha no schema")},
        {QStringLiteral("rejeicao: x rejeição: y"), QStringLiteral("x  y")},
        {std::nullopt, QString()},
    };
    for (const auto& m : motivos) EXPECT_EQ(NotaFiscalService::trataMotivo(m.texto), m.limpo);
    // The authority counts items from 1 and the result from 0, so nItem:3 gives 2.
    EXPECT_EQ(NotaFiscalService::getPosicaoItem(QStringLiteral("Rejeição 778: NCM inexistente [nItem:3]")), 2);
    // The last mention wins and a space before the number is accepted: 12 gives 11, not the 0 of
    // nItem:1.
    EXPECT_EQ(NotaFiscalService::getPosicaoItem(QStringLiteral("nItem:1 depois nItem: 12")), 11);
    EXPECT_EQ(NotaFiscalService::getPosicaoItem(QStringLiteral("Sem item")), -1);
    // The mark without a number counts as no item, just like a text without the mark.
    EXPECT_EQ(NotaFiscalService::getPosicaoItem(QStringLiteral("nItem:")), -1);
}

// Without the authority's chain installed nothing is sent: the operator reads what to install,
// and the note stays undefined and pending for the next attempt.
TEST_F(NotaFiscalServiceTest, ServidorNaoConfiavelDizOQueInstalar)
{
    NotaFiscalService::Dependencias d = deps();
    fiskaro::NFeRepositoryOpcoes semCadeia;
    semCadeia.prazo = std::chrono::seconds(30);
    // Replaces the factory from deps() with one that has the same addresses but not the fake's CA,
    // so the connection fails on the certificate alone.
    d.webService = NotaFiscalService::fabrica([this](EnumAmbiente, EnumModelo) { return std::optional(linha()); }, semCadeia);
    NotaFiscalService service(d);
    try {
        service.emitir(nota_test::nfce(5));
        // Without this line an issue that succeeded would leave the test with no message checked.
        ADD_FAILURE() << "sem falha";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("O certificado do servidor da SEFAZ não é reconhecido nesta instalação. Instale a cadeia de "
                                              "certificados ICP-Brasil no arquivo indicado pela chave \"certificadosConfiaveisExtras\" "
                                              "das configurações da instalação."));
    }
    EXPECT_EQ(fake.quantidade(Servico::autorizacao), 0u);
    const std::vector<Row> rows = notas();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].integer(u"situacao"), 9);
    // Nothing was sent, but the row was written before the connection was tried and keeps the note
    // for another attempt.
    EXPECT_EQ(rows[0].integer(u"is_pendente"), 1);
}

// A child killed (kill -9) at each step of a send leaves either nothing at all, or an undefined
// pending note, the only kind the next start can query by its key; never a sent note without a row.
TEST_F(NotaFiscalServiceTest, ProcessoMortoEmCadaPonto)
{
    // The points in the order the send reaches them. The row must exist before the request leaves:
    // at gravada there is a row and no request, at enviada both. A request without a row is the
    // combination that must not appear.
    const struct {
        const char* ponto;
        bool linha;
        size_t pedidos;
    } casos[] = {{"antesDeGravar", false, 0}, {"gravada", true, 0}, {"enviada", true, 1}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ponto);
        db().execute(QStringLiteral("DELETE FROM nota_fiscal"));
        // The fake keeps counting across cases, so each one is measured by the difference.
        const size_t antes = fake.quantidade(Servico::autorizacao);
        NotaFiscalService::Dependencias d = deps();
        const std::string alvo = c.ponto;
        // SIGKILL cannot be handled, so no destructor, catch or rollback runs in the child; what
        // is found afterwards is what was already on disk. The target is captured by value because
        // the callback runs inside the service.
        d.ponto = [alvo](const char* p) {
            if (alvo == p) ::kill(::getpid(), SIGKILL);
        };
        // Built before the fork, so the parent knows the key that the child's row must carry.
        const NotaFiscalDto nota = nota_test::nfce(5);
        // An SQLite connection must not be carried across a fork. With it closed first, parent and
        // child each open their own.
        SQFLiteHelper::closeDb();
        const pid_t filho = ::fork();
        if (filho == 0) {
            try {
                // If the point is not reached, or emitir throws, the child leaves through _exit
                // without running the rest of the tests or the fixture's teardown, and the signal
                // check in the parent fails.
                NotaFiscalService(d).emitir(nota);
            } catch (...) {
            }
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(filho, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        EXPECT_EQ(fake.quantidade(Servico::autorizacao) - antes, c.pedidos);
        const std::vector<Row> rows = notas(false);
        ASSERT_EQ(rows.size(), c.linha ? 1u : 0u);
        if (c.linha) {
            EXPECT_EQ(rows[0].integer(u"situacao"), 9);
            EXPECT_EQ(rows[0].integer(u"is_pendente"), 1);
            // The key has to be in the row from the first write, since it is what a later query
            // needs to learn the note's fate.
            EXPECT_EQ(rows[0].text(u"chave_acesso"), nota.chaveAcesso);
            EXPECT_EQ(ultimoNfce(), 5);
        }
    }
}
