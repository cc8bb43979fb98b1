// How the program starts: which command lines open the window, and whether a
// window can open at all. Decided before any toolkit is started, so that a
// missing display gives a message instead of an abort.
#pragma once

#include <functional>

enum class TLaunch {
    Window,          // no arguments
    WindowWithFile,  // one argument that is not an option: the curve file for Edit3
    Export,          // options: work without a window
};

TLaunch ChooseLaunch(int argc, const char* const* argv);

// True when the window would need an X11 or Wayland display and the
// environment names none: neither DISPLAY nor WAYLAND_DISPLAY is set, and
// QT_QPA_PLATFORM is unset or lists only xcb or wayland platforms. `variable`
// reads the environment (nullptr when unset).
bool LacksDisplay(const std::function<const char*(const char*)>& variable);

// The one line the program prints before it exits when it lacks a display.
extern const char* const NoDisplayText;
