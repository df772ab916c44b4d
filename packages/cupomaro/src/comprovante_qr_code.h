#pragma once

#include "cupomaro/src/impressora/impressora_config.h"

#include <QImage>
#include <QString>

namespace cupomaro {

// A QR code as ESC/POS raster bands, right-aligned on a canvas as wide as the paper.
class ComprovanteQrCode {
public:
    ComprovanteQrCode(const QString& conteudo, int sizeQrCode, int numeroColunas,
                      const IImpressoraConfig& config);

    // S x S pixels, level M, automatic version, black square modules on transparent. A null
    // picture for S <= 0. Throws ComprovanteException when the payload does not fit.
    static QImage renderizar(const QString& conteudo, int tamanho);

    QImage canvas() const;
    QByteArray bytes() const;

private:
    QString m_conteudo;
    int m_tamanho;
    int m_mm;
    IImpressoraConfig m_config;
};

}  // namespace cupomaro
