#include <cerrno>
#include <csignal>
#include <clocale>
#include <cstring>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include "Batch.h"
#include "Launch.h"
#include "Unit1.h"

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

int RunWindow(int argc, char* argv[], const std::vector<std::string>& arguments)
{
    if (!DisplayReachable(arguments, EnvironmentVariable)) {
        std::cerr << NoDisplayLine() << "\n";
        return LaunchFailedExitCode;
    }
    QApplication application(argc, argv);
    // Qt takes the process locale from the environment; numbers are always
    // read and written with a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setDesktopFileName("org.quel.Quelfit");
    QApplication::setWindowIcon(QIcon::fromTheme("org.quel.Quelfit"));

    // Qt has taken its own options out of the command line by now.
    std::vector<std::string> rest;
    for (const QString& argument : QApplication::arguments().mid(1)) rest.push_back(argument.toStdString());
    const TWindowArguments window = ReadWindowArguments(rest);
    if (!window.Error.empty()) {
        std::cerr << window.Error << "\n";
        return LaunchFailedExitCode;
    }
    try {
        TForm1 form;
        if (!window.Path.empty()) form.SetMeasurementPath(QString::fromStdString(window.Path));
        form.show();
        application.exec();
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, "Quelfit", QString::fromStdString(error.what()));
    }
    return 0;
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
    return RunWindow(argc, argv, arguments);
}
