/*
 * Paints a whole button by hand: rounded border, icon at the left, a one-line title and a wrapping
 * subtitle. The size methods and paintEvent share the same measures, namely kMargem, kIcone, 8 px
 * above and below the text and 2 px between title and subtitle, so a change to one must be carried
 * to the others. A layout asks heightForWidth for the height that the wrapped subtitle needs, and
 * a click runs the action or dismisses the enclosing modal.
 */
#include "shared/components/widgets/icon_action_button.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

#include "shared/components/dialogs/modal_route.h"
#include "shared/components/widgets/app_icons.h"

namespace {
constexpr int kIcone = 36;
constexpr int kMargem = 12;
}  // namespace

IconActionButton::IconActionButton(const QString& titulo, const QString& subtitulo, const QIcon& icone, std::function<void()> acao,
                                   const QColor& corIcone, const QColor& corBorda, QWidget* parent)
    : QPushButton(parent), titulo_(titulo.toUpper()), subtitulo_(subtitulo), icone_(icone), corIcone_(corIcone), corBorda_(corBorda)
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(titulo_);
    // Push buttons inside a QDialog are auto-default from the start, so Enter pressed elsewhere in
    // the dialog could trigger this one.
    setAutoDefault(false);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(64);
    QSizePolicy politica(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag in the policy, layouts would not consult heightForWidth and a wrapped
    // subtitle would be cut off.
    politica.setHeightForWidth(true);
    setSizePolicy(politica);
    connect(this, &QPushButton::clicked, this, [this, acao = std::move(acao)] {
        if (acao) {
            acao();
            return;
        }
        // Outside a modal there is nothing to dismiss and the click has no effect.
        if (ModalRoute* m = ModalRoute::of(this)) m->dismiss();
    });
}

QIcon IconActionButton::iconeOu(const QString& nome, int reserva, const QColor& cor)
{
    const QIcon i = AppIcons::named(nome, cor);
    // `reserva` is cast unchecked, so it must be the number of an existing AppIcons::Kind.
    return i.isNull() ? AppIcons::icon(static_cast<AppIcons::Kind>(reserva), cor) : i;
}

QSize IconActionButton::sizeHint() const
{
    QFont negrito = font();
    negrito.setBold(true);
    // Three margins and the icon take 72 px. A widest text of 300 px gives 372; one of 500 px
    // would give 572 and is capped at 460, leaving the subtitle to wrap.
    const int largura = kMargem * 3 + kIcone + std::max(QFontMetrics(negrito).horizontalAdvance(titulo_),
                                                        QFontMetrics(font()).horizontalAdvance(subtitulo_));
    return {std::min(largura, 460), 64};
}

QSize IconActionButton::minimumSizeHint() const
{
    return {kMargem * 3 + kIcone + 120, 64};
}

int IconActionButton::heightForWidth(int largura) const
{
    QFont negrito = font();
    negrito.setBold(true);
    // Must match the text area in paintEvent. At 272 px wide the text gets 200; with a 16 px title
    // and a 32 px wrapped subtitle the height is 16 + 16 + 2 + 32 = 66, above the minimum of 64.
    const int texto = std::max(40, largura - (kMargem * 3 + kIcone));
    const int sub = QFontMetrics(font()).boundingRect(QRect(0, 0, texto, 1000), Qt::TextWordWrap, subtitulo_).height();
    return std::max(64, 16 + QFontMetrics(negrito).height() + 2 + sub);
}

void IconActionButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor fundo = Qt::white;
    // Pressed is tested before hover because the mouse is normally over the button in both cases;
    // the pressed tint is the stronger one.
    if (isDown()) fundo = QColor(corBorda_.red(), corBorda_.green(), corBorda_.blue(), 40);
    else if (underMouse()) fundo = QColor(corBorda_.red(), corBorda_.green(), corBorda_.blue(), 18);
    QPainterPath caminho;
    caminho.addRoundedRect(r, 10, 10);
    p.fillPath(caminho, fundo);
    p.setPen(QPen(corBorda_, hasFocus() ? 2.5 : 1.2));
    p.drawPath(caminho);
    const QRect areaIcone(kMargem, (height() - kIcone) / 2, kIcone, kIcone);
    icone_.paint(&p, areaIcone);
    // QRect::right() is the last pixel inside, here 47, so the text starts at 59 and is one pixel
    // wider than heightForWidth assumed.
    const int x = areaIcone.right() + kMargem;
    const QRect textos(x, 8, width() - x - kMargem, height() - 16);
    QFont negrito = font();
    negrito.setBold(true);
    p.setFont(negrito);
    p.setPen(QColor(0x21, 0x21, 0x21));
    const QFontMetrics fm(negrito);
    p.drawText(QRect(textos.left(), textos.top(), textos.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(titulo_, Qt::ElideRight, textos.width()));
    p.setFont(font());
    p.setPen(QColor(0x61, 0x61, 0x61));
    p.drawText(QRect(textos.left(), textos.top() + fm.height() + 2, textos.width(), textos.height() - fm.height() - 2),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, subtitulo_);
}
