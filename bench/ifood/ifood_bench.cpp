// 200 merchant status reads through the marketplace client (settings row, bearer, answer) beside
// 200 bare libcurl GETs of the same address over one kept-alive connection, against the fake
// marketplace over HTTPS.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <curl/curl.h>

#include "fake_ifood.h"
#include "modules/integracoes/delivery/submodules/ifood/api/api_ifood.h"
#include "modules/integracoes/delivery/submodules/ifood/services/configuracao_ifood_service_local.h"
#include "shared/utils/instalacao_settings.h"

namespace {

// One iteration of either benchmark is this many reads, so a reported time divided by 200 is the
// time of one read.
constexpr int kLeituras = 200;

// What both benchmarks share: the fake server, the token, the certificate file and the saved
// settings. Members are destroyed in reverse order, so the temporary directory goes last.
struct Cenario {
    QTemporaryDir dir;
    test_support::FakeIFood fake;
    std::shared_ptr<ConfiguracaoIFoodService> service;
    std::string token;
    QString caPath;

    Cenario()
    {
        // The directory changes before the settings are reloaded, so that relative paths from here
        // on resolve inside the temporary directory.
        QDir::setCurrent(dir.path());
        InstalacaoSettings::reload();
        caPath = dir.filePath(QStringLiteral("ca.pem"));
        QFile f(caPath);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray::fromStdString(fake.caPem()));
        // Closing flushes the certificate to disk before its path is handed to the settings and to
        // libcurl.
        f.close();
        InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), caPath);
        // Set before the service and the client exist, so that neither can start out with another
        // address.
        qputenv("IFOOD_API_URL", QByteArray::fromStdString(fake.baseUrl()));
        fake.addMerchant({"m-1", "Pizzaria Boa", "Boa Ltda", {}, {}});
        const auto par = fake.emitirTokens();
        // The same access token is kept for the raw requests and saved for the client, so both
        // sides present the same bearer.
        token = par.accessToken;
        service = std::make_shared<ConfiguracaoIFoodService>();
        ConfiguracaoIFoodDto d;
        d.iFoodHabilitado = true;
        d.accessToken = QString::fromStdString(par.accessToken);
        d.refreshToken = QString::fromStdString(par.refreshToken);
        d.merchantId = QStringLiteral("m-1");
        service->saveOrUpdate(d);
    }
};

// Built on the first call, which comes from a running benchmark and so after main has made the
// QCoreApplication. A plain global would be constructed before it.
Cenario& cenario()
{
    static Cenario c;
    return c;
}

// libcurl may deliver an answer in several pieces, hence the append. Returning anything but the
// full byte count would make it abort the transfer.
size_t guardar(char* data, size_t size, size_t n, void* body)
{
    static_cast<std::string*>(body)->append(data, size * n);
    return size * n;
}

void BM_Status200_Raw(benchmark::State& state)
{
    Cenario& c = cenario();
    const std::string url = c.fake.baseUrl() + "/merchant/v1.0/merchants/m-1/status";
    const std::string auth = "Authorization: Bearer " + c.token;
    const QByteArray ca = c.caPath.toUtf8();
    for (auto _ : state) {
        // The handle keeps its connection between requests, so an iteration pays for one connect
        // and TLS handshake and the remaining reads reuse it. Cleaning up the handle closes that
        // connection.
        CURL* curl = curl_easy_init();
        curl_slist* h = curl_slist_append(nullptr, auth.c_str());
        std::string body;
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, h);
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
        // The same request as the client's: every encoding libcurl can decode is offered.
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, guardar);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        for (int i = 0; i < kLeituras; ++i) {
            // Emptied, not replaced: CURLOPT_WRITEDATA still points at this string.
            body.clear();
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("curl failed");
        }
        // libcurl does not copy the header list, so it is freed only after the last request.
        curl_slist_free_all(h);
        curl_easy_cleanup(curl);
    }
}
// Wall-clock time, since most of a read is spent waiting and CPU time would miss that.
BENCHMARK(BM_Status200_Raw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Status200_Execute(benchmark::State& state)
{
    Cenario& c = cenario();
    // Made once outside the loop, so its construction is not timed, while each execute call is.
    const ApiIFood api(c.service);
    ApiIFoodRequest r;
    r.path = QStringLiteral("/merchant/v1.0/merchants/:merchantId/status");
    // With the variable filled in, the path is /merchant/v1.0/merchants/m-1/status, the address
    // the raw requests use.
    r.pathVariables = {{QStringLiteral(":merchantId"), QStringLiteral("m-1")}};
    for (auto _ : state)
        for (int i = 0; i < kLeituras; ++i) benchmark::DoNotOptimize(api.execute(r));
}
BENCHMARK(BM_Status200_Execute)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
