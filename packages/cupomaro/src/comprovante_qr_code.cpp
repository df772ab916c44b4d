/*
 * Encodes the text with libqrencode, paints the modules at the requested pixel size, sets that
 * square against the right edge of a paper-wide canvas and turns the canvas into raster bands. The
 * constructor only stores its arguments, so an encoding failure is thrown from canvas() or
 * bytes(). A size of zero or less travels through as a null picture and ends as no bytes.
 */
#include "cupomaro/src/comprovante_qr_code.h"

#include "cupomaro/src/comprovante_interface.h"
#include "cupomaro/src/comprovante_logo.h"
#include "cupomaro/src/comprovante_raster.h"

#include <QPainter>

#include <qrencode.h>

#include <cerrno>
#include <cmath>
#include <memory>

namespace cupomaro {

ComprovanteQrCode::ComprovanteQrCode(const QString& conteudo, int sizeQrCode, int numeroColunas,
                                     const IImpressoraConfig& config)
    : m_conteudo(conteudo), m_tamanho(sizeQrCode),
      m_mm(ComprovanteLogo::larguraPapelMm(numeroColunas)), m_config(config)
{
}

QImage ComprovanteQrCode::renderizar(const QString& conteudo, int tamanho)
{
    const QByteArray dados = conteudo.toUtf8();
    // Cleared first, since a stale ERANGE from an earlier call would pick the wrong message below.
    errno = 0;
    std::unique_ptr<QRcode, decltype(&QRcode_free)> qr(
        QRcode_encodeString(dados.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
    if (!qr) {
        if (errno == ERANGE)
            throw ComprovanteException(
                QStringLiteral("O conteúdo do QR Code é grande demais (%1 bytes).").arg(dados.size()));
        throw ComprovanteException(QStringLiteral("Conteúdo inválido para o QR Code."));
    }
    // Tested after encoding, so a payload that does not fit throws even when no picture is wanted.
    if (tamanho <= 0)
        return {};

    const int modulos = qr->width;
    QImage imagem(tamanho, tamanho, QImage::Format_ARGB32);
    imagem.fill(Qt::transparent);
    // Module edges at floor(i * S / m): every module square, no gaps between them.
    auto borda = [&](int i) { return int(qint64(i) * tamanho / modulos); };
    for (int my = 0; my < modulos; ++my) {
        // With 21 modules in 280 pixels the edges fall at 0, 13, 26 and 40, so neighbouring
        // modules may differ by one pixel.
        const int y0 = borda(my), y1 = borda(my + 1);
        for (int mx = 0; mx < modulos; ++mx) {
            // In libqrencode's data only the lowest bit is the colour; the others describe the
            // module's role.
            if (!(qr->data[my * modulos + mx] & 1))
                continue;
            const int x0 = borda(mx), x1 = borda(mx + 1);
            for (int y = y0; y < y1; ++y) {
                auto* linha = reinterpret_cast<QRgb*>(imagem.scanLine(y));
                for (int x = x0; x < x1; ++x)
                    linha[x] = 0xFF000000u;
            }
        }
    }
    return imagem;
}

QImage ComprovanteQrCode::canvas() const
{
    const QImage qr = renderizar(m_conteudo, m_tamanho);
    if (qr.isNull())
        return {};
    // 80 mm gives 464 pixels and 58 mm gives 336, so a code of 280 starts at x = 184 or 56.
    const int largura = int(std::floor(m_mm * 5.8));
    QImage canvas(largura, m_tamanho + 20, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.drawImage(largura - m_tamanho, 0, qr);
    return canvas;
}

QByteArray ComprovanteQrCode::bytes() const
{
    // Drawn and banded in memory: a shared file on disk could be swapped by a second print.
    const QImage imagem = canvas();
    // Without this, faixasRaster would still emit one band of zero width.
    if (imagem.isNull())
        return {};
    return faixasRaster(imagem, m_config);
}

}  // namespace cupomaro
