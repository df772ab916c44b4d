#pragma once

#include <QByteArray>

class QImage;

namespace cupomaro {

struct IImpressoraConfig;

// A picture as ESC/POS raster bands: one band per 24 rows (the height padded to the next multiple
// of 24, a whole empty band when it already divides), 3 bytes per column with the top dot in the
// most significant bit. A dot is printed where the picture, laid on white, is darker than middle
// grey. Throws ComprovanteException when the width does not fit the two-byte field.
QByteArray faixasRaster(const QImage& imagem, const IImpressoraConfig& config);

}  // namespace cupomaro
