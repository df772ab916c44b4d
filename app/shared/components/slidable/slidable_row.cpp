/*
 * Slides a row's content sideways over two action panes, each half the row wide. All of the motion
 * comes from two pieces of state: side_, the pane being uncovered, and the animation's value
 * between 0 and 1. Drags, keys, open and close change these, the value's signal calls relayout,
 * and relayout alone turns them into geometry, visibility and focus. A pane's widgets are built on
 * first need and thrown away whenever its actions are replaced. A pressed button goes through
 * press, which starts the closing before it runs the action.
 */
#include "shared/components/slidable/slidable_row.h"

#include <cmath>

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "shared/components/slidable/action_pane_motion_behavior.h"
#include "shared/components/slidable/slide_animation.h"
#include "shared/stores/observable.h"

namespace {

// One action: its share of the pane filled with its background, the icon over the label.
class SlidableActionButton : public QAbstractButton {
public:
    SlidableActionButton(const SlidableAction& action, QWidget* parent) : QAbstractButton(parent), action_(action)
    {
        setText(action.label);
        setIcon(action.icon);
        setAccessibleName(action.label);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        // The ignored width and the equal stretch in the strip's layout make the buttons share the
        // pane evenly, however long their labels are.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics m(labelFont());
        return QSize(m.horizontalAdvance(text()) + 16, 24 + SlidableRow::kIconLabelGap + m.height() + 16);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fundo = action_.background.isValid() ? action_.background : palette().color(QPalette::Button);
        if (isDown()) fundo = fundo.darker(115);
        p.fillRect(rect(), fundo);
        const QColor frente = action_.foreground.isValid() ? action_.foreground : palette().color(QPalette::ButtonText);
        const QFont f = labelFont();
        const QFontMetrics m(f);
        // Without an icon both its size and the gap are 0, so the label is centred alone. With
        // one, a button 64 high and a label 14 high give 24 + 4 + 14 = 42, so the block starts at
        // (64 - 42) / 2 = 11.
        const int iconSize = icon().isNull() ? 0 : 24;
        const int gap = iconSize ? SlidableRow::kIconLabelGap : 0;
        const int total = iconSize + gap + m.height();
        const int top = (height() - total) / 2;
        if (iconSize) icon().paint(&p, QRect((width() - iconSize) / 2, top, iconSize, iconSize));
        p.setFont(f);
        p.setPen(frente);
        const QString texto = m.elidedText(text(), Qt::ElideRight, qMax(0, width() - 8));
        p.drawText(QRect(0, top + iconSize + gap, width(), m.height()), Qt::AlignHCenter | Qt::AlignTop, texto);
        if (hasFocus()) {
            p.setPen(QPen(frente, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(rect()).adjusted(2, 2, -2, -2));
        }
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        // Only the first press of a held key clicks, so the repeats do not run the action again.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !e->isAutoRepeat()) {
            click();
            return;
        }
        // Arrows belong to the row (Ctrl+arrow opens a pane); Escape too.
        if (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right || e->key() == Qt::Key_Escape) {
            // An ignored key event climbs through the parents to SlidableRow::keyPressEvent; the
            // base class would use the arrows to move between sibling buttons.
            e->ignore();
            return;
        }
        QAbstractButton::keyPressEvent(e);
    }

private:
    QFont labelFont() const
    {
        QFont f = font();
        f.setPixelSize(12);
        f.setWeight(QFont::DemiBold);
        return f;
    }
    SlidableAction action_;
};

}  // namespace

// The content's holder: drawn over the panes in the row's background.
class SlidableRow::Front : public QWidget {
public:
    explicit Front(SlidableRow* row) : QWidget(row) {}
    QColor background;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The fill covers the pane lying behind; unpainted areas of the content would otherwise
        // let its buttons show through.
        p.fillRect(rect(), background.isValid() ? background : palette().color(QPalette::Window));
    }
};

