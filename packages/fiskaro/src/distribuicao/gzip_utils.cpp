#include "fiskaro/src/distribuicao/gzip_utils.h"

#include <zlib.h>

#include "fiskaro/src/xml/fiskaro_exception.h"

namespace fiskaro {

QString GZipUtils::unzip(const QByteArray& bytes, qsizetype limite)
{
    const auto invalido = [] { return FiskaroException(QStringLiteral("Documento compactado inválido.")); };
    z_stream z{};
    // 16 + window: gzip framing only.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) throw invalido();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    z.avail_in = static_cast<uInt>(bytes.size());
    QByteArray out;
    char buffer[64 * 1024];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&z);
            throw invalido();
        }
        const qsizetype produzidos = qsizetype(sizeof buffer) - qsizetype(z.avail_out);
        if (out.size() + produzidos > limite) {
            inflateEnd(&z);
            throw FiskaroException(QStringLiteral("Documento compactado maior que o permitido."));
        }
        out.append(buffer, produzidos);
        // No progress with input left over means the data is cut short.
        if (rc == Z_OK && produzidos == 0 && z.avail_in == 0) {
            inflateEnd(&z);
            throw invalido();
        }
    }
    inflateEnd(&z);
    return QString::fromUtf8(out);
}

}  // namespace fiskaro
