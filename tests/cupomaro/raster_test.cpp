// Raster bands: padding to 24 rows, dot packing, what counts as a dot, the width limit.
#include "cupomaro/src/comprovante_interface.h"
#include "cupomaro/src/comprovante_raster.h"
#include "escpos_decoder.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace cupomaro;

namespace {

QByteArray rasterBytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

}  // namespace

TEST(RasterTest, HeightIsPaddedToWholeBands)
{
    // A whole empty band is added when the height already divides by 24.
    const std::pair<int, int> casos[] = {{1, 1}, {23, 1}, {24, 2}, {96, 5}, {200, 9}, {216, 10}};
    for (auto [altura, faixas] : casos) {
        SCOPED_TRACE(altura);
        QImage image(7, altura, QImage::Format_RGB32);
        image.fill(Qt::black);
        const QByteArray bytes = faixasRaster(image, ImpressoraConfig());
        const QList<EscPosToken> tokens = EscPosDecoder::decode(bytes);
        ASSERT_EQ(tokens.size(), faixas);
        for (const EscPosToken& t : tokens) {
            EXPECT_EQ(t.kind, EscPosToken::Kind::Band);
            EXPECT_EQ(t.value, 7);
        }
        // Every dot of the picture set, none of the padding.
        EXPECT_TRUE(EscPosDecoder::ponto(tokens, 6, altura - 1));
        EXPECT_FALSE(EscPosDecoder::ponto(tokens, 6, altura));
        EXPECT_EQ(bytes.size(), faixas * (3 + 2 + 1 + 2 + 21 + 1 + 2));
    }
}

TEST(RasterTest, BandBytesTopDotFirst)
{
    QImage image(2, 10, QImage::Format_ARGB32);
    image.fill(Qt::white);
    image.setPixel(0, 0, qRgb(0, 0, 0));
    image.setPixel(0, 1, qRgb(128, 128, 128));   // lighter than middle grey: no dot
    image.setPixel(0, 2, qRgb(127, 127, 127));   // darker: dot
    image.setPixel(1, 0, qRgba(0, 0, 0, 0));     // transparent black counts as white
    image.setPixel(1, 9, qRgb(200, 0, 0));       // red, luminance about 60: dot
    image.setPixel(1, 7, qRgba(0, 0, 0, 255));
    const QByteArray esperado = rasterBytes({27, 51, 16, 27, 42, 33, 2, 0,
                                   0xA0, 0x00, 0x00,   // column 0: rows 0 and 2
                                   0x01, 0x40, 0x00,   // column 1: rows 7 and 9
                                   10, 27, 50});
    EXPECT_EQ(faixasRaster(image, ImpressoraConfig()), esperado);

    // modo1: its mode byte, no LF after the band.
    const QByteArray modo1 = faixasRaster(image, ImpressoraConfig(1));
    EXPECT_EQ(modo1, rasterBytes({27, 51, 16, 27, 42, 51, 2, 0, 0xA0, 0, 0, 0x01, 0x40, 0, 27, 50}));
}

TEST(RasterTest, WidthBeyondTwoBytesIsRefused)
{
    QImage larga(65535, 1, QImage::Format_RGB32);
    larga.fill(Qt::white);
    const QByteArray bytes = faixasRaster(larga, ImpressoraConfig());
    EXPECT_EQ(bytes.mid(6, 2), rasterBytes({0xFF, 0xFF}));

    QImage demais(65536, 1, QImage::Format_RGB32);
    demais.fill(Qt::white);
    try {
        faixasRaster(demais, ImpressoraConfig());
        FAIL() << "65,536 dots do not fit the width field";
    } catch (const ComprovanteException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Number too large. Can only output up to 8388608 in 2 bytes"));
    }
}
