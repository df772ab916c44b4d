/*
 * Tests the shared test helpers with real transfers: a scripted HTTP server, certificates made at
 * run time, a TCP listener that keeps what it receives, and a fixture with its own work folder.
 * fetch() plays the client in the server tests: it runs one libcurl transfer and returns its
 * outcome in a CurlResult, which is then compared with the script and with what the server
 * recorded. The TLS tests hand certificates to curl as PEM text in memory, so they write no
 * certificate files. The server tests build their own FakeHttpServer, so routes, queued answers
 * and the request count start afresh.
 */
#include <QDir>
#include <QFileInfo>

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "fake_http_server.h"
#include "tcp_sink.h"
#include "test_pki.h"
#include "work_dir_test.h"

using namespace test_support;

namespace {

// code and status are independent: an HTTP 500 still leaves code at CURLE_OK, because curl reports
// transport failures there, and status stays 0 when no response line arrived.
struct CurlResult {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
};

// libcurl may call this several times for one body, so it appends. Returning anything but size * n
// would abort the transfer with a write error.
size_t collect(char* data, size_t size, size_t n, void* out)
{
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

// Makes one blocking request on a fresh handle, so no connection or TLS session carries over
// between calls. With an empty caPem curl keeps its own trust store, and with a null client no
// certificate is offered. A null postBody gives a GET, while "" gives a POST of zero bytes.
CurlResult fetch(const std::string& url, const std::string& caPem = {}, const CertifiedKey* client = nullptr,
                 const char* postBody = nullptr)
{
    CurlResult r;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 5000L);
    curl_slist* headers = curl_slist_append(nullptr, "X-Teste: sim");
    // curl stores the pointer to the list and does not copy it, so the list is freed only after
    // the transfer.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (postBody) curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postBody);
    std::string certPem, keyPem;
    if (!caPem.empty()) {
        // CURL_BLOB_COPY makes curl take its own copy, which lets the blob struct go out of scope
        // before curl_easy_perform() runs.
        curl_blob blob{const_cast<char*>(caPem.data()), caPem.size(), CURL_BLOB_COPY};
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
    }
    if (client) {
        certPem = client->certPem();
        keyPem = client->keyPem();
        curl_blob cert{certPem.data(), certPem.size(), CURL_BLOB_COPY};
        curl_blob key{keyPem.data(), keyPem.size(), CURL_BLOB_COPY};
        curl_easy_setopt(curl, CURLOPT_SSLCERT_BLOB, &cert);
        curl_easy_setopt(curl, CURLOPT_SSLCERTTYPE, "PEM");
        curl_easy_setopt(curl, CURLOPT_SSLKEY_BLOB, &key);
        curl_easy_setopt(curl, CURLOPT_SSLKEYTYPE, "PEM");
    }
    r.code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return r;
}

}  // namespace

// The 500 is queued before the first request but is played to the second: the first matches its
// route and leaves the queue untouched. Once the queue is empty an unrouted path gets 404, and
// that request is counted too, hence 3.
TEST(FakeHttpServer, RecordsTheRequestAndPlaysScriptedAnswersInOrder)
{
    FakeHttpServer server;
    server.answer("POST", "/v1/venda", ScriptedAnswer(201, R"({"ok":true})"));
    server.enqueue(ScriptedAnswer(500, "falhou"));

    CurlResult first = fetch(server.baseUrl() + "/v1/venda?pagina=2&filtro=a%20b", {}, nullptr, R"({"id":1})");
    EXPECT_EQ(first.code, CURLE_OK);
    EXPECT_EQ(first.status, 201);
    EXPECT_EQ(first.body, R"({"ok":true})");

    RecordedRequest req = server.lastRequest();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.path, "/v1/venda");
    // The query is split off the path and decoded, so a%20b is recorded as "a b".
    EXPECT_EQ(req.query.find("filtro")->second, "a b");
    EXPECT_EQ(req.query.find("pagina")->second, "2");
    // The header was sent as X-Teste; looking it up in lower case shows that the case of the name
    // does not matter.
    EXPECT_EQ(req.header("x-teste"), "sim");
    EXPECT_EQ(req.body, R"({"id":1})");

    CurlResult second = fetch(server.baseUrl() + "/outra");
    EXPECT_EQ(second.status, 500);
    EXPECT_EQ(second.body, "falhou");
    CurlResult third = fetch(server.baseUrl() + "/outra");
    EXPECT_EQ(third.status, 404);
    EXPECT_EQ(server.requestCount(), 3u);
}

TEST(FakeHttpServer, AnswersAPostWithoutBody)
{
    FakeHttpServer server;
    server.answer("POST", "/v1/ping", ScriptedAnswer(204, ""));
    // "" is not a null pointer, so fetch() still sets the POST fields. A null would send a GET and
    // miss the route.
    CurlResult r = fetch(server.baseUrl() + "/v1/ping", {}, nullptr, "");
    EXPECT_EQ(r.code, CURLE_OK);
    EXPECT_EQ(r.status, 204);
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.lastRequest().method, "POST");
    EXPECT_TRUE(server.lastRequest().body.empty());
}

TEST(FakeHttpServer, DelayTriggersTheClientTimeOutAndDropBreaksTheTransfer)
{
    FakeHttpServer server;
    server.answer("GET", "/lento", ScriptedAnswer(200, "tarde", "text/plain").after(std::chrono::milliseconds(800)));
    server.answer("GET", "/cai", ScriptedAnswer(200, "nunca chega", "text/plain").dropped());

    // fetch() allows five seconds, longer than the 800 ms delay, so this transfer sets up its own
    // handle with a 300 ms limit.
    CURL* curl = curl_easy_init();
    const std::string url = server.baseUrl() + "/lento";
    std::string sink;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 300L);
    EXPECT_EQ(curl_easy_perform(curl), CURLE_OPERATION_TIMEDOUT);
    curl_easy_cleanup(curl);

    CurlResult dropped = fetch(server.baseUrl() + "/cai");
    // The exact curl code depends on how the connection breaks, so the test asks only for a
    // failure.
    EXPECT_NE(dropped.code, CURLE_OK);
    EXPECT_EQ(dropped.body.find("nunca chega"), std::string::npos);
}