namespace {
// The focus mark goes over the content, so it is a child of its own above it.
class FocusMark : public QWidget {
public:
    explicit FocusMark(QWidget* parent) : QWidget(parent)
    {
        // The mark covers the whole front, so without this it would take the clicks meant for the
        // content.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        // A pen 2 wide is centred on its line, so the inset of 1 keeps the whole frame inside the
        // widget.
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};
}  // namespace

struct SlidableRow::Pane {
    // An absent pane is either no value or an empty list; hasPane treats both alike.
    std::optional<SlidableActionPane> actions;
    // Null until construirPane has run, which is also how the other methods tell whether the pane
    // is built.
    QWidget* widget = nullptr;   // clips the actions to its half of the row
    QWidget* strip = nullptr;    // the buttons, moved by the motion
    // Set together with widget: relayout calls it for every pane that has a widget.
    ActionPaneMotionBehavior* motion = nullptr;
    // Owned by strip, in the order of the actions, so the same index fits both lists.
    std::vector<QAbstractButton*> buttons;
};

SlidableRow::SlidableRow(QWidget* content, QWidget* parent)
    : QWidget(parent), content_(content), start_(std::make_unique<Pane>()), end_(std::make_unique<Pane>())
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_AcceptTouchEvents, false);  // touch arrives as the synthesised mouse
    animation_ = new SlideAnimation(this);
    front_ = new Front(this);
    auto* layout = new QHBoxLayout(front_);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content_) layout->addWidget(content_);
    auto* mark = new FocusMark(front_);
    mark->setObjectName(QStringLiteral("slidableFocusMark"));
    mark->hide();
    connect(animation_, &SlideAnimation::valueChanged, this, [this] { relayout(); });
    // While a pane closes, side_ keeps its value so the pane stays visible behind the moving
    // content; it is cleared only here, once the value is exactly 0. The end of an opening passes
    // through without effect.
    connect(animation_, &SlideAnimation::finished, this, [this] {
        if (animation_->value() == 0.0) {
            side_ = Side::none;
            relayout();
        }
    });
    relayout();
}

// Defined here because unique_ptr needs the complete Pane to delete it, and the header only
// declares that type.
SlidableRow::~SlidableRow() = default;

// Side::none would give the start pane, so callers rule it out first.
SlidableRow::Pane& SlidableRow::paneOf(Side side) { return side == Side::end ? *end_ : *start_; }
const SlidableRow::Pane& SlidableRow::paneOf(Side side) const { return side == Side::end ? *end_ : *start_; }

void SlidableRow::setStartPane(std::optional<SlidableActionPane> pane) { setPane(Side::start, std::move(pane)); }
void SlidableRow::setEndPane(std::optional<SlidableActionPane> pane) { setPane(Side::end, std::move(pane)); }

bool SlidableRow::hasPane(Side side) const
{
    if (side == Side::none) return false;
    const Pane& p = paneOf(side);
    return p.actions && !p.actions->actions.empty();
}

void SlidableRow::setPane(Side side, std::optional<SlidableActionPane> actions)
{
    Pane& p = paneOf(side);
    const bool hadFocus = focusInPane();
    // Away from the buttons before they go, so the focus does not wander down the chain.
    if (hadFocus) setFocus(Qt::OtherFocusReason);
    // Deleted later, not at once: an action may replace the panes from inside its own button's
    // click, and that button must survive until the click has returned.
    if (p.widget) {
        p.widget->hide();
        p.widget->deleteLater();
    }
    // Drops the pointers to the old widgets, so construirPane sees the pane as not built.
    p = Pane{};
    p.actions = std::move(actions);
    // Shown now: its widgets at once; else when first needed.
    if (side_ == side && hasPane(side)) construirPane(side);
    if (side_ == side && !hasPane(side)) {
        // setValue stops a running slide without a finished signal, so side_ has to be cleared
        // here by hand.
        animation_->setValue(0.0);
        side_ = Side::none;
    }
    relayout();
    if (hadFocus && !focusInPane()) {
        if (side_ == side && !p.buttons.empty()) p.buttons.front()->setFocus(Qt::OtherFocusReason);
        else setFocus(Qt::OtherFocusReason);
    }
}

