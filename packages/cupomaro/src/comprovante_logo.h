#pragma once

#include "cupomaro/src/impressora/impressora_config.h"

#include <QImage>
#include <QString>
#include <QStringList>

namespace cupomaro {

// The logo, 96 x 96, with its caption to the right, as ESC/POS raster bands.
class ComprovanteLogo {
public:
    static constexpr int kLadoLogo = 96;

    ComprovanteLogo(QImage logo, const QString& legenda, int numeroColunas,
                    const IImpressoraConfig& config);

    // The caption in lines: a line with "CNPJ: " stays whole, any other is cut every `tamanho`
    // characters. An empty caption or line is one empty line, so there is always a line.
    static QStringList quebrarTexto(const QString& legenda, int tamanho);
    // 58 below 48 columns, else 80.
    static int larguraPapelMm(int numeroColunas) { return numeroColunas < 48 ? 58 : 80; }

    const QStringList& linhas() const { return m_linhas; }
    QImage imagemDaLegenda() const;
    QImage imagemCombinada() const;
    QByteArray bytes() const;

private:
    QImage m_logo;
    QStringList m_linhas;
    int m_mm;
    IImpressoraConfig m_config;
};

}  // namespace cupomaro