TEST(FakeHttpServer, TlsVerifiesAgainstTheTestCaAndFailsAgainstAnother)
{
    FakeHttpServer server(TlsOptions{});
    server.setDefault(ScriptedAnswer(200, "seguro"));
    // rfind() with position 0 can match only at the start, which makes this a prefix check.
    ASSERT_EQ(server.baseUrl().rfind("https://127.0.0.1:", 0), 0u);

    CurlResult trusted = fetch(server.baseUrl() + "/", sharedCa().certPem());
    EXPECT_EQ(trusted.code, CURLE_OK);
    EXPECT_EQ(trusted.body, "seguro");

    TestCa other("Outra CA");
    CurlResult untrusted = fetch(server.baseUrl() + "/", other.certPem());
    EXPECT_EQ(untrusted.code, CURLE_PEER_FAILED_VERIFICATION);
    // The refused handshake never turned into an HTTP request, so only the first call is counted.
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST(FakeHttpServer, MutualTlsRequiresAClientCertificateOfTheGivenCa)
{
    TestCa clients("CA de clientes");
    FakeHttpServer server(TlsOptions{nullptr, &clients});
    server.setDefault(ScriptedAnswer(200, "autenticado"));
    const std::string ca = sharedCa().certPem();

    CertifiedKey good = clients.clientCertificate();
    EXPECT_EQ(fetch(server.baseUrl() + "/", ca, &good).body, "autenticado");

    // Under TLS 1.3 a client may finish its side of the handshake before the server's refusal
    // arrives, so the error code can vary and only success is ruled out.
    EXPECT_NE(fetch(server.baseUrl() + "/", ca).code, CURLE_OK);
    CertifiedKey stranger = TestCa("Estranha").clientCertificate();
    EXPECT_NE(fetch(server.baseUrl() + "/", ca, &stranger).code, CURLE_OK);
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST(TestPki, A1CertificateOpensWithItsPasswordOnlyAndCarriesTheCnpj)
{
    // Hands the certificate to the caller, who must free it; the key and the chain are freed here.
    // d2i_PKCS12 advances the pointer it is given, hence the local p. If decoding fails, p12 is
    // null, parsing is skipped, and the free functions accept the nulls.
    auto open = [](const std::string& der, const char* password, X509** cert) {
        const auto* p = reinterpret_cast<const unsigned char*>(der.data());
        PKCS12* p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(der.size()));
        EVP_PKEY* key = nullptr;
        STACK_OF(X509)* chain = nullptr;
        bool ok = p12 && PKCS12_parse(p12, password, &key, cert, &chain) == 1;
        EVP_PKEY_free(key);
        sk_X509_pop_free(chain, X509_free);
        PKCS12_free(p12);
        return ok;
    };

    const std::string valid = makeA1Pkcs12(sharedCa(), {});
    X509* cert = nullptr;
    ASSERT_TRUE(open(valid, "1234", &cert));
    char cn[256];
    X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, cn, sizeof cn);
    EXPECT_STREQ(cn, "EMPRESA TESTE LTDA:11222333000181");
    // X509_cmp_current_time() returns 0 on error, so the strict comparisons here and below also
    // reject a date that cannot be read.
    EXPECT_GT(X509_cmp_current_time(X509_get0_notAfter(cert)), 0);
    X509_free(cert);

    X509* ignored = nullptr;
    EXPECT_FALSE(open(valid, "errada", &ignored));

    A1Options expiredOptions;
    expiredOptions.expired = true;
    X509* old = nullptr;
    ASSERT_TRUE(open(makeA1Pkcs12(sharedCa(), expiredOptions), "1234", &old));
    EXPECT_LT(X509_cmp_current_time(X509_get0_notAfter(old)), 0);
    X509_free(old);
}

TEST(TcpSink, CapturesEveryByteSentToIt)
{
    TcpSink sink;
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(sink.port()));
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The length is given because the last of the nine bytes is a zero, at which the constructor
    // from a plain C string would stop.
    const std::string escpos("\x1b@Ola\n\x1dV\x00", 9);
    ASSERT_EQ(::write(fd, escpos.data(), escpos.size()), static_cast<ssize_t>(escpos.size()));
    ::close(fd);
    // TCP may deliver the bytes in pieces. Once the close has been seen nothing more can follow,
    // so the whole content can be compared.
    ASSERT_TRUE(sink.waitForClose());
    EXPECT_EQ(sink.bytes(), escpos);
    EXPECT_EQ(sink.connectionCount(), 1);
}

class WorkDirFixture : public WorkDirTest {};

TEST_F(WorkDirFixture, RunsInsideItsOwnFolderWithTheStandardSubfolders)
{
    // Both sides are made canonical because a temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(QFileInfo(QDir::currentPath()).canonicalFilePath(), QFileInfo(workDir()).canonicalFilePath());
    for (const char* sub : {"databases", "logs", "temp"}) EXPECT_TRUE(QDir(pathOf(QString::fromLatin1(sub))).exists());
    EXPECT_TRUE(QFileInfo::exists(assetsDir() + QStringLiteral("/load_data/municipios.csv")));
}
