#pragma once

#include <QAnimationDriver>
#include <QCoreApplication>

// Qt's animations on a clock the test moves: while one lives, every animation of the thread stands
// still until `tick` is called, so motion is checked frame by frame without sleeping.
class ManualAnimationClock : public QAnimationDriver {
public:
    ManualAnimationClock() { install(); }
    ~ManualAnimationClock() override { uninstall(); }
    qint64 elapsed() const override { return now_; }
    // Moves the clock on by `ms` and runs one frame of every running animation.
    void tick(int ms)
    {
        // A started animation joins the clock through a queued call.
        QCoreApplication::processEvents();
        now_ += ms;
        QAnimationDriver::advance();
    }
    // Frames of `step` ms until `ms` have passed.
    void run(int ms, int step = 16)
    {
        for (int t = 0; t < ms; t += step) tick(qMin(step, ms - t));
    }

private:
    qint64 now_ = 0;
};
