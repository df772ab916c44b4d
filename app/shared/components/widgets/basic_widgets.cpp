/*
 * Builds the small widgets that tell the user about a state: a spinner, a loading overlay, an
 * empty-list notice and a coloured status label. The overlay holds the spinner in a card and
 * paints the dimming and the card's shadow itself, behind the card. It filters the events of its
 * card and its parent to keep the shadow and its own size in step with them. The shadow comes from
 * a shared function that blurs a rounded rectangle once for each set of measures and keeps the
 * result.
 */
#include "shared/components/widgets/basic_widgets.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <map>
#include <tuple>
#include <vector>

#include "shared/components/app_theme.h"
#include "shared/components/widgets/app_icons.h"

// The timer is only prepared here; the show and hide events start and stop it, so a hidden spinner
// asks for no repaints.
CircularProgress::CircularProgress(int size, qreal stroke, QWidget* parent)
    : QWidget(parent), size_(size), stroke_(stroke), timer_(new QTimer(this))
{
    setFixedSize(size, size);
    timer_->setInterval(16);
    connect(timer_, &QTimer::timeout, this, [this] {
        // Eight degrees every 16 ms make a full turn in 45 steps, about 0.72 s.
        angle_ = (angle_ + 8) % 360;
        update();
    });
}

void CircularProgress::showEvent(QShowEvent*) { timer_->start(); }
void CircularProgress::hideEvent(QHideEvent*) { timer_->stop(); }

