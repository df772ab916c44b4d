/*
 * Sends real requests through NFeWebService to FakeSefaz, the test server that plays the tax
 * authority, and checks the answers and what the server remembers. The fixtures give the client
 * the addresses the server reports and the CA it presents, so the server must exist before the
 * client. Helpers build signed notes, events and voids; a test sends them, sometimes after
 * scripting the next answer, and reads codes and texts out of the returned XML. Keys, numbers and
 * ranges persist between calls, so the order of requests within a test decides the codes, while
 * every test starts with a new server.
 */
#include <gtest/gtest.h>

#include "amostras_fiscais.h"
#include "assinex/src/signature_helper.h"
#include "fake_sefaz.h"
#include "fiskaro/src/distribuicao/dist_dfe_int.h"
#include "fiskaro/src/nfe/chave_acesso_nfe.h"
#include "fiskaro/src/retorno/ret_envi_nfe.h"
#include "fiskaro/src/xml/xml_reader.h"
#include "modules/nfe_web_service_configuration/nfe_web_service.h"
#include "schema_validation.h"
#include "signer_support.h"

using fiskaro::XmlElement;
using test_support::FakeSefaz;
using Servico = FakeSefaz::Servico;

namespace {

const amostras::EnderecosNfce kSpFake{QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode"),
                                  QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica")};

// The tag names the element to sign: infNFe for notes, infEvento for events, infInut for voids.
// The same test certificate also identifies the client in the TLS connection, since ws receives it
// too.
std::shared_ptr<const SignatureHelper> assinanteFake(const QString& tag)
{
    return std::make_shared<SignatureHelper>(tag, assinex_test::a1(), true);
}

class FakeSefazTest : public ::testing::Test {
protected:
    // Must stay declared before ws: members are initialised in declaration order, and the
    // initialiser of ws calls linha() and opcoes(), which read this server's addresses and CA.
    FakeSefaz sefaz;
    NFeWebService ws{assinex_test::a1(), linha(), opcoes()};

    NFeWebServiceConfigurationDto linha() const
    {
        NFeWebServiceConfigurationDto r;
        r.enderecoNfeAutorizacao = QString::fromStdString(sefaz.url(Servico::autorizacao));
        r.enderecoNfeRetAutorizacao = QString::fromStdString(sefaz.url(Servico::retAutorizacao));
        r.enderecoNfeConsulta = QString::fromStdString(sefaz.url(Servico::consultaProtocolo));
        r.enderecoNfeRecepcaoEvento = QString::fromStdString(sefaz.url(Servico::recepcaoEvento));
        r.enderecoNfeInutilizacao = QString::fromStdString(sefaz.url(Servico::inutilizacao));
        return r;
    }
    fiskaro::NFeRepositoryOpcoes opcoes() const
    {
        fiskaro::NFeRepositoryOpcoes o;
        // Without the fake's CA the client would reject the server's certificate and no request
        // would arrive.
        o.certificadosConfiaveisExtras = QByteArray::fromStdString(sefaz.caPem());
        return o;
    }
    // Returns the batch before build(), so a test can still change its fields. The signature
    // covers what build() sees; to break it, a test must edit the built XML.
    static fiskaro::EnviNFe nota(int numero, int itens = 1)
    {
        return amostras::nfceDeItens(assinanteFake(QStringLiteral("infNFe")), kSpFake, itens, numero);
    }
    // The same number under another key (another random code).
    static fiskaro::EnviNFe outraChave(int numero)
    {
        fiskaro::EnviNFe e = nota(numero);
        fiskaro::InfNFe& inf = *e.nfe[0].infNFe;
        inf.ide->cNF = QStringLiteral("87654321");
        // The key has 44 digits, the last being the check digit over the other 43. It is read
        // after cNF changes, so those 43 already hold the new code; a digit that does not match
        // would bring 253 instead of the duplicate check.
        const QString semDigito = inf.chaveAcesso().left(43);
        inf.ide->cDV = QString::number(fiskaro::calculaDigitoVerificador(semDigito));
        return e;
    }
    static QString chave(const fiskaro::EnviNFe& e) { return e.nfe[0].infNFe->chaveAcesso(); }
    // The note's code: its protocol's, or the batch's when it has none.
    static QString cStat(const XmlElement& ret)
    {
        // A processed batch has its own code at the top, such as 104, and the note's result, such
        // as 100, in protNFe/infProt. value() throws when the code is missing.
        if (const XmlElement* p = ret.child(QStringLiteral("protNFe")))
            return p->child(QStringLiteral("infProt"))->childText(QStringLiteral("cStat")).value();
        return ret.childText(QStringLiteral("cStat")).value();
    }
    static QString xMotivo(const XmlElement& ret)
    {
        if (const XmlElement* p = ret.child(QStringLiteral("protNFe")))
            return p->child(QStringLiteral("infProt"))->childText(QStringLiteral("xMotivo")).value();
        return ret.childText(QStringLiteral("xMotivo")).value();
    }
    // Valid XML gives an empty string, so comparing with QString() asserts validity and prints the
    // schema errors when it fails.
    static QString erros(const XmlElement& e, const char* xsd)
    {
        return test_support::validarXmlContraXsd(fiskaro::toXmlBytes(e), test_support::esquemaNfe(QString::fromLatin1(xsd)))
            .join(QLatin1Char('\n'));
    }
};

}  // namespace

// The fake's answers of every kind are valid for their published schemas, with the official texts.
TEST_F(FakeSefazTest, AnswersPassTheirSchemas)
{
    const fiskaro::EnviNFe n1 = nota(1);
    const XmlElement aut = ws.transmitir(n1.build());
    EXPECT_EQ(erros(aut, "retEnviNFe_v4.00.xsd"), QString());
    EXPECT_EQ(xMotivo(aut), QString::fromStdString(FakeSefaz::xMotivo(100)));

    fiskaro::EnviNFe n2 = nota(2);
    // 0 asks for asynchronous processing: the answer brings a receipt number in infRec instead of
    // the note's result.
    n2.indSinc = QStringLiteral("0");
    const XmlElement rec = ws.transmitir(n2.build());
    EXPECT_EQ(erros(rec, "retEnviNFe_v4.00.xsd"), QString());
    fiskaro::ConsReciNFe cons;
    cons.versao = QStringLiteral("4.00");
    cons.tpAmb = QStringLiteral("2");
    cons.nRec = rec.child(QStringLiteral("infRec"))->childText(QStringLiteral("nRec"));
    // The first query gets 104 with the result and the second 106, because the fake answers a
    // receipt once.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(erros(ws.consultarRetorno(cons.build()), "retConsReciNFe_v4.00.xsd"), QString());

    const QString k1 = chave(n1);
    EXPECT_EQ(erros(ws.consultar(amostras::consultaSituacao(k1).build()), "retConsSitNFe_v4.00.xsd"), QString());
    // Changes the digit at index 30, 9 to 8 and any other to 9. The key keeps its 44 digits but
    // belongs to no note, hence 217.
    EXPECT_EQ(erros(ws.consultar(amostras::consultaSituacao(k1.left(30) + (k1[30] == QLatin1Char('9') ? "8" : "9") + k1.mid(31)).build()), "retConsSitNFe_v4.00.xsd"), QString());
    for (int i = 0; i < 2; ++i)  // 135, then 573
        EXPECT_EQ(erros(*ws.evento(amostras::cancelamento(k1, false, assinanteFake(QStringLiteral("infEvento"))).build()),
                        "retEnvEvento_v1.00.xsd"),
                  QString());
    const XmlElement cancelada = ws.consultar(amostras::consultaSituacao(k1).build());
    EXPECT_EQ(cancelada.childText(QStringLiteral("cStat")), QStringLiteral("101"));
    EXPECT_EQ(erros(cancelada, "retConsSitNFe_v4.00.xsd"), QString());
    // The range 20 to 22 touches neither note 1 nor note 2, so the first request is accepted.
    for (int i = 0; i < 2; ++i)  // 102, then 563 (the same range asked again)
        EXPECT_EQ(erros(ws.inutilizar(amostras::inutilizacao(assinanteFake(QStringLiteral("infInut"))).build()), "retInutNFe_v4.00.xsd"),
                  QString());
    // The log has the note's 100 and the event's 135, not the 104 and 128 of their batches.
    // Comparing the whole list also shows that no request was lost or repeated.
    std::vector<int> codigos;
    for (const auto& r : sefaz.recebidos()) codigos.push_back(r.cStat);
    EXPECT_EQ(codigos, (std::vector<int>{100, 103, 104, 106, 100, 217, 135, 573, 101, 102, 563}));
}

// The fake keeps what it decided: numbers taken by authorised and denied notes, 539 for the same
// number under another key, 204 for the same note again; scripted denials and rejections.
TEST_F(FakeSefazTest, RemembersNumbersAndPlaysScriptedCodes)
{
    const fiskaro::EnviNFe n5 = nota(5);
    EXPECT_EQ(cStat(ws.transmitir(n5.build())), QStringLiteral("100"));
    EXPECT_EQ(cStat(ws.transmitir(n5.build())), QStringLiteral("204"));
    const fiskaro::EnviNFe outra = outraChave(5);
    ASSERT_NE(chave(outra), chave(n5));
    const XmlElement dup = ws.transmitir(outra.build());
    EXPECT_EQ(cStat(dup), QStringLiteral("539"));
    // The text must name the key that already holds number 5, not the key just sent.
    EXPECT_TRUE(xMotivo(dup).contains(chave(n5)));

    // A scripted code serves one request: note 6 gets 110, and the next request is decided from
    // memory. Its 539 shows that a denied note keeps its number.
    sefaz.roteirizar(Servico::autorizacao, FakeSefaz::Roteiro::codigo(110));
    EXPECT_EQ(cStat(ws.transmitir(nota(6).build())), QStringLiteral("110"));
    EXPECT_EQ(cStat(ws.transmitir(outraChave(6).build())), QStringLiteral("539"));
    // The numbers derive from the codes, 301 giving 11, 302 giving 12 and 999 giving 109, so these
    // notes collide neither with each other nor with 5 and 6.
    for (int c : {301, 302, 999}) {
        sefaz.roteirizar(Servico::autorizacao, FakeSefaz::Roteiro::codigo(c));
        const XmlElement r = ws.transmitir(nota(10 + c % 100).build());
        EXPECT_EQ(cStat(r), QString::number(c));
        EXPECT_EQ(xMotivo(r), QString::fromStdString(FakeSefaz::xMotivo(c)));
    }
    // Denied notes hold their numbers but do not enter this set.
    EXPECT_EQ(sefaz.chavesAutorizadas(), std::set<std::string>{chave(n5).toStdString()});
    // A void over an authorised number (the sample void takes 20 to 22) is refused.
    EXPECT_EQ(cStat(ws.transmitir(nota(21).build())), QStringLiteral("100"));
    const XmlElement inut = ws.inutilizar(amostras::inutilizacao(assinanteFake(QStringLiteral("infInut"))).build());
    // A void's code sits inside infInut, where the cStat helper does not look.
    EXPECT_EQ(inut.child(QStringLiteral("infInut"))->childText(QStringLiteral("cStat")), QStringLiteral("241"));
}

// What the authority refuses before looking at the note: a message off its schema (225), a
// signature that does not hold (297).
TEST_F(FakeSefazTest, RefusesInvalidAndTamperedMessages)
{
    XmlElement semLote = nota(20).build();
    semLote.children().erase(semLote.children().begin());  // idLote
    EXPECT_EQ(cStat(ws.transmitir(semLote)), QStringLiteral("225"));

    // A changed value after signing.
    QString texto = fiskaro::toXmlString(nota(21).build());
    // Puts a 1 before every vProd value, so 10.00 would become 110.00. That still fits the schema,
    // which lets the message get as far as the signature check.
    texto.replace(QStringLiteral("<vProd>"), QStringLiteral("<vProd>1"));
    EXPECT_EQ(cStat(ws.transmitir(fiskaro::parseXml(texto))), QStringLiteral("297"));

    // Signed as it is, but with a check digit that does not match its key.
    fiskaro::EnviNFe digito = nota(22);
    fiskaro::InfNFe& inf = *digito.nfe[0].infNFe;
    // Modulo 10 keeps a single digit, 9 becoming 0, and the result always differs from the right
    // one. build() signs afterwards, so the signature holds and the digit is what fails.
    inf.ide->cDV = QString::number((inf.ide->cDV->toInt() + 1) % 10);
    EXPECT_EQ(cStat(ws.transmitir(digito.build())), QStringLiteral("253"));
    EXPECT_TRUE(sefaz.chavesAutorizadas().empty());
}

namespace {

// The national services of the fake: the DF-e distribution and the manifestation's reception.
class FakeSefazNacionalTest : public FakeSefazTest {
protected:
    NFeWebServiceConfigurationDto nacional() const
    {
        NFeWebServiceConfigurationDto r = linha();
        r.enderecoDfeConsulta = QString::fromStdString(sefaz.url(Servico::distribuicaoDFe));
        r.enderecoDfeRecepcao = QString::fromStdString(sefaz.url(Servico::recepcaoEventoNacional));
        return r;
    }
    // The base class is constructed first, so sefaz already exists when nacional() and opcoes()
    // run.
    NFeWebService an{assinex_test::a1(), nacional(), opcoes()};