void SlidableRow::construirPane(Side side)
{
    Pane& p = paneOf(side);
    // A second call is harmless, and an absent pane gets no widgets. After a call for a present
    // pane, buttons therefore has at least one entry.
    if (p.widget || !hasPane(side)) return;
    p.widget = new QWidget(this);
    p.widget->setObjectName(side == Side::start ? QStringLiteral("slidableStartPane") : QStringLiteral("slidableEndPane"));
    p.strip = new QWidget(p.widget);
    auto* row = new QHBoxLayout(p.strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (size_t i = 0; i < p.actions->actions.size(); ++i) {
        auto* b = new SlidableActionButton(p.actions->actions[i], p.strip);
        b->setObjectName(p.actions->actions[i].label);
        // Captures the index and not the action, so press reads the list as it is at the time of
        // the click.
        connect(b, &QAbstractButton::clicked, this, [this, side, i] { press(side, i); });
        row->addWidget(b, 1);
        p.buttons.push_back(b);
    }
    // The pane's alignment is the edge it sits at: its actions come in from there.
    p.motion = new ActionPaneMotionBehavior(QPointF(direction(side) > 0 ? -1.0 : 1.0, 0.0), animation_, p.strip);
    // Hidden explicitly so that showing the row does not show the pane with it, and lowered to lie
    // behind the front. relayout makes it visible once it is the side being uncovered.
    p.widget->hide();
    p.widget->lower();
    relayout();
}

SlidableRow::Pane& SlidableRow::paneConstruido(Side side) const
{
    Pane& p = side == Side::end ? *end_ : *start_;
    // The const getters build on demand too. An absent pane comes back with null pointers and no
    // buttons.
    if (!p.widget && hasPane(side)) const_cast<SlidableRow*>(this)->construirPane(side);
    return p;
}

// Comparing with exactly 1.0 works because SlideAnimation clamps its value and applies the precise
// end value when a run finishes.
bool SlidableRow::isOpen() const { return side_ != Side::none && animation_->value() == 1.0 && !animation_->isRunning(); }

void SlidableRow::open(Side side, bool animated)
{
    if (!hasPane(side)) return;
    // The current value belongs to the other pane, so it drops to 0 and the new pane opens from
    // shut. Opening the same side again goes on from where it stands.
    if (side_ != side && side_ != Side::none) animation_->setValue(0.0);
    construirPane(side);
    side_ = side;
    if (animated) animation_->animateTo(1.0, kSlideMs);
    else animation_->setValue(1.0);
    relayout();
}

void SlidableRow::close(bool animated)
{
    if (side_ == Side::none) return;
    if (animated) {
        // side_ stays set during the slide and the finished handler clears it; if the value is 0
        // already, finished comes at once. The branch without animation gets no such signal and
        // clears side_ itself.
        animation_->animateTo(0.0, kSlideMs);
    } else {
        animation_->setValue(0.0);
        side_ = Side::none;
    }
    relayout();
}

void SlidableRow::setRowBackground(const QColor& color)
{
    front_->background = color;
    front_->update();
}

QWidget* SlidableRow::pane(Side side) const { return side == Side::none ? nullptr : paneConstruido(side).widget; }

std::vector<QAbstractButton*> SlidableRow::actionButtons(Side side) const
{
    return side == Side::none ? std::vector<QAbstractButton*>{} : paneConstruido(side).buttons;
}

ActionPaneMotionBehavior* SlidableRow::motion(Side side) const { return side == Side::none ? nullptr : paneConstruido(side).motion; }

int SlidableRow::direction(Side side) const
{
    // The start pane is on the left in left-to-right layouts: uncovering it moves the content right.
    const bool startOnLeft = !isRightToLeft();
    // In a right-to-left layout startOnLeft is false, so start gives -1 and end gives 1; left to
    // right it is the reverse.
    return (side == Side::start) == startOnLeft ? 1 : -1;
}

void SlidableRow::relayout()
{
    const int w = width();
    const int h = height();
    const int paneW = w / 2;
    const double v = animation_->value();
    // With a width of 300, paneW is 150; the end pane at 0.4 in a left-to-right layout gives -1 *
    // 0.4 * 150 = -60, so the content moves 60 pixels left.
    const int dx = side_ == Side::none ? 0 : int(std::lround(direction(side_) * v * paneW));
    front_->setGeometry(dx, 0, w, h);
    // Looked up among the direct children only, so a widget deeper in the content with the same
    // name is not taken for the mark.
    if (auto* mark = front_->findChild<QWidget*>(QStringLiteral("slidableFocusMark"), Qt::FindDirectChildrenOnly)) {
        mark->setGeometry(front_->rect());
        mark->setVisible(hasFocus());
        mark->raise();
    }
    for (Side s : {Side::start, Side::end}) {
        Pane& p = paneOf(s);
        if (!p.widget) continue;
        const bool onLeft = direction(s) > 0;
        // With an odd width such as 301 the panes are 150 wide and the right one starts at 151,
        // flush with the edge.
        p.widget->setGeometry(onLeft ? 0 : w - paneW, 0, paneW, h);
        const bool shown = side_ == s && v > 0.0;
        // Hiding a focused widget makes Qt pass the focus to another in the chain, so the row
        // takes it first. That calls relayout again through focusInEvent, but the focus is then
        // outside the pane and the nesting ends there.
        if (!shown && p.widget->isVisible() && p.widget->isAncestorOf(QApplication::focusWidget())) setFocus(Qt::OtherFocusReason);
        p.widget->setVisible(shown);
        p.motion->apply();
    }
    front_->raise();
}

void SlidableRow::press(Side side, size_t index)
{
    const Pane& p = paneOf(side);
    // The index was fixed when the button was built, while the list is read now.
    if (!p.actions || index >= p.actions->actions.size()) return;
    // Copied first: the action may replace the panes or take the row away.
    std::function<void()> action = p.actions->actions[index].onPressed;
    // Asked before the pane closes, while the focus is still on the button. The buttons take focus
    // by Tab and not by click, so focus inside a pane stands for keyboard use.
    const bool keyboard = focusInPane();
    close();
    if (keyboard) setFocus(Qt::OtherFocusReason);
    if (!action) return;
    // Exceptions must not travel through Qt's event dispatch, so they end here in the log. Nothing
    // after the call touches the row, which the action may have deleted.
    try {
        action();
    } catch (...) {
        observable_detail::logFailure(std::current_exception());
    }
}

bool SlidableRow::focusInPane() const
{
    const QWidget* f = QApplication::focusWidget();
    for (Side s : {Side::start, Side::end}) {
        const Pane& p = paneOf(s);
        if (p.widget && f && p.widget->isAncestorOf(f)) return true;
    }
    return false;
}

// Only the content sizes the row; the panes take whatever height results. Without content the hint
// is 200 by 64, and -1 from heightForWidth means that the height does not depend on the width.
QSize SlidableRow::sizeHint() const { return content_ ? content_->sizeHint() : QSize(200, 64); }
QSize SlidableRow::minimumSizeHint() const { return content_ ? content_->minimumSizeHint() : QSize(0, 0); }
bool SlidableRow::hasHeightForWidth() const { return content_ && content_->hasHeightForWidth(); }
int SlidableRow::heightForWidth(int width) const { return content_ ? content_->heightForWidth(width) : -1; }

void SlidableRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void SlidableRow::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(e);
        return;
    }
    pressed_ = true;
    dragging_ = false;
    pressPos_ = e->position();
    // Signed pixels, right being positive, so a drag can start from an open or moving pane. With a
    // width of 300 and the end pane open on the right, this is -1 * 1.0 * 150 = -150.
    pressOffset_ = side_ == Side::none ? 0.0 : direction(side_) * animation_->value() * (width() / 2);
    e->accept();
}

