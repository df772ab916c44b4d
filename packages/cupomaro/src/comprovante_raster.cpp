/*
 * Computes the exact output size, allocates it once and fills it through a moving write pointer.
 * Each band carries its own line spacing, image command, width and dots, then an optional line
 * feed and the spacing reset. The commands come from the printer's configuration; the dot layout
 * is fixed at 24 rows.
 */
#include "cupomaro/src/comprovante_raster.h"

#include "cupomaro/src/comprovante_interface.h"

#include <QImage>

#include <cstring>

namespace cupomaro {

QByteArray faixasRaster(const QImage& imagem, const IImpressoraConfig& config)
{
    const int largura = imagem.width();
    const int altura = imagem.height();
    // The width goes out in two bytes, low byte first.
    if (largura > 0xFFFF)
        throw ComprovanteException(
            QStringLiteral("Number too large. Can only output up to 8388608 in 2 bytes"));

    const QImage fonte = imagem.convertToFormat(QImage::Format_ARGB32);
    // Laid on white, a pixel is a dot when its luminance 0.299 R + 0.587 G + 0.114 B is at most 127.
    auto escuro = [](QRgb p) {
        const int a = qAlpha(p);
        if (a == 0)
            return false;
        // The weights add up to 1000, so luminance is counted in thousandths and white is 255000.
        int luminancia = 299 * qRed(p) + 587 * qGreen(p) + 114 * qBlue(p);
        // Blends with white by alpha: black at alpha 128 gives 127000 and prints, at 127 it gives
        // 128000 and does not.
        if (a != 255)
            luminancia = (luminancia * a + 255000 * (255 - a)) / 255;
        return luminancia <= 127000;
    };

    const int faixas = altura / 24 + 1;
    const QByteArray lf = config.avancoLinhaAposFaixa ? config.comandoAvancoLinha : QByteArray();
    const qsizetype dadosPorFaixa = qsizetype(3) * largura;
    // Must equal what the loop writes, byte for byte: the buffer starts uninitialised and the
    // writes have no bounds check. The 3 and the last 2 are the spacing commands, the middle 2 the
    // width.
    const qsizetype porFaixa = 3 + config.comandoImagem.size() + config.modoImagem.size() + 2
        + dadosPorFaixa + lf.size() + 2;
    QByteArray out(porFaixa * faixas, Qt::Uninitialized);
    char* escrita = out.data();
    auto escrever = [&escrita](const char* dados, qsizetype n) {
        std::memcpy(escrita, dados, size_t(n));
        escrita += n;
    };
    for (int k = 0; k < faixas; ++k) {
        // ESC 3 sets the line spacing to 16 units for this band; ESC 2 at its end restores the
        // default for whatever prints next.
        escrever("\x1b\x33\x10", 3);
        escrever(config.comandoImagem.constData(), config.comandoImagem.size());
        escrever(config.modoImagem.constData(), config.modoImagem.size());
        const char largura2[2] = {char(largura & 0xFF), char((largura >> 8) & 0xFF)};
        escrever(largura2, 2);
        char* d = escrita;
        // Dots are only ORed in, so the block must start at zero; rows below the picture simply
        // stay blank.
        std::memset(d, 0, size_t(dadosPorFaixa));
        for (int linhaFaixa = 0; linhaFaixa < 24; ++linhaFaixa) {
            const int y = k * 24 + linhaFaixa;
            if (y >= altura)
                break;
            const auto* linha = reinterpret_cast<const QRgb*>(fonte.constScanLine(y));
            char* coluna = d + linhaFaixa / 8;
            // Row 10 of a band lands in the second byte of each column with mask 0x20.
            const char bit = char(0x80 >> (linhaFaixa % 8));
            for (int x = 0; x < largura; ++x, coluna += 3) {
                if (escuro(linha[x]))
                    *coluna |= bit;
            }
        }
        escrita += dadosPorFaixa;
        escrever(lf.constData(), lf.size());
        escrever("\x1b\x32", 2);
    }
    return out;
}

}  // namespace cupomaro