    // Hides the base's chave(EnviNFe). No test here sends a note with this key; the fake accepts
    // recipient events on it all the same.
    static QString chave() { return QStringLiteral("35260111222333000181550010000000031000000039"); }
    // ultNSU has to be 15 digits, leading zeros included; anything shorter is answered 215.
    static XmlElement distDFeInt(const QString& ultNSU)
    {
        fiskaro::DistDFeInt d;
        d.tpAmb = QStringLiteral("2");
        d.cUFAutor = QStringLiteral("35");
        d.CNPJ = amostras::kCnpj;
        d.ultNSU = ultNSU;
        return d.build();
    }
    static fiskaro::Evento evento(const QString& tipo, const QString& descricao, fiskaro::Texto xJust = std::nullopt)
    {
        fiskaro::DetEvento::Args d;
        d.xJust = xJust;
        fiskaro::InfEvento::Args a;
        // ID, the 6-digit type, the 44-digit key and 01 make 54 characters. The Id repeats
        // tpEvento and chNFe, so these must change together.
        a.Id = QStringLiteral("ID") + tipo + chave() + QStringLiteral("01");
        a.cOrgao = QStringLiteral("91");
        a.tpAmb = QStringLiteral("2");
        a.CNPJ = amostras::kCnpj;
        a.chNFe = chave();
        a.dhEvento = QDateTime::currentDateTime();
        a.tpEvento = tipo;
        a.detEvento = fiskaro::DetEvento(descricao, d);
        fiskaro::Evento::Args e;
        e.versao = QStringLiteral("1.00");
        e.infEvento = fiskaro::InfEvento(a);
        e.signatureProcessor = assinanteFake(QStringLiteral("infEvento"));
        return fiskaro::Evento(e);
    }
    static XmlElement lote(std::vector<fiskaro::Evento> eventos)
    {
        fiskaro::EnvEvento l;
        l.idLote = QStringLiteral("000000000000000");
        l.evento = std::move(eventos);
        return l.build();
    }
};

}  // namespace

TEST_F(FakeSefazNacionalTest, DistributionChecksTheRequestAndPlaysScriptedDocuments)
{
    // Nothing scripted: nothing after the NSU asked for.
    fiskaro::RetDistDFeInt r = fiskaro::RetDistDFeInt::fromElement(an.consultarDFe(distDFeInt(QStringLiteral("000000000000042"))));
    // With nothing newer, the fake returns the requested NSU as both the last and the highest.
    EXPECT_EQ(r.cStat, QStringLiteral("137"));
    EXPECT_EQ(r.ultNSU, QStringLiteral("000000000000042"));
    EXPECT_EQ(r.maxNSU, QStringLiteral("000000000000042"));

    const std::string resumo = "<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><chNFe>" + chave().toStdString() +
                               "</chNFe><tpNF>1</tpNF></resNFe>";
    // The scripted 7 and 9 are plain numbers and come back padded to 15 digits.
    sefaz.roteirizar(Servico::distribuicaoDFe, FakeSefaz::Roteiro::dfe({138, 7, 9, {{7, "resNFe_v1.01", resumo, std::nullopt}}}));
    const XmlElement ret = an.consultarDFe(distDFeInt(QStringLiteral("000000000000006")));
    EXPECT_EQ(erros(ret, "retDistDFeInt_v1.00.xsd"), QString());
    r = fiskaro::RetDistDFeInt::fromElement(ret);
    EXPECT_EQ(r.cStat, QStringLiteral("138"));
    EXPECT_EQ(r.maxNSU, QStringLiteral("000000000000009"));
    // Ends the test on a wrong count, since the lines below index the first element.
    ASSERT_EQ(r.loteDistDFeInt.docZip.size(), 1u);
    EXPECT_EQ(r.loteDistDFeInt.docZip[0].NSU, QStringLiteral("000000000000007"));
    EXPECT_EQ(r.loteDistDFeInt.docZip[0].xml, QByteArray::fromStdString(resumo));
    EXPECT_EQ(r.loteDistDFeInt.docZip[0].resNfe->chNFe, chave());

    // A request outside its schema.
    EXPECT_EQ(an.consultarDFe(distDFeInt(QStringLiteral("42"))).childText(QStringLiteral("cStat")), QStringLiteral("215"));

    // A client certificate of another CA is refused in the handshake.
    const test_support::TestCa outraCa("Outra CA");
    test_support::A1Options a1;
    const Certificate deOutraCa =
        Certificate::load(QByteArray::fromStdString(test_support::makeA1Pkcs12(outraCa, a1)), QString::fromStdString(a1.password));
    // Read before the attempt, so that the wait below is for one more refusal. The client trusts
    // the server here through opcoes(); its own certificate is what differs.
    const int antes = sefaz.handshakesRecusados();
    EXPECT_THROW(NFeWebService(deOutraCa, nacional(), opcoes()).consultarDFe(distDFeInt(QStringLiteral("000000000000000"))),
                 std::exception);
    EXPECT_TRUE(sefaz.aguardarRecusados(antes + 1));
    // Three requests reached the service, including the one answered 215; the refused handshake
    // left none.
    EXPECT_EQ(sefaz.quantidade(Servico::distribuicaoDFe), 3u);
}

TEST_F(FakeSefazNacionalTest, ReceptionValidatesEachRecipientEventAndItsSignature)
{
    // The four recipient events share one layout; 210240 carries a justification.
    const XmlElement enviado = lote({evento(QStringLiteral("210220"), QStringLiteral("Desconhecimento da Operacao")),
                                     evento(QStringLiteral("210240"), QStringLiteral("Operacao nao Realizada"),
                                            QStringLiteral("Mercadoria recusada na portaria"))});
    EXPECT_EQ(erros(enviado, "envConfRecebto_v1.00.xsd"), QString());
    fiskaro::RetEnvEvento r = fiskaro::RetEnvEvento::fromElement(an.manifestarDFe(enviado));
    EXPECT_EQ(r.cStat, QStringLiteral("128"));
    ASSERT_EQ(r.retEvento.size(), 2u);
    // 128 is the code of the batch; each event has a result of its own.
    for (const fiskaro::RetEvento& e : r.retEvento) EXPECT_EQ(e.infEvento->cStat, QStringLiteral("135"));
    EXPECT_EQ(sefaz.eventosRecebidos(), (std::vector<std::string>{"210220/" + chave().toStdString(), "210240/" + chave().toStdString()}));

    // A changed value after signing fails that event alone.
    QString texto = fiskaro::toXmlString(lote({evento(QStringLiteral("210210"), QStringLiteral("Ciencia da Operacao"))}));
    // The schema accepts 1 as well as 2, so the event passes the layout check and fails on its
    // signature.
    texto.replace(QStringLiteral("<tpAmb>2</tpAmb>"), QStringLiteral("<tpAmb>1</tpAmb>"));
    r = fiskaro::RetEnvEvento::fromElement(an.manifestarDFe(fiskaro::parseXml(texto)));
    EXPECT_EQ(r.cStat, QStringLiteral("128"));
    EXPECT_EQ(r.retEvento.at(0).infEvento->cStat, QStringLiteral("297"));

    // Outside the layout (a description of no recipient event) the batch is refused.
    r = fiskaro::RetEnvEvento::fromElement(an.manifestarDFe(lote({evento(QStringLiteral("210210"), QStringLiteral("Cancelamento"))})));
    EXPECT_EQ(r.cStat, QStringLiteral("225"));
    // The batch is refused as a whole, so there is no result per event, unlike the 297 above.
    EXPECT_TRUE(r.retEvento.empty());
}
