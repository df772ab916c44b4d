// Picture builder: strip heights and where text and graphics land, not the glyphs themselves.
#include "cupomaro/src/comprovante_imagem.h"

#include <QBuffer>
#include <QImage>

#include "aguardar.h"

#include <gtest/gtest.h>

using namespace cupomaro;

namespace {

// Bounds are inclusive. They start reversed so that the first dark pixel sets all four, and maxX
// stays at -1 when there is none. Check vazia() before using minX or minY, which are INT_MAX in
// that case.
struct Tinta {
    int minX = INT_MAX, maxX = -1, minY = INT_MAX, maxY = -1;
    bool vazia() const { return maxX < 0; }
};

// Extent of the dark pixels.
Tinta tinta(const QImage& image)
{
    Tinta t;
    // Converting to RGB32 gives 32 bits per pixel, which the cast of the scan line to QRgb relies
    // on. The converted copy must live as long as the line pointers.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* linha = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            // Middle grey is the limit, so the pale edge pixels of smoothed glyphs do not widen
            // the measured extent.
            if (qGray(linha[x]) < 128) {
                t.minX = std::min(t.minX, x);
                t.maxX = std::max(t.maxX, x);
                t.minY = std::min(t.minY, y);
                t.maxY = std::max(t.maxY, y);
            }
        }
    }
    return t;
}

QByteArray png(const QImage& image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// Solid black, so after scaling to 96 x 96 any pixel inside the logo must be dark, and a single
// sample at each corner is enough.
QByteArray logoPreto()
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::black);
    return png(image);
}

// Line heights are asked from the builder and not written as numbers, so the tests follow the font
// in use.
int l24() { return ComprovanteImagem::alturaLinha(false); }
int l48() { return ComprovanteImagem::alturaLinha(true); }

}  // namespace

// Each call here adds exactly one strip: line(2) is one blank strip two lines high, not two
// strips, and cut() is a blank one of five lines, the same feed the ESC/POS builder sends.
TEST(ComprovanteImagemTest, StripHeights)
{
    ASSERT_GT(l24(), 24);
    ASSERT_GT(l48(), l24());
    ComprovanteImagem c;
    c.text(QStringLiteral("Normal"));
    c.text(QStringLiteral("Alto"), {.dobroAltura = true});
    c.text(QStringLiteral("Largo"), {.dobroLargura = true});
    c.line(2);
    c.cut();
    c.hr(QStringLiteral("="));
    c.hr();
    const QList<QImage>& s = c.strips();
    ASSERT_EQ(s.size(), 7);
    // Double width alone also takes the tall line, because the picture uses the one larger font
    // for both options. The last two are the "=" rule with 16 rows and the plain one with 8.
    const int alturas[] = {l24(), l48(), l48(), 2 * l24(), 5 * l24(), 16, 8};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.at(i).width(), 400);
        EXPECT_EQ(s.at(i).height(), alturas[i]);
    }
    EXPECT_TRUE(tinta(s.at(3)).vazia());
    EXPECT_TRUE(tinta(s.at(4)).vazia());
    // This builder draws strips and has no ESC/POS stream, so bytes() stays empty even with
    // content.
    EXPECT_TRUE(c.bytes().isEmpty());
    EXPECT_EQ(c.impressoraConfig().avancoLinhaAposFaixa, false);

    // The rules: one pixel thick from x = 20 to 380, at y = 0 and y = 8 for "=".
    const QImage duplo = s.at(5);
    for (int y = 0; y < 16; ++y) {
        const bool regua = y == 0 || y == 8;
        EXPECT_EQ(qGray(duplo.pixel(20, y)) < 128, regua) << y;
        EXPECT_EQ(qGray(duplo.pixel(380, y)) < 128, regua) << y;
        EXPECT_FALSE(qGray(duplo.pixel(19, y)) < 128);
        EXPECT_FALSE(qGray(duplo.pixel(381, y)) < 128);
    }
    c.clear();
    EXPECT_TRUE(c.strips().isEmpty());
}

