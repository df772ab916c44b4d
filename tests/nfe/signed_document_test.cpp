/*
 * Follows notes from record to signed bytes and back, with xmlsec1 as outside judge and C14N to
 * recompute the digest by hand. A batch with a signer is signed while it is built; one parsed from
 * stored bytes has no signer and writes its old signature again. The later tests look at the parts
 * separately: the access key that becomes the Id, and SignatureHelper with its placement of the
 * signature and its refusals.
 */
#include <QCryptographicHash>

#include <gtest/gtest.h>

#include "amostras_fiscais.h"
#include "assinex/src/assinatura_exception.h"
#include "assinex/src/c14n.h"
#include "assinex/src/signature_helper.h"
#include "fiskaro/src/nfe/chave_acesso_nfe.h"
#include "fiskaro/src/xml/fiskaro_exception.h"
#include "fiskaro/src/xml/xml_reader.h"
#include "nfe_support.h"
#include "signer_support.h"
#include "test_pki.h"

using namespace fiskaro;

namespace {

const amostras::EnderecosNfce kSp{QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode"),
                                  QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica")};

std::shared_ptr<const SignatureHelper> signer(bool legacy = false)
{
    // With true as the last argument the element must have an Id, which the reference then names.
    // The last test passes false to sign an element without one.
    return std::make_shared<SignatureHelper>(QStringLiteral("infNFe"), assinex_test::a1(legacy), true);
}

QString caPem() { return QString::fromStdString(test_support::sharedCa().certPem()); }

// Direct children in document order, so the comparisons check the sequence as well as the names.
std::vector<QString> childNames(const XmlElement& e)
{
    std::vector<QString> out;
    for (const XmlElement& c : e.children()) out.push_back(c.name());
    return out;
}

// Each call builds anew, so for a batch with a signer it also signs anew.
QByteArray bytesOf(const EnviNFe& lote) { return toXmlBytes(lote.build()); }

}  // namespace

// The documents as the sale will store and send them: xmlsec1 accepts their signature with the
// test CA as the only trust anchor, rejects them after one changed letter, and the stored bytes
// parse and rebuild unchanged, stored signature included.
TEST(SignedDocumentTest, NfceAndNfeVerifyAndRebuildFromStorage)
{
    // The rows cover the online and offline NFC-e and an NF-e signed from the legacy certificate
    // file. The NF-e has no QR code, hence no infNFeSupl.
    const struct {
        const char* name;
        EnviNFe lote;
        std::vector<QString> children;
    } cases[] = {
        {"NFC-e", amostras::nfce(signer(), kSp), {"infNFe", "infNFeSupl", "Signature"}},
        {"NFC-e offline", amostras::nfce(signer(), kSp, true), {"infNFe", "infNFeSupl", "Signature"}},
        {"NF-e, legacy A1 file", amostras::nfe(signer(true)), {"infNFe", "Signature"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray stored = bytesOf(c.lote);
        const XmlElement nfe = *parseXml(stored).child(QStringLiteral("NFe"));
        EXPECT_EQ(childNames(nfe), c.children);
        const QString id = *nfe.child(QStringLiteral("infNFe"))->attribute(QStringLiteral("Id"));
        EXPECT_EQ(nfe.child(QStringLiteral("Signature"))
                      ->child(QStringLiteral("SignedInfo"))
                      ->child(QStringLiteral("Reference"))
                      ->attribute(QStringLiteral("URI")),
                  QStringLiteral("#") + id);
        // The Id is "NFe" and the 44 digits of the key, 47 characters, and the reference checked
        // above is the same text behind "#".
        EXPECT_EQ(id, QStringLiteral("NFe") + c.lote.nfe[0].infNFe->chaveAcesso());

        QByteArray out;
        EXPECT_EQ(nfe_test::xmlsecVerify(stored, caPem(), QStringLiteral("infNFe"), &out), 0) << out.toStdString();
        // The second run names the element together with its namespace, so it passes only if
        // infNFe really belongs to that namespace.
        EXPECT_EQ(nfe_test::xmlsecVerify(stored, caPem(), QStringLiteral("http://www.portalfiscal.inf.br/nfe:infNFe"), &out), 0)
            << out.toStdString();
        QByteArray tampered = stored;
        tampered.replace("<xProd>CAFE TORRADO 500G</xProd>", "<xProd>CAFE TORRADO 600G</xProd>");
        // replace() does nothing when the text is not found. Without this stop, a renamed sample
        // product would leave the document intact and the next check would fail for a misleading
        // reason.
        ASSERT_NE(tampered, stored);
        EXPECT_NE(nfe_test::xmlsecVerify(tampered, caPem()), 0) << "a changed product name must break the signature";

        EnviNFe parsed;
        parsed.parse(parseXml(stored));
        // With no signer in the parsed note, the equality below proves that the signature was read
        // and written back, not made again.
        EXPECT_FALSE(parsed.nfe[0].signer);
        EXPECT_EQ(bytesOf(parsed), stored);
    }
}

// What is digested is what is stored: the blanks folded, the canonical infNFe with its namespace,
// Id before versao and empty elements as pairs; the QR code carries that digest.
TEST(SignedDocumentTest, DigestIsOverTheStoredCanonicalInfNFe)
{
    const QByteArray stored = bytesOf(amostras::nfce(signer(), kSp, true));
    EXPECT_TRUE(stored.contains("<xProd>CAFE TORRADO 500G</xProd>"));
    EXPECT_TRUE(stored.contains("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe"));

    // In the stored bytes the namespace stands on NFe and versao comes before Id. Cutting infNFe
    // out of them and hashing it would give another digest, so the canonical form has to be
    // produced first.
    const CanonicalElement canonical = C14N::canonalize(stored, QStringLiteral("infNFe"));
    EXPECT_TRUE(canonical.canonical.startsWith("<infNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" Id=\"NFe"));
    const QByteArray digest = QCryptographicHash::hash(canonical.canonical, QCryptographicHash::Sha1).toBase64();
    const XmlElement nfe = *parseXml(stored).child(QStringLiteral("NFe"));
    EXPECT_EQ(nfe.child(QStringLiteral("Signature"))
                  ->child(QStringLiteral("SignedInfo"))
                  ->child(QStringLiteral("Reference"))
                  ->childText(QStringLiteral("DigestValue")),
              QString::fromLatin1(digest));
    const QString qr = nfe.child(QStringLiteral("infNFeSupl"))->childText(QStringLiteral("qrCode")).value_or(QString());
    // mid(3) drops the letters "NFe" from the Id and leaves the key. Behind it come version 3,
    // tpAmb 2 and 05, the day of issue, which an offline code carries.
    EXPECT_TRUE(qr.startsWith(kSp.urlQrCode + QStringLiteral("?p=") + canonical.id->mid(3) + QStringLiteral("|3|2|05|")))
        << qr.toStdString();
}

TEST(SignedDocumentTest, InfNFeFixesTheCheckDigitAndRefusesABrokenKey)
{
    const EnviNFe lote = amostras::nfe(nullptr);
    const InfNFe& inf = *lote.nfe[0].infNFe;
    const QString chave = inf.chaveAcesso();
    // The slices below rely on this length, so the test stops if it is wrong.
    ASSERT_EQ(chave.size(), 44);
    // The first 20 characters are the state 35, the year and month 2601 and the 14 digits of the
    // CNPJ. The model follows at position 20.
    EXPECT_EQ(chave.left(20), QStringLiteral("35260111222333000181"));
    EXPECT_EQ(chave.mid(20, 2), QStringLiteral("55"));
    // The check digit is computed over the first 43 digits and stored as the 44th. The note's cDV
    // has to repeat it, as the next line checks.
    EXPECT_EQ(QString::number(calculaDigitoVerificador(chave.left(43))), chave.right(1));
    EXPECT_EQ(inf.ide->cDV, chave.right(1));
    // The number is taken out as nine digits with leading zeros, so note 3 reads 000000003.
    EXPECT_EQ(ChaveAcessoNFe::extract(chave).numero, QStringLiteral("000000003"));

    InfNFe::Args semCnpj;
    semCnpj.ide = *inf.ide;
    semCnpj.emitente = *inf.emitente;
    // Only the copy in the arguments loses its CNPJ, so the batch stays whole for the check at the
    // end. The constructor has to refuse, as the key cannot be formed without those 14 digits.
    semCnpj.emitente.CNPJ.reset();
    EXPECT_THROW(InfNFe{semCnpj}, FiskaroException);

    // Without a signer (a parsed document) and without a stored signature nothing is signed.
    const XmlElement unsigned_ = lote.nfe[0].build();
    EXPECT_EQ(childNames(unsigned_), std::vector<QString>{QStringLiteral("infNFe")});
}

// An element that is itself the one signed, without Id: no URI, the signature inside it. Its
// text holds ">" and a carriage return, which Canonical XML escapes, so verifiers agree.
TEST(SignedDocumentTest, SignerPlacesTheSignatureAndRefusesWhatItCannotSign)
{
    const Certificate certificate = assinex_test::a1();
    XmlElement menu(QStringLiteral("menuFiscal"));
    menu.appendText(QStringLiteral("linha"), QStringLiteral("  Total > 10\r\n  itens  "));
    // Canonical XML writes an empty element as a start and an end tag. A digest taken over the
    // short form would not verify, so the sample includes one.
    menu.append(XmlElement(QStringLiteral("vazio")));
    const XmlElement signed_ = SignatureHelper(QStringLiteral("menuFiscal"), certificate, false).sign(menu);
    EXPECT_EQ(childNames(signed_), (std::vector<QString>{QStringLiteral("linha"), QStringLiteral("vazio"), QStringLiteral("Signature")}));
    // The ends are trimmed, and the line break with the blanks after it is folded into one blank.
    EXPECT_EQ(signed_.childText(QStringLiteral("linha")), QStringLiteral("Total > 10 itens"));
    EXPECT_FALSE(signed_.child(QStringLiteral("Signature"))
                     ->child(QStringLiteral("SignedInfo"))
                     ->child(QStringLiteral("Reference"))
                     ->attribute(QStringLiteral("URI")));
    QByteArray out;
    // The signature lies inside the element it signs, so it verifies only if the digest was taken
    // without it.
    EXPECT_EQ(nfe_test::xmlsecVerify(toXmlBytes(signed_), caPem(), QStringLiteral("menuFiscal"), &out), 0) << out.toStdString();
    EXPECT_EQ(menu.children().size(), 2u) << "the element given stays unsigned";

    // Returns the message of the refusal, or an empty text when signing succeeded, so a missing
    // refusal also fails the comparison.
    const auto errorOf = [&](const QString& tag, const XmlElement& e) {
        try {
            SignatureHelper(tag, certificate, true).sign(e);
        } catch (const AssinaturaException& ex) {
            return ex.message();
        }
        return QString();
    };
    EXPECT_EQ(errorOf(QStringLiteral("infInut"), menu), QStringLiteral("Elemento raiz \"infInut\" não foi encontrado"));
    // This element was signed above with false as the last argument. The refusal here comes from
    // the true in the helper, which makes the Id compulsory.
    EXPECT_EQ(errorOf(QStringLiteral("menuFiscal"), menu), QStringLiteral("O atributo \"Id\" não foi encontrado."));
}
