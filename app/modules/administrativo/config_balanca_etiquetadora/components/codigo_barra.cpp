/*
 * Paints a sample EAN-13 with two coloured frames and their legends in a fixed geometry 300 units
 * wide. The constructor encodes the code once through zint into a QPicture and remembers whether
 * that worked; each paint replays the picture at the current scale and draws the frames and
 * legends over it. The bars and the frames are computed separately from the same 265/13 digit
 * width and 147-unit right offset, so a change to one must be carried to the other.
 */
#include "modules/administrativo/config_balanca_etiquetadora/components/codigo_barra.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include <QPainter>
#include <zint.h>

namespace {

const QColor kLaranja(0xFF, 0x98, 0x00);
const QColor kAzul(0x21, 0x96, 0xF3);
constexpr double kTopoMolduras = 75;
constexpr double kAlturaDigitos = 20;
constexpr double kVaoDigitos = 5;
constexpr double kVaoLegendas = 8;
constexpr double kAlturaLegendas = 22;

// The bars and the digits under them, drawn into `figura` in the 300x100 box; false when the
// encoder refuses the code.
bool desenharEan13(const QString& codigo, QPicture& figura)
{
    // The deleter frees the symbol on every return path. The vector read below belongs to the
    // symbol, so it must not be used after this pointer is gone.
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> s(ZBarcode_Create(), ZBarcode_Delete);
    if (!s) return false;
    s->symbology = BARCODE_EANX;
    // Zint's own text is turned off because the digits are drawn by hand below.
    s->show_hrt = 0;
    const QByteArray dados = codigo.toLatin1();
    // Results under ZINT_ERROR are warnings and still give a usable symbol, so only errors or a
    // missing vector stop the drawing.
    if (ZBarcode_Encode_and_Buffer_Vector(s.get(), reinterpret_cast<const unsigned char*>(dados.constData()), int(dados.size()), 0) >= ZINT_ERROR ||
        !s->vector)
        return false;
    const zint_vector& v = *s->vector;
    // Each edge starts at the opposite side. With no rectangles, direita stays 0 and the check
    // after the loop returns before sx would divide by an empty width.
    float esquerda = v.width, direita = 0, topo = v.height;
    for (const zint_vector_rect* r = v.rectangles; r; r = r->next) {
        esquerda = std::min(esquerda, r->x);
        direita = std::max(direita, r->x + r->width);
        topo = std::min(topo, r->y);
    }
    if (direita <= esquerda) return false;
    // 100 - 20 - 5 = 75, the same height as kTopoMolduras, so the bars stop where the frames
    // begin.
    const double barrasAte = CodigoBarra::kAltura - kAlturaDigitos - kVaoDigitos;
    // Seven modules a digit, so the frames' geometry (a digit is 265/13 wide) falls on the digit
    // groups: the left guard ends where the orange frame of six digits begins.
    const double modulo = 265.0 / 91.0;
    // 300 - 147 puts the right edge of the orange frame at 153. Taking off six digits (122.3) and
    // the three-module guard (8.7) leaves about 22 units for the first digit.
    const double margem = CodigoBarra::kLargura - 147 - 265.0 * 6 / 13 - 3 * modulo;
    // An EAN-13 has 95 modules: guard 3, digits 42, centre 5, digits 42, guard 3. Dividing by the
    // measured extent makes the result independent of zint's own scale and margins.
    const double sx = 95 * modulo / double(direita - esquerda);
    QPainter p(&figura);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (const zint_vector_rect* r = v.rectangles; r; r = r->next) {
        const double x = margem + (r->x - esquerda) * sx;
        p.drawRect(QRectF(x, 0, r->width * sx, barrasAte));
    }
    // EAN-13 reading: the first digit outside, then two groups of six under the halves.
    QFont f = p.font();
    f.setPixelSize(int(kAlturaDigitos * 0.85));
    p.setFont(f);
    // Text is drawn with the pen, which was switched off for the bars.
    p.setPen(Qt::black);
    const double y = CodigoBarra::kAltura - kAlturaDigitos;
    p.drawText(QRectF(0, y, margem, kAlturaDigitos), Qt::AlignCenter, codigo.left(1));
    p.drawText(QRectF(margem + 3 * modulo, y, 42 * modulo, kAlturaDigitos), Qt::AlignCenter, codigo.mid(1, 6));
    // The right half starts at module 50, after 3 + 42 + 5.
    p.drawText(QRectF(margem + 50 * modulo, y, 42 * modulo, kAlturaDigitos), Qt::AlignCenter, codigo.mid(7, 6));
    return true;
}

}  // namespace