// The printable area runs from x = 20 to 380 on a picture 400 wide, so its middle is 200. "HEHEH"
// reads the same both ways and has an H at each end, which gives the ink equal gaps on both sides
// and lets its midpoint stand for the centre of the text.
TEST(ComprovanteImagemTest, TextPositions)
{
    ComprovanteImagem c;
    c.text(QStringLiteral("HEHEH"));
    c.text(QStringLiteral("HEHEH"), {.alignment = ComprovanteAlignment::center});
    c.text(QStringLiteral("HEHEH"), {.alignment = ComprovanteAlignment::right});
    const Tinta esquerda = tinta(c.strips().at(0));
    const Tinta centro = tinta(c.strips().at(1));
    const Tinta direita = tinta(c.strips().at(2));
    // "H" has a side bearing of a pixel or two.
    EXPECT_GE(esquerda.minX, 20);
    EXPECT_LE(esquerda.minX, 23);
    EXPECT_LE(direita.maxX, 380);
    EXPECT_GE(direita.maxX, 376);
    EXPECT_NEAR((centro.minX + centro.maxX) / 2.0, 200, 2);
    EXPECT_EQ(direita.maxX - direita.minX, esquerda.maxX - esquerda.minX);
}

// Strips are compared in pairs, pixel by pixel: each odd one is written the way its partner should
// come out. Round brackets are drawn as square ones, the bar as a hyphen, and bold looks the same
// as normal text.
TEST(ComprovanteImagemTest, SubstitutionsBoldAndPaperText)
{
    ComprovanteImagem c;
    c.text(QStringLiteral("Pedido (balcão) | mesa 3"));
    c.text(QStringLiteral("Pedido [balcao] - mesa 3"));
    c.text(QStringLiteral("Total"), {.bold = true});
    c.text(QStringLiteral("Total"));
    c.text(QStringLiteral("Nº 1 – R$\u00A05"));
    c.text(QStringLiteral("No 1 - R$ 5"));
    const QList<QImage>& s = c.strips();
    ASSERT_EQ(s.size(), 6);
    EXPECT_EQ(s.at(0), s.at(1));
    EXPECT_EQ(s.at(2), s.at(3));
    EXPECT_EQ(s.at(4), s.at(5));
}

TEST(ComprovanteImagemTest, WrappingAgainstThePrintableWidth)
{
    ComprovanteImagem c;
    const QString longo(60, u'a');
    c.text(longo);
    const int porFaixa = int(360 / ComprovanteImagem::larguraTexto(QStringLiteral("a"), false));
    // Rounded up: if an "a" were 13 pixels wide, 27 would fit in 360, and (60 + 26) / 27 gives 3
    // strips.
    const int esperadas = (60 + porFaixa - 1) / porFaixa;
    ASSERT_EQ(c.strips().size(), esperadas);
    for (const QImage& strip : c.strips()) {
        const Tinta t = tinta(strip);
        EXPECT_GE(t.minX, 20);
        EXPECT_LE(t.maxX, 380);
    }

    // Under double width a piece between 180 and 360 pixels is drawn whole, then an empty strip.
    ComprovanteImagem largo;
    QString medio;
    // Grows the text until it just passes 200 pixels, measured in the large font. This keeps the
    // case between half the printable width and all of it without a fixed number of letters.
    while (ComprovanteImagem::larguraTexto(medio, true) <= 200)
        medio += u'M';
    largo.text(medio, {.dobroLargura = true});
    ASSERT_EQ(largo.strips().size(), 2);
    EXPECT_FALSE(tinta(largo.strips().at(0)).vazia());
    EXPECT_TRUE(tinta(largo.strips().at(1)).vazia());
    EXPECT_EQ(largo.strips().at(1).height(), l48());
}

