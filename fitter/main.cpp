#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "Batch.h"
#include "Launch.h"

namespace {

std::string EnvironmentVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string ThisProgram()
{
    std::vector<char> path(4096);
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    return length > 0 ? std::string(path.data(), static_cast<size_t>(length)) : std::string();
}

// The window, and batch runs that draw figures, are a program of their own
// with the window toolkit, so that batch mode, help and version never load
// it; that program takes this one's place with the same command line.
int RunToolkitProgram(char* argv[])
{
    std::string tried;
    for (const std::string& candidate : ToolkitProgramCandidates(ThisProgram())) {
        execv(candidate.c_str(), argv);
        tried += (tried.empty() ? "" : ", ") + candidate + " (" + std::strerror(errno) + ")";
    }
    std::cerr << "quelfit: cannot start the program with the window toolkit: " << tried << "\n";
    return LaunchFailedExitCode;
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    switch (LaunchMode(arguments)) {
    case TLaunchMode::Batch:
        // A reader that went away (`quelfit --batch ... | head`) makes a write
        // fail with EPIPE, reported as the standard output's failure at the
        // end; the fits go on and the summary is still written.
        if (AsksForFigures(argc, argv)) return RunToolkitProgram(argv);
        std::signal(SIGPIPE, SIG_IGN);
        return CheckedStandardOutput(RunFitterBatch(argc, argv, std::cout, std::cerr));
    case TLaunchMode::Help:
        std::cout << FitterHelpText();
        return CheckedStandardOutput(0);
    case TLaunchMode::Version:
        std::cout << FitterVersionText();
        return CheckedStandardOutput(0);
    case TLaunchMode::Window:
        break;
    }
    if (!DisplayReachable(arguments, EnvironmentVariable)) {
        std::cerr << NoDisplayLine() << "\n";
        return LaunchFailedExitCode;
    }
    return RunToolkitProgram(argv);
}
