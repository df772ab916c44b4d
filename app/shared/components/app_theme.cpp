/*
 * Keeps one customization for the whole process and turns it into the colours, palette and style
 * sheet the application draws with. apply() stores the choice first and then, if a QApplication
 * exists, pushes it there together with an event filter for wheel and Enter. The colour getters
 * read the stored choice at each call, so a QColor taken earlier does not follow a later apply().
 * styleSheet() works from its argument alone and applies nothing.
 */
#include "shared/components/app_theme.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPalette>
#include <QPushButton>
#include <QWheelEvent>
#include <QStyle>
#include <QPointer>
#include <QWidget>

#include "shared/utils/assets_path.h"

namespace AppTheme {
namespace {
CustomizacaoApp& stored()
{
    // Starts with the default customization, so the getters give usable colours before the first
    // apply().
    static CustomizacaoApp c = CustomizacaoApp::padrao();
    return c;
}
// Gives "#rrggbb"; the alpha of the stored colour is dropped.
QString hex(QRgb c) { return QColor::fromRgba(c).name(QColor::HexRgb); }
// The given alpha, from 0 to 255, replaces the colour's own: 30 is a tint of about 12 percent, 220
// about 86 percent.
QString rgba(QRgb c, int alpha)
{
    const QColor q = QColor::fromRgba(c);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(q.red()).arg(q.green()).arg(q.blue()).arg(alpha);
}
}  // namespace

// A reference to the stored object, so a later apply() changes what its holder sees; copy it to
// compare old with new.
const CustomizacaoApp& current() { return stored(); }
QColor primary() { return QColor::fromRgba(stored().primaryColor); }
QColor secondary() { return QColor::fromRgba(stored().secondaryColor); }
QColor font() { return QColor::fromRgba(stored().fontColor); }

// Qt does not match property selectors such as [error="true"] again when a dynamic property
// changes on a polished widget. Call this after setProperty() to make the new look appear.
void repolish(QWidget* w)
{
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}

QString styleSheet(const CustomizacaoApp& c)
{
    // %1 background, %2 font, %3 primary, %4 on primary, %5 secondary, %6 on secondary,
    // %7 primary hover, %8 primary light, %9 small text.
    QString css = QStringLiteral(R"(
QWidget#rootView, QWidget[page="true"] { background: %1; }
QWidget { color: %2; font-size: 14px; }
QLabel { background: transparent; }
QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }
QLineEdit, QPlainTextEdit, QComboBox, QSpinBox, QDoubleSpinBox {
  background: white; border: 1px solid #757575; border-radius: 6px; padding: 8px 10px; min-height: 26px;
  selection-background-color: %8; selection-color: black; }
QLineEdit:focus, QPlainTextEdit:focus, QComboBox:focus { border: 2px solid %3; padding: 7px 9px; }
QLineEdit:disabled, QLineEdit[disabledLook="true"] { background: #F5F5F5; border: 1px solid #E0E0E0; color: #9E9E9E; }
QLineEdit[error="true"], QPlainTextEdit[error="true"] { border: 1.5px solid #D32F2F; }
QLabel[role="fieldLabel"] { color: #424242; font-size: 13px; font-weight: 500; }
QLabel[role="fieldLabel"]:disabled { color: #9E9E9E; }
QLabel[role="fieldError"] { color: #D32F2F; font-size: 12px; }
QPushButton { background: %3; color: %4; border: none; border-radius: 8px; padding: 10px 18px;
  font-weight: 500; min-height: 24px; }
QPushButton:hover { background: %7; }
QPushButton:disabled { background: #E0E0E0; color: white; }
QPushButton[buttonStyle] { border-radius: 24px; min-height: 28px; padding: 10px 24px; font-size: 16px; font-weight: 600; }
QPushButton[buttonStyle="primary"] { background: %3; color: %4; }
QPushButton[buttonStyle="primary"]:hover { background: %7; }
QPushButton[buttonStyle="secondary"] { background: %5; color: %6; }
QPushButton[buttonStyle="white"] { background: white; color: %2; border: 1px solid #E0E0E0; }
QPushButton[buttonStyle="white"]:hover { background: #FAFAFA; }
QPushButton[buttonStyle="disabled"], QPushButton[buttonStyle]:disabled { background: #E0E0E0; color: white; }
QPushButton[buttonStyle="transparent"] { background: transparent; color: %2; }
QPushButton[buttonStyle="transparent"]:hover { background: rgba(0,0,0,13); }
QPushButton[variant="text"] { background: transparent; color: %3; border-radius: 8px; padding: 10px 16px;
  font-weight: 600; font-size: 14px; min-height: 24px; }
QPushButton[variant="text"]:hover { background: %8; }
QPushButton[variant="text"]:focus { background: %8; }
QPushButton[variant="text"]:disabled { background: transparent; color: #BDBDBD; }
QPushButton[variant="link"] { background: transparent; color: %3; padding: 0; font-size: 14px; font-weight: 400; min-height: 0; }
QToolButton[variant="appBarAction"] { background: transparent; border: none; border-radius: 22px; padding: 10px; }
QToolButton[variant="appBarAction"]:hover { background: rgba(0,0,0,15); }
QToolButton[variant="appBarAction"]:disabled { background: transparent; }
QToolButton#FAB { background: %5; border: none; border-radius: 28px; }
QToolButton#FAB:hover { background: %3; }
QWidget#appBar { background: %1; }
QLabel#appBarTitle { font-size: 20px; font-weight: 500; color: %2; }
QLineEdit#searchField { background: transparent; border: none; font-size: 20px; padding: 0; color: %2; }
ModalRoute { background: transparent; }
QFrame#dialogPanel { background: white; border-radius: 16px; }
QFrame#loadingPanel { background: white; border-radius: 20px; }
QFrame#sheetPanel { background: white; border-top-left-radius: 16px; border-top-right-radius: 16px; }
QFrame#menuPanel { background: white; border-radius: 16px; }
QLabel#dialogTitle { font-size: 15px; font-weight: 600; }
QLabel#dialogContent { font-size: 14px; font-weight: 400; color: #212121; }
QFrame#card { background: white; border-radius: 18px; }
QFrame#infoTile { background: rgba(158,158,158,51); border-radius: 8px; }
QLabel[role="smallBody"] { color: %9; font-size: 12px; }
QListView#defaultList { background: white; border: none; border-radius: 12px; outline: none; }
QToolTip { color: white; background: rgba(0,0,0,222); border: none; padding: 6px; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: rgba(0,0,0,60); border-radius: 4px; min-height: 32px; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }
)");
    // The arguments follow the order of %1 to %9 listed above, so a new colour has to keep both in
    // step. One arg() call replaces them together. The drop-down rules are appended afterwards, so
    // a percent sign in the asset path is not taken for a marker.
    css = css.arg(hex(kBackground), hex(c.fontColor), hex(c.primaryColor), hex(c.fontInPrimaryColor),
                  hex(c.secondaryColor), hex(c.fontInSecondaryColor), rgba(c.primaryColor, 220),
                  rgba(c.primaryColor, 30), rgba(c.fontColor, 120));
    // The style's own drop-down button draws a sunken frame inside the rounded field: the arrow
    // alone stands there, on the field's background.
    css += QStringLiteral("QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; "
                          "border: none; background: transparent; width: 32px; }\n"
                          "QComboBox::down-arrow { image: url(\"") +
           AssetsPath::file(QStringLiteral("icons/arrow_drop_down.svg")) +
           QStringLiteral("\"); width: 24px; height: 24px; }\n"
                          "QComboBox QAbstractItemView { background: white; border: 1px solid #E0E0E0; outline: none; "
                          "selection-background-color: ") +
           rgba(c.primaryColor, 30) + QStringLiteral("; selection-color: black; }\n");
    return css;
}

namespace {
// The wheel over a drop-down or a number box that does not have the keys scrolls the form around
// it instead of changing its value unseen (every form of the application shares this); Enter
// presses the focused button.
class RodaSemFoco final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sits on the application and sees events of objects of all kinds, so it leaves
        // early for those that are not widgets.
        if (!watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        // The wheel no longer gives them the keys (it did before it turned their value).
        if (event->type() == QEvent::Polish && (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w)) &&
            w->focusPolicy() == Qt::WheelFocus)
            w->setFocusPolicy(Qt::StrongFocus);
        // Enter presses the focused button of a page as it does in a dialog, where Qt gives
        // buttons that behaviour (auto-default) and they keep handling it themselves.
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            auto* botao = qobject_cast<QPushButton*>(w);
            // A held key repeats its press event; skipping the repeats makes one press give one
            // click.
            if (!botao || (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) || k->isAutoRepeat()) return false;
            // The keypad's Enter carries KeypadModifier, which is masked out so that it counts as
            // a plain Enter. Ctrl+Enter or Shift+Enter goes on untouched.
            if ((k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
            // An auto-default or default button is left to Qt's own handling of Enter, so that the
            // two do not both act on one key.
            if (!botao->hasFocus() || !botao->isEnabled() || botao->autoDefault() || botao->isDefault()) return false;
            botao->click();
            // Consumed here, so the key does not also reach the button or the form around it.
            return true;
        }
        if (event->type() != QEvent::Wheel) return false;
        QWidget* campo = nullptr;
        // The wheel often lands on an inner part, such as the line edit of a number box, so the
        // search climbs to the box that holds it. It stops at the first window: the open list of a
        // drop-down is a window of its own, so its wheel still scrolls the list.
        for (QWidget* p = w; p && !campo; p = p->isWindow() ? nullptr : p->parentWidget())
            if (qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p)) campo = p;
        // The focus may sit on the box itself or on its inner line edit. In both cases the user is
        // working there, and the wheel changes the value as usual.
        if (!campo || campo->hasFocus() || campo->isAncestorOf(QApplication::focusWidget())) return false;
        // Ignored and handled: the application hands it on to the parents, up to the scroll area.
        if (w == campo || campo->isAncestorOf(w)) {
            event->ignore();
            return true;
        }
        return false;
    }
};

void instalarRodaSemFoco(QApplication* app)
{
    // The application owns the filter, and the QPointer turns null when it is destroyed. Repeated
    // apply() calls therefore share one filter, while a new application object in the same process
    // gets its own.
    static QPointer<RodaSemFoco> filtro;
    if (filtro) return;
    filtro = new RodaSemFoco(app);
    app->installEventFilter(filtro);
}
}  // namespace

void apply(const CustomizacaoApp& c)
{
    // Stored before the check for an application, so the getters and current() reflect the choice
    // even when nothing can be drawn yet.
    stored() = c;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // The cast also gives null for a plain QCoreApplication, which has no palette or style sheet
    // to set.
    if (!app) return;
    // A widget gets its Polish event once, around its first showing, so the filter has to be in
    // place before a form appears for its boxes to lose the wheel focus.
    instalarRodaSemFoco(app);
    // Starts from the current palette, so roles not named here keep their colours. setColor()
    // without a group covers active, inactive and disabled alike. The palette serves what is
    // painted without a style sheet rule.
    QPalette p = app->palette();
    p.setColor(QPalette::Window, QColor::fromRgba(kBackground));
    p.setColor(QPalette::Highlight, QColor::fromRgba(c.primaryColor));
    p.setColor(QPalette::HighlightedText, QColor::fromRgba(c.fontInPrimaryColor));
    p.setColor(QPalette::WindowText, QColor::fromRgba(c.fontColor));
    p.setColor(QPalette::Text, QColor::fromRgba(c.fontColor));
    app->setPalette(p);
    // Replaces the application's whole style sheet and makes Qt restyle the existing widgets, so
    // open pages change at once. That work grows with the number of widgets, so it suits a change
    // of theme rather than frequent calls.
    app->setStyleSheet(styleSheet(c));
    app->setApplicationDisplayName(c.appName);
}

}  // namespace AppTheme
