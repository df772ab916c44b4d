#pragma once

#include <functional>

#include <QPushButton>

// The "add" button of list sections: a round "+" badge in the primary colour (grey while the
// button has no action) and, 15 px to its right, the label.
class ButtonAddItemWidget : public QPushButton {
    Q_OBJECT
public:
    ButtonAddItemWidget(const QString& label, std::function<void()> onPressed, QWidget* parent = nullptr);
    // No action: the button is disabled.
    void setOnPressed(std::function<void()> onPressed);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;

private:
    std::function<void()> onPressed_;
};
