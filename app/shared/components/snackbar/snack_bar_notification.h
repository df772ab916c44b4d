#pragma once

#include <functional>

#include <QColor>
#include <QIcon>
#include <QPointer>
#include <QWidget>

class QPropertyAnimation;
class QTimer;

// How a card looks: its colours (the message is the text colour at half opacity) and its icon.
struct SnackBarStyle {
    QColor background = Qt::white;
    QColor text = Qt::black;
    QIcon icon;  // a null icon: none
    // White, black and the delivery icon.
    static SnackBarStyle standard();
};

// A timed card at the bottom right of the window, above everything (new delivery orders). It
// never takes the focus by itself: `focusNewest` gives it (a window-wide shortcut), Enter or
// Space taps it, Escape closes it, and the focus goes back where it was.
class SnackBarNotification : public QWidget {
    Q_OBJECT
public:
    // Shows the card over `window` (the application's window when none) and returns at once;
    // null when there is no window to show it on.
    static SnackBarNotification* showSnackBar(const QString& message, int durationMs, std::function<void()> onTap,
                                              const QString& title, QWidget* window = nullptr,
                                              const SnackBarStyle& style = SnackBarStyle::standard());
    static constexpr int kMaxWidth = 410;
    static constexpr int kMargin = 16;
    static constexpr int kSlideMs = 500;

    // Focuses the newest card shown over `window`, remembering where the focus was; false when
    // there is none.
    static bool focusNewest(QWidget* window);

    // Safe to repeat: removes the card only while it is shown.
    void remove();
    bool removed() const { return removed_; }
    // Runs the tap callback, then removes the card; a failing callback is logged and the card
    // goes all the same.
    void tap();
    QWidget* closeButton() const { return close_; }
    // The icon's label, null when the card has none.
    QWidget* iconLabel() const { return icon_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    SnackBarNotification(const QString& message, std::function<void()> onTap, const QString& title, QWidget* window,
                         const SnackBarStyle& style);
    QRect placeFor() const;
    void place();

    std::function<void()> onTap_;
    QPointer<QWidget> window_;
    QPointer<QWidget> returnFocus_;
    QColor background_;
    QColor text_;
    QWidget* close_ = nullptr;
    QWidget* icon_ = nullptr;
    QPropertyAnimation* slide_ = nullptr;
    bool removed_ = false;
};
