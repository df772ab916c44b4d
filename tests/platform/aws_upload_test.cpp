/*
 * Checks the signing and upload of files to S3 by a browser-style form post, first the pure text
 * and key functions, then whole uploads against a local TLS server. The fixture points the bucket
 * address at that server and adds its CA to the accepted ones; shareFiles then posts the form, and
 * the tests read the recorded request back. The signature is recomputed here with OpenSSL, apart
 * from the code under test. AwsShared is built before SetUp fills the settings, so the tests rely
 * on settings and customer number being read at the time of sharing.
 */
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/hmac.h>

#include "fake_http_server.h"
#include "platform_fakes.h"
#include "shared/aws/aws_s3.h"
#include "shared/aws/aws_settings.h"
#include "shared/aws/aws_shared.h"
#include "shared/aws/aws_signature.h"
#include "test_pki.h"
#include "work_dir_test.h"

using namespace platform_test;
using test_support::FakeHttpServer;
using test_support::ScriptedAnswer;

namespace {

const QString kAccessKey = QStringLiteral("AKIAQUELVOTESTE12345");
const QString kSecret = QStringLiteral("qUmMwKjZcViFyGbDm/9008377899+bzhnsczbcbC");

TEST(AwsSignature, SigningKeyFollowsTheVersion4Chain)
{
    // Published example of the derivation (service "iam").
    const QByteArray key = AwsSignature::signingKey(QStringLiteral("wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY"),
                                                    QStringLiteral("20120215"), QStringLiteral("us-east-1"),
                                                    QStringLiteral("iam"));
    EXPECT_EQ(key.toHex(), QByteArray("f4780e2d9f65fa895f9c67b32ce1baf0b0d8a43505a000a1a9e090d414db404d"));
}

TEST(AwsSignature, DatesScopeAndPolicyHaveTheirExactForms)
{
    // The 123 ms tell the two date forms apart: amzDate drops them and expirationText keeps them.
    // The scope then takes just the first eight characters, 20250301.
    const QDateTime now(QDate(2025, 3, 1), QTime(14, 5, 9, 123), Qt::UTC);
    const QString date = AwsSignature::amzDate(now);
    EXPECT_EQ(date, QStringLiteral("20250301T140509Z"));
    EXPECT_EQ(AwsSignature::expirationText(now), QStringLiteral("2025-03-01T14:05:09.123Z"));
    const QString scope = AwsSignature::credentialScope(date, QStringLiteral("sa-east-1"));
    EXPECT_EQ(scope, QStringLiteral("20250301/sa-east-1/s3/aws4_request"));
    const QString credential = AwsSignature::credential(kAccessKey, scope);
    // Compared byte for byte, since the signature covers the encoded policy and a change of order
    // or spacing would change it. The expiry is 900 seconds after 14:05:09.123, so 14:20:09.123,
    // and 321 becomes the upper size limit.
    EXPECT_EQ(AwsSignature::policyJson({QStringLiteral("bucket-x"), QStringLiteral("7/a.pdf"), 321, credential, date,
                                        now.addSecs(900)}),
              QByteArray(R"({"expiration":"2025-03-01T14:20:09.123Z","conditions":[{"bucket":"bucket-x"},)"
                         R"(["starts-with","$key","7/a.pdf"],["starts-with","$Content-Type",""],)"
                         R"({"acl":"bucket-owner-full-control"},["content-length-range",1,321],)"
                         R"({"x-amz-credential":"AKIAQUELVOTESTE12345/20250301/sa-east-1/s3/aws4_request"},)"
                         R"({"x-amz-algorithm":"AWS4-HMAC-SHA256"},{"x-amz-date":"20250301T140509Z"}]})"));
}

TEST(AwsShared, GeneratedNamesKeepTheDocumentNameAndAddAUuid)
{
    // The third group must start with 1, a time-based UUID. The pattern has no anchors, so the
    // length check of 36 (32 digits and 4 hyphens) below is what rules out extra characters around
    // it.
    const QRegularExpression uuid(QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-1[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}"));
    // The extension comes from the path, and the rest from the document name. Spaces and slashes
    // become underscores, so a/../b cannot add a folder to the key. Nota.pdf loses its pdf but
    // keeps the dot, which gives two dots before the UUID.
    const struct {
        const char *path, *name, *prefix, *extension;
    } cases[] = {
        {"/tmp/temp/relatorio.pdf", "Relatório de vendas", "Relatório_de_vendas.", ".pdf"},
        {"/tmp/temp/nota.pdf", "Nota.pdf", "Nota..", ".pdf"},
        {"/tmp/temp/QR Codes.zip", "QR Codes", "QR_Codes.", ".zip"},
        {"/tmp/temp/x.txt", "a/../b", "a_.._b.", ".txt"},
    };
    for (const auto& c : cases) {
        const QString name = AwsShared::generateFilename(QString::fromUtf8(c.path), QString::fromUtf8(c.name));
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(name.startsWith(QString::fromUtf8(c.prefix)));
        EXPECT_TRUE(name.endsWith(QString::fromLatin1(c.extension)));
        const qsizetype prefix = QString::fromUtf8(c.prefix).size();
        const QString middle = name.mid(prefix, name.size() - prefix - qsizetype(strlen(c.extension)));
        EXPECT_TRUE(uuid.match(middle).hasMatch() && middle.size() == 36) << middle.toStdString();
    }
}

std::string hmacHex(const std::string& key, const std::string& data)
{
    unsigned char out[32];
    unsigned int len = 0;
    HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(data.data()), data.size(), out,
         &len);
    static const char* hex = "0123456789abcdef";
    std::string s;
    // High half of the byte first: 0xf4 gives f and then 4, so 32 bytes make 64 characters.
    for (unsigned i = 0; i < len; ++i) s += {hex[out[i] >> 4], hex[out[i] & 15]};
    return s;
}

std::string hmacRaw(const std::string& key, const std::string& data)
{
    unsigned char out[32];
    unsigned int len = 0;
    HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(data.data()), data.size(), out,
         &len);
    // Built with its length because a digest may contain zero bytes, which would cut short a
    // string read up to its terminator.
    return std::string(reinterpret_cast<char*>(out), len);
}

