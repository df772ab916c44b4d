#pragma once

#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

struct NumericKeyboardOptions {
    // Font size of the labels and size of the backspace icon; each row is indented by half of it.
    int keySize = 25;
    // The bottom-left key is "00"; otherwise that place is an empty, inert slot.
    bool doubleZero = false;
    // The widget whose key events the keypad hears; the keypad itself when absent.
    QWidget* focusNode = nullptr;
    // Take the keyboard focus on every redraw.
    bool requestFocus = false;
};

// One key of the keypad: a tappable area with its label (or the backspace icon) centred.
class NumericKeyboardKey : public QAbstractButton {
    Q_OBJECT
public:
    NumericKeyboardKey(const QString& label, int keySize, QWidget* parent = nullptr);
    bool isBackspace() const { return label_.isEmpty(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString label_;
    int keySize_;
};

// The on-screen numeric keypad. It keeps no value: every key, tapped or typed on the physical
// keyboard, goes to `onKey` with its text ("0" to "9", "00") or with nothing for backspace.
class NumericKeyboardWidget : public QWidget {
    Q_OBJECT
public:
    using Options = NumericKeyboardOptions;
    using OnKey = std::function<void(const std::optional<QString>& key)>;

    NumericKeyboardWidget(OnKey onKey, Options options, QWidget* parent = nullptr);

    QWidget* focusNode() const { return focusNode_; }
    // Draws again and, with the request-focus flag, takes the keyboard focus back.
    void redraw();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void press(const std::optional<QString>& key) const;
    OnKey onKey_;
    Options options_;
    QPointer<QWidget> focusNode_;
};
