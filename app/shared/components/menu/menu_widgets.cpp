/*
 * Draws menu cards and places their contents by hand. A group owns a card with an optional title
 * and, for each entry, a tile and a dividing line; a tile places its icon, texts and trailing
 * widget. Heights are asked from the card down to the texts, and tiles and texts remember their
 * answers by width. Search terms travel the same way, and a text repaints only when its
 * highlighted ranges change. A piece that changes size raises a LayoutRequest, which makes the
 * tile, then the card, place its contents again.
 */
#include "shared/components/menu/menu_widgets.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>

#include <cmath>
#include <QVBoxLayout>

#include "shared/components/app_theme.h"
#include "shared/components/scaffolds/scaffold_form.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/stores/observable.h"

// --- MenuTextWidget -----------------------------------------------------------------------

MenuTextWidget::MenuTextWidget(const QString& text, const QStringList& termos, QWidget* parent)
    : QWidget(parent), texto_(text), dobrado_(dobrarTextoMenu(text)), color_(AppTheme::font())
{
    // Clicks and hovering go through the text to the widget beneath it, so a tile reacts over its
    // whole surface.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    font_ = font();
    font_.setPixelSize(14);
    setTermos(termos);
}

MenuTextWidget::~MenuTextWidget() = default;

void MenuTextWidget::setEstilo(int pixelSize, QFont::Weight weight, const QColor& color)
{
    // Kept apart from the widget's font, which the application's style sheet sets on polish.
    font_.setPixelSize(pixelSize);
    font_.setWeight(weight);
    color_ = color;
    // The line breaks, the natural width and the heights all depend on the font, so they are
    // dropped together. -1 matches no real width and forces the next layoutFor to run.
    layoutWidth_ = -1;
    larguraNatural_ = -1;
    alturas_.clear();
    updateGeometry();
    update();
}

QColor MenuTextWidget::highlightColor()
{
    QColor c = AppTheme::primary();
    // 77 of 255 is about 30% opacity.
    c.setAlpha(77);
    return c;
}

void MenuTextWidget::setTermos(const QStringList& termos)
{
    termosDobrados_.clear();
    for (const QString& t : termos)
        if (!t.trimmed().isEmpty()) termosDobrados_ << dobrarTextoMenu(t);
    std::vector<MenuMatch> m = getMatches();
    // Different terms can give the same ranges, and then nothing is repainted. Highlights don't
    // move line breaks, so the geometry is left alone in either case.
    if (m == shown_) return;
    shown_ = std::move(m);
    update();
}