// A pair takes its height from the text() call before it: after "Grande" its strip is a tall line,
// after "Normal" a normal one. The same pair is added twice to show this carried state.
TEST(ComprovanteImagemTest, LeftAndRightPairs)
{
    ComprovanteImagem c(48);
    c.text(QStringLiteral("Grande"), {.dobroAltura = true});
    c.textLeftAndRight(QStringLiteral("Hx"), QStringLiteral("xH"));
    c.text(QStringLiteral("Normal"));
    c.textLeftAndRight(QStringLiteral("Hx"), QStringLiteral("xH"));
    const QList<QImage>& s = c.strips();
    ASSERT_EQ(s.size(), 4);
    EXPECT_EQ(s.at(1).height(), l48());
    EXPECT_EQ(s.at(3).height(), l24());
    const Tinta par = tinta(s.at(3));
    EXPECT_GE(par.minX, 20);
    EXPECT_LE(par.minX, 23);
    EXPECT_LE(par.maxX, 380);
    EXPECT_GE(par.maxX, 376);

    // Too wide for one line: the left text, then the right text ending at 380.
    ComprovanteImagem largo(48);
    // The left text fits in 360 pixels alone, which the assertion below confirms, but not together
    // with the right one. The second strip must therefore begin past x = 200: it is aligned right
    // and not continued from the left.
    largo.textLeftAndRight(QString(16, u'H'), QStringLiteral("R$ 1.000,00H"));
    ASSERT_LE(ComprovanteImagem::larguraTexto(QString(16, u'H'), false), 360);
    ASSERT_EQ(largo.strips().size(), 2);
    EXPECT_LE(tinta(largo.strips().at(0)).minX, 23);
    EXPECT_GE(tinta(largo.strips().at(1)).maxX, 376);
    EXPECT_LE(tinta(largo.strips().at(1)).maxX, 380);
    EXPECT_GT(tinta(largo.strips().at(1)).minX, 200);
}

// The code is centred and touches the top of a strip that stays 400 x 300 for both sizes: (400 -
// 200) / 2 = 100 and (400 - 280) / 2 = 60. The dark finder patterns reach three corners, so the
// extent of the ink is exactly that of the code.
TEST(ComprovanteImagemTest, QrCodeStrip)
{
    const std::pair<int, int> casos[] = {{200, 100}, {280, 60}};
    for (auto [tamanho, x] : casos) {
        SCOPED_TRACE(tamanho);
        ComprovanteImagem c;
        aguardar(c.qrCode(QStringLiteral("https://exemplo.com.br/pedido/123"), tamanho));
        ASSERT_EQ(c.strips().size(), 1);
        const QImage strip = c.strips().first();
        EXPECT_EQ(strip.size(), QSize(400, 300));
        const Tinta t = tinta(strip);
        EXPECT_EQ(t.minX, x);
        EXPECT_EQ(t.maxX, x + tamanho - 1);
        EXPECT_EQ(t.minY, 0);
        EXPECT_EQ(t.maxY, tamanho - 1);
    }
    ComprovanteImagem vazio;
    // Size zero adds no strip and throws nothing. An oversized payload does throw, and the strip
    // added before it must survive.
    aguardar(vazio.qrCode(QStringLiteral("x"), 0));
    EXPECT_TRUE(vazio.strips().isEmpty());
    vazio.text(QStringLiteral("fica"));
    EXPECT_THROW(aguardar(vazio.qrCode(QString(8000, u'x'))), ComprovanteException);
    EXPECT_EQ(vazio.strips().size(), 1);
}

