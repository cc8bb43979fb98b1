// How the window's worker behaves in time, on the real form under the
// offscreen platform: how often the strip shows progress during a long fit,
// how long Stop takes to give back a ready window, and what running Start on
// the worker costs against running it on the window itself. Not a test; run
//   build/tests/fitter_window_timings [ROUNDS of the short fit, 200 by default]
// on a quiet machine; offscreen unless QT_QPA_PLATFORM names another platform
// (QT_QPA_PLATFORM=xcb for an X server).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

#include "LongSeries.h"
#include "RunControl.h"
#include "TempFolder.h"
#include "Unit1.h"

namespace {

using TimesMs = std::vector<double>;

double Median(TimesMs times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double Max(const TimesMs& times)
{
    return *std::max_element(times.begin(), times.end());
}

double ElapsedMs(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() * 1e-6;
}

// Processor time of all the process's threads: on a shared machine the wall
// time also counts the waits for a processor.
double ProcessorMs()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec * 1e-6;
}

void WaitForRunEnd(TForm1& form)
{
    if (!form.Running()) return;
    QEventLoop loop;
    QObject::connect(&form, &TForm1::RunFinished, &loop, &QEventLoop::quit);
    loop.exec();
}

// The strip's updates during `seconds` of a long fit: the intervals between
// them, and the passes the engine made per millisecond.
void MeasureProgress(TForm1& form, int seconds)
{
    form.edits[TFitterControl::Edit15]->setText("long.txt");
    form.Button1->click();
    QElapsedTimer timer;
    timer.start();
    TimesMs intervals;
    QString shown = form.StatusLabel->text();
    double lastChange = 0;
    while (timer.elapsed() < seconds * 1000) {
        QCoreApplication::processEvents();
        if (form.StatusLabel->text() != shown) {
            shown = form.StatusLabel->text();
            const double now = ElapsedMs(timer);
            if (lastChange > 0) intervals.push_back(now - lastChange);
            lastChange = now;
        }
        QThread::usleep(200);
    }
    const QString last = shown;
    form.StopButton->click();
    WaitForRunEnd(form);
    std::printf("progress: %zu updates in %d s, interval median %.1f ms, max %.1f ms; strip at end: %s\n",
                intervals.size() + 1, seconds, Median(intervals), Max(intervals), last.toStdString().c_str());
}

void MeasureStop(TForm1& form, int rounds)
{
    form.edits[TFitterControl::Edit15]->setText("long.txt");
    TimesMs stops;
    for (int round = 0; round < rounds; ++round) {
        form.Button1->click();
        QElapsedTimer running;
        running.start();
        while (running.elapsed() < 300 + 37 * round) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QElapsedTimer stopping;
        stopping.start();
        form.StopButton->click();
        WaitForRunEnd(form);
        stops.push_back(ElapsedMs(stopping));
    }
    std::printf("stop to a ready window (n = 500): median %.1f ms, max %.1f ms over %d stops\n", Median(stops),
                Max(stops), rounds);
}

// The same short fit, alternately on the window itself as before and on the
// worker with the replay, each from the click to a window ready again, in wall
// and in processor time.
void MeasureWorkerCost(TForm1& form, int rounds)
{
    TFitterState state;
    form.edits[TFitterControl::Edit15]->setText("decay.txt");
    TimesMs direct, worker, directProcessor, workerProcessor;
    for (int round = 0; round < rounds; ++round) {
        form.ClearReport();
        QElapsedTimer timer;
        timer.start();
        double processor = ProcessorMs();
        Button1Click(form, state);
        QCoreApplication::processEvents();
        direct.push_back(ElapsedMs(timer));
        directProcessor.push_back(ProcessorMs() - processor);

        form.ClearReport();
        timer.restart();
        processor = ProcessorMs();
        form.Button1->click();
        WaitForRunEnd(form);
        QCoreApplication::processEvents();
        worker.push_back(ElapsedMs(timer));
        workerProcessor.push_back(ProcessorMs() - processor);
    }
    const auto line = [&](const char* what, const TimesMs& onWindow, const TimesMs& onWorker) {
        std::printf("short fit (decay.txt), %s, median of %d: on the window %.3f ms, on the worker %.3f ms (%+.1f %%)\n",
                    what, rounds, Median(onWindow), Median(onWorker), (Median(onWorker) / Median(onWindow) - 1) * 100);
    };
    line("wall time", direct, worker);
    line("processor time", directProcessor, workerProcessor);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    TTempFolder folder;
    WriteTextFile("decay.txt", ReadTextFile(std::string(QUEL_EXAMPLES) + "/decay.txt"));
    WriteLongSeriesFile("long.txt");
    TForm1 form;
    form.showErrorBox = [](const QString&, const QString&) {};
    form.show();
    MeasureWorkerCost(form, argc > 1 ? std::atoi(argv[1]) : 200);
    MeasureProgress(form, 3);
    MeasureStop(form, 10);
    return 0;
}
