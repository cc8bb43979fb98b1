/*
 * Decides from the command line, before any window toolkit starts, whether to run in batch mode,
 * print help or the version, or open a window. For a window it also checks that a display is
 * reachable and accepts at most one file path. Finally, it lists where the toolkit program may
 * live and turns a failed standard output into a failing exit code.
 */
#include "Launch.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <sstream>

namespace {

bool IsOneOf(const std::string& argument, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        if (argument == name) return true;
    }
    return false;
}

// The value after a toolkit option such as -platform, which it also takes
// with two dashes; empty when the option is not given.
std::string ToolkitOption(const std::vector<std::string>& arguments, const std::string& name)
{
    // An option that ends the list without a value is ignored.
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "-" + name || arguments[i] == "--" + name) return arguments[i + 1];
    }
    return "";
}

// A platform list such as "wayland;xcb" or "xcb:option=value"; true when every
// entry is one that draws on a display server.
bool NeedsDisplayServer(const std::string& platforms)
{
    std::istringstream list(platforms);
    std::string entry;
    while (std::getline(list, entry, ';')) {
        // Only the part before the first ':' names the platform, and it is matched by prefix.
        // "wayland;xcb" gives true, "offscreen" gives false, and an empty entry from ";;" gives
        // false.
        const std::string name = entry.substr(0, entry.find(':'));
        if (name.rfind("xcb", 0) != 0 && name.rfind("wayland", 0) != 0) return false;
    }
    return true;
}

}  // namespace

TLaunchMode LaunchMode(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments) {
        // --batch wins wherever it stands, so "--help --batch" runs batch mode.
        if (argument == "--batch") return TLaunchMode::Batch;
    }
    for (const std::string& argument : arguments) {
        // Otherwise the first help or version option decides.
        if (IsOneOf(argument, {"--help", "-h"})) return TLaunchMode::Help;
        if (argument == "--version") return TLaunchMode::Version;
    }
    return TLaunchMode::Window;
}

bool DisplayReachable(const std::vector<std::string>& arguments,
                      const std::function<std::string(const char*)>& environment)
{
    // -platform takes precedence over QT_QPA_PLATFORM.
    std::string platforms = ToolkitOption(arguments, "platform");
    if (platforms.empty()) platforms = environment("QT_QPA_PLATFORM");
    // A platform list with any entry that needs no display server counts as reachable at once.
    if (!platforms.empty() && !NeedsDisplayServer(platforms)) return true;
    return !environment("DISPLAY").empty() || !environment("WAYLAND_DISPLAY").empty() ||
           !ToolkitOption(arguments, "display").empty();
}

TWindowArguments ReadWindowArguments(const std::vector<std::string>& arguments)
{
    TWindowArguments result;
    for (const std::string& argument : arguments) {
        // A lone "-" is taken as a path, not an option.
        if (argument.size() > 1 && argument[0] == '-') {
            result.Error = "quelfit: unknown option '" + argument + "' (quelfit --help)";
            return result;
        }
        if (!result.Path.empty()) {
            result.Error = "quelfit: one measurement file at most (quelfit --help)";
            return result;
        }
        result.Path = argument;
    }
    return result;
}

std::vector<std::string> ToolkitProgramCandidates(const std::string& programPath)
{
    const std::string::size_type slash = programPath.rfind('/');
    // With no slash the program was found by name, so "quelfit" gives "./quelfit-qt" and
    // "/usr/bin/quelfit" gives "/usr/bin/quelfit-qt".
    const std::string folder = slash == std::string::npos ? "." : programPath.substr(0, slash);
    return {folder + "/quelfit-qt", folder + "/" + QUEL_TOOLKIT_FROM_PROGRAM};
}

std::string NoDisplayLine()
{
    return "quelfit: no display: cannot open a window; use --batch to fit without one (quelfit --batch --help)";
}

std::string FitterHelpText()
{
    return "Quelfit fits a straight line and the model Y= a + b*x + c*(exp(d/c*x)-1) to a measurement file.\n"
           "\n"
           "Usage:\n"
           "  quelfit [FILE]            open the window, with FILE in the path box\n"
           "  quelfit --batch ... FILE  fit without a window (quelfit --batch --help)\n"
           "  quelfit --help            print this help\n"
           "  quelfit --version         print the version\n"
           "\n"
           "In the window, Esc stops a running fit and Ctrl+D shows the last run's details.\n";
}

std::string FitterVersionText()
{
    return std::string("quelfit ") + FitterVersion + "\n";
}

// A report that never reached its file is no success.
int CheckedStandardOutput(int code)
{
    // The earlier state is taken before flushing, because the flush sets the same failure bit.
    const bool failedEarlier = !std::cout;
    errno = 0;
    if (std::cout.flush()) return code;
    int error = errno;
    if (failedEarlier) {
        // The stream keeps only that a write failed, not why; one more byte
        // meets the same refusal and gives the reason.
        std::cout.clear();
        errno = 0;
        std::cout << '\n' << std::flush;
        error = errno;
    }
    std::cerr << "quelfit: Cannot write the standard output: "
              << (error != 0 ? std::strerror(error) : "the output failed") << '\n';
    // A failing code already given is kept; a success becomes 1.
    return code != 0 ? code : 1;
}
