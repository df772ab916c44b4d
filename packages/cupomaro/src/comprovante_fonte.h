#pragma once

#include <QFont>
#include <QString>

#include <array>

namespace cupomaro {

// The receipt font (Liberation Sans, metrically Arial) at a fixed pixel size, loaded from the
// library's resources so the layout is the same on every machine. Needs a QGuiApplication.
class FonteComprovante {
public:
    static const FonteComprovante& pequena();  // 24 px
    static const FonteComprovante& grande();   // 48 px

    const QFont& font() const { return m_font; }
    int alturaLinha() const { return m_alturaLinha; }
    int ascendente() const { return m_ascendente; }
    qreal avanco(QChar c) const;
    // Sum of the characters' advances, no kerning.
    qreal largura(const QString& texto) const;

private:
    explicit FonteComprovante(int pixelSize);

    QFont m_font;
    int m_alturaLinha = 0;
    int m_ascendente = 0;
    std::array<qreal, 128> m_ascii{};
};

QString familiaFonteComprovante();

}  // namespace cupomaro
