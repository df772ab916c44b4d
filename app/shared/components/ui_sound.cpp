/*
 * Sends the error beep to one handler shared by the whole program, or to QApplication::beep when
 * none is set.
 */
#include "shared/components/ui_sound.h"

#include <QApplication>

namespace UiSound {
namespace {
std::function<void()>& handler()
{
    static std::function<void()> h;
    return h;
}
}  // namespace

void beepError()
{
    if (handler()) handler()();
    else QApplication::beep();
}

void setBeepErrorHandler(std::function<void()> h) { handler() = std::move(h); }
}  // namespace UiSound
