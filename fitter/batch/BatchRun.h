// Batch mode's pieces: the options as parsed, one measurement file fitted with
// a window and state of its own, the progress and stop observer, and Ctrl-C.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FitEngine.h"
#include "FitterState.h"
#include "MemoryFitterWindow.h"

struct TBatchOptions {
    std::string pattern = "line";  // line, hole or auto
    std::vector<std::string> fixed;
    std::optional<std::string> a, b, c, d;  // Initial Number texts given
    std::vector<int> skipped;
    std::optional<std::string> skipN;
    int repeat = 1;
    bool json = false;
    bool quiet = false;
    bool polish = false;
    double timeLimit = 0;  // seconds per Start; 0 for none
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
};

// What fitting one measurement file came to.
struct TFileOutcome {
    std::string path;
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
// `fileKey` added when given).
TFileOutcome FitFile(const TBatchOptions& options, const std::string& path, const TOutputFiles& outputs,
                     std::ostream& out, std::ostream& err, bool showProgress, bool fileKey = false);
