/*
 * Runs the fitter's Start without a window. CLI11 parses the command line, and the options are
 * written into a TMemoryFitterWindow's controls. Button1Click is then called --repeat times on
 * that same window and state. Each run prints either its report as text, with box writes, message
 * boxes and notes on err, or one JSON object per line. A SIGINT handler installed for the whole
 * batch sets `interrupted`; TBatchObserver turns it into a stop request, and the run loop checks
 * it between runs. The exit status is 0 when every run reached its end and no interrupt came, 1
 * otherwise, and 2 for bad arguments.
 */
#include "Batch.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "MemoryFitterWindow.h"
#include "ResultJson.h"
#include "RunControl.h"

namespace {

using C = TFitterControl;

struct TBatchOptions {
    bool hole = false;
    std::vector<std::string> fixed;
    std::string a, b, c, d;
    std::vector<int> skipped;
    std::string skipN;
    int repeat = 1;
    bool json = false;
    bool quiet = false;
    double timeLimit = 0;  // seconds; 0 for none
    std::string file;
};

// The first Ctrl-C stops the run in progress the way Stop does; a second one
// ends the program at once.
std::atomic<bool> interrupted{false};

extern "C" void OnInterrupt(int)
{
    // The default action is restored so that a second Ctrl-C terminates the process.
    interrupted = true;
    std::signal(SIGINT, SIG_DFL);
}

class TInterruptHandler {
public:
    // The flag is cleared so that an earlier interrupt cannot stop this batch; the previous
    // handler comes back on destruction.
    TInterruptHandler() : previous_(std::signal(SIGINT, OnInterrupt)) { interrupted = false; }
    ~TInterruptHandler() { std::signal(SIGINT, previous_); }

private:
    void (*previous_)(int);
};

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Stops a run at the time limit or on Ctrl-C, and shows a progress line on a
// terminal.
class TBatchObserver : public TFitObserver {
public:
    TBatchObserver(double timeLimit, bool showProgress, std::ostream& err)
        : timeLimit_(timeLimit), showProgress_(showProgress), err_(err)
    {
    }

    void OnProgress(const TFitProgress& progress) override
    {
        // Lines are throttled to one per 0.2 s; lastShown_ starts at construction, so the first
        // line appears after 0.2 s.
        if (!showProgress_ || SecondsSince(lastShown_) < 0.2) return;
        lastShown_ = Clock::now();
        std::string line = "quelfit: " + std::to_string(progress.Passes) + " passes";
        // Example: BestSum 0.08 with 6 valid points gives 3*sqrt(0.08/2) = 0.6.
        if (progress.BestSum < 1e99 && progress.ValidCount > 4) {
            const double spread = 3 * std::sqrt(progress.BestSum / (progress.ValidCount - 4));
            line += ", best 3s(n-4) " + std::to_string(spread);
        }
        line += ", " + std::to_string(static_cast<int>(SecondsSince(start_))) + " s";
        // "\r" returns to the start of the line, and ESC[K erases what a longer previous line
        // left.
        err_ << '\r' << line << "\x1b[K" << std::flush;
        shown_ = true;
    }

    bool StopRequested() override
    {
        // A time limit of 0 disables the timeout.
        return interrupted || (timeLimit_ > 0 && SecondsSince(start_) >= timeLimit_);
    }