// Hands out a copy of value at each call, so a test can change a setting after shared has been
// built.
class Settings : public IAwsStorageSettings {
public:
    AwsStorageSettings value;
    AwsStorageSettings storage() override { return value; }
};

class AwsUploadTest : public test_support::WorkDirTest {
protected:
    void SetUp() override
    {
        WorkDirTest::SetUp();
        settings.value.bucket = QStringLiteral("quelvo-teste");
        settings.value.region = QStringLiteral("sa-east-1");
        settings.value.accessKeyId = kAccessKey;
        settings.value.secretAccessKey = kSecret;
        settings.value.bucketAddress = QString::fromStdString(server.baseUrl());
        settings.value.extraCaPem = QByteArray::fromStdString(test_support::sharedCa().certPem());
        for (const char* n : {"relatorio.pdf", "b.xml", "c.xml"}) {
            files << pathOf(QString::fromLatin1(n));
            // Each file holds its own name, so contents and sizes are known: "bytes de " is 9
            // bytes and relatorio.pdf 13, which makes the 22 expected in the policy.
            writeFile(files.last(), QByteArray("bytes de ") + n);
        }
    }

    // For lookup by name only: the map loses the order of the fields, and a repeated name would
    // keep its last part. Reading a missing name with [] creates an empty part, so the comparison
    // fails without a crash.
    std::map<std::string, test_support::RecordedFormPart> partsByName(const std::vector<test_support::RecordedFormPart>& parts)
    {
        std::map<std::string, test_support::RecordedFormPart> m;
        for (const auto& p : parts) m[p.name] = p;
        return m;
    }

    FakeHttpServer server{test_support::TlsOptions{}};
    Settings settings;
    std::optional<qint64> idCliente = 4321;
    // Declared after settings and idCliente, which it uses, so it is also destroyed before them.
    // The lambda reads idCliente at each call, which lets a test clear it later.
    AwsShared shared{settings, [this] { return idCliente; }};
    QStringList files;
};

