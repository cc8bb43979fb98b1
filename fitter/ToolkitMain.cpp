#include <clocale>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include "Batch.h"
#include "FigurePainter.h"
#include "Launch.h"
#include "Unit1.h"

namespace {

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
    // The name the window shows and settings go by, not this program's file name.
    QApplication::setApplicationName("quelfit");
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

// quelfit-qt: started by quelfit in place of itself, with its command line,
// for the window (once a display can be reached) and for batch runs that draw
// figures, which are the same batch mode with the toolkit's figure painter.
int main(int argc, char* argv[])
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (LaunchMode(arguments) == TLaunchMode::Batch) {
        std::signal(SIGPIPE, SIG_IGN);
        // Batch mode asks for figures from its worker threads.
        TQtFigureRenderer renderer;
        renderer.StartApplication();
        return CheckedStandardOutput(RunFitterBatch(argc, argv, std::cout, std::cerr, &renderer));
    }
    return RunWindow(argc, argv, arguments);
}
