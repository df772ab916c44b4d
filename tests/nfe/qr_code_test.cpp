/*
 * Pins down the QR code text that InfNFeSupl builds: version 2 hashed with the CSC, version 3 bare
 * when online and signed when offline, a stored code written again, and a version that yields
 * none. The input is a small handmade note with the few fields the code draws on, where tpEmis 1
 * stands for online and 9 for offline. Texts known beforehand are compared literally, while the
 * version 3 signature is put before openssl.
 */
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "assinex/src/signature_helper.h"
#include "fiskaro/src/nfe/inf_nfe_supl.h"
#include "fiskaro/src/xml/fiskaro_exception.h"
#include "fiskaro/src/xml/xml_reader.h"
#include "signer_support.h"

using fiskaro::InfNFeSupl;
using fiskaro::XmlElement;

namespace {

const QString kUrl = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode");
const QString kCsc = QStringLiteral("CSCTESTE0123456789");
const QString kDigest = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAA=");

// A signed NFC-e as far as the QR code reads it.
XmlElement documento(const QString& chave, const QString& tpEmis, const QString& dest)
{
    // The Id holds the key behind the letters "NFe", and the QR code has to carry the key alone.
    // The dest argument is inserted as markup, so an empty string leaves the note without a buyer.
    return fiskaro::parseXml(QStringLiteral(
        "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe%1\"><ide><tpEmis>%2</tpEmis>"
        "<dhEmi>2024-01-05T09:00:00-03:00</dhEmi><tpAmb>2</tpAmb></ide>%3<total><ICMSTot><vNF>12.50</vNF></ICMSTot>"
        "</total></infNFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference>"
        "<DigestValue>%4</DigestValue></Reference></SignedInfo></Signature></NFe>")
                                 .arg(chave, tpEmis, dest, kDigest));
}

// Requires a qrCode child, which it dereferences unchecked. The last test, where a record yields
// no code, therefore compares whole documents instead.
QString qrCodeOf(const XmlElement& supl) { return supl.child(QStringLiteral("qrCode"))->text(); }

// The record takes a pointer because a rebuild from storage has no signed document to hand over
// and passes null.
XmlElement buildFor(const InfNFeSupl& supl, const XmlElement& document) { return supl.build(&document); }

}  // namespace