void MenuTextWidget::layoutFor(int width) const
{
    if (layout_ && layoutWidth_ == width) return;
    if (!layout_) layout_ = std::make_unique<QTextLayout>();
    layout_->setText(texto_);
    layout_->setFont(font_);
    QTextOption opt;
    // A word wider than the whole line is broken inside; otherwise it would run past the edge.
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_->setTextOption(opt);
    layout_->beginLayout();
    qreal y = 0;
    while (true) {
        QTextLine line = layout_->createLine();
        if (!line.isValid()) break;
        // A width of zero or less is raised to 1 so that the lines always have a positive width.
        line.setLineWidth(qMax(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout_->endLayout();
    layoutWidth_ = width;
    // Rounded up, so that a fraction of a pixel doesn't cut the last line.
    layoutHeight_ = int(std::ceil(y));
}

int MenuTextWidget::heightForWidth(int width) const
{
    // Layouts ask for several widths in one pass: each is worked out once.
    if (const auto it = alturas_.constFind(width); it != alturas_.constEnd()) return *it;
    // A text that fits on one line needs no layout: its height is that of the font.
    if (width >= larguraNatural()) return alturas_[width] = QFontMetrics(font_).height();
    layoutFor(width);
    // Resizing brings ever new widths, so the table is emptied once it holds more than 16, before
    // another wrapped height is added.
    if (alturas_.size() > 16) alturas_.clear();
    return alturas_[width] = layoutHeight_;
}

int MenuTextWidget::larguraNatural() const
{
    // Rounded up plus one spare pixel, so that a text given exactly its hinted width stays on one
    // line: an advance of 80.3 gives 82.
    if (larguraNatural_ < 0) larguraNatural_ = int(std::ceil(QFontMetricsF(font_).horizontalAdvance(texto_))) + 1;
    return larguraNatural_;
}

QSize MenuTextWidget::sizeHint() const { return {larguraNatural(), QFontMetrics(font_).height()}; }

// A minimum width of 0 lets the parent narrow the text, which then wraps and grows in height.
QSize MenuTextWidget::minimumSizeHint() const { return {0, QFontMetrics(font_).height()}; }

void MenuTextWidget::paintEvent(QPaintEvent*)
{
    // heightForWidth may have left the layout broken for another width, so it is brought back to
    // the real one before drawing.
    layoutFor(width());
    QPainter p(this);
    QList<QTextLayout::FormatRange> formatos;
    for (const MenuMatch& m : shown_) {
        QTextLayout::FormatRange r;
        r.start = m.start;
        // Qt takes a start and a length: [3,7) becomes start 3, length 4.
        r.length = m.end - m.start;
        r.format.setBackground(highlightColor());
        formatos << r;
    }
    p.setPen(color_);
    layout_->draw(&p, QPointF(0, 0), formatos);
}

// --- MenuItemHabilitadoWidget ---------------------------------------------------------------

MenuItemHabilitadoWidget::MenuItemHabilitadoWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("menuItemHabilitado"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(QStringLiteral("habilitado"));
    // The badge has a fixed size and gets no resize of its own when the row narrows, so it watches
    // its parent's events.
    if (parent) parent->installEventFilter(this);
    avaliar();
}

bool MenuItemHabilitadoWidget::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed: it goes on to the base class, and the parent still receives it.
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) avaliar();
    return QWidget::eventFilter(watched, event);
}

// The width offered is the row it stands in (its parent).
void MenuItemHabilitadoWidget::avaliar()
{
    // At 350 px the word is shown, at 349 only the check. Without a parent the full form is used.
    const bool compacto = parentWidget() && parentWidget()->width() < kLarguraMinima;
    // Before the widget is polished, even an unchanged state goes on to announce its size;
    // afterwards only a real change does.
    if (compacto == compacto_ && testAttribute(Qt::WA_WState_Polished)) return;
    compacto_ = compacto;
    // In a visible tile, which has no layout object, this posts the LayoutRequest that
    // MenuItemWidget::event answers by placing its pieces again.
    updateGeometry();
    update();
}

QSize MenuItemHabilitadoWidget::sizeHint() const
{
    // An 18 px check with 4 px on each side: 26 by 26.
    if (compacto_) return {18 + 8, 18 + 8};
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::Medium);
    const int texto = QFontMetrics(f).horizontalAdvance(QStringLiteral("habilitado"));
    // Padding 8, check 16, gap 6, the word, padding 8: a word of 55 px gives 93. paintEvent uses
    // the same offsets and the same font, so the two must change together.
    return {8 + 16 + 6 + texto + 8, qMax(16, QFontMetrics(f).height()) + 8};
}

void MenuItemHabilitadoWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fundo = AppTheme::primary();
    fundo.setAlphaF(0.10);
    // Half a pixel inwards on each side keeps the smoothed edge inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(fundo);
    // A radius of half the height makes the ends round: a 24 px badge leaves 23 px here, hence
    // 11.5.
    p.drawRoundedRect(r, qMin(r.height() / 2, 100.0), qMin(r.height() / 2, 100.0));
    const qreal dpr = devicePixelRatioF();
    if (compacto_) {
        p.drawPixmap(QRect(4, 4, 18, 18), AppIcons::pixmap(AppIcons::Kind::check, AppTheme::primary(), 18, dpr));
        return;
    }
    const int y = (height() - 16) / 2;
    p.drawPixmap(QRect(8, y, 16, 16), AppIcons::pixmap(AppIcons::Kind::check, AppTheme::primary(), 16, dpr));
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::Medium);
    p.setFont(f);
    p.setPen(AppTheme::primary());
    // The word starts at 30, after padding, check and gap, and may use the width up to the right
    // edge.
    p.drawText(QRect(8 + 16 + 6, 0, width() - 30, height()), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("habilitado"));
}

