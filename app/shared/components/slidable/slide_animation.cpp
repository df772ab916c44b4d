/*
 * Keeps one value between 0 and 1, set directly or run by a QVariantAnimation; both ways pass
 * through apply, which clamps it and signals only real changes.
 */
#include "shared/components/slidable/slide_animation.h"

#include <cmath>

#include <QVariantAnimation>

SlideAnimation::SlideAnimation(QObject* parent) : QObject(parent)
{
    run_ = new QVariantAnimation(this);
    run_->setEasingCurve(QEasingCurve::OutCubic);
    connect(run_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { apply(v.toDouble()); });
    connect(run_, &QVariantAnimation::finished, this, [this] {
        apply(run_->endValue().toDouble());
        emit finished();
    });
}

void SlideAnimation::setValue(double value)
{
    // Stopped first, or its next tick would overwrite the value.
    run_->stop();
    apply(value);
}

void SlideAnimation::animateTo(double target, int durationMs)
{
    run_->stop();
    target = std::isfinite(target) ? qBound(0.0, target, 1.0) : 0.0;
    // Both sides are raised by 1 because qFuzzyCompare does not work near 0. Already being there
    // still emits finished, before this call returns.
    if (qFuzzyCompare(1.0 + value_, 1.0 + target) || durationMs <= 0) {
        apply(target);
        emit finished();
        return;
    }
    run_->setStartValue(value_);
    run_->setEndValue(target);
    // A shorter way takes less time, so a drag released near its end does not crawl.
    run_->setDuration(qMax(1, int(std::lround(durationMs * std::abs(target - value_)))));
    run_->start();
}

bool SlideAnimation::isRunning() const { return run_->state() == QAbstractAnimation::Running; }

double SlideAnimation::target() const { return isRunning() ? run_->endValue().toDouble() : value_; }

void SlideAnimation::apply(double value)
{
    value = std::isfinite(value) ? qBound(0.0, value, 1.0) : 0.0;
    if (value == value_) return;
    value_ = value;
    emit valueChanged(value_);
}
