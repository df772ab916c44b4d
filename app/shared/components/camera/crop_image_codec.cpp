/*
 * Compares picture bytes, reads picture sizes from headers and turns large pictures into smaller
 * PNGs. The three functions that open a reader give it the same memory limit and orientation
 * handling, so a size and the decoded pixels agree on which side is the width. No state is kept
 * between calls. Failure shows in a different way in each: tamanho() gives none, decodificar() a
 * null image, and comprimirImagemEmMemoria() throws.
 */
#include "shared/components/camera/crop_image_codec.h"

#include <cstdint>
#include <cstring>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include "shared/exceptions/app_exception.h"

namespace CropImageCodec {

namespace {

// The word loop built for wide registers where the processor has them.
#if defined(__x86_64__) && defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
bool palavrasIguais(const char* pa, const char* pb, qsizetype palavras)
{
    // palavras counts bytes, not words, and must be a multiple of 8 or the second loop reads past
    // it. For 200, the first loop covers bytes 0 to 127 and the second the nine words left.
    qsizetype i = 0;
    // Sixteen words per step without a branch between them.
    for (; i + 128 <= palavras; i += 128) {
        std::uint64_t diff = 0;
        for (int k = 0; k < 128; k += 8) {
            std::uint64_t x, y;
            // memcpy reads the word at any address; the arrays carry no promise of 8-byte
            // alignment at these offsets.
            std::memcpy(&x, pa + i + k, 8);
            std::memcpy(&y, pb + i + k, 8);
            diff |= x ^ y;
        }
        if (diff) return false;
    }
    for (; i < palavras; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, pa + i, 8);
        std::memcpy(&y, pb + i, 8);
        if (x != y) return false;
    }
    return true;
}

}  // namespace

bool compararImagens(const QByteArray& a, const QByteArray& b)
{
    // Copies that still share one buffer are equal without reading a byte.
    if (a.constData() == b.constData() && a.size() == b.size()) return true;
    if (a.size() != b.size()) return false;
    const char* pa = a.constData();
    const char* pb = b.constData();
    const qsizetype n = a.size();
    // For 21 bytes this gives 16, leaving five for the byte loop; under 8 bytes the tail does it
    // all.
    const qsizetype palavras = n - n % 8;
    if (!palavrasIguais(pa, pb, palavras)) return false;
    for (qsizetype i = palavras; i < n; ++i)
        if (pa[i] != pb[i]) return false;
    return true;
}

std::optional<QSize> tamanho(const QByteArray& bytes)
{
    QByteArray copia = bytes;
    QBuffer buffer(&copia);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kAllocationLimitMb);
    reader.setAutoTransform(true);
    // This is the stored size, before any turn is applied, so the swap has to be done by hand.
    const QSize s = reader.size();
    if (!s.isValid() || s.isEmpty()) return std::nullopt;
    // A picture stored turned a quarter shows with its sides swapped.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) return s.transposed();
    return s;
}

double aspectRatio(const QByteArray& bytes)
{
    const std::optional<QSize> s = tamanho(bytes);
    if (!s) return 1.0;
    // 600 x 800 gives 0.75; 800 x 600 gives 1.33, held to 1.
    const double r = double(s->width()) / double(s->height());
    return r > 1.0 ? 1.0 : r;
}

QImage decodificar(const QByteArray& bytes, QString* erro)
{
    QByteArray copia = bytes;
    QBuffer buffer(&copia);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kAllocationLimitMb);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull() && erro) *erro = reader.errorString();
    return image;
}

QByteArray comprimirImagemEmMemoria(const QByteArray& bytes)
{
    // 25 KiB is 25600 bytes: 25599 come back untouched and undecoded, 25600 are re-encoded.
    if (double(bytes.size()) / 1024.0 < kLimiteKb) return bytes;
    QByteArray copia = bytes;
    QBuffer buffer(&copia);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kAllocationLimitMb);
    reader.setAutoTransform(true);
    QSize s = reader.size();
    if (!s.isValid() || s.isEmpty()) throw AppException(QStringLiteral("Erro ao decodificar a imagem."));
    // The reader scales before it turns the picture, so the flag is kept to swap the target back
    // for it.
    const bool girada = reader.transformation() & QImageIOHandler::TransformationRotate90;
    if (girada) s.transpose();
    // 4000 x 3000 becomes 600 x 450. A 3000 x 2 strip would round to height 0, hence the minimum
    // of 1.
    QSize alvo = s;
    if (s.width() >= s.height() && s.width() > kLadoMaximo)
        alvo = QSize(kLadoMaximo, qMax(1, int(qRound64(double(s.height()) * kLadoMaximo / s.width()))));
    else if (s.height() >= s.width() && s.height() > kLadoMaximo)
        alvo = QSize(qMax(1, int(qRound64(double(s.width()) * kLadoMaximo / s.height()))), kLadoMaximo);
    // The decoder reduces while decoding where it can (JPEG), so a large photo is never held whole.
    if (alvo != s) reader.setScaledSize(girada ? alvo.transposed() : alvo);
    QImage image = reader.read();
    if (image.isNull()) throw AppException(QStringLiteral("Erro ao decodificar a imagem."));
    if (image.size() != alvo) image = image.scaled(alvo, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "png");
    writer.setCompression(kCompressaoPng);
    if (!writer.write(image)) throw AppException(QStringLiteral("Erro ao decodificar a imagem."));
    return png;
}

}  // namespace CropImageCodec
