#pragma once

#include <QObject>

class QVariantAnimation;

// How far a slidable row's pane is open: 0 closed, 1 open. Set directly while the row is
// dragged, animated on release; the animation runs on Qt's animation clock.
class SlideAnimation : public QObject {
    Q_OBJECT
public:
    explicit SlideAnimation(QObject* parent = nullptr);

    double value() const { return value_; }
    // Stops a running animation; the value is kept within 0 and 1.
    void setValue(double value);
    // From the current value to `target` over `durationMs`, easing out.
    void animateTo(double target, int durationMs);
    bool isRunning() const;
    // Where a running animation goes; the value when none runs.
    double target() const;

signals:
    void valueChanged(double value);
    void finished();

private:
    void apply(double value);

    QVariantAnimation* run_ = nullptr;
    double value_ = 0.0;
};
