/*
 * Lays out a numeric keypad and reports its keys to one callback, without keeping any text itself.
 * Taps on the buttons and key presses on the focus node, seen through an event filter, both end in
 * press. The callback gets the label of the key, or an empty optional for the delete key. Showing
 * the widget or calling redraw can also bring the focus back to that node, so that the physical
 * keyboard works.
 */
#include "shared/components/keyboard/numeric_keyboard_widget.h"

#include <cstdio>
#include <exception>

#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "shared/components/app_theme.h"

// An empty label marks the delete key, which needs a spoken name of its own.
NumericKeyboardKey::NumericKeyboardKey(const QString& label, int keySize, QWidget* parent)
    : QAbstractButton(parent), label_(label), keySize_(keySize)
{
    // A tap must not take the focus away from the keypad's focus node.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(label.isEmpty() ? QStringLiteral("Apagar") : label);
}

// A keySize of 24 asks for 48 by 56 pixels. The height is fixed by the size policy, while the
// width grows with the column.
QSize NumericKeyboardKey::sizeHint() const { return {keySize_ * 2, keySize_ * 2 + 8}; }

void NumericKeyboardKey::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Painted first so that the label or icon lies over the highlight.
    if (isDown()) {
        QColor pressed = AppTheme::primary();
        pressed.setAlpha(40);
        p.setPen(Qt::NoPen);
        p.setBrush(pressed);
        p.drawRoundedRect(rect().adjusted(2, 2, -2, -2), 8, 8);
    }
    const QColor ink = AppTheme::font();
    if (!isBackspace()) {
        QFont f = font();
        f.setPixelSize(keySize_);
        p.setFont(f);
        p.setPen(ink);
        p.drawText(rect(), Qt::AlignCenter, label_);
        return;
    }
    // The backspace icon: a key cap pointing left with a cross inside, `keySize` wide.
    const qreal w = keySize_, h = keySize_ * 0.72;
    // Top left corner that centres the icon: with keySize 50 in a cell of 100 by 108, w is 50 and
    // h is 36, so it is (25, 36).
    const QPointF o(width() / 2.0 - w / 2.0, height() / 2.0 - h / 2.0);
    QPainterPath cap;
    cap.moveTo(o + QPointF(w * 0.32, 0));
    cap.lineTo(o + QPointF(w, 0));
    cap.lineTo(o + QPointF(w, h));
    cap.lineTo(o + QPointF(w * 0.32, h));
    cap.lineTo(o + QPointF(0, h / 2));
    cap.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(cap);
    // A tenth of the key size, but no thinner than 1.5, which is the width up to a keySize of 15.
    QPen cross(QColor(Qt::white), qMax(1.5, keySize_ / 10.0));
    cross.setCapStyle(Qt::RoundCap);
    p.setPen(cross);
    const QPointF c = o + QPointF(w * 0.64, h / 2);
    const qreal d = h * 0.22;
    p.drawLine(c + QPointF(-d, -d), c + QPointF(d, d));
    p.drawLine(c + QPointF(-d, d), c + QPointF(d, -d));
}

NumericKeyboardWidget::NumericKeyboardWidget(OnKey onKey, Options options, QWidget* parent)
    : QWidget(parent), onKey_(std::move(onKey)), options_(options)
{
    setObjectName(QStringLiteral("teclado numerico"));
    focusNode_ = options_.focusNode ? options_.focusNode : this;
    // A focus node given by the caller keeps its own focus policy.
    if (focusNode_ == this) setFocusPolicy(Qt::StrongFocus);
    // The widget may be filtering itself here, so key presses take the same path with either node.
    focusNode_->installEventFilter(this);

    auto* grid = new QGridLayout(this);
    const int indent = options_.keySize / 2;
    grid->setContentsMargins(indent, 0, indent, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    auto addKey = [&](const QString& label, int row, int col) {
        auto* key = new NumericKeyboardKey(label, options_.keySize, this);
        key->setObjectName(label.isEmpty() ? QStringLiteral("btn teclado apagar") : QStringLiteral("btn teclado ") + label);
        const std::optional<QString> sent = label.isEmpty() ? std::nullopt : std::optional<QString>(label);
        connect(key, &QAbstractButton::clicked, this, [this, sent] { press(sent); });
        grid->addWidget(key, row, col);
    };
    // Index 4, for example, is the key "5" in row 1, column 1.
    for (int i = 0; i < 9; ++i) addKey(QString::number(i + 1), i / 3, i % 3);
    if (options_.doubleZero) {
        addKey(QStringLiteral("00"), 3, 0);
    } else {
        // An empty widget holds the first cell when there is no "00" key.
        auto* slot = new QWidget(this);
        slot->setObjectName(QStringLiteral("btn teclado vazio"));
        slot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        grid->addWidget(slot, 3, 0);
    }
    addKey(QStringLiteral("0"), 3, 1);
    addKey(QString(), 3, 2);
    for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);
}

void NumericKeyboardWidget::press(const std::optional<QString>& key) const
{
    if (onKey_) onKey_(key);
}

void NumericKeyboardWidget::redraw()
{
    update();
    if (options_.requestFocus && focusNode_) focusNode_->setFocus(Qt::OtherFocusReason);
}

void NumericKeyboardWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    redraw();
}

bool NumericKeyboardWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != focusNode_ || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Two layers: the outer one is empty when the key is not for the keypad, the inner one when it
    // is the delete key.
    std::optional<std::optional<QString>> sent;
    const QString text = key->text();
    if (text.size() == 1 && text.front() >= QLatin1Char('0') && text.front() <= QLatin1Char('9')) sent.emplace(text);
    else if (key->key() == Qt::Key_Backspace) sent.emplace(std::nullopt);
    // Other keys, such as Tab or Enter, go on to the focus node.
    if (!sent) return false;
    // A held key repeats; only its first press counts.
    if (key->isAutoRepeat()) return true;
    // Qt does not support exceptions passing through its event handling, so one from the callback
    // is printed and the key still counts as handled.
    try {
        press(*sent);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Erro desconhecido no teclado numérico\n");
    }
    return true;
}