// --- menu::MenuItemWidget --------------------------------------------------------------------

// A tile's pieces, as a row of [icon] texts [trailing].
namespace {
// Heights, hints and placement are all summed from these values, so a change here reaches the
// three together. With an icon the texts start at 24 + 24 + 16 = 64.
constexpr int kMargemX = 24;
constexpr int kMargemY = 4;
constexpr int kEspaco = 16;
constexpr int kIcone = 24;
constexpr int kMargemTexto = 6;
constexpr int kEntreTextos = 2;
}  // namespace

namespace menu {

MenuItemWidget::MenuItemWidget(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options))
{
    // An entry without a key is named by its title.
    setObjectName(options_.key.isEmpty() ? options_.title : options_.key);
    setProperty("menuTile", true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the tile when the pointer enters or leaves; paintEvent depends on it for
    // the hover colour.
    setAttribute(Qt::WA_Hover);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    // heightForWidth never goes below this minimum. The taller one applies as soon as a subtitle
    // list is present, even an empty one.
    setMinimumHeight(options_.subTitles ? 64 : 52);
    if (hasIcon()) {
        icon_ = new QLabel(this);
        icon_->setFixedSize(kIcone, kIcone);
        icon_->setPixmap(options_.icon.pixmap(kIcone, kIcone));
        icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    title_ = new MenuTextWidget(options_.title, options_.termos, this);
    title_->setObjectName(QStringLiteral("menuTitulo"));
    title_->setEstilo(15, QFont::Normal, AppTheme::font());
    if (options_.subTitles) {
        // The subtitles become one text, "a" and "b" giving "a  •  b", and highlights are sought
        // in the joined text.
        subTitle_ = new MenuTextWidget(options_.subTitles->join(QStringLiteral("  \u2022  ")), options_.termos, this);
        subTitle_->setObjectName(QStringLiteral("menuSubtitulo"));
        subTitle_->setEstilo(12, QFont::Normal, QColor(0xFF616161));
    }
    if (options_.trailing) {
        trailing_ = options_.trailing(this);
        // The function may return null, and the tile then has no trailing piece. Otherwise clicks
        // on it pass through to the tile.
        if (trailing_) trailing_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    setVisible(options_.visible);
}

int MenuItemWidget::larguraTexto(int width) const
{
    // What the margins, the icon and the trailing widget leave: at 400 px with an icon and a 93 px
    // badge, 400 - 48 - 40 - 109 = 203.
    int w = width - 2 * kMargemX;
    if (icon_) w -= kIcone + kEspaco;
    if (trailing_) w -= trailing_->sizeHint().width() + kEspaco;
    return qMax(1, w);
}

int MenuItemWidget::heightForWidth(int width) const
{
    // Only the last width is remembered, and event() clears it when a piece changes size.
    if (width == hfwLargura_) return hfwAltura_;
    const int w = larguraTexto(width);
    int textos = kMargemTexto + title_->heightForWidth(w) + kMargemTexto;
    if (subTitle_) textos += kEntreTextos + subTitle_->heightForWidth(w);
    int conteudo = qMax(textos, icon_ ? kIcone : 0);
    if (trailing_) conteudo = qMax(conteudo, trailing_->sizeHint().height());
    hfwLargura_ = width;
    // A one-line title of 20 px gives 6 + 20 + 6 = 32, plus 8 of margins is 40, raised to the
    // minimum of 52.
    hfwAltura_ = qMax(minimumHeight(), conteudo + 2 * kMargemY);
    return hfwAltura_;
}

QSize MenuItemWidget::sizeHint() const
{
    // The wider of the two texts sets the width, so at the hinted size both stay on one line.
    int w = 2 * kMargemX + title_->sizeHint().width();
    if (subTitle_) w = qMax(w, 2 * kMargemX + subTitle_->sizeHint().width());
    if (icon_) w += kIcone + kEspaco;
    if (trailing_) w += trailing_->sizeHint().width() + kEspaco;
    return {w, heightForWidth(w)};
}

QSize MenuItemWidget::minimumSizeHint() const { return {2 * kMargemX, minimumHeight()}; }

bool MenuItemWidget::event(QEvent* e)
{
    // A piece changed its size (the badge turning compact): placed again.
    if (e->type() == QEvent::LayoutRequest) {
        // The kept height was worked out with the piece's old size. It must be dropped before
        // updateGeometry makes the card ask for it again.
        hfwLargura_ = -1;
        dispor();
        updateGeometry();
    }
    return QWidget::event(e);
}

void MenuItemWidget::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    dispor();
}

void MenuItemWidget::dispor()
{
    const int conteudo = height() - 2 * kMargemY;
    int x = kMargemX;
    if (icon_) {
        icon_->setGeometry(x, kMargemY + (conteudo - kIcone) / 2, kIcone, kIcone);
        x += kIcone + kEspaco;
    }
    if (trailing_) {
        const QSize t = trailing_->sizeHint();
        // A trailing widget taller than the row is cut to the row's inner height.
        const int h = qMin(t.height(), conteudo);
        trailing_->setGeometry(width() - kMargemX - t.width(), kMargemY + (conteudo - h) / 2, t.width(), h);
    }
    const int w = larguraTexto(width());
    const int alturaTitulo = title_->heightForWidth(w);
    const int alturaSub = subTitle_ ? subTitle_->heightForWidth(w) : 0;
    const int bloco = alturaTitulo + (subTitle_ ? kEntreTextos + alturaSub : 0) + 2 * kMargemTexto;
    // The texts are centred with their margins as one block. In a 52 px tile with a 20 px title
    // the inner height is 44 and the block 32, so y = 4 + 6 + 6 = 16. A block that is too tall
    // starts at the top instead of at a negative offset.
    const int y = kMargemY + qMax(0, conteudo - bloco) / 2 + kMargemTexto;
    title_->setGeometry(x, y, w, alturaTitulo);
    if (subTitle_) subTitle_->setGeometry(x, y + alturaTitulo + kEntreTextos, w, alturaSub);
}

void MenuItemWidget::setTermos(const QStringList& termos)
{
    options_.termos = termos;
    title_->setTermos(termos);
    // Tiles without a subtitle list have no subtitle widget.
    if (subTitle_) subTitle_->setTermos(termos);
}

void MenuItemWidget::tap()
{
    if (!options_.onTap) return;
    // Awaited without a handler of its own: a failure reaches the global error log.
    detach(options_.onTap());
}

void MenuItemWidget::mouseReleaseEvent(QMouseEvent* e)
{
    // Releasing the button outside the tile cancels the tap.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) tap();
}

void MenuItemWidget::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
        tap();
        return;
    }
    // Other keys keep their usual handling, such as reaching the parent widget.
    QWidget::keyPressEvent(e);
}

