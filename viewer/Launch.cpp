/*
 * Chooses from the command line between the plain window, the window with a file, and export, and
 * decides from the environment whether any display for a window exists.
 */
#include "Launch.h"

#include <string>

const char* const NoDisplayText =
    "quelplot: no display: cannot open a window; use --graph/--distribution/--figure/--data to "
    "work without one";

TLaunch ChooseLaunch(int argc, const char* const* argv)
{
    if (argc <= 1) return TLaunch::Window;
    // Exactly one argument not starting with '-' is taken as a file name; options or more
    // arguments mean export.
    if (argc == 2 && argv[1][0] != '-') return TLaunch::WindowWithFile;
    return TLaunch::Export;
}

namespace {

bool IsSet(const char* value)
{
    return value != nullptr && value[0] != '\0';
}

// "xcb", "wayland-egl", "xcb:some=option": a platform that shows windows on a
// display server.
bool NeedsDisplayServer(const std::string& platform)
{
    // Text after ':' is dropped, so "xcb:some=option" is tested as "xcb".
    const std::string name = platform.substr(0, platform.find(':'));
    return name.rfind("xcb", 0) == 0 || name.rfind("wayland", 0) == 0;
}

}  // namespace

bool LacksDisplay(const std::function<const char*(const char*)>& variable)
{
    if (IsSet(variable("DISPLAY")) || IsSet(variable("WAYLAND_DISPLAY"))) return false;
    const char* platforms = variable("QT_QPA_PLATFORM");
    if (!IsSet(platforms)) return true;
    // Qt tries a list such as "wayland;xcb" in order.
    const std::string list = platforms;
    std::size_t start = 0;
    // Using <= also visits the empty entry after a trailing ';', and empty entries are skipped.
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(';', start), list.size());
        const std::string platform = list.substr(start, end - start);
        // A listed platform other than xcb or wayland, such as offscreen, can run with no display
        // server.
        if (!platform.empty() && !NeedsDisplayServer(platform)) return false;
        start = end + 1;
    }
    return true;
}
