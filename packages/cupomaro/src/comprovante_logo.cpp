/*
 * The constructor does the one-time work, scaling the logo and cutting the caption into lines.
 * Each call of bytes() then paints the caption, joins it to the logo and passes the result to
 * faixasRaster. No picture is cached between calls.
 */
#include "cupomaro/src/comprovante_logo.h"

#include "cupomaro/src/comprovante_fonte.h"
#include "cupomaro/src/comprovante_raster.h"
#include "cupomaro/src/texto_papel.h"

#include <QPainter>

#include <cmath>

namespace cupomaro {

ComprovanteLogo::ComprovanteLogo(QImage logo, const QString& legenda, int numeroColunas,
                                 const IImpressoraConfig& config)
    : m_logo(logo.scaled(kLadoLogo, kLadoLogo, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)),
      m_mm(larguraPapelMm(numeroColunas)), m_config(config)
{
    // Converted before cutting, because a symbol can grow: an ellipsis becomes three dots, and
    // those count towards the 20 or 30 characters.
    m_linhas = quebrarTexto(textoParaPapel(legenda), m_mm == 58 ? 20 : 30);
}

QStringList ComprovanteLogo::quebrarTexto(const QString& legenda, int tamanho)
{
    QStringList linhas;
    for (const QString& linha : legenda.split(u'\n')) {
        if (linha.contains(QLatin1String("CNPJ: ")) || linha.size() <= tamanho) {
            linhas.append(linha);
            continue;
        }
        // Cuts by count, even inside a word: 45 characters at 20 give 20, 20 and 5. `tamanho` must
        // be positive or i would not advance.
        for (qsizetype i = 0; i < linha.size(); i += tamanho)
            linhas.append(linha.mid(i, tamanho));
    }
    return linhas;
}

QImage ComprovanteLogo::imagemDaLegenda() const
{
    const FonteComprovante& fonte = FonteComprovante::pequena();
    const int l = fonte.alturaLinha();
    const int base = int(std::floor(m_mm * 4.99));
    // 80 mm gives 399 + 79 = 478 pixels, 58 mm gives 289.
    const int largura = base + (m_mm == 80 ? int(std::floor(base * 0.2)) : 0);
    const auto n = int(m_linhas.size());
    const int altura = n < 4 ? 2 * n * l : 3 * l;
    QImage imagem(largura, altura, QImage::Format_RGB32);
    imagem.fill(Qt::white);
    QPainter painter(&imagem);
    painter.setFont(fonte.font());
    painter.setPen(Qt::black);
    for (int i = 0; i < std::min(n, 3); ++i) {
        const int y = n < 4 ? 20 + i * l : i * l;
        // drawText takes the baseline, so the ascent is added to make y the top of the line.
        painter.drawText(QPointF(4, y + fonte.ascendente()), m_linhas.at(i));
    }
    return imagem;
}

QImage ComprovanteLogo::imagemCombinada() const
{
    const QImage legenda = imagemDaLegenda();
    const auto n = int(m_linhas.size());
    QImage imagem(m_logo.width() + legenda.width(), std::max(m_logo.height(), legenda.height()),
                  QImage::Format_RGB32);
    imagem.fill(Qt::white);
    QPainter painter(&imagem);
    painter.drawImage(0, 0, m_logo);
    // n is at least 1 because quebrarTexto returns a line even for an empty caption, so the
    // division holds: one line starts at 20, two at 10.
    painter.drawImage(m_logo.width() + 7, n < 3 ? 20 / n : 10, legenda);
    return imagem;
}

QByteArray ComprovanteLogo::bytes() const
{
    return faixasRaster(imagemCombinada(), m_config);
}

}  // namespace cupomaro
