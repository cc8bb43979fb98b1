#include <clocale>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include <QApplication>
#include <QMessageBox>

#include "Export.h"
#include "FigurePainter.h"
#include "Launch.h"
#include "PlotPainter.h"
#include "Unit1.h"

int main(int argc, char* argv[])
{
    const TLaunch launch = ChooseLaunch(argc, argv);
    // Options ask for the work without a window; it paints on images only and
    // needs no display.
    if (launch == TLaunch::Export) {
        // A reader that went away makes a write fail with EPIPE, which the
        // export reports as the standard output's failure.
        std::signal(SIGPIPE, SIG_IGN);
        TQtPlotImageWriter writer;
        TQtFigureRenderer renderer;
        return RunViewerExport(argc, argv, std::cout, std::cerr, writer, renderer);
    }
    // Qt would abort without a display; say so and leave instead.
    if (LacksDisplay(std::getenv)) {
        std::cerr << NoDisplayText << '\n';
        return 2;
    }
    const std::string curveFile = launch == TLaunch::WindowWithFile ? argv[1] : "";

    QApplication application(argc, argv);
    // Qt takes the process locale from the environment; numbers are always
    // read and written with a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    try {
        TForm1 form;
        if (launch == TLaunch::WindowWithFile) form.WriteBoxText(TViewerControl::Edit3, curveFile);
        form.show();
        application.exec();
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, "Quelplot41", QString::fromStdString(error.what()));
    }
    return 0;
}