TEST_F(AwsUploadTest, PostsTheSignedFormAndReturnsTheLinkOn204)
{
    server.setDefault(ScriptedAnswer(204, "", "text/plain"));
    const auto link = shared.shareFiles({files[0]}, QStringLiteral("Relatório de vendas"));
    ASSERT_TRUE(link.has_value());
    ASSERT_EQ(server.requestCount(), 1u);
    const auto req = server.lastRequest();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.path, "/");

    const auto& parts = req.form;
    std::vector<std::string> names;
    for (const auto& p : parts) names.push_back(p.name);
    // The order counts: S3 ignores form fields that come after the file, so the file must be last.
    EXPECT_EQ(names, (std::vector<std::string>{"key", "acl", "X-Amz-Credential", "X-Amz-Algorithm", "X-Amz-Date",
                                               "Policy", "X-Amz-Signature", "Content-Type", "file"}));
    auto form = partsByName(parts);
    const std::string key = form["key"].content;
    // Tests the start of the key: the customer number as folder, then the document name up to its
    // first accented letter.
    EXPECT_EQ(key.rfind("4321/Relat", 0), 0u) << key;
    // The link carries the key percent-encoded as UTF-8, so ó becomes %C3%B3, while the slash
    // after the customer number stays as it is.
    EXPECT_EQ(*link, QString::fromStdString(server.baseUrl()) + QStringLiteral("/") +
                         QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(key), "/")));
    EXPECT_EQ(form["acl"].content, "bucket-owner-full-control");
    EXPECT_EQ(form["X-Amz-Algorithm"].content, "AWS4-HMAC-SHA256");
    EXPECT_EQ(form["Content-Type"].content, "binary/octet-stream");
    EXPECT_EQ(form["file"].filename, "relatorio.pdf");
    EXPECT_EQ(form["file"].contentType, "application/octet-stream");
    EXPECT_EQ(form["file"].content, "bytes de relatorio.pdf");

    const std::string date = form["X-Amz-Date"].content;
    // Eight digits, T, six digits and Z. The first eight are the day used in the credential and in
    // the key derivation.
    ASSERT_EQ(date.size(), 16u);
    EXPECT_EQ(form["X-Amz-Credential"].content, kAccessKey.toStdString() + "/" + date.substr(0, 8) + "/sa-east-1/s3/aws4_request");

    // The signature, recomputed with the test secret.
    std::string k = hmacRaw("AWS4" + kSecret.toStdString(), date.substr(0, 8));
    // Each step is keyed with the raw digest of the one before: day, region, service and the
    // closing text. Hex is used just for the signature itself; hex keys in between would give
    // another result.
    k = hmacRaw(hmacRaw(hmacRaw(k, "sa-east-1"), "s3"), "aws4_request");
    // What is signed is the Base64 text as it stands in the form, not the JSON decoded from it
    // below.
    EXPECT_EQ(form["X-Amz-Signature"].content, hmacHex(k, form["Policy"].content));

    const auto policy = nlohmann::json::parse(QByteArray::fromBase64(QByteArray::fromStdString(form["Policy"].content)).toStdString());
    const auto& c = policy["conditions"];
    // Checked before the conditions are read by position, which follows the order fixed in the
    // policy test above: bucket, key, content type, acl, size, credential, algorithm, date.
    ASSERT_EQ(c.size(), 8u);
    EXPECT_EQ(c[0]["bucket"], "quelvo-teste");
    EXPECT_EQ(c[1][2], key);
    EXPECT_EQ(c[4], nlohmann::json::parse(R"(["content-length-range",1,22])"));
    EXPECT_EQ(c[5]["x-amz-credential"], form["X-Amz-Credential"].content);
    EXPECT_EQ(c[7]["x-amz-date"], date);
    const QDateTime expiration = QDateTime::fromString(QString::fromStdString(policy["expiration"]), Qt::ISODateWithMs);
    const qint64 ahead = QDateTime::currentDateTimeUtc().secsTo(expiration);
    // The policy lasts 15 minutes from signing, and some time has passed since: 899 seconds left
    // is usual, and down to 841 is accepted for a slow run.
    EXPECT_GT(ahead, 14 * 60);
    EXPECT_LE(ahead, 15 * 60);
}

