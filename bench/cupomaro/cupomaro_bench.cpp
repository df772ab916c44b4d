// Receipt layout speed. The ESC/POS builder beside a loop appending the same bytes by hand (within
// 3x, and linear from 200 to 2,000 lines); banding through scanLine beside a QImage::pixel loop (at
// least 5x faster); a 1,000-line picture receipt beside saving a blank picture of its size (1.5x).
#include "cupomaro/src/comprovante.h"
#include "cupomaro/src/comprovante_imagem.h"
#include "cupomaro/src/comprovante_raster.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

using namespace cupomaro;

namespace {

QString item(int i) { return QStringLiteral("Item %1").arg(i); }
// The cents are padded to two digits: 1 gives "R$ 1,01" and 1234 gives "R$ 234,34".
QString valor(int i) { return QStringLiteral("R$ %1,%2").arg(i % 500).arg(i % 100, 2, 10, QChar(u'0')); }

// Cycles through plain text, a left and right pair, and a rule. BM_EscPosHandLoop repeats this
// cycle by hand, so a change here must be made there too or the two stop producing the same bytes.
void escreverReceita(IComprovante& c, int linhas)
{
    for (int i = 0; i < linhas; ++i) {
        switch (i % 3) {
        case 0: c.text(item(i)); break;
        case 1: c.textLeftAndRight(item(i), valor(i)); break;
        default: c.hr(); break;
        }
    }
}

void BM_EscPosBuilder(benchmark::State& state)
{
    const int linhas = int(state.range(0));
    for (auto _ : state) {
        // A new builder on each pass, so the growth of its buffer is part of the measured time.
        Comprovante c(48);
        escreverReceita(c, linhas);
        benchmark::DoNotOptimize(c.bytes());
    }
    // Gives the line count to the library, which fits the times of 200 and 2,000 lines to a
    // straight line.
    state.SetComplexityN(linhas);
}
BENCHMARK(BM_EscPosBuilder)->Arg(200)->Arg(2000)->Complexity(benchmark::oN);

// The same bytes, written for this one layout.
void BM_EscPosHandLoop(benchmark::State& state)
{
    const int linhas = int(state.range(0));
    // The length is explicit because the last byte is zero; read as a C string, the sequence would
    // lose it.
    const QByteArray reset("\x1b\x21\x00", 3);
    const QByteArray regua = QByteArray(48, '-') + '\n' + reset;
    for (auto _ : state) {
        QByteArray out;
        // An upper bound: 48 columns, a newline and the three reset bytes make 52 per line, plus
        // two for the opening command. For 200 lines that is 10,402 bytes, so the buffer never
        // grows.
        out.reserve(linhas * 52 + 2);
        out.append("\x1b\x40", 2);
        for (int i = 0; i < linhas; ++i) {
            switch (i % 3) {
            case 0: out.append(item(i).toLatin1()).append('\n').append(reset); break;
            case 1: {
                const QByteArray e = item(i).toLatin1(), d = valor(i).toLatin1();
                // The padding fills the line to 48 columns. For i = 1, "Item 1" and "R$ 1,01" take
                // 6 and 7, leaving 35 spaces; the longest pair, at i = 1999, still leaves 30.
                out.append(e).append(48 - e.size() - d.size(), ' ').append(d).append('\n').append(reset);
                break;
            }
            default: out.append(regua); break;
            }
        }
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_EscPosHandLoop)->Arg(200)->Arg(2000);

QImage figura(int largura, int altura)
{
    QImage image(largura, altura, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is cleared first. The background stays
    // transparent, which the pixel loop below counts as white.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setBrush(Qt::black);
    for (int i = 0; i < 20; ++i)
        painter.drawRect((i * 37) % largura, (i * 53) % altura, 17, 11);
    return image;
}

void BM_BandsScanLine(benchmark::State& state)
{
    const QImage logo = figura(574, 120), qr = figura(464, 300);
    const ImpressoraConfig config;
    for (auto _ : state) {
        benchmark::DoNotOptimize(faixasRaster(logo, config));
        benchmark::DoNotOptimize(faixasRaster(qr, config));
    }
}
BENCHMARK(BM_BandsScanLine);

QByteArray bandasPorPixel(const QImage& image, const IImpressoraConfig& config)
{
    QByteArray out;
    const int w = image.width(), h = image.height();
    // One band per 24 rows plus one more: 300 rows give 13 bands, the last holding 12 real rows,
    // and 120 rows give 6, the last one blank.
    for (int k = 0; k < h / 24 + 1; ++k) {
        out.append("\x1b\x33\x10", 3).append(config.comandoImagem).append(config.modoImagem);
        // The width goes low byte first: 574 is 0x023E, sent as 3E 02.
        out.append(char(w & 0xFF)).append(char(w >> 8));
        for (int x = 0; x < w; ++x) {
            // Each column is three bytes from top to bottom, with the highest bit as the top dot.
            // Band 1, byte 2, bit 3 is row 24 + 16 + 3 = 43.
            for (int j = 0; j < 3; ++j) {
                unsigned char byte = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    const int y = k * 24 + j * 8 + bit;
                    // Rows below the picture leave their bits at zero, so the last band is padded
                    // with white.
                    if (y >= h)
                        continue;
                    const QRgb p = image.pixel(x, y);
                    // Alpha is tested first because a fully transparent pixel has grey 0 and would
                    // otherwise print black.
                    if (qAlpha(p) != 0 && qGray(p) <= 127)
                        byte |= 0x80 >> bit;
                }
                out.append(char(byte));
            }
        }
        out.append(config.comandoAvancoLinha).append("\x1b\x32", 2);
    }
    return out;
}

void BM_BandsPixelLoop(benchmark::State& state)
{
    const QImage logo = figura(574, 120), qr = figura(464, 300);
    const ImpressoraConfig config;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bandasPorPixel(logo, config));
        benchmark::DoNotOptimize(bandasPorPixel(qr, config));
    }
}
BENCHMARK(BM_BandsPixelLoop);

void BM_PictureReceipt1000(benchmark::State& state)
{
    for (auto _ : state) {
        ComprovanteImagem c(48);
        escreverReceita(c, 1000);
        // getBytes is a coroutine; waitFor blocks until it has finished, so the whole encoding is
        // timed.
        benchmark::DoNotOptimize(QCoro::waitFor(c.getBytes()));
    }
}
BENCHMARK(BM_PictureReceipt1000)->Unit(benchmark::kMillisecond);

void BM_SaveBlankPicture(benchmark::State& state)
{
    ComprovanteImagem c(48);
    escreverReceita(c, 1000);
    // Takes the height from a real 1,000-line receipt, one line plus all its strips, so that both
    // benchmarks save a picture of comparable size. This happens outside the timed loop.
    int altura = ComprovanteImagem::alturaLinha(false);
    for (const QImage& s : c.strips())
        altura += s.height();
    for (auto _ : state) {
        QImage blank(400, altura, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        blank.save(&buffer, "PNG");
        benchmark::DoNotOptimize(png);
    }
}
BENCHMARK(BM_SaveBlankPicture)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
