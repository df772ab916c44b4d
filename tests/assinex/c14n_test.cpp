#include <QCryptographicHash>

#include <gtest/gtest.h>

#include "assinex/src/assinatura_exception.h"
#include "assinex/src/c14n.h"
#include "assinex/src/signature_helper.h"
#include "signer_support.h"

namespace {

const char* const kNfe =
    "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe35\"><ide><cUF>35</cUF></ide>"
    "<vazio/><xProd>A > B&#xD;</xProd></infNFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"/></NFe>";
const char* const kNfeCanonical =
    "<infNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" Id=\"NFe35\" versao=\"4.00\"><ide><cUF>35</cUF></ide>"
    "<vazio></vazio><xProd>A &gt; B&#xD;</xProd></infNFe>";

QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const AssinaturaException& e) {
        return e.message();
    }
    return {};
}

}  // namespace

TEST(C14NTest, ElementIsCanonicalWithTheNamespacesInScope)
{
    const struct {
        const char* name;
        const char* xml;
        const char* tag;
        const char* canonical;
        const char* id;  // nullptr: none
    } cases[] = {
        // The inherited default namespace, Id before versao, an empty element as a pair, and
        // ">" and CR in text escaped as a verifier reads them; the sibling Signature is left out.
        {"infNFe below NFe", kNfe, "infNFe", kNfeCanonical, "NFe35"},
        {"the root itself, CDATA as text", "<menuFiscal b=\"2\" a=\"1\"><x/><y><![CDATA[p<q]]></y></menuFiscal>",
         "menuFiscal", "<menuFiscal a=\"1\" b=\"2\"><x></x><y>p&lt;q</y></menuFiscal>", nullptr},
        {"SignedInfo in a detached Signature",
         "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><CanonicalizationMethod Algorithm=\"a\"/>"
         "</SignedInfo><SignatureValue>x</SignatureValue></Signature>",
         "SignedInfo",
         "<SignedInfo xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><CanonicalizationMethod Algorithm=\"a\">"
         "</CanonicalizationMethod></SignedInfo>",
         nullptr},
        {"a prefixed element", "<p:evento xmlns:p=\"urn:x\"><p:infEvento Id=\"ID1\"/></p:evento>", "infEvento",
         "<p:infEvento xmlns:p=\"urn:x\" Id=\"ID1\"></p:infEvento>", "ID1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CanonicalElement e = C14N::canonalize(QByteArray(c.xml), QString::fromLatin1(c.tag));
        EXPECT_EQ(e.canonical.toStdString(), std::string(c.canonical));
        EXPECT_EQ(e.id, c.id ? std::optional<QString>(QString::fromLatin1(c.id)) : std::nullopt);
    }
}

TEST(C14NTest, ReferenceDigestsTheCanonicalElementAndNeedsItsId)
{
    const Certificate certificate = assinex_test::a1();
    const SignatureHelper nfe(QStringLiteral("infNFe"), certificate, true);
    const SignatureHelper::Reference r = nfe.reference(QByteArray(kNfe));
    EXPECT_EQ(r.digestValue.toLatin1(), QCryptographicHash::hash(kNfeCanonical, QCryptographicHash::Sha1).toBase64());
    EXPECT_EQ(r.digestValue.size(), 28);
    EXPECT_EQ(r.id, QStringLiteral("NFe35"));

    const QByteArray semId("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\"/></NFe>");
    EXPECT_EQ(errorOf([&] { nfe.reference(semId); }), QStringLiteral("O atributo \"Id\" não foi encontrado."));
    EXPECT_FALSE(SignatureHelper(QStringLiteral("infNFe"), certificate, false).reference(semId).id.has_value());

    EXPECT_EQ(errorOf([&] { SignatureHelper(QStringLiteral("infInut"), certificate, true).reference(QByteArray(kNfe)); }),
              QStringLiteral("Elemento raiz \"infInut\" não foi encontrado"));
    EXPECT_EQ(errorOf([&] { nfe.reference("<NFe><infNFe"); }), QStringLiteral("Não foi possível gerar a assinatura."));
}