TEST(ComprovanteImagemTest, LogoWithCaption)
{
    struct Caso {
        QString legenda;
        int linhasDesenhadas, yLegenda;
    };
    // The more lines are kept, the higher the caption starts: y = 40 for one, 20 for two, 8 for
    // three. Ninety letters need more than three lines, but only three are drawn. The CNPJ stays
    // on one line, and an empty caption counts as one line with no ink.
    const Caso casos[] = {
        {QString(25, u'M'), 2, 20},
        {QString(90, u'M'), 3, 8},
        {QStringLiteral("CNPJ: 12.345.678/0001-90"), 1, 40},
        {QString(), 1, 40},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.legenda.toStdString());
        ComprovanteImagem comprovante(48);
        aguardar(comprovante.addImage(logoPreto(), c.legenda));
        ASSERT_EQ(comprovante.strips().size(), 1);
        const QImage strip = comprovante.strips().first();
        // 495 pixels, wider than the 400 of the final picture; the excess is cut only when the
        // strips are stacked.
        EXPECT_EQ(strip.width(), 96 + 399);
        EXPECT_EQ(strip.height(), std::max(96, c.linhasDesenhadas * l24()) + 20);
        // Logo: 96 x 96 at the top-left corner.
        EXPECT_LT(qGray(strip.pixel(0, 0)), 128);
        EXPECT_LT(qGray(strip.pixel(95, 95)), 128);
        EXPECT_GT(qGray(strip.pixel(96, 0)), 128);
        EXPECT_GT(qGray(strip.pixel(0, 96)), 128);
        // Caption: from x = 110 + 4, from its offset down, at most the kept lines.
        const Tinta legenda = tinta(strip.copy(100, 0, strip.width() - 100, strip.height()));
        if (c.legenda.isEmpty()) {
            EXPECT_TRUE(legenda.vazia());
            continue;
        }
        EXPECT_GE(legenda.minX + 100, 114);
        EXPECT_LE(legenda.minX + 100, 117);
        EXPECT_GE(legenda.minY, c.yLegenda);
        EXPECT_LT(legenda.minY, c.yLegenda + l24() / 2);
        EXPECT_LT(legenda.maxY, c.yLegenda + c.linhasDesenhadas * l24());
        // The ink must reach into the last kept line, so a lost line fails here, while the check
        // above catches one too many.
        EXPECT_GT(legenda.maxY, c.yLegenda + (c.linhasDesenhadas - 1) * l24());
    }

    ComprovanteImagem invalido;
    aguardar(invalido.addImage(QByteArray("nada"), QStringLiteral("X")));
    EXPECT_TRUE(invalido.strips().isEmpty());
}

TEST(ComprovanteImagemTest, FinalPictureStacksStripsBelowTheMargin)
{
    // A builder with no content still gives a valid PNG: the top margin alone, all white.
    ComprovanteImagem vazio;
    const QImage branca = QImage::fromData(aguardar(vazio.getBytes()), "PNG");
    ASSERT_FALSE(branca.isNull());
    EXPECT_EQ(branca.size(), QSize(400, l24()));
    EXPECT_TRUE(tinta(branca).vazia());

    ComprovanteImagem c(48);
    c.text(QStringLiteral("HEHEH"));
    c.hr();
    aguardar(c.addImage(logoPreto(), QStringLiteral("LOJA")));
    c.text(QStringLiteral("fim"), {.alignment = ComprovanteAlignment::right});
    // The strips are kept from before the encoding, to place each one in the result and to compare
    // the count afterwards.
    const QList<QImage> strips = c.strips();
    const QImage final = QImage::fromData(aguardar(c.getBytes()), "PNG").convertToFormat(QImage::Format_RGB32);
    int altura = l24();
    for (const QImage& s : strips)
        altura += s.height();
    ASSERT_EQ(final.size(), QSize(400, altura));
    EXPECT_EQ(final, ComprovanteImagem::comporImagem(strips, l24()));
    // Each strip where it belongs; the logo strip is cut at the right edge.
    int y = l24();
    for (const QImage& s : strips) {
        const QImage parte = final.copy(0, y, 400, s.height());
        // Both sides are in RGB32 because QImage equality also compares the format. Of the 495
        // pixels of the logo strip, only the first 400 are compared.
        EXPECT_EQ(parte, s.copy(0, 0, 400, s.height()).convertToFormat(QImage::Format_RGB32));
        y += s.height();
    }
    // The builder is untouched by the encoding and can go on.
    EXPECT_EQ(c.strips().size(), strips.size());
}
