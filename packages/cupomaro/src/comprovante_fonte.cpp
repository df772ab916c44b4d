/*
 * Loads the bundled receipt font and measures text with it. The two sizes are built on first use
 * and then shared, each with a table of ASCII widths, so wrapping long receipts costs mostly
 * lookups.
 */
#include "cupomaro/src/comprovante_fonte.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QtMath>

static void carregarRecursosCupomaro()
{
    // The macro declares a function of the global namespace, so this wrapper has to stay outside
    // cupomaro.
    Q_INIT_RESOURCE(cupomaro);
}

namespace cupomaro {

QString familiaFonteComprovante()
{
    static const QString familia = [] {
        carregarRecursosCupomaro();
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral(":/cupomaro/fonts/LiberationSans-Regular.ttf"));
        const QStringList familias = QFontDatabase::applicationFontFamilies(id);
        // If the font cannot be registered, the list is empty and the family is asked for by name
        // from the system.
        return familias.isEmpty() ? QStringLiteral("Liberation Sans") : familias.first();
    }();
    return familia;
}

FonteComprovante::FonteComprovante(int pixelSize)
{
    m_font = QFont(familiaFonteComprovante());
    m_font.setPixelSize(pixelSize);
    // Without kerning, the drawn width matches the sum of advances that largura returns.
    m_font.setKerning(false);
    m_font.setHintingPreference(QFont::PreferNoHinting);
    m_font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::NoSubpixelAntialias));
    const QFontMetricsF metricas(m_font);
    m_alturaLinha = qCeil(metricas.height());
    m_ascendente = qRound(metricas.ascent());
    for (int c = 0; c < 128; ++c)
        m_ascii[c] = metricas.horizontalAdvance(QChar(c));
}

const FonteComprovante& FonteComprovante::pequena()
{
    static const FonteComprovante fonte(24);
    return fonte;
}

const FonteComprovante& FonteComprovante::grande()
{
    static const FonteComprovante fonte(48);
    return fonte;
}

qreal FonteComprovante::avanco(QChar c) const
{
    if (c.unicode() < 128)
        return m_ascii[c.unicode()];
    // Characters beyond the table are measured one by one, which is slower.
    return QFontMetricsF(m_font).horizontalAdvance(c);
}

qreal FonteComprovante::largura(const QString& texto) const
{
    qreal soma = 0;
    for (QChar c : texto)
        soma += avanco(c);
    return soma;
}

}  // namespace cupomaro
