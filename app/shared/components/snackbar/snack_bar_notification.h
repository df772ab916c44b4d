#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>

class QPropertyAnimation;
class QTimer;

// A timed card at the bottom right of the window, above everything (new delivery orders).
class SnackBarNotification : public QWidget {
    Q_OBJECT
public:
    // Shows the card over `window` (the application's window when none) and returns at once;
    // null when there is no window to show it on.
    static SnackBarNotification* showSnackBar(const QString& message, int durationMs, std::function<void()> onTap,
                                              const QString& title, QWidget* window = nullptr);
    static constexpr int kMaxWidth = 410;
    static constexpr int kSlideMs = 500;

    // Safe to repeat: removes the card only while it is shown.
    void remove();
    bool removed() const { return removed_; }
    // Runs the tap callback, then removes the card; a failing callback leaves it to its time.
    void tap();
    QWidget* closeButton() const { return close_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    SnackBarNotification(const QString& message, std::function<void()> onTap, const QString& title, QWidget* window);
    QRect placeFor() const;
    void place();

    std::function<void()> onTap_;
    QPointer<QWidget> window_;
    QWidget* close_ = nullptr;
    QPropertyAnimation* slide_ = nullptr;
    bool removed_ = false;
};
