#pragma once

#include <QByteArray>
#include <QString>

namespace fiskaro {

// One compressed document of the distribution service may inflate to at most this.
inline constexpr qsizetype kDocumentoDescompactadoMaximo = 10 * 1024 * 1024;

class GZipUtils {
public:
    // The gzip-decompressed bytes read as UTF-8. Throws FiskaroException for data that is not gzip,
    // is cut short, or would inflate past `limite` (checked while inflating).
    static QString unzip(const QByteArray& bytes, qsizetype limite = kDocumentoDescompactadoMaximo);
    // The same, as the decompressed bytes.
    static QByteArray unzipBytes(const QByteArray& bytes, qsizetype limite = kDocumentoDescompactadoMaximo);
};

}  // namespace fiskaro