TEST_F(AwsUploadTest, SeveralFilesGoAsOneArchive)
{
    server.setDefault(ScriptedAnswer(204, "", "text/plain"));
    const auto link = shared.shareFiles(files, QStringLiteral("XMLs"));
    ASSERT_TRUE(link.has_value());
    ASSERT_EQ(server.requestCount(), 1u);
    auto form = partsByName(server.lastRequest().form);
    // The archive takes the title as its file name, where a single file keeps its own; the UUID
    // appears in the key and the link. PK is how a ZIP file begins.
    EXPECT_EQ(form["file"].filename, "XMLs.zip");
    EXPECT_EQ(form["file"].content.substr(0, 2), "PK");
    EXPECT_TRUE(link->endsWith(QStringLiteral(".zip")));
    EXPECT_TRUE(link->startsWith(QString::fromStdString(server.baseUrl()) + QStringLiteral("/4321/XMLs.")));
}

TEST_F(AwsUploadTest, WithoutCustomerNumberTheFileGoesToTheRoot)
{
    idCliente.reset();
    server.setDefault(ScriptedAnswer(204, "", "text/plain"));
    const auto link = shared.shareFiles({files[1]}, QStringLiteral("nota"));
    ASSERT_TRUE(link.has_value());
    const std::string key = partsByName(server.lastRequest().form)["key"].content;
    EXPECT_EQ(key.find('/'), std::string::npos) << key;
    // No encoding is needed in the expected link: the key has only letters, digits, dots and
    // hyphens, which percent-encoding leaves alone.
    EXPECT_EQ(*link, QString::fromStdString(server.baseUrl() + "/" + key));
}

TEST_F(AwsUploadTest, AnythingButA204IsNoLink)
{
    // Other success codes count as failures too. Four requests for four statuses also show that a
    // refused upload is not sent again.
    for (int status : {200, 201, 403, 500}) {
        server.setDefault(ScriptedAnswer(status, "<Error/>", "application/xml"));
        EXPECT_FALSE(shared.shareFiles({files[0]}, QStringLiteral("x")).has_value()) << status;
    }
    EXPECT_EQ(server.requestCount(), 4u);
}

TEST_F(AwsUploadTest, NothingIsSentForNoFilesOrWithoutCredentials)
{
    server.setDefault(ScriptedAnswer(204, "", "text/plain"));
    EXPECT_FALSE(shared.shareFiles({}, QStringLiteral("x")).has_value());
    settings.value.secretAccessKey.clear();
    EXPECT_FALSE(shared.shareFiles({files[0]}, QStringLiteral("x")).has_value());
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(AwsUploadTest, AnUntrustedServerIsRefused)
{
    // The server would answer 204, so a missing link can only come from the refused connection.
    // The other CA did not sign its certificate, the TLS handshake fails, and no request is
    // recorded.
    server.setDefault(ScriptedAnswer(204, "", "text/plain"));
    test_support::TestCa other("Outra CA");
    settings.value.extraCaPem = QByteArray::fromStdString(other.certPem());
    EXPECT_FALSE(shared.shareFiles({files[0]}, QStringLiteral("x")).has_value());
    EXPECT_EQ(server.requestCount(), 0u);
}

// With only the bucket set, the address is made from the bucket name and the default region.
TEST(AwsStorageSettings, DefaultAddressIsTheVirtualHostedBucket)
{
    AwsStorageSettings s;
    s.bucket = QStringLiteral("meu-bucket");
    EXPECT_EQ(s.region, QStringLiteral("sa-east-1"));
    EXPECT_EQ(s.address(), QStringLiteral("https://meu-bucket.s3.sa-east-1.amazonaws.com"));
    EXPECT_FALSE(BuiltInAwsStorageSettings().storage().hasCredentials());
}

}  // namespace
