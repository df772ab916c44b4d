#include "fiskaro/src/distribuicao/gzip_utils.h"

#include <zlib.h>

#include <algorithm>

#include "fiskaro/src/xml/fiskaro_exception.h"

namespace fiskaro {

QByteArray GZipUtils::unzipBytes(const QByteArray& bytes, qsizetype limite)
{
    const auto invalido = [] { return FiskaroException(QStringLiteral("Documento compactado inválido.")); };
    z_stream z{};
    // 16 + window: gzip framing only.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) throw invalido();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    z.avail_in = static_cast<uInt>(bytes.size());
    QByteArray out;
    // Inflated straight into the result, sized from the size the gzip trailer states (only a hint: it
    // may lie) and grown by doubling up to the limit.
    qsizetype inicial = std::max<qsizetype>(bytes.size() * 4, 4096);
    if (bytes.size() >= 18) {
        const auto* fim = reinterpret_cast<const unsigned char*>(bytes.constData() + bytes.size() - 4);
        const quint32 declarado = quint32(fim[0]) | quint32(fim[1]) << 8 | quint32(fim[2]) << 16 | quint32(fim[3]) << 24;
        if (declarado > 0) inicial = qsizetype(declarado) + 1;  // one more, so the end is seen without growing
    }
    out.resize(std::min<qsizetype>(inicial, limite + 1));
    qsizetype usados = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (usados == out.size()) {
            if (out.size() > limite) {
                inflateEnd(&z);
                throw FiskaroException(QStringLiteral("Documento compactado maior que o permitido."));
            }
            out.resize(std::min<qsizetype>(out.size() * 2, limite + 1));
        }
        z.next_out = reinterpret_cast<Bytef*>(out.data() + usados);
        z.avail_out = static_cast<uInt>(out.size() - usados);
        rc = inflate(&z, Z_NO_FLUSH);
        const qsizetype antes = usados;
        usados = out.size() - qsizetype(z.avail_out);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&z);
            throw invalido();
        }
        // No progress with all input read means the data is cut short.
        if (rc == Z_OK && usados == antes && z.avail_in == 0) {
            inflateEnd(&z);
            throw invalido();
        }
    }
    inflateEnd(&z);
    if (usados > limite) throw FiskaroException(QStringLiteral("Documento compactado maior que o permitido."));
    out.resize(usados);
    return out;
}

QString GZipUtils::unzip(const QByteArray& bytes, qsizetype limite) { return QString::fromUtf8(unzipBytes(bytes, limite)); }

}  // namespace fiskaro