void MenuItemWidget::paintEvent(QPaintEvent*)
{
    // An idle tile paints nothing and lets the card's white show through. Focus wins over hovering
    // when both hold.
    if (!underMouse() && !hasFocus()) return;
    QPainter p(this);
    p.fillRect(rect(), hasFocus() ? QColor(0xFFE8E8EE) : QColor(0xFFF2F2F5));
}

}  // namespace menu

// --- MenuGrupoWidget ---------------------------------------------------------------------------

namespace {

// A line between two entries: starts under the text, ends 24 px before the edge.
class MenuDivisor : public QWidget {
public:
    MenuDivisor(int inicio, QWidget* parent) : QWidget(parent), inicio_(inicio)
    {
        setFixedHeight(1);
        setProperty("inicio", inicio);
    }
    int inicio() const { return inicio_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // With a start of 52 in a 400 px card the line is 400 - 52 - 24 = 324 px long; a card too
        // narrow for it gives 0.
        p.fillRect(QRect(inicio_, 0, qMax(0, width() - inicio_ - 24), 1), QColor(0xFFEEEEEE));
    }

private:
    int inicio_;
};

// The card's white surface with corners of radius 16; the first and last tiles keep clear of them.
// Its rows are placed by the group widget.
class MenuCartao : public QWidget {
public:
    // Both functions are called without a check, so they must be set before the card is measured
    // or resized.
    std::function<int(int)> altura;
    std::function<void()> dispor;

