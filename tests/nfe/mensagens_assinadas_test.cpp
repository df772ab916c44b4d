/*
 * Takes the signed messages around an NFC-e through their whole life: build, validate, verify,
 * parse back into records, rebuild, and join with the authority's answer. The answers are literal
 * XML read by the same record types that would read real ones. A joined document is validated and
 * verified again, because the request's signature has to survive the move under another root. The
 * signer is handed to the sample builders and does its work when build() is called.
 */
#include <gtest/gtest.h>

#include "amostras_fiscais.h"
#include "assinex/src/assinatura_exception.h"
#include "assinex/src/signature_helper.h"
#include "fiskaro/src/evento/evento.h"
#include "fiskaro/src/inutilizacao/inut_nfe.h"
#include "fiskaro/src/retorno/ret_envi_nfe.h"
#include "fiskaro/src/xml/xml_reader.h"
#include "nfe_support.h"
#include "schema_validation.h"
#include "signer_support.h"
#include "test_pki.h"

#include <QTimeZone>

using namespace fiskaro;

namespace {

const amostras::EnderecosNfce kSpEventos{QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode"),
                                  QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica")};

// The tag is the element to be signed and has to suit the message: infEvento, infInut or infNFe. A
// wrong tag goes unnoticed here and shows when the message is built.
std::shared_ptr<const SignatureHelper> assinante(const QString& tag)
{
    return std::make_shared<SignatureHelper>(tag, assinex_test::a1(), true);
}

// The certificate from a1() has to chain up to this CA, or the verifications below would fail
// whatever the state of the documents.
QString caDoTeste() { return QString::fromStdString(test_support::sharedCa().certPem()); }

// Lists direct children in document order, so a comparison also proves that Signature comes after
// the signed element.
QStringList nomes(const XmlElement& e)
{
    QStringList out;
    for (const XmlElement& c : e.children()) out << c.name();
    return out;
}

// The messages are joined into one text, so a comparison with an empty string prints them when it
// fails.
QString erros(const QByteArray& xml, const char* xsd)
{
    return test_support::validarXmlContraXsd(xml, test_support::esquemaNfe(QString::fromLatin1(xsd))).join(QLatin1Char('\n'));
}

using amostras::cancelamento;
using amostras::kProt;

// Both placeholders are filled by a single arg() call, so digits of the key cannot be mistaken for
// another placeholder. The event type is a parameter because the answer has to fit either kind of
// cancellation.
RetEvento retornoDoEvento(const QString& chave, const QString& tp)
{
    return RetEvento::fromElement(parseXml(
        QStringLiteral("<retEvento versao=\"1.00\"><infEvento Id=\"ID135260000000777\"><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic>"
                       "<cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo><chNFe>%1</chNFe>"
                       "<tpEvento>%2</tpEvento><xEvento>Cancelamento registrado</xEvento><nSeqEvento>1</nSeqEvento>"
                       "<dhRegEvento>2026-01-15T11:30:02-03:00</dhRegEvento><nProt>135260000000777</nProt></infEvento></retEvento>")
            .arg(chave, tp)));
}

}  // namespace

// Both cancellations as sent: valid for their schemas, the signature after infEvento verifying
// against the test CA; the stored request rebuilds unchanged and pairs with its answer.
TEST(EventoAssinado, CancellationsValidateVerifyAndRebuildFromStorage)
{
    // The note is built without a signer, since nothing but its access key is used.
    const QString chave = amostras::nfce(nullptr, kSpEventos).nfe[0].infNFe->chaveAcesso();
    const struct {
        bool substituicao;
        const char* xsd;
        const char* tp;
    } casos[] = {{false, "envEventoCancNFe_v1.00.xsd", "110111"}, {true, "envEventoCancSubst_v1.00.xsd", "110112"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.xsd);
        const QByteArray enviado = toXmlBytes(cancelamento(chave, c.substituicao, assinante(QStringLiteral("infEvento"))).build());
        EXPECT_EQ(erros(enviado, c.xsd), QString());
        const XmlElement evento = *parseXml(enviado).child(QStringLiteral("evento"));
        EXPECT_EQ(nomes(evento), QStringList({"infEvento", "Signature"}));
        // The Id is "ID", the event type, the key and a two-digit sequence number. For the first
        // case that is ID, 110111, 44 digits and 01, which makes 54 characters.
        EXPECT_EQ(evento.child(QStringLiteral("infEvento"))->attribute(QStringLiteral("Id")), "ID" + QString::fromLatin1(c.tp) + chave + "01");
        QByteArray saida;
        EXPECT_EQ(nfe_test::xmlsecVerify(enviado, caDoTeste(), QStringLiteral("infEvento"), &saida), 0) << saida.toStdString();

        // No signer is given to the parsed record, so the Signature in the rebuilt bytes can come
        // only from the stored one.
        const EnvEvento guardado = parseRecord<EnvEvento>(parseXml(enviado));
        EXPECT_EQ(toXmlBytes(guardado.build()), enviado);

        ProcEventoNFe proc;
        proc.versao = QStringLiteral("1.00");
        // The pair is made from the parsed event and not from the one first built, as it would be
        // when the answer is joined to a stored request.
        proc.evento = guardado.evento[0];
        proc.retEvento = retornoDoEvento(chave, QString::fromLatin1(c.tp));
        const QByteArray distribuido = toXmlBytes(proc.build());
        EXPECT_EQ(erros(distribuido, "procEventoNFe_v1.00.xsd"), QString());
        // The event now sits under another root. Its signature holds only if infEvento still has
        // the same canonical form there.
        EXPECT_EQ(nfe_test::xmlsecVerify(distribuido, caDoTeste(), QStringLiteral("infEvento"), &saida), 0) << saida.toStdString();
    }
}

// The signer is told to sign infNFe, which a cancellation does not contain. Creating the batch
// with it succeeds, and the error comes from build().
TEST(EventoAssinado, ASigningErrorSurfacesAtBuild)
{
    const QString chave = amostras::nfce(nullptr, kSpEventos).nfe[0].infNFe->chaveAcesso();
    const EnvEvento lote = cancelamento(chave, false, assinante(QStringLiteral("infNFe")));
    EXPECT_THROW(lote.build(), AssinaturaException);
    // The second call shows that a failed build leaves nothing behind that could later be returned
    // as an unsigned batch.
    EXPECT_THROW(lote.build(), AssinaturaException);
}

// A void of three numbers of the sample series, signed, and its pair with the answer.
TEST(InutilizacaoAssinada, RequestAndProcValidateAndVerify)
{
    const InutNFe pedido = amostras::inutilizacao(assinante(QStringLiteral("infInut")));
    const QByteArray enviado = toXmlBytes(pedido.build());
    EXPECT_EQ(erros(enviado, "inutNFe_v4.00.xsd"), QString());
    EXPECT_EQ(nomes(parseXml(enviado)), QStringList({"infInut", "Signature"}));
    QByteArray saida;
    EXPECT_EQ(nfe_test::xmlsecVerify(enviado, caDoTeste(), QStringLiteral("infInut"), &saida), 0) << saida.toStdString();

    ProcInutNFe proc;
    proc.inutNFe = parseRecord<InutNFe>(parseXml(enviado));
    // The request is compared on its own before the answer is added, so a fault in parsing is told
    // apart from one in joining.
    EXPECT_EQ(toXmlBytes(proc.inutNFe.build()), enviado);
    // The range 20 to 22 includes both ends, which gives the three numbers. The year is written
    // with two digits, as 26.
    proc.retInutNFe = RetInutNFe::fromElement(parseXml(QStringLiteral(
        "<retInutNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infInut Id=\"ID135260000000009\"><tpAmb>2</tpAmb>"
        "<verAplic>SP_NFCE_PL_009_V400</verAplic><cStat>102</cStat><xMotivo>Inutilizacao de numero homologado</xMotivo><cUF>35</cUF>"
        "<ano>26</ano><CNPJ>11222333000181</CNPJ><mod>65</mod><serie>1</serie><nNFIni>20</nNFIni><nNFFin>22</nNFFin>"
        "<dhRecbto>2026-01-15T12:00:00-03:00</dhRecbto><nProt>135260000000009</nProt></infInut></retInutNFe>")));
    const QByteArray distribuido = toXmlBytes(proc.build());
    EXPECT_EQ(erros(distribuido, "procInutNFe_v4.00.xsd"), QString());
    EXPECT_EQ(nfe_test::xmlsecVerify(distribuido, caDoTeste(), QStringLiteral("infInut"), &saida), 0) << saida.toStdString();
}

// The authorised note rebuilt from what the sale stored: the batch and the return.
TEST(NFeProcAssinado, BuiltFromTheStoredNoteValidatesAndKeepsItsSignature)
{
    const QByteArray lote = toXmlBytes(amostras::nfce(std::make_shared<SignatureHelper>(QStringLiteral("infNFe"), assinex_test::a1(), true), kSpEventos).build());
    const EnviNFe guardado = parseRecord<EnviNFe>(parseXml(lote));
    const QString chave = guardado.nfe[0].infNFe->chaveAcesso();
    // The digVal is fixed text and is not computed from the note. It has to satisfy the schema,
    // while the signature check further down relies on the digest inside the note itself.
    const RetEnviNFe retorno = RetEnviNFe::fromElement(parseXml(
        QStringLiteral("<retEnviNFe versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic><cStat>104</cStat>"
                       "<xMotivo>Lote processado</xMotivo><cUF>35</cUF><dhRecbto>2026-01-15T10:00:01-03:00</dhRecbto>"
                       "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic><chNFe>%1</chNFe>"
                       "<dhRecbto>2026-01-15T10:00:01-03:00</dhRecbto><nProt>%2</nProt><digVal>q1w2e3r4t5y6u7i8o9p0a1s2d3g=</digVal>"
                       "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></retEnviNFe>")
            .arg(chave, kProt)));
    NFeProc proc;
    proc.versao = QStringLiteral("4.00");
    // The parsed note brings its stored signature along, so joining it with the protocol needs no
    // certificate.
    proc.nfe = guardado.nfe[0];
    proc.protNFe = retorno.protNFe;
    const QByteArray distribuido = toXmlBytes(proc.build());
    // Both sides are plain strings here, so a failure prints the schema messages as readable text.
    EXPECT_EQ(erros(distribuido, "procNFe_v4.00.xsd").toStdString(), "");
    QByteArray saida;
    EXPECT_EQ(nfe_test::xmlsecVerify(distribuido, caDoTeste(), QStringLiteral("infNFe"), &saida), 0) << saida.toStdString();
    // The joined document is itself put through a parse and a rebuild, so it can be kept as bytes
    // and read again without a change to note, signature or protocol.
    EXPECT_EQ(toXmlBytes(parseRecord<NFeProc>(parseXml(distribuido)).build()), distribuido);
}
