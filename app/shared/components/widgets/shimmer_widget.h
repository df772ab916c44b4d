#pragma once

#include <QWidget>

class QVariantAnimation;

// A grey placeholder with a light band sweeping across it, shown where data is still loading.
class ShimmerWidget : public QWidget {
    Q_OBJECT
public:
    explicit ShimmerWidget(QSize size, QWidget* parent = nullptr);
    QSize sizeHint() const override { return size_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QSize size_;
    double fase_ = 0.0;
    QVariantAnimation* animacao_;
};