    explicit MenuCartao(QWidget* parent = nullptr) : QWidget(parent)
    {
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return altura(width); }
    QSize sizeHint() const override { return {CenterBox::kMaxWidth, altura(CenterBox::kMaxWidth)}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        dispor();
    }
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::LayoutRequest) {
            // Comes from a tile that changed its size: the rows below it move, and the card then
            // announces its own new height.
            dispor();
            updateGeometry();
        }
        return QWidget::event(e);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 16, 16);
        p.fillPath(path, Qt::white);
    }
};

constexpr int kCartaoMargemY = 4;
constexpr int kTituloAcima = 4 + 12;
constexpr int kTituloAbaixo = 4 + 8;

}  // namespace

MenuGrupoWidget::MenuGrupoWidget(MenuGrupo grupo, const QStringList& termos, QWidget* parent)
    : QWidget(parent), grupo_(std::move(grupo)), termos_(termos)
{
    setObjectName(QStringLiteral("menuGrupo"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new MenuCartao;
    // The callbacks and box_ are set before the card enters a layout, because measuring and
    // placing go through them.
    card->altura = [this](int w) { return alturaCartao(w); };
    card->dispor = [this] { dispor(); };
    box_ = card;
    if (grupo_.title) {
        title_ = new MenuTextWidget(*grupo_.title, termos_, card);
        title_->setObjectName(QStringLiteral("menuGrupoTitulo"));
        title_->setEstilo(16, QFont::DemiBold, AppTheme::font());
    }
    tiles_.reserve(grupo_.items.size());
    divisores_.reserve(grupo_.items.size());
    // Entries, tiles and lines share one index throughout the class. Hidden entries get a tile
    // too, so showing them later creates nothing.
    for (size_t i = 0; i < grupo_.items.size(); ++i) {
        const MenuItem& item = grupo_.items[i];
        menu::MenuItemWidget::Options o;
        o.key = item.key;
        o.icon = item.icon;
        o.title = item.title;
        o.subTitles = item.subTitles;
        o.termos = termos_;
        o.visible = item.visible;
        o.trailing = item.trailing;
        auto onTap = item.onTap;
        // Becomes null if the group is deleted, and the tap then ends without running the entry.
        QPointer<MenuGrupoWidget> self(this);
        if (onTap)
            o.onTap = [onTap, self]() -> QCoro::Task<void> {
                if (self) co_await onTap(self.data());
            };
        auto* tile = new menu::MenuItemWidget(std::move(o), card);
        tiles_.push_back(tile);
        auto* d = new MenuDivisor(item.icon.isNull() ? 24 : 52, card);
        // Lines start hidden; atualizarVisibilidade chooses which ones to show.
        d->setVisible(false);
        divisores_.push_back(d);
    }
    // This is the layout's first item, the one atualizarVisibilidade fetches to show or hide the
    // whole card.
    outer->addWidget(new CenterBox(card, BoxBehavior::card, {16, 10, 16, 10}, {0, 0, 0, 0}, false, this));
    atualizarVisibilidade();
}

int MenuGrupoWidget::alturaCartao(int width) const
{
    // Must add up exactly what dispor() places. Two 52 px tiles without a title give 8 + 52 + 1 +
    // 52 = 113.
    int y = 2 * kCartaoMargemY;
    if (title_) y += kTituloAcima + title_->heightForWidth(qMax(1, width - 2 * kMargemX)) + kTituloAbaixo;
    for (size_t i = 0; i < tiles_.size(); ++i) {
        if (!grupo_.items[i].visible) continue;
        y += tiles_[i]->heightForWidth(width);
        // isVisibleTo tells whether the line would show with the card, so the sum is right even
        // before the window appears.
        if (divisores_[i]->isVisibleTo(box_)) y += 1;
    }
    return y;
}

void MenuGrupoWidget::dispor()
{
    const int w = box_->width();
    // Only the top margin is counted here; the bottom one is what remains under the last row.
    int y = kCartaoMargemY;
    if (title_) {
        const int h = title_->heightForWidth(qMax(1, w - 2 * kMargemX));
        title_->setGeometry(kMargemX, y + kTituloAcima, qMax(1, w - 2 * kMargemX), h);
        y += kTituloAcima + h + kTituloAbaixo;
    }
    for (size_t i = 0; i < tiles_.size(); ++i) {
        if (!grupo_.items[i].visible) continue;
        const int h = tiles_[i]->heightForWidth(w);
        tiles_[i]->setGeometry(0, y, w, h);
        y += h;
        if (divisores_[i]->isVisibleTo(box_)) {
            divisores_[i]->setGeometry(0, y, w, 1);
            y += 1;
        }
    }
}

std::vector<const MenuItem*> MenuGrupoWidget::list() const
{
    std::vector<const MenuItem*> out;
    // The pointers lead into the group's own entries and are good only while the group lives.
    for (const MenuItem& i : grupo_.items)
        if (i.visible) out.push_back(&i);
    return out;
}

void MenuGrupoWidget::setTermos(const QStringList& termos)
{
    if (termos == termos_) return;
    termos_ = termos;
    if (title_) title_->setTermos(termos_);
    // Hidden tiles are passed over to save the search; setVisiveis gives them the current terms
    // when they return.
    for (size_t i = 0; i < tiles_.size(); ++i)
        if (grupo_.items[i].visible) tiles_[i]->setTermos(termos_);
}

void MenuGrupoWidget::setVisiveis(const std::vector<bool>& visiveis)
{
    // A shorter list leaves the remaining entries as they are, and surplus values are ignored.
    for (size_t i = 0; i < grupo_.items.size() && i < visiveis.size(); ++i) {
        // A tile shown again catches up with the terms it missed while hidden.
        if (visiveis[i] && !grupo_.items[i].visible) tiles_[i]->setTermos(termos_);
        grupo_.items[i].visible = visiveis[i];
    }
    atualizarVisibilidade();
}

void MenuGrupoWidget::atualizarVisibilidade()
{
    // Only the tiles and lines whose state changes are shown or hidden; the rows are then placed
    // again in one pass.
    int ultimo = -1;
    std::vector<bool> linha(tiles_.size(), false);
    for (size_t i = 0; i < tiles_.size(); ++i)
        if (grupo_.items[i].visible) {
            if (ultimo >= 0) linha[size_t(ultimo)] = true;
            ultimo = int(i);
        }
    for (size_t i = 0; i < tiles_.size(); ++i) {
        if (tiles_[i]->isVisibleTo(box_) != grupo_.items[i].visible) tiles_[i]->setVisible(grupo_.items[i].visible);
        if (divisores_[i]->isVisibleTo(box_) != linha[i]) divisores_[i]->setVisible(linha[i]);
    }
    const bool desenha = grupo_.visible && !grupo_.isEmpty();
    if (auto* box = layout()->itemAt(0)->widget()) box->setVisible(desenha);
    if (desenha) {
        // Undoes the fixed height of 0 below, which sets both the minimum and the maximum.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        setFixedHeight(0);
    }
    // Comes after the showing and hiding, because placement reads which lines are visible. The
    // card's height can change at the same width, so its geometry is announced as well.
    dispor();
    box_->updateGeometry();
    updateGeometry();
}

QWidget* MenuGrupoWidget::divisorApos(int index) const
{
    // The negative test comes before the conversion to size_t, which would turn -1 into a huge
    // index. A line in a hidden card counts as absent.
    if (index < 0 || size_t(index) >= divisores_.size() || !divisores_[index]->isVisibleTo(this)) return nullptr;
    return divisores_[index];
}

QSize MenuGrupoWidget::sizeHint() const
{
    // A hidden group, or one with no visible entry, asks for no room.
    if (!grupo_.visible || grupo_.isEmpty()) return {0, 0};
    return QWidget::sizeHint();
}

QSize MenuGrupoWidget::minimumSizeHint() const
{
    if (!grupo_.visible || grupo_.isEmpty()) return {0, 0};
    return QWidget::minimumSizeHint();
}
