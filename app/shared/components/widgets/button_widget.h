#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QPushButton>

enum class ButtonDefaultStyle { primary = 0, secondary = 1, white = 2, disabled = 3, transparent = 4 };

struct ButtonOptions {
    QIcon icon;
    std::optional<ButtonDefaultStyle> style;
    std::optional<bool> shadowEnable;
    std::optional<QColor> focusColor;
    QString key;
};

// The standard full-width button with fully rounded ends. Without a style it is `disabled`
// when it has no callback and `primary` otherwise; a `disabled` button never reacts.
class ButtonWidget : public QPushButton {
    Q_OBJECT
public:
    using Options = ButtonOptions;
    ButtonWidget(std::function<void()> callback, const QString& label, Options options, QWidget* parent = nullptr);
    ButtonWidget(std::function<void()> callback, const QString& label, QWidget* parent = nullptr)
        : ButtonWidget(std::move(callback), label, Options{}, parent) {}

    ButtonDefaultStyle buttonStyle() const { return style_; }
    bool shadow() const { return shadow_; }
    bool clickable() const { return clickable_; }
    const QString& label() const { return label_; }
    bool hasIcon() const { return !icon_.isNull(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ButtonDefaultStyle style_;
    bool shadow_;
    bool clickable_;
    QString label_;
    QIcon icon_;
};