void SlidableRow::mouseMoveEvent(QMouseEvent* e)
{
    if (!pressed_) {
        QWidget::mouseMoveEvent(e);
        return;
    }
    const QPointF delta = e->position() - pressPos_;
    if (!dragging_) {
        // The move becomes a drag only after Qt's drag distance and when it is at least as wide as
        // it is high; until then the release still counts as a tap. Once dragging, vertical
        // movement no longer matters.
        if (std::abs(delta.x()) < QApplication::startDragDistance() || std::abs(delta.x()) < std::abs(delta.y())) return;
        dragging_ = true;
    }
    // Halved in whole pixels as in relayout, so the content stays under the pointer. A width of 0
    // or 1 gives 0, which must not reach the division below.
    const double paneW = width() / 2;
    if (paneW <= 0) return;
    // One drag can cross from one pane to the other: starting at -150 and moving 200 to the right
    // gives 50, which is the left pane at 50 / 150, or a third open.
    const double offset = qBound(-paneW, pressOffset_ + delta.x(), paneW);
    // The content moving right uncovers the pane on the left, and so on; an absent pane stays shut.
    const Side toward = offset > 0 ? sideOnLeft() : (offset < 0 ? (sideOnLeft() == Side::start ? Side::end : Side::start) : Side::none);
    if (toward == Side::none || !hasPane(toward)) {
        animation_->setValue(0.0);
        side_ = Side::none;
    } else {
        construirPane(toward);
        // Set before the value, because setValue calls relayout synchronously and relayout reads
        // side_.
        side_ = toward;
        animation_->setValue(std::abs(offset) / paneW);
    }
    // Needed even after setValue, which signals nothing when only the side changed and the value
    // stayed equal.
    relayout();
    e->accept();
}