// The expected hashes were computed apart from the system (SHA-1 of the parameters and the CSC).
TEST(QrCodeTest, Version2HashesTheParametersWithTheCsc)
{
    // Version 2 proves itself with the CSC and its number, so no signer is needed.
    const InfNFeSupl supl(kUrl, QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica"),
                          QStringLiteral("2"), QStringLiteral("1"), kCsc, nullptr);
    const XmlElement online = buildFor(supl, documento(QStringLiteral("35240111222333000181650010000000011123456780"),
                                                    QStringLiteral("1"), {}));
    // The parts are the key, version 2, tpAmb 2, the CSC's number 1 and the hash in upper case.
    // The CSC itself must not appear in the text.
    EXPECT_EQ(qrCodeOf(online), kUrl + QStringLiteral("?p=35240111222333000181650010000000011123456780|2|2|1|"
                                                      "DF2FC4DBE8E53E5D157721D9D71FA174A0B21D9D"));
    // As CDATA the address keeps characters such as "&" unescaped in the file.
    EXPECT_TRUE(online.child(QStringLiteral("qrCode"))->isCData());
    EXPECT_EQ(online.childText(QStringLiteral("urlChave")),
              QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica"));

    // Offline: the day of "dhEmi", the total and the digest's base64 text in hexadecimal.
    const XmlElement offline = buildFor(supl, documento(QStringLiteral("35240111222333000181650010000000019123456786"),
                                                     QStringLiteral("9"), {}));
    // The digest is encoded from its characters and not from the bytes they stand for: "A" becomes
    // 41 and the closing "=" becomes 3D. The CSC's number moves behind these fields, just before
    // the hash.
    EXPECT_EQ(qrCodeOf(offline),
              kUrl + QStringLiteral("?p=35240111222333000181650010000000019123456786|2|2|05|12.50|"
                                    "4141414141414141414141414141414141414141414141414141413D|1|"
                                    "D031A57483DE94FB34DF4FD0951DDAD7DEC11AEA"));
}

TEST(QrCodeTest, Version3SignsTheOfflineDataWithTheCertificate)
{
    const auto signer = std::make_shared<SignatureHelper>(QStringLiteral("infNFe"), assinex_test::a1(), true);
    const QString chave = QStringLiteral("35240111222333000181650010000000019123456786");
    // The first field gives the kind of buyer's document, 2 for a CPF and 1 for a CNPJ, and the
    // second its number. With both present the CNPJ wins. Without a buyer both fields are empty
    // but keep their separators, so the signature stays in the same position.
    const struct {
        const char* dest;
        const char* identificacao;  // what precedes the signature
    } cases[] = {
        {"<dest><CPF>12345678909</CPF></dest>", "|2|12345678909|"},
        {"<dest><CNPJ>11222333000181</CNPJ><CPF>12345678909</CPF></dest>", "|1|11222333000181|"},
        {"", "|||"},
    };
    // One directory serves the three rounds, because opening a file for writing empties it first
    // and openssl writes its key file anew.
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dest);
        const InfNFeSupl supl(kUrl, {}, QStringLiteral("3"), QStringLiteral("1"), kCsc, signer);
        const QString qr = qrCodeOf(buildFor(supl, documento(chave, QStringLiteral("9"), QString::fromLatin1(c.dest))));
        // The bar before the signature is not part of the signed text, so chopped(1) removes it:
        // "|2|12345678909|" leaves a text ending in "|12.50|2|12345678909". Without a buyer "|||"
        // leaves "||".
        const QString assinado = chave + QStringLiteral("|3|2|05|12.50") + QString::fromLatin1(c.identificacao).chopped(1);
        ASSERT_TRUE(qr.startsWith(kUrl + QStringLiteral("?p=") + assinado + QLatin1Char('|'))) << qr.toStdString();
        // Base64 has no "|" among its characters, so the last bar always marks where the signature
        // begins.
        const QByteArray signature = QByteArray::fromBase64(qr.mid(qr.lastIndexOf(QLatin1Char('|')) + 1).toLatin1());

        // openssl checks the signature of the text before it with the certificate's key.
        QFile texto(dir.filePath(QStringLiteral("texto"))), sig(dir.filePath(QStringLiteral("sig"))),
            cert(dir.filePath(QStringLiteral("cert.pem")));
        ASSERT_TRUE(texto.open(QIODevice::WriteOnly) && sig.open(QIODevice::WriteOnly) && cert.open(QIODevice::WriteOnly));
        texto.write(assinado.toUtf8());
        sig.write(signature);
        cert.write(assinex_test::a1().rootCertBase64->toLatin1());
        // QFile buffers its writes, so the files must be closed before another process reads them
        // by name.
        texto.close(), sig.close(), cert.close();
        // The dgst command verifies with a public key and not with a certificate, so the key is
        // extracted to its own file first.
        ASSERT_EQ(assinex_test::run(QStringLiteral("openssl"), {QStringLiteral("x509"), QStringLiteral("-in"), cert.fileName(),
                                                                QStringLiteral("-pubkey"), QStringLiteral("-noout"),
                                                                QStringLiteral("-out"), dir.filePath(QStringLiteral("pub"))}),
                  0);
        QByteArray out;
        EXPECT_EQ(assinex_test::run(QStringLiteral("openssl"),
                                    {QStringLiteral("dgst"), QStringLiteral("-sha1"), QStringLiteral("-verify"),
                                     dir.filePath(QStringLiteral("pub")), QStringLiteral("-signature"), sig.fileName(),
                                     texto.fileName()},
                                    &out),
                  0)
            << out.toStdString();
    }

    // Online needs no signature, so no signer either; offline without one is refused.
    const InfNFeSupl semAssinante(kUrl, {}, QStringLiteral("3"), QStringLiteral("1"), kCsc, nullptr);
    // The online code ends after the tpAmb: no hash, no CSC number and no signature, although a
    // CSC was given to the record.
    EXPECT_EQ(qrCodeOf(buildFor(semAssinante, documento(chave, QStringLiteral("1"), {}))),
              kUrl + QStringLiteral("?p=") + chave + QStringLiteral("|3|2"));
    // A try block is used instead of EXPECT_THROW because the message is checked as well. If
    // nothing is thrown, the line after the build reports the failure.
    try {
        buildFor(semAssinante, documento(chave, QStringLiteral("9"), {}));
        ADD_FAILURE() << "offline version 3 built without a signer";
    } catch (const fiskaro::FiskaroException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Não foi possível assinar o QR Code."));
    }
}

TEST(QrCodeTest, ParsedRecordWritesItsStoredQrCodeAgain)
{
    // The parameters after the "?" are no code that could be computed from a note, so they can
    // only come back by being copied. Their "&" and "<" also show that the CDATA section is kept.
    const QByteArray stored("<infNFeSupl><qrCode><![CDATA[https://x.gov.br/qrcode?p=1|2|3&a<b]]></qrCode>"
                            "<urlChave>https://x.gov.br/consulta</urlChave></infNFeSupl>");
    InfNFeSupl parsed;
    parsed.parse(fiskaro::parseXml(stored));
    // The address is what stands before the "?".
    EXPECT_EQ(parsed.urlQrCode, QStringLiteral("https://x.gov.br/qrcode"));
    EXPECT_EQ(fiskaro::toXmlBytes(parsed.build(nullptr)), stored) << "nothing is recomputed";

    // Another version writes no QR code at all.
    const InfNFeSupl outra(kUrl, QStringLiteral("u"), QStringLiteral("1"), QStringLiteral("1"), kCsc, nullptr);
    // The version here is "1". The element is still written with its urlChave, and the missing
    // document does no harm since no code is computed.
    EXPECT_EQ(fiskaro::toXmlBytes(outra.build(nullptr)), QByteArray("<infNFeSupl><urlChave>u</urlChave></infNFeSupl>"));
}
