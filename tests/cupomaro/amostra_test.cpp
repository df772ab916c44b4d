// One receipt written once against IComprovante and built by both builders.
// With CUPOMARO_AMOSTRA_DIR set, the PNG and the ESC/POS plain-text view are written there.
#include "cupomaro/src/comprovante.h"
#include "cupomaro/src/comprovante_imagem.h"
#include "escpos_decoder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include "aguardar.h"

#include <gtest/gtest.h>

using namespace cupomaro;

namespace {

// Draws a black ring on a transparent ground: a 100-pixel black disc with a 40-pixel white disc at
// its centre. The corners keep alpha 0, so both builders also get transparent pixels to handle.
QByteArray logo()
{
    QImage image(120, 120, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setBrush(Qt::black);
    painter.drawEllipse(10, 10, 100, 100);
    painter.setBrush(Qt::white);
    painter.drawEllipse(40, 40, 40, 40);
    // Painting ends before the image is encoded; save() then writes through the buffer straight
    // into data.
    painter.end();
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// The coroutine holds the builder by reference, so the caller must keep the builder alive until
// the task ends; the test does so by waiting on the task while the builder is a local. The picture
// and the QR code are awaited in place so that they are finished before the next item is added,
// and getBytes() comes last to include the cut.
QCoro::Task<QByteArray> montar(IComprovante& c)
{
    using A = ComprovanteAlignment;
    co_await c.addImage(logo(), QStringLiteral("PADARIA SÃO JOÃO DA ESQUINA LTDA\nCNPJ: 12.345.678/0001-90"));
    c.hr(QStringLiteral("="));
    c.text(QStringLiteral("CUPOM NÃO FISCAL"), {.alignment = A::center, .bold = true});
    c.text(QStringLiteral("Pedido nº 123 (balcão)"), {.alignment = A::center});
    c.hr();
    // The prices carry a no-break space, which the paper text has to turn into a plain one. The
    // amounts agree: 1,50 + 6,00 + 12,00 = 19,50, and 20,00 - 19,50 = 0,50.
    c.textLeftAndRight(QStringLiteral("2 x Pão francês"), QStringLiteral("R$\u00A01,50"));
    c.textLeftAndRight(QStringLiteral("1 x Café com leite"), QStringLiteral("R$\u00A06,00"));
    c.textLeftAndRight(QStringLiteral("1 x Pão de queijo – porção média"), QStringLiteral("R$\u00A012,00"));
    c.hr();
    c.text(QStringLiteral("TOTAL R$\u00A019,50"), {.alignment = A::right, .dobroAltura = true});
    c.textLeftAndRight(QStringLiteral("Dinheiro"), QStringLiteral("R$\u00A020,00"));
    c.textLeftAndRight(QStringLiteral("Troco"), QStringLiteral("R$\u00A00,50"));
    c.line();
    c.text(QStringLiteral("Obrigado pela preferência!"), {.alignment = A::center});
    co_await c.qrCode(QStringLiteral("https://exemplo.com.br/pedido/123"), 200);
    c.cut();
    co_return co_await c.getBytes();
}

// Does nothing when the variable is unset or empty, so an ordinary run leaves no files. The folder
// is not created here and a failed open is ignored, so a missing sample never fails the test.
void gravar(const QString& nome, const QByteArray& dados)
{
    const QString pasta = qEnvironmentVariable("CUPOMARO_AMOSTRA_DIR");
    if (pasta.isEmpty())
        return;
    QFile f(QDir(pasta).filePath(nome));
    if (f.open(QIODevice::WriteOnly))
        f.write(dados);
}

// The raster bands of a stream stacked into one picture, to look at what the printer draws.
QImage bandasComoImagem(const QByteArray& stream)
{
    QList<EscPosToken> bandas;
    int largura = 0;
    for (const EscPosToken& t : EscPosDecoder::decode(stream)) {
        if (t.kind == EscPosToken::Kind::Band) {
            bandas.append(t);
            largura = std::max(largura, t.value);
        }
    }
    // A band is 24 rows high, so three bands give 72 rows. The width is that of the widest band,
    // and the white fill leaves only the set dots to paint.
    QImage image(largura, 24 * int(bandas.size()), QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < largura; ++x)
            if (EscPosDecoder::ponto(bandas, x, y))
                image.setPixel(x, y, qRgb(0, 0, 0));
    return image;
}

}  // namespace

TEST(AmostraTest, SameReceiptOnBothBuilders)
{
    Comprovante escpos(48);
    const QByteArray bytes = aguardar(montar(escpos));
    const QString texto = EscPosDecoder::plainText(bytes);
    gravar(QStringLiteral("amostra_escpos.txt"), texto.toUtf8());
    if (!qEnvironmentVariableIsEmpty("CUPOMARO_AMOSTRA_DIR"))
        bandasComoImagem(bytes).save(QDir(qEnvironmentVariable("CUPOMARO_AMOSTRA_DIR")).filePath("amostra_escpos_bandas.png"));
    const QStringList linhas = texto.split(u'\n');
    // 16 characters on 48 columns: (48 - 16) / 2 = 16 spaces in front. In the pairs below, 15 + 7
    // characters leave 26 spaces and 32 + 8 leave 8.
    EXPECT_TRUE(linhas.contains(QStringLiteral("                CUPOM NAO FISCAL")));
    EXPECT_TRUE(linhas.contains(QStringLiteral("2 x Pao frances                          R$ 1,50")));
    EXPECT_TRUE(linhas.contains(QStringLiteral("1 x Pao de queijo - porcao media        R$ 12,00")));
    EXPECT_TRUE(linhas.contains(QString(48, u'=')));
    EXPECT_TRUE(texto.endsWith(QStringLiteral("\n\n\n\n\n--- corte ---\n")));
    EXPECT_FALSE(texto.contains(u'<')) << "no byte outside the known commands and ASCII";

    ComprovanteImagem imagem(48);
    const QByteArray png = aguardar(montar(imagem));
    gravar(QStringLiteral("amostra.png"), png);
    const QImage figura = QImage::fromData(png, "PNG");
    ASSERT_FALSE(figura.isNull());
    EXPECT_EQ(figura.width(), 400);
    // The picture opens with a blank margin one normal line high, so the sum starts there and not
    // at zero.
    int altura = ComprovanteImagem::alturaLinha(false);
    for (const QImage& s : imagem.strips())
        altura += s.height();
    EXPECT_EQ(figura.height(), altura);
}
