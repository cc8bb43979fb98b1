/*
 * Checks the start-up decisions made from the command line. LaunchMode picks window, help, version
 * or batch mode. DisplayReachable decides from the arguments and an environment lookup whether a
 * window can be shown. ReadWindowArguments accepts at most one file path for the window. The
 * environment comes in as a function, so each case supplies its own map.
 */
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Launch.h"

namespace {

using Args = std::vector<std::string>;

TEST(Launch, ModeFromTheCommandLine)
{
    // --batch anywhere wins over --help, --version after a file still gives Version, and a
    // -platform pair leaves the window mode.
    const std::pair<Args, TLaunchMode> cases[] = {
        {{}, TLaunchMode::Window},
        {{"data.txt"}, TLaunchMode::Window},
        {{"-platform", "offscreen", "data.txt"}, TLaunchMode::Window},
        {{"--help"}, TLaunchMode::Help},
        {{"-h"}, TLaunchMode::Help},
        {{"data.txt", "--version"}, TLaunchMode::Version},
        // Batch mode has a help of its own.
        {{"--batch", "--help"}, TLaunchMode::Batch},
        {{"--help", "--batch"}, TLaunchMode::Batch},
    };
    for (const auto& [args, mode] : cases) EXPECT_EQ(LaunchMode(args), mode) << (args.empty() ? "" : args[0]);
}

TEST(Launch, DisplayReachable)
{
    struct TCase {
        const char* name;
        Args args;
        std::map<std::string, std::string> environment;
        bool reachable;
    };
    // The platform comes from QT_QPA_PLATFORM or from a -platform or --platform argument, which
    // wins over the variable. offscreen anywhere in a ';' list needs no display, while xcb or
    // wayland need DISPLAY, WAYLAND_DISPLAY or -display.
    const TCase cases[] = {
        {"nothing set", {}, {}, false},
        {"an X display", {}, {{"DISPLAY", ":0"}}, true},
        {"a Wayland display", {}, {{"WAYLAND_DISPLAY", "wayland-0"}}, true},
        {"xcb named, no display", {}, {{"QT_QPA_PLATFORM", "xcb"}}, false},
        {"a platform list of display servers", {}, {{"QT_QPA_PLATFORM", "wayland;xcb"}}, false},
        {"xcb with options", {}, {{"QT_QPA_PLATFORM", "xcb:nograb"}, {"DISPLAY", ":1"}}, true},
        {"offscreen needs none", {}, {{"QT_QPA_PLATFORM", "offscreen"}}, true},
        {"a list with offscreen", {}, {{"QT_QPA_PLATFORM", "xcb;offscreen"}}, true},
        {"-platform beats the variable", {"-platform", "offscreen"}, {{"QT_QPA_PLATFORM", "xcb"}}, true},
        {"--platform xcb, no display", {"--platform", "xcb"}, {{"QT_QPA_PLATFORM", "offscreen"}}, false},
        {"-display names one", {"-display", ":2"}, {}, true},
        {"an empty DISPLAY", {}, {{"DISPLAY", ""}}, false},
    };
    for (const TCase& c : cases) {
        // Unset names read as empty strings, so an unset DISPLAY and an empty one are treated
        // alike as unreachable.
        const auto environment = [&](const char* name) {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? std::string() : found->second;
        };
        EXPECT_EQ(DisplayReachable(c.args, environment), c.reachable) << c.name;
    }
}

TEST(Launch, WindowArguments)
{
    struct TCase {
        Args args;
        const char* path;
        const char* error;
    };
    // A path with spaces passes whole, while a second file or an unknown option gives an error
    // that points to --help.
    const TCase cases[] = {
        {{}, "", ""},
        {{"data.txt"}, "data.txt", ""},
        {{"/home/me/My Data/rise.txt"}, "/home/me/My Data/rise.txt", ""},
        {{"a.txt", "b.txt"}, "a.txt", "quelfit: one measurement file at most (quelfit --help)"},
        {{"--hole", "a.txt"}, "", "quelfit: unknown option '--hole' (quelfit --help)"},
    };
    for (const TCase& c : cases) {
        const TWindowArguments window = ReadWindowArguments(c.args);
        EXPECT_EQ(window.Error, c.error);
        if (window.Error.empty()) {
            EXPECT_EQ(window.Path, c.path);
        }
    }
}

}  // namespace
