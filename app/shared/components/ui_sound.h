#pragma once

#include <functional>

// The sounds of the screens. The error beep goes through here so the platform's own beep can
// replace the toolkit's one without touching the dialogs.
namespace UiSound {
void beepError();
// Null restores the default (QApplication::beep).
void setBeepErrorHandler(std::function<void()> handler);
}  // namespace UiSound
