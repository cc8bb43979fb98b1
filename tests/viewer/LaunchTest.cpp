/*
 * Table-driven checks of the two launch choices. ChooseLaunch gets an argument vector headed by
 * the program name and picks the window, the window with a file, or an export run. LacksDisplay
 * reads the environment only through a function passed to it, so each case supplies its own
 * variables as a map. The cases show that a display is lacking when neither DISPLAY nor
 * WAYLAND_DISPLAY names one, including when QT_QPA_PLATFORM names xcb or wayland. Offscreen and
 * vnc platforms need no display.
 */
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Launch.h"

namespace {

TEST(ChooseLaunch, OneFileNameOpensTheWindowAndOptionsWorkWithoutIt)
{
    struct TCase {
        std::vector<const char*> args;
        TLaunch launch;
    };
    const TCase cases[] = {
        {{}, TLaunch::Window},
        {{"TESTout.tmp"}, TLaunch::WindowWithFile},
        {{"/data/run 7.tmp"}, TLaunch::WindowWithFile},
        {{"--graph", "c.tmp"}, TLaunch::Export},
        {{"--help"}, TLaunch::Export},
        {{"-h"}, TLaunch::Export},
        {{"a.tmp", "b.tmp"}, TLaunch::Export},  // not one file: a usage error to report
    };
    for (const TCase& c : cases) {
        // The program name goes first, so argc counts it as main would: the empty case gives argc
        // 1.
        std::vector<const char*> argv{"quelplot"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // Streaming the argument count tells which case failed.
        EXPECT_EQ(ChooseLaunch(static_cast<int>(argv.size()), argv.data()), c.launch)
            << c.args.size();
    }
}

TEST(LacksDisplay, OnlyWhenTheWindowWouldNeedADisplayServerAndNoneIsNamed)
{
    using TEnvironment = std::map<std::string, std::string>;
    struct TCase {
        TEnvironment environment;
        bool lacks;
    };
    const TCase cases[] = {
        {{}, true},
        {{{"DISPLAY", ""}}, true},
        {{{"DISPLAY", ":0"}}, false},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, false},
        {{{"QT_QPA_PLATFORM", "xcb"}}, true},
        {{{"QT_QPA_PLATFORM", "wayland-egl"}}, true},
        {{{"QT_QPA_PLATFORM", "wayland;xcb"}}, true},
        {{{"QT_QPA_PLATFORM", "xcb:nograb"}}, true},
        {{{"QT_QPA_PLATFORM", "offscreen"}}, false},
        {{{"QT_QPA_PLATFORM", "wayland;offscreen"}}, false},
        {{{"QT_QPA_PLATFORM", "vnc:size=800x600"}}, false},
        {{{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":99"}}, false},
    };
    for (const TCase& c : cases) {
        // Stands in for getenv. A name missing from the map gives null, so an unset DISPLAY
        // differs from DISPLAY set to the empty text, and the two cases test each.
        const auto variable = [&c](const char* name) -> const char* {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        };
        std::string described;
        // Each NAME=value pair of the case, printed only when its check fails.
        for (const auto& [name, value] : c.environment) described += name + "=" + value + " ";
        EXPECT_EQ(LacksDisplay(variable), c.lacks) << described;
    }
}

}  // namespace
