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

// A report that never reached its file is no success.
int CheckedStandardOutput(int code)
{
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
    return code != 0 ? code : 1;
}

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

// The window is a program of its own, so that batch mode, help and version
// never load the window toolkit; it takes this program's place with the same
// command line.
int RunWindow(char* argv[], const std::vector<std::string>& arguments)
{
    if (!DisplayReachable(arguments, EnvironmentVariable)) {
        std::cerr << NoDisplayLine() << "\n";
        return LaunchFailedExitCode;
    }
    std::string tried;
    for (const std::string& candidate : WindowProgramCandidates(ThisProgram())) {
        execv(candidate.c_str(), argv);
        tried += (tried.empty() ? "" : ", ") + candidate + " (" + std::strerror(errno) + ")";
    }
    std::cerr << "quelfit: cannot start the window program: " << tried << "\n";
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
    return RunWindow(argv, arguments);
}
