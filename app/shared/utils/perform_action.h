#pragma once

#include <chrono>
#include <functional>

#include <qcoro/qcorotask.h>

// The process-wide tap guard of the controls that open a screen or start a payment: one action
// may start per 400 ms, counted from its start; taps in between are ignored. UI thread only.
namespace PerformAction {

using Clock = std::function<std::chrono::steady_clock::time_point()>;
inline constexpr std::chrono::milliseconds kIntervalo{400};

// Takes the guard when it is free; false when a tap must be ignored.
bool tryStart();
// Tests drive the guard with their own clock; an empty clock restores the steady clock. Also
// frees the guard.
void setClock(Clock clock);

}  // namespace PerformAction

// Runs the action unless the guard is taken; an error of the action reaches the caller.
QCoro::Task<void> performAction(std::function<QCoro::Task<void>()> action);
