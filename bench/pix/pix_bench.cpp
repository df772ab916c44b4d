// The QR-code dialog of a sale with ten PIX payments (payloads, QR images, the pages, the first
// drawn) against libqrencode and a painter drawing the same ten codes and amounts; the balance of
// the digital account through its service against a bare libcurl GET of the same fake.
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <qrencode.h>

#include "fake_conta_digital.h"
#include "modules/administrativo/config_conta_digital/services/conta_digital_config_service.h"
#include "modules/administrativo/pix_config/components/qr_code_pix_dialog.h"
#include "modules/administrativo/pix_config/pix_config_controller.h"
#include "shared/components/app_theme.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// A phone key with brackets and a space, and names with accents, so the payload is built from text
// that is not plain digits and ASCII.
PixConfigDto config()
{
    PixConfigDto d;
    d.caixaHabilitado = true;
    d.tipoChave = EnumTipoChave::telefone;
    d.chavePix = QStringLiteral("(11) 987654321");
    d.titularConta = QStringLiteral("João Confeitaria");
    d.cidade = QStringLiteral("Florianópolis");
    return d;
}

// Ten different amounts, 5.25 to 14.25 in steps of 1, so the ten codes carry different texts.
std::vector<double> valores()
{
    std::vector<double> v;
    for (int i = 0; i < 10; ++i) v.push_back(5.25 + i);
    return v;
}

void BM_QrCodePixDialog10(benchmark::State& state)
{
    QWidget janela;
    janela.resize(1280, 720);
    janela.show();
    // Created once without its two dependencies and shared by all the dialogs, so just the
    // dialog's own work is repeated.
    auto controller = std::make_shared<PixConfigController>(nullptr, nullptr);
    const std::vector<double> v = valores();
    for (auto _ : state) {
        auto* d = new QrCodePixDialog(&janela, config(), v, QStringLiteral("VENDA"), controller, {});
        // The cast makes name lookup choose QWidget::show(), whatever show the dialog class may
        // declare itself.
        static_cast<QWidget*>(d)->show();
        // Forces the layout and the paint of the visible page inside the timed part.
        QImage img = d->grab().toImage();
        benchmark::DoNotOptimize(img.bits());
        // The dialog is finished first and then deleted, so the window has no leftover child when
        // the next iteration opens one.
        d->closeWith(true);
        delete d;
    }
}
BENCHMARK(BM_QrCodePixDialog10)->Unit(benchmark::kMillisecond);

// The same ten texts made into codes by libqrencode and drawn with their amounts: the floor.
void BM_QrCodePixDialog10_QrencodePintura(benchmark::State& state)
{
    const std::vector<double> v = valores();
    std::vector<QByteArray> textos;
    // The payload texts are made before the loop, so this floor covers encoding and drawing but
    // not building the texts.
    for (double x : v) textos.push_back(QrCodePix::payload(config(), x, QStringLiteral("VENDA")).toUtf8());
    for (auto _ : state) {
        // One tall image with a band of 450 pixels for each code; code i starts at y = 450 * i, so
        // i = 2 starts at 900.
        QImage img(320, 450 * 10, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        for (size_t i = 0; i < textos.size(); ++i) {
            // Version 0 lets libqrencode choose the smallest symbol that fits the text at error
            // correction level M.
            QRcode* code = QRcode_encodeString8bit(textos[i].constData(), 0, QR_ECLEVEL_M);
            // Whole pixels per module, rounded down, so the code fits in 260 pixels: a 45-module
            // code gets 260 / 45 = 5 pixels each and is 225 wide.
            const int n = code->width, cel = 260 / n, y0 = int(i) * 450;
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            // data holds one byte per module, row by row. Bit 0 says whether the module is dark;
            // the other bits are flags, so they are masked off.
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    if (code->data[y * n + x] & 1) p.drawRect(30 + x * cel, y0 + y * cel, cel, cel);
            QRcode_free(code);
            p.setPen(Qt::black);
            // At y0 + 300 the amount sits below the code, which ends at y0 + 260 at the latest.
            p.drawText(QRect(0, y0 + 300, 320, 40), Qt::AlignCenter, DoubleExtension::money(v[i]));
        }
        // The painter must let go of the image before its pixels are read.
        p.end();
        benchmark::DoNotOptimize(img.bits());
    }
}
BENCHMARK(BM_QrCodePixDialog10_QrencodePintura)->Unit(benchmark::kMillisecond);

// The fake server starts on the first call and lives until exit. The second static runs its set-up
// once: the accepted token, the balance to answer, and the environment variable holding the
// server's address.
test_support::FakeContaDigital& fake()
{
    static test_support::FakeContaDigital f;
    static const bool pronto = [] {
        f.aceitarToken("tok-bancada");
        f.saldo("12.5", "\"3.4\"");
        qputenv("CONTA_DIGITAL_URL", QByteArray::fromStdString(f.url()));
        return true;
    }();
    (void)pronto;
    return f;
}

void BM_ContaDigitalSaldo(benchmark::State& state)
{
    // Called for its side effect: the address has to be in the environment before the service is
    // built and used.
    fake();
    ContaDigitalConfigService::Dependencias d;
    d.repository = std::make_shared<ContaDigitalConfigRepositoryLocal>();
    ContaDigitalConfigService service(std::move(d));
    for (auto _ : state) {
        const ContaDigitalSaldoDto s = service.getSaldo(QStringLiteral("tok-bancada"));
        benchmark::DoNotOptimize(s.saldoDisponivel);
    }
}
BENCHMARK(BM_ContaDigitalSaldo)->Unit(benchmark::kMicrosecond);

// libcurl may deliver a body in several pieces, so each is appended. Returning fewer bytes than
// were received would make the transfer fail.
size_t guardar(char* data, size_t size, size_t n, void* body)
{
    static_cast<std::string*>(body)->append(data, size * n);
    return size * n;
}

// One bare GET with the bearer header, a new connection each, as the client opens one.
void BM_ContaDigitalSaldo_CurlGet(benchmark::State& state)
{
    // The path is joined without a separator, so it relies on the fake's URL ending in a slash.
    const std::string url = fake().url() + "api/usuario/saldo";
    for (auto _ : state) {
        CURL* curl = curl_easy_init();
        curl_slist* h = curl_slist_append(nullptr, "Authorization: Bearer tok-bancada");
        std::string body;
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, h);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, guardar);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("GET falhou");
        // libcurl does not copy the header list, so it is freed after the transfer is done.
        curl_slist_free_all(h);
        curl_easy_cleanup(curl);
        benchmark::DoNotOptimize(body.data());
    }
}
BENCHMARK(BM_ContaDigitalSaldo_CurlGet)->Unit(benchmark::kMicrosecond);

}  // namespace

// The platform is set before QApplication exists, and the theme is applied before the first widget
// is created.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppTheme::apply(CustomizacaoApp::padrao());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