CodigoBarra::CodigoBarra(const QString& codigo, int tamanhoCodigo, const QString& legenda, QWidget* parent)
    : QWidget(parent), codigo_(codigo), tamanhoCodigo_(tamanhoCodigo), legenda_(legenda)
{
    setObjectName(QStringLiteral("codigoBarra"));
    barras_ = desenharEan13(codigo_, figura_);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    setAccessibleName(QStringLiteral("Código de barras de exemplo %1").arg(codigo_));
}

void CodigoBarra::setLegenda(const QString& legenda)
{
    // The size hints do not depend on the legend, so a change needs a repaint but no new layout.
    if (legenda_ == legenda) return;
    legenda_ = legenda;
    update();
}

QRectF CodigoBarra::molduraCodigo() const
{
    // The right edge is fixed and the frame grows leftwards: six digits start at about 30.7, five
    // at about 51.1.
    const double largura = tamanhoCodigo_ / 13.0 * 265;
    const double direita = kLargura - 147;
    return QRectF(direita - largura, kTopoMolduras, largura, kAltura - kTopoMolduras);
}

// Runs from about 166.9 to 274.6, around the first five digits of the right half; most of the last
// digit stays outside.
QRectF CodigoBarra::molduraValor() const { return QRectF(2170.0 / 13, kTopoMolduras, 1400.0 / 13, kAltura - kTopoMolduras); }

QSize CodigoBarra::sizeHint() const { return QSize(kLargura, int(kAltura + kVaoLegendas + kAlturaLegendas)); }

QSize CodigoBarra::minimumSizeHint() const { return QSize(120, heightForWidth(120)); }

int CodigoBarra::heightForWidth(int w) const
{
    const double e = std::min(1.0, w / double(kLargura));
    // The full height is 100 + 8 + 22 = 130, so a width of 150 gives 65. Rounding up keeps the
    // bottom of the legends from being cut.
    return int(std::ceil((kAltura + kVaoLegendas + kAlturaLegendas) * e));
}

double CodigoBarra::escala() const { return std::min(1.0, width() / double(kLargura)); }

void CodigoBarra::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double e = escala();
    // Centred in the width it was given, never wider than its own.
    p.translate((width() - kLargura * e) / 2, 0);
    // Scaling after the translation keeps that offset in widget pixels; everything below uses the
    // 300-unit geometry, font size included.
    p.scale(e, e);
    p.fillRect(QRectF(0, 0, kLargura, kAltura), Qt::white);
    if (barras_) p.drawPicture(0, 0, figura_);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kLaranja, 2));
    p.drawRect(molduraCodigo());
    p.setPen(QPen(kAzul, 2));
    p.drawRect(molduraValor());
    QFont f = font();
    f.setPixelSize(14);
    p.setFont(f);
    const QRectF linha(0, kAltura + kVaoLegendas, kLargura, kAlturaLegendas);
    const QString codigo = QStringLiteral("Código do produto");
    const QFontMetricsF m(f);
    const double larguraCodigo = m.horizontalAdvance(codigo);
    const double larguraLegenda = m.horizontalAdvance(legenda_);
    // Legends wider than the box start at the left edge instead of at a negative position.
    const double inicio = std::max(0.0, (kLargura - larguraCodigo - 16 - larguraLegenda) / 2);
    p.setPen(kLaranja);
    p.drawText(QRectF(inicio, linha.top(), larguraCodigo + 1, linha.height()), Qt::AlignLeft | Qt::AlignVCenter, codigo);
    p.setPen(kAzul);
    p.drawText(QRectF(inicio + larguraCodigo + 16, linha.top(), larguraLegenda + 1, linha.height()), Qt::AlignLeft | Qt::AlignVCenter,
               legenda_);
}
