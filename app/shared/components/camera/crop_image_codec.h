#pragma once

#include <optional>

#include <QByteArray>
#include <QSize>

class QImage;

// Decoding and reducing the pictures of the crop editor. Every decode has a memory limit, so a
// crafted file cannot take the machine's memory.
namespace CropImageCodec {
inline constexpr int kAllocationLimitMb = 192;
inline constexpr int kLadoMaximo = 600;
inline constexpr int kCompressaoPng = 5;
inline constexpr double kLimiteKb = 25.0;

// Equal bytes; eight bytes at a time over the leading stretch divisible by eight, then the tail.
bool compararImagens(const QByteArray& a, const QByteArray& b);
// Under 25 KiB as they are; otherwise decoded, the longest side brought to 600 and written as
// PNG (level 5). Raises "Erro ao decodificar a imagem." for bytes that are no image.
QByteArray comprimirImagemEmMemoria(const QByteArray& bytes);
// The pixel size read from the bytes' header, without decoding them; none when unreadable.
std::optional<QSize> tamanho(const QByteArray& bytes);
// Width / height, at most 1; 1 when the size cannot be read.
double aspectRatio(const QByteArray& bytes);
// The whole picture; a null image when the bytes cannot be decoded within the limit.
QImage decodificar(const QByteArray& bytes, QString* erro = nullptr);
}  // namespace CropImageCodec