    // Clears the progress line before the run's own output.
    void Finish()
    {
        if (shown_) err_ << "\r\x1b[K" << std::flush;
        shown_ = false;
    }

private:
    const Clock::time_point start_ = Clock::now();
    Clock::time_point lastShown_ = Clock::now();
    const double timeLimit_;
    const bool showProgress_;
    std::ostream& err_;
    bool shown_ = false;
};

void ConfigureWindow(const TBatchOptions& options, const CLI::App& app, TMemoryFitterWindow& window)
{
    window.SetChecked(C::RadioButton2, options.hole);
    const C fixBoxes[] = {C::CheckBox1, C::CheckBox2, C::CheckBox3, C::CheckBox4};
    // CLI11 allows only a to d here, so the index is 0 to 3.
    for (const std::string& name : options.fixed) window.SetChecked(fixBoxes[name[0] - 'a'], true);
    const std::pair<const char*, C> initials[] = {{"--a", C::Edit1}, {"--b", C::Edit2},
                                                  {"--c", C::Edit3}, {"--d", C::Edit4}};
    const std::string* texts[] = {&options.a, &options.b, &options.c, &options.d};
    for (int i = 0; i < 4; ++i) {
        // Only options actually given replace a box; the others keep the window's defaults.
        if (app.count(initials[i].first) > 0) window.boxes[initials[i].second] = *texts[i];
    }
    const C skipBoxes[] = {C::CheckBox5, C::CheckBox6, C::CheckBox7, C::CheckBox8};
    // CLI::Range(1, 4) keeps the index within 0 to 3.
    for (int point : options.skipped) window.SetChecked(skipBoxes[point - 1], true);
    if (app.count("--skip-n") > 0) {
        window.SetChecked(C::CheckBox9, true);
        window.boxes[C::Edit20] = options.skipN;
    }
    window.boxes[C::Edit15] = options.file;
}

nlohmann::json RunObject(TMemoryFitterWindow& window, const TFitterState& state,
                         const std::vector<std::string>& report)
{
    nlohmann::json boxes = nlohmann::json::object();
    for (C box : {C::Edit1, C::Edit2, C::Edit3, C::Edit4, C::Edit5, C::Edit6, C::Edit7, C::Edit8,
                  C::Edit15, C::Edit20}) {
        boxes[ControlName(box)] = window.boxes[box];
    }
    nlohmann::json run = {{"report", report}, {"boxes", boxes}};
    // Only the last message box is reported, and it is null when there was none.
    run["message_box"] = window.messageBoxes.empty() ? nlohmann::json(nullptr)
                                                     : nlohmann::json(window.messageBoxes.back());
    const TRunResult& last = state.LastRun;
    const bool fitted = last.Fit && last.Fit->Model == TModelStatus::Fitted;
    const bool stopped = last.Fit && last.Fit->Model == TModelStatus::Stopped;
    // A search that faulted leaves the engine's count as the fault left it.
    run["loop_count"] = last.EngineEntered && !stopped ? nlohmann::json(state.Engine.LoopCount) : nlohmann::json(nullptr);
    // iret is set only when the model was fitted; otherwise it is null.
    run["iret"] = fitted ? nlohmann::json(last.Fit->Engine.ReturnCode) : nlohmann::json(nullptr);
    // Keys from RunResultJson overwrite any of the same name already set.
    run.update(RunResultJson(last));
    return run;
}

// Warnings and the stopping message's explanation, for a reader of stderr.
void PrintNotes(const TRunNotes& notes, std::ostream& err)
{
    for (const TWarning& warning : notes.Warnings) {
        err << "quelfit: warning " << warning.Code << ": " << warning.File;
        if (warning.Line > 0) err << ", line " << warning.Line;
        err << ": " << warning.Text << '\n';
    }
    if (!notes.Stop.Code.empty()) err << "quelfit: " << notes.Stop.Code << ": " << notes.Stop.Explanation << '\n';
}

// One Start on the window; prints what it showed and tells whether the run
// reached its end.
bool RunOnce(TMemoryFitterWindow& window, TFitterState& state, const TBatchOptions& options, std::ostream& out,
             std::ostream& err)
{
    // Per-run records are cleared so each run prints only its own output; boxes and state carry
    // over to the next run.
    window.report.clear();
    window.messageBoxes.clear();
    window.messageDetails.clear();
    window.boxWrites.clear();
    // Progress is shown only without --quiet and when stderr is a terminal.
    TBatchObserver observer(options.timeLimit, !options.quiet && isatty(STDERR_FILENO), err);
    const bool reachedEnd = Button1Click(window, state, &observer);
    observer.Finish();
    if (options.json) {
        out << RunObject(window, state, window.report).dump() << '\n';
    } else {
        for (const std::string& line : window.report) out << line << '\n';
        for (C box : window.boxWrites) {
            // Of all box writes, only those to the file box and the skip-point box are echoed.
            if (box == C::Edit15 || box == C::Edit20) err << window.boxes[box] << '\n';
        }
        for (const std::string& text : window.messageBoxes) err << text << '\n';
        PrintNotes(state.LastRun.Notes, err);
    }
    return reachedEnd;
}

}  // namespace

bool IsBatchInvocation(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        // The scan finds an exact "--batch" anywhere, before any parsing, so the caller can choose
        // the mode.
        if (std::strcmp(argv[i], "--batch") == 0) return true;
    }
    return false;
}

int RunFitterBatch(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    CLI::App app("Quelfit without a window: runs Start on FILE and prints the report.", "quelfit");
    TBatchOptions options;
    // Required, so the parser rejects a batch run without the flag.
    app.add_flag("--batch", "run without a window (required)")->required();
    app.add_flag("--hole", options.hole, "the Hole option (measured values negated for the fit)");
    app.add_option("--fix", options.fixed, "hold a parameter fixed (Fixed a ... d)")
        ->check(CLI::IsMember({"a", "b", "c", "d"}));
    app.add_option("--a", options.a, "Initial Number of a (Edit1)");
    app.add_option("--b", options.b, "Initial Number of b (Edit2)");
    app.add_option("--c", options.c, "Initial Number of c (Edit3)");
    app.add_option("--d", options.d, "Initial Number of d (Edit4)");
    app.add_option("--skip", options.skipped, "skip point 1, 2, 3 or 4")->check(CLI::Range(1, 4));
    app.add_option("--skip-n", options.skipN, "skip the point given by this text (Edit20)");
    app.add_option("--repeat", options.repeat, "run Start this many times")->check(CLI::PositiveNumber);
    app.add_flag("--json", options.json, "one JSON object per run");
    app.add_flag("--quiet", options.quiet, "no progress line on a terminal");
    app.add_option("--time-limit", options.timeLimit, "stop a run after this many seconds, as Stop does")
        ->check(CLI::NonNegativeNumber);
    app.add_option("FILE", options.file, "the measurement file (Edit15)")->required();
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return 0;
    } catch (const CLI::ParseError& error) {
        err << error.what() << "\n\n" << app.help();
        return 2;
    }

    // The handler covers all runs and is restored when this function returns.
    TInterruptHandler interruptHandler;
    TMemoryFitterWindow window;
    ConfigureWindow(options, app, window);
    TFitterState state;
    bool everyRunReachedItsEnd = true;
    // Once interrupted, no further run starts.
    for (int run = 0; run < options.repeat && !interrupted; ++run) {
        if (!RunOnce(window, state, options, out, err)) everyRunReachedItsEnd = false;
    }
    return everyRunReachedItsEnd && !interrupted ? 0 : 1;
}
