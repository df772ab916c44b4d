#include "cupomaro/src/comprovante_raster.h"

#include "cupomaro/src/comprovante_interface.h"

#include <QImage>

#include <vector>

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
    // One flag per pixel: laid on white, luminance 0.299 R + 0.587 G + 0.114 B at most 127.
    std::vector<unsigned char> pontos(size_t(largura) * size_t(altura));
    for (int y = 0; y < altura; ++y) {
        const auto* linha = reinterpret_cast<const QRgb*>(fonte.constScanLine(y));
        unsigned char* destino = pontos.data() + size_t(y) * largura;
        for (int x = 0; x < largura; ++x) {
            const QRgb p = linha[x];
            const int a = qAlpha(p);
            int r = qRed(p), g = qGreen(p), b = qBlue(p);
            if (a != 255) {
                r = (r * a + 255 * (255 - a)) / 255;
                g = (g * a + 255 * (255 - a)) / 255;
                b = (b * a + 255 * (255 - a)) / 255;
            }
            destino[x] = (299 * r + 587 * g + 114 * b) <= 127000 ? 1 : 0;
        }
    }

    const int faixas = altura / 24 + 1;
    const qsizetype porFaixa = 3 + config.comandoImagem.size() + config.modoImagem.size() + 2
        + qsizetype(3) * largura + (config.avancoLinhaAposFaixa ? config.comandoAvancoLinha.size() : 0)
        + 2;
    QByteArray out;
    out.reserve(porFaixa * faixas);
    QByteArray dados(qsizetype(3) * largura, '\0');
    for (int k = 0; k < faixas; ++k) {
        dados.fill('\0');
        char* d = dados.data();
        for (int linhaFaixa = 0; linhaFaixa < 24; ++linhaFaixa) {
            const int y = k * 24 + linhaFaixa;
            if (y >= altura)
                break;
            const unsigned char* origem = pontos.data() + size_t(y) * largura;
            const int byteDaColuna = linhaFaixa / 8;
            const char bit = char(0x80 >> (linhaFaixa % 8));
            for (int x = 0; x < largura; ++x) {
                if (origem[x])
                    d[3 * x + byteDaColuna] |= bit;
            }
        }
        out.append("\x1b\x33\x10", 3);
        out.append(config.comandoImagem);
        out.append(config.modoImagem);
        out.append(char(largura & 0xFF));
        out.append(char((largura >> 8) & 0xFF));
        out.append(dados);
        if (config.avancoLinhaAposFaixa)
            out.append(config.comandoAvancoLinha);
        out.append("\x1b\x32", 2);
    }
    return out;
}

}  // namespace cupomaro