void CircularProgress::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half the stroke falls outside the line it follows, so the circle is drawn in by that much:
    // size 40 and stroke 4 give a 36 by 36 square at (2, 2).
    const QRectF r(stroke_ / 2, stroke_ / 2, width() - stroke_, height() - stroke_);
    QColor track = AppTheme::primary();
    track.setAlpha(40);
    p.setPen(QPen(track, stroke_));
    p.drawEllipse(r);
    p.setPen(QPen(AppTheme::primary(), stroke_, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, counter-clockwise; the minus sign makes the 100
    // degree arc turn clockwise.
    p.drawArc(r, -angle_ * 16, 100 * 16);
}

LoadWidget::LoadWidget(bool shown, const QString& text, bool transparent, QWidget* parent)
    : QWidget(parent), shown_(shown), transparent_(transparent)
{
    setObjectName(QStringLiteral("loadWidget"));
    card_ = new QFrame(this);
    card_->setObjectName(QStringLiteral("card"));
    // The card's soft shadow is drawn under it from a picture made once per size: a blur effect
    // on the card would blur it again for every frame of the spinner inside it.
    card_->installEventFilter(this);
    auto* col = new QVBoxLayout(card_);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(16);
    col->addWidget(new CircularProgress(40, 4, card_), 0, Qt::AlignHCenter);
    label_ = new QLabel(text.isEmpty() ? QStringLiteral("Carregando...") : text, card_);
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
    col->addWidget(label_);
    auto* outer = new QVBoxLayout(this);
    outer->addStretch();
    outer->addWidget(card_, 0, Qt::AlignHCenter);
    outer->addStretch();
    card_->setMinimumWidth(200);
    // Lets eventFilter() see the parent's resizes.
    if (parent) parent->installEventFilter(this);
    // Shown without a parent it would open as a window of its own and take the focus from the main one;
    // a container it is put in shows it.
    if (parent || !shown) setVisible(shown);
}

void LoadWidget::setShown(bool shown)
{
    shown_ = shown;
    setVisible(shown);
    // Puts the overlay above siblings that were added or raised since it was last shown.
    if (shown) raise();
}

QString LoadWidget::text() const { return label_->text(); }

bool LoadWidget::blocksLeaving(const QWidget* page)
{
    if (!page) return false;
    // isVisibleTo() leaves out an overlay inside a hidden part of the page, and still counts one
    // when the page itself is not on screen.
    for (const LoadWidget* w : page->findChildren<LoadWidget*>())
        if (w->isShown() && w->isVisibleTo(page)) return true;
    return false;
}

bool LoadWidget::eventFilter(QObject* watched, QEvent* event)
{
    // The shadow lies outside the card, on this widget, so a card that moves or grows needs the
    // overlay repainted too.
    if (watched == card_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) update();
    // An overlay that is not in a layout follows its parent's size.
    if (watched == parentWidget() && event->type() == QEvent::Resize && !parentWidget()->layout())
        setGeometry(parentWidget()->rect());
    // The events are only watched; false lets them go on to their own widgets.
    return false;
}

namespace {

// One pass of a box blur of radius `r` over an 8-bit alpha picture, along rows (or columns).
void borrarAlfa(QImage& img, int r, bool colunas)
{
    // Rows of a QImage are padded to whole 32-bit words, so the step between rows is bytesPerLine,
    // not the width.
    const int w = img.width(), h = img.height(), passo = static_cast<int>(img.bytesPerLine());
    uchar* bits = img.bits();
    const int linhas = colunas ? w : h, n = colunas ? h : w;
    // Swapping the two steps lets the same loop run down columns: the next pixel is then a whole
    // row away and the next line one byte away.
    const int entreLinhas = colunas ? 1 : passo, entrePixels = colunas ? passo : 1;
    // A copy of the line, because the sum still needs old values after their pixels have been
    // overwritten.
    std::vector<uchar> fonte(static_cast<size_t>(n));
    for (int l = 0; l < linhas; ++l) {
        uchar* p = bits + l * entreLinhas;
        for (int i = 0; i < n; ++i) fonte[static_cast<size_t>(i)] = p[i * entrePixels];
        int soma = 0;
        for (int i = 0; i <= r && i < n; ++i) soma += fonte[static_cast<size_t>(i)];
        for (int i = 0; i < n; ++i) {
            // Always divides by the full window, so places beyond the ends count as clear and the
            // edges fade.
            p[i * entrePixels] = static_cast<uchar>(soma / (2 * r + 1));
            // Slides the window by one: with r = 2 and i = 3 it covers 1 to 5; dropping 1 and
            // adding 6 gives 2 to 6 for i = 4.
            const int sai = i - r, entra = i + r + 1;
            if (sai >= 0) soma -= fonte[static_cast<size_t>(sai)];
            if (entra < n) soma += fonte[static_cast<size_t>(entra)];
        }
    }
}

// A third of the blur rounded up, and at least 1: 18 gives 6, 10 gives 4.
int raioPasso(int raioBorrao) { return qMax(1, (raioBorrao + 2) / 3); }

}  // namespace

// Each of the three passes spreads the shape by one radius, so a blur of 18 needs 3 * 6 = 18 px on
// each side.
int margemSombraSuave(int raioBorrao) { return 3 * raioPasso(raioBorrao); }

QPixmap sombraSuave(QSize tamanho, int raioCantos, int raioBorrao, QColor cor)
{
    using Chave = std::tuple<int, int, int, int, QRgb>;
    // Shared by all callers and without a lock, so this belongs on the GUI thread, like QPixmap
    // itself.
    static std::map<Chave, QPixmap> feitas;
    const Chave chave{tamanho.width(), tamanho.height(), raioCantos, raioBorrao, cor.rgba()};
    if (const auto it = feitas.find(chave); it != feitas.end()) return it->second;
    // The blur as three box passes each way; the margin holds what spreads out.
    const int raio = raioPasso(raioBorrao), margem = margemSombraSuave(raioBorrao);
    QImage alfa(tamanho + QSize(2 * margem, 2 * margem), QImage::Format_Alpha8);
    alfa.fill(0);
    {
        // The braces end the painter before the blur works on the bits directly.
        QPainter p(&alfa);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The mask already carries the colour's alpha, so the picture below is filled with the
        // opaque colour.
        p.setBrush(QColor(0, 0, 0, cor.alpha()));
        p.drawRoundedRect(QRectF(margem, margem, tamanho.width(), tamanho.height()), raioCantos, raioCantos);
    }
    for (int i = 0; i < 3; ++i) {
        borrarAlfa(alfa, raio, false);
        borrarAlfa(alfa, raio, true);
    }
    QImage img(alfa.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(cor.red(), cor.green(), cor.blue()));
    {
        QPainter p(&img);
        // Keeps the colour only as far as the blurred mask is opaque.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, alfa);
    }
    // Bounds the store at 17 pictures. Callers hold their own QPixmap copies, which clearing does
    // not touch.
    if (feitas.size() > 16) feitas.clear();
    return feitas.emplace(chave, QPixmap::fromImage(img)).first->second;
}

void LoadWidget::paintEvent(QPaintEvent*)
{
    // At most 80% of the window, but not under the card's minimum of 200: a window 1000 wide
    // allows 800. A change resizes the card through the layout, and the event filter then asks for
    // another paint.
    card_->setMaximumWidth(qMax(200, int(window()->width() * 0.8)));
    QPainter p(this);
    if (!transparent_) p.fillRect(rect(), QColor(0, 0, 0, 128));
    if (sombra_.isNull() || tamanhoSombra_ != card_->size()) {
        tamanhoSombra_ = card_->size();
        sombra_ = sombraSuave(tamanhoSombra_, 18, 18, QColor(0, 0, 0, 50));
    }
    // Takes the margin back from the picture: a 200 wide card has a 236 wide shadow, so 18. The
    // shadow sits 2 px low, as if lit from above.
    const int margem = (sombra_.width() - tamanhoSombra_.width()) / 2;
    p.drawPixmap(card_->pos() + QPoint(-margem, -margem + 2), sombra_);
}

NenhumRegistroWidget::NenhumRegistroWidget(EnumNenhumRegistroIcon, const QString& message,
                                           const QList<QWidget*>& actions, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("nenhumRegistro"));
    auto* col = new QVBoxLayout(this);
    col->setSpacing(12);
    col->addStretch();
    picture_ = new QLabel(this);
    picture_->setAlignment(Qt::AlignCenter);
    col->addWidget(picture_);
    message_ = new QLabel(message, this);
    message_->setObjectName(QStringLiteral("nenhumRegistroMessage"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setStyleSheet(QStringLiteral("color: #616161; font-size: 16px;"));
    // A blank message hides its label, so it takes no room in the column.
    message_->setVisible(!message.trimmed().isEmpty());
    col->addWidget(message_);
    if (!actions.isEmpty()) {
        auto* row = new QHBoxLayout;
        row->addStretch();
        for (QWidget* a : actions) row->addWidget(a);
        row->addStretch();
        // Adding the row to the column also makes this widget the parent, and so the owner, of the
        // action widgets.
        col->addLayout(row);
    }
    col->addStretch();
}

NenhumRegistroWidget* NenhumRegistroWidget::semFiltragem(QWidget* parent)
{
    return new NenhumRegistroWidget(EnumNenhumRegistroIcon::empty,
                                    QStringLiteral("Aplique o filtro para exibir os resultados desejados."), {}, parent);
}

QString NenhumRegistroWidget::message() const { return message_->text(); }
// isHidden() tells whether the label itself was hidden, so the answer holds before the widget is
// on screen.
bool NenhumRegistroWidget::messageVisible() const { return !message_->isHidden(); }

void NenhumRegistroWidget::resizeEvent(QResizeEvent*)
{
    // Half the height on a wide screen, most of the width on a tall one; capped so it never
    // crowds the message.
    const QWidget* w = window();
    int side = w->width() > w->height() ? w->height() / 2 : int(w->width() * 0.8);
    // Leaves 80 px of the widget's height for the rest: in a 1280 by 800 window, a widget 200 high
    // gets min(400, 120) = 120. The lower bound of 64 wins when there is less room.
    side = qBound(64, qMin(side, height() - 80), 160);
    // A light tint: the picture stands behind the message, not as a block of the brand colour.
    QColor tinta = AppTheme::primary();
    tinta.setAlpha(90);
    picture_->setPixmap(AppIcons::pixmap(AppIcons::Kind::empty, tinta, side, devicePixelRatioF()));
}

QColor StatusWidget::colorOf(StatusWidgetEnum s)
{
    switch (s) {
    case StatusWidgetEnum::aviso: return QColor(0xFB8C00);
    case StatusWidgetEnum::erro: return QColor(0xF4511E);
    case StatusWidgetEnum::sucesso: return QColor(0x43A047);
    }
    // Reached only by a value outside the enum, which gets an invalid colour.
    return {};
}

StatusWidget::StatusWidget(const QString& text, StatusWidgetEnum status, QWidget* parent) : QLabel(text, parent)
{
    const QColor c = colorOf(status);
    // The background is the text's colour at alpha 26 of 255, about a tenth.
    setStyleSheet(QStringLiteral("color: %1; background: rgba(%2,%3,%4,26); border-radius: 6px; padding: 3px 8px; "
                                 "font-weight: 500; font-size: 12px;")
                      .arg(c.name())
                      .arg(c.red())
                      .arg(c.green())
                      .arg(c.blue()));
    // Keeps a layout from stretching the label beyond its text into a wide bar.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}