void SlidableRow::mouseReleaseEvent(QMouseEvent* e)
{
    if (!pressed_ || e->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(e);
        return;
    }
    pressed_ = false;
    if (dragging_) {
        dragging_ = false;
        // With a pane 150 wide the limit is 37.5 pixels: 38 opens it and 37 springs back.
        if (side_ != Side::none && animation_->value() > 0.25) open(side_);
        else close();
    } else if (side_ != Side::none) {
        // A plain click while a pane is uncovered only closes it; tapped is not emitted.
        close();
    } else if (rect().contains(e->position().toPoint())) {
        emit tapped();
    }
    e->accept();
}

void SlidableRow::keyPressEvent(QKeyEvent* e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (ctrl && (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right)) {
        // The arrows name the visible side, so Ctrl+Left means the start pane left to right and
        // the end pane right to left. The keys also arrive here from a focused action button,
        // which ignores them.
        Side side = sideOnLeft();
        if (e->key() == Qt::Key_Right) side = side == Side::start ? Side::end : Side::start;
        if (hasPane(side)) {
            open(side);
            paneConstruido(side).buttons.front()->setFocus(Qt::TabFocusReason);
        }
        // Accepted even when that side has no pane, so the shortcut does not go on to the parents.
        e->accept();
        return;
    }
    // With no pane uncovered, Escape goes to the base class and can still reach a parent.
    if (e->key() == Qt::Key_Escape && side_ != Side::none) {
        close();
        setFocus(Qt::OtherFocusReason);
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool SlidableRow::focusNextPrevChild(bool next)
{
    // While a pane is open and holds the focus, Tab walks its actions round.
    if (side_ != Side::none && focusInPane()) {
        const std::vector<QAbstractButton*>& b = paneOf(side_).buttons;
        const QWidget* f = QApplication::focusWidget();
        for (size_t i = 0; i < b.size(); ++i) {
            if (b[i] != f) continue;
            const size_t n = b.size();
            // With three buttons, Tab on the last gives (2 + 1) % 3 = 0 and Shift+Tab on the first
            // gives (0 + 3 - 1) % 3 = 2. Adding n first keeps the unsigned index from wrapping
            // below 0.
            b[next ? (i + 1) % n : (i + n - 1) % n]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

void SlidableRow::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // relayout also shows or hides the focus mark, so both focus events call it.
    relayout();
}

void SlidableRow::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    relayout();
}

void SlidableRow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) {
        // The motions take their alignment from the side the pane now sits at.
        for (Side s : {Side::start, Side::end}) {
            Pane& p = paneOf(s);
            // The actions are passed by value, so this copy survives the moment when setPane
            // resets the pane it came from.
            if (p.actions) setPane(s, p.actions);
        }
        relayout();
    }
}
