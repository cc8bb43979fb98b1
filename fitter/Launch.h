// What the fitter's command line asks for, decided before any window toolkit
// is started: the toolkit aborts the process when it cannot reach a display,
// so help, version, batch mode and a missing display are all handled first.
//   quelfit [FILE]             the window, FILE in the path box
//   quelfit --batch ...        batch mode (quelfit --batch --help)
//   quelfit --help | --version
#pragma once

#include <functional>
#include <string>
#include <vector>

inline const char* const FitterVersion = "8.01";

enum class TLaunchMode { Window, Batch, Help, Version };

// `arguments` without the program name. --batch anywhere means batch mode,
// which reads the rest itself.
TLaunchMode LaunchMode(const std::vector<std::string>& arguments);

// Whether the window can reach a display: the platform chosen by -platform or
// QT_QPA_PLATFORM (the X server or a Wayland compositor when neither names one)
// and, for those two, the DISPLAY and WAYLAND_DISPLAY variables or -display.
// `environment` returns a variable's value, empty when unset.
bool DisplayReachable(const std::vector<std::string>& arguments,
                      const std::function<std::string(const char*)>& environment);

// The arguments left after the toolkit took its own: at most one measurement
// file, no options.
struct TWindowArguments {
    std::string Path;   // empty: the path box keeps its text
    std::string Error;  // a usage error to print instead of opening the window
};
TWindowArguments ReadWindowArguments(const std::vector<std::string>& arguments);

// Where quelfit-qt, the program with the window toolkit (the window, and batch
// runs that draw figures), may be, given this program's own path: beside it
// (the build tree), then where installation puts it.
std::vector<std::string> ToolkitProgramCandidates(const std::string& programPath);

// `code`, or 1 when the standard output refused what was written to it (the
// reason on standard error): a report that never reached its file is no
// success.
int CheckedStandardOutput(int code);

// The line printed instead of opening a window without a display.
std::string NoDisplayLine();

std::string FitterHelpText();
std::string FitterVersionText();

// The exit code without a display or on a usage error, as in batch mode.
constexpr int LaunchFailedExitCode = 2;
