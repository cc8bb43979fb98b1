// Batch mode's pieces: the options as parsed, one measurement file (or each
// series of a table) fitted with a window and state of its own, the progress and stop observer, and Ctrl-C.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Figure.h"
#include "FitEngine.h"
#include "FitterState.h"
#include "MemoryFitterWindow.h"
#include "Table.h"

// --figure DIR: where each series' figure goes, and its page.
struct TFigureOptions {
    std::string dir;  // empty: no figures
    TFigureFormat format = TFigureFormat::Png;
    std::string size = "1200x900";
    int dpi = 150;
    std::string xTitle, yTitle;  // empty: the table's headers, else the defaults
};

struct TBatchOptions {
    std::string pattern = "line";  // line, hole or auto
    std::vector<std::string> fixed;
    std::optional<std::string> a, b, c, d;  // Initial Number texts given
    std::vector<int> skipped;
    std::optional<std::string> skipN;
    int repeat = 1;
    bool json = false;
    bool quiet = false;
    bool polish = false;  // accepted for older scripts; changes nothing
    std::string search = "on";
    TFigureOptions figure;                      // --figure DIR and its page
    TFigureRenderer* figureRenderer = nullptr;  // the toolkit's, in the program that has one
    double timeLimit = 0;  // seconds per Start; 0 for none
    std::optional<std::string> x;  // a table's x column; none: the row's number
    std::vector<std::string> y;    // a table's y columns; none: every one holding a number
    bool decimalComma = false;
    std::vector<std::string> inputs;
    std::string outDir;
    std::string summaryPath;
    int jobs = 0;  // 0: one per core
};

// Set by the first Ctrl-C or SIGTERM: the run in progress stops the way Stop
// does and no further run starts. A second one ends the program at once.
extern std::atomic<bool> BatchInterrupted;

class TInterruptHandler {
public:
    TInterruptHandler();
    ~TInterruptHandler();
    TInterruptHandler(const TInterruptHandler&) = delete;
    TInterruptHandler& operator=(const TInterruptHandler&) = delete;

private:
    void (*previous_)(int);
    void (*previousTerminate_)(int);
};

using TBatchClock = std::chrono::steady_clock;

double SecondsSince(TBatchClock::time_point start);

// Stops a Start at the time limit or on Ctrl-C; on a terminal it shows a
// progress line (passes, best 3s(n-4) so far).
class TBatchObserver : public TFitObserver {
public:
    TBatchObserver(double timeLimit, bool showProgress, std::ostream& err);
    void OnProgress(const TFitProgress& progress) override;
    bool StopRequested() override;
    // Clears the progress line before the run's own output.
    void Finish();

private:
    const TBatchClock::time_point start_ = TBatchClock::now();
    TBatchClock::time_point lastShown_ = TBatchClock::now();
    const double timeLimit_;
    const bool showProgress_;
    std::ostream& err_;
    bool shown_ = false;
    std::mutex progressMutex_;  // both patterns of auto may report at once
};

// The cores batch mode may keep busy beside the threads it already runs
// (--jobs counts every thread): with one free, --pattern auto runs its two
// patterns at once.
class TCoreBudget {
public:
    explicit TCoreBudget(int freeCores) : free_(freeCores) {}
    bool TryTake();
    void Give();

private:
    std::mutex mutex_;
    int free_;
};

// What fitting one measurement file, or one series of a table, came to.
struct TFileOutcome {
    std::string path;  // a table's series: "file:column"
    bool reachedEnd = true;  // every Start reached its end
    bool interrupted = false;  // Ctrl-C came before a Start asked for began
    TRunResult last;         // the last Start's result
    nlohmann::json autoRuns;  // with --pattern auto: both patterns' spreads, codes and winners
    double seconds = 0;       // wall-clock time of every Start on the file
};

// Fits one measurement file as if the program had just started: fresh boxes
// from the options, fresh engine memory; `repeat` Starts, the boxes carrying
// over between them. Prints what each Start showed on `out` and `err` as batch
// mode always has (plain report lines, or one JSON object per Start with
// `fileKey` added when given). With --pattern auto the second pattern runs on
// a core of `cores` when one is free, with the same outcome as one after the
// other.
TFileOutcome FitFile(const TBatchOptions& options, const std::string& path, const TOutputFiles& outputs,
                     std::ostream& out, std::ostream& err, bool showProgress, bool fileKey = false,
                     TCoreBudget* cores = nullptr);

// Whether an input is read as a table: a name ending in .csv or .tsv (in any
// case), or any input when --x, --y or --decimal-comma is given, none of which
// a measurement file knows.
bool IsTableInput(const TBatchOptions& options, const std::string& path);

// Reads the table at `path` and fits each of its series as FitFile fits a
// file, with the series' name "path:column" (a header line "==> path:column
// <==" before each in plain output; "file" and "series" keys in JSON). A table
// writes no echo or curve file. One outcome per series, or one outcome whose
// run stopped with F141 naming the line and column when the table cannot be
// read; nothing is fitted from it then.
// One series held in memory (a table's, or one a caller made), fitted as a
// table's series is and named `name`; `path` is what the path box shows and
// `warnings` come before each run's own (the table's).
TFileOutcome FitTableSeries(const TBatchOptions& options, const std::string& path, const std::string& name,
                       const TTableSeries& series, const std::vector<TWarning>& warnings, std::ostream& out,
                       std::ostream& err, bool showProgress, TCoreBudget* cores = nullptr);

std::vector<TFileOutcome> FitTableFile(const TBatchOptions& options, const std::string& path, std::ostream& out,
                                       std::ostream& err, bool showProgress, TCoreBudget* cores = nullptr);
