#include <memory>
#include <vector>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "assinex/src/assinatura_exception.h"
#include "assinex/src/signature_helper.h"
#include "signer_support.h"

using assinex_test::a1;
using assinex_test::run;

namespace {

test_support::X509Ptr readPem(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(bytes.constData(), int(bytes.size())), BIO_free);
    return test_support::X509Ptr(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

std::vector<test_support::X509Ptr> readAllPem(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(bytes.constData(), int(bytes.size())), BIO_free);
    std::vector<test_support::X509Ptr> out;
    while (X509* x = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) out.emplace_back(x);
    return out;
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

// A modern file (AES, PBKDF2) and one made with the legacy ciphers both open and sign, and
// their texts are the forms the signature and the TLS client read.
TEST(CertificateA1Test, TextsReadBackAndBothFileKindsSign)
{
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy" : "modern");
        const Certificate c = a1(legacy);
        ASSERT_TRUE(c.rootCertBase64 && c.chainCertBase64 && c.privateKeyCertBase64);

        const QStringList lines = c.rootCertBase64->trimmed().split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 3) << "the body of the certificate stays on one line";
        EXPECT_EQ(lines[0], QStringLiteral("-----BEGIN CERTIFICATE-----"));
        EXPECT_EQ(lines[2], QStringLiteral("-----END CERTIFICATE-----"));
        EXPECT_EQ(c.rootCertBase64Clean(), lines[1]);
        const test_support::X509Ptr leaf = readPem(*c.rootCertBase64);
        ASSERT_TRUE(leaf) << "OpenSSL reads the one-line PEM";

        const auto chain = readAllPem(*c.chainCertBase64);
        ASSERT_EQ(chain.size(), 2);
        EXPECT_EQ(X509_cmp(chain[0].get(), leaf.get()), 0) << "the chain starts with the signing certificate";
        EXPECT_EQ(X509_cmp(chain[1].get(), test_support::sharedCa().root().cert.get()), 0);

        const QString key = *c.privateKeyCertBase64Clean();
        EXPECT_FALSE(key.contains(QStringLiteral("-----")));
        QByteArray der = QByteArray::fromBase64(key.toLatin1().replace('\n', ""));
        const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
        test_support::KeyPtr pkey(d2i_AutoPrivateKey(nullptr, &p, long(der.size())));
        ASSERT_TRUE(pkey);
        EXPECT_EQ(X509_check_private_key(leaf.get(), pkey.get()), 1);

        // The text signature checks out with the certificate's public key, and is the same twice.
        const SignatureHelper signer(QStringLiteral("infNFe"), c, true);
        const QString text = QStringLiteral("35240111222333000181650010000000011123456780|3|2|05|10.00|2|12345678909");
        const QString signature = signer.signText(text);
        EXPECT_EQ(signer.signText(text), signature);
        EXPECT_EQ(QByteArray::fromBase64(signature.toLatin1()).size(), 256);
        QTemporaryDir dir;
        write(dir.filePath(QStringLiteral("leaf.pem")), c.rootCertBase64->toLatin1());
        write(dir.filePath(QStringLiteral("texto")), text.toUtf8());
        write(dir.filePath(QStringLiteral("assinatura")), QByteArray::fromBase64(signature.toLatin1()));
        QByteArray out;
        ASSERT_EQ(run(QStringLiteral("openssl"), {QStringLiteral("x509"), QStringLiteral("-in"), dir.filePath(QStringLiteral("leaf.pem")),
                                                  QStringLiteral("-pubkey"), QStringLiteral("-noout"), QStringLiteral("-out"),
                                                  dir.filePath(QStringLiteral("pub.pem"))}),
                  0);
        EXPECT_EQ(run(QStringLiteral("openssl"), {QStringLiteral("dgst"), QStringLiteral("-sha1"), QStringLiteral("-verify"),
                                                  dir.filePath(QStringLiteral("pub.pem")), QStringLiteral("-signature"),
                                                  dir.filePath(QStringLiteral("assinatura")), dir.filePath(QStringLiteral("texto"))},
                      &out),
                  0)
            << out.toStdString();
    }
}

TEST(CertificateA1Test, WithoutKeyOrCertificateTextNothingIsSigned)
{
    Certificate semChave = a1();
    semChave.privateKeyCertBase64.reset();
    const SignatureHelper signer(QStringLiteral("infNFe"), semChave, true);
    try {
        signer.signText(QStringLiteral("abc"));
        ADD_FAILURE() << "signed without a key";
    } catch (const AssinaturaException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Não foi possível gerar a assinatura."));
    }
    Certificate semCertificado = a1();
    semCertificado.rootCertBase64.reset();
    EXPECT_THROW(SignatureHelper(QStringLiteral("infNFe"), semCertificado, true).x509Certificate(), AssinaturaException);
    Certificate chaveQuebrada = a1();
    chaveQuebrada.privateKeyCertBase64 = QStringLiteral("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
    EXPECT_THROW(SignatureHelper(QStringLiteral("infNFe"), chaveQuebrada, true).signText(QStringLiteral("abc")),
                 AssinaturaException);
}
