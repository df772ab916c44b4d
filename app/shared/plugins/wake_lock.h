#pragma once

#include <memory>

// Keeps the screen on while the application is open. `toggle` raises when the platform refuses;
// callers only log that.
class WakeLock {
public:
    virtual ~WakeLock() = default;
    virtual void toggle(bool enable) = 0;
    virtual bool enabled() const = 0;

    // The platform's lock; on a platform without a screen (offscreen, minimal) one that does nothing.
    static WakeLock& instance();
    // Replaces the process's lock (tests); null goes back to the platform's.
    static void setInstance(std::unique_ptr<WakeLock> lock);
};

// Remembers the state and touches nothing.
class WakeLockNenhum : public WakeLock {
public:
    void toggle(bool enable) override { enabled_ = enable; }
    bool enabled() const override { return enabled_; }

private:
    bool enabled_ = false;
};
