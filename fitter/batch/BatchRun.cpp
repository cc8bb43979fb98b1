#include "BatchRun.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <system_error>
#include <thread>

#include "BatchFigure.h"
#include "FitDriver.h"
#include "JsonText.h"
#include "Loader.h"
#include "Messages.h"
#include "NumberText.h"
#include "PatternChoice.h"
#include "SafeOutputFile.h"
#include "ResultJson.h"
#include "RunControl.h"

std::atomic<bool> BatchInterrupted{false};

namespace {

using C = TFitterControl;
using nlohmann::json;

// Ctrl-C and a termination request alike: the first stops the run the way
// Stop does, so that the scratch folder goes and the summary is written; the
// second of either ends the program at once.
extern "C" void OnInterrupt(int)
{
    BatchInterrupted = true;
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

void ConfigureWindow(const TBatchOptions& options, const std::string& path, TMemoryFitterWindow& window)
{
    window.SetChecked(C::RadioButton2, options.pattern == "hole");
    const C fixBoxes[] = {C::CheckBox1, C::CheckBox2, C::CheckBox3, C::CheckBox4};
    for (const std::string& name : options.fixed) window.SetChecked(fixBoxes[name[0] - 'a'], true);
    const std::optional<std::string>* texts[] = {&options.a, &options.b, &options.c, &options.d};
    const C initials[] = {C::Edit1, C::Edit2, C::Edit3, C::Edit4};
    for (int i = 0; i < 4; ++i) {
        if (*texts[i]) window.boxes[initials[i]] = **texts[i];
    }
    const C skipBoxes[] = {C::CheckBox5, C::CheckBox6, C::CheckBox7, C::CheckBox8};
    for (int point : options.skipped) window.SetChecked(skipBoxes[point - 1], true);
    if (options.skipN) {
        window.SetChecked(C::CheckBox9, true);
        window.boxes[C::Edit20] = *options.skipN;
    }
    window.boxes[C::Edit15] = path;
}

json RunObject(TMemoryFitterWindow& window, const TFitterState& state)
{
    json boxes = json::object();
    for (C box : {C::Edit1, C::Edit2, C::Edit3, C::Edit4, C::Edit5, C::Edit6, C::Edit7, C::Edit8, C::Edit15,
                  C::Edit20}) {
        boxes[ControlName(box)] = window.boxes[box];
    }
    json run = {{"report", window.report}, {"boxes", boxes}};
    run["message_box"] = window.messageBoxes.empty() ? json(nullptr) : json(window.messageBoxes.back());
    const TRunResult& last = state.LastRun;
    const bool fitted = last.Fit && last.Fit->Model == TModelStatus::Fitted;
    const bool stopped = last.Fit && last.Fit->Model == TModelStatus::Stopped;
    // A search that faulted leaves the engine's count as the fault left it.
    run["loop_count"] = last.EngineEntered && !stopped ? json(state.Engine.LoopCount) : json(nullptr);
    run["iret"] = fitted ? json(last.Fit->Engine.ReturnCode) : json(nullptr);
    run.update(RunResultJson(last));
    return run;
}

// Line numbers a grouped warning lists before it says "…".
constexpr std::size_t LinesListed = 10;

// Warnings of one kind about lines of one file, in the order of the first.
struct TWarningGroup {
    const TWarning* first;
    std::vector<int> lines;
};

std::vector<TWarningGroup> GroupWarnings(const std::vector<TWarning>& warnings)
{
    std::vector<TWarningGroup> groups;
    for (const TWarning& warning : warnings) {
        auto same = std::find_if(groups.begin(), groups.end(), [&warning](const TWarningGroup& group) {
            return warning.Line > 0 && group.first->Line > 0 && group.first->Code == warning.Code &&
                   group.first->File == warning.File;
        });
        if (same == groups.end()) {
            groups.push_back({&warning, {warning.Line}});
        } else {
            same->lines.push_back(warning.Line);
        }
    }
    return groups;
}

std::string LineList(const std::vector<int>& lines)
{
    std::string list;
    for (std::size_t i = 0; i < lines.size() && i < LinesListed; ++i) list += (i ? ", " : "") + IntegerToText(lines[i]);
    return lines.size() > LinesListed ? list + ", …" : list;
}

// Warnings and the stopping message's explanation, for a reader of stderr. A
// warning of one kind on many lines of a file is one line here, with the
// first one's text as its example; JSON keeps every warning.
void PrintNotes(const TRunNotes& notes, std::ostream& err)
{
    for (const TWarningGroup& group : GroupWarnings(notes.Warnings)) {
        const TWarning& warning = *group.first;
        err << "quelfit: warning " << warning.Code << ": " << warning.File;
        if (group.lines.size() > 1) {
            err << ", " << IntegerToText(static_cast<long long>(group.lines.size())) << " lines ("
                << LineList(group.lines) << "), such as line " << IntegerToText(warning.Line);
        } else if (warning.Line > 0) {
            err << ", line " << warning.Line;
        }
        err << ": " << warning.Text << '\n';
    }
    if (!notes.Stop.Code.empty()) err << "quelfit: " << notes.Stop.Code << ": " << notes.Stop.Explanation << '\n';
}

void PrintRun(TMemoryFitterWindow& window, const TFitterState& state, const json& autoRuns, const TBatchOptions& options,
              const std::string& path, bool fileKey, const std::string& series, std::ostream& out, std::ostream& err)
{
    if (options.json) {
        json run = RunObject(window, state);
        if (!autoRuns.is_null() && run["result"].is_object()) run["result"]["auto"] = autoRuns;
        if (fileKey) run["file"] = path;
        if (!series.empty()) run["series"] = series;
        out << JsonText(run) << '\n';
        return;
    }
    if (!series.empty()) out << "==> " << series << " <==\n";
    for (const std::string& line : window.report) out << line << '\n';
    for (C box : window.boxWrites) {
        if (box == C::Edit15 || box == C::Edit20) err << window.boxes[box] << '\n';
    }
    for (const std::string& text : window.messageBoxes) err << text << '\n';
    PrintNotes(state.LastRun.Notes, err);
}

void ClearRecord(TMemoryFitterWindow& window)
{
    window.report.clear();
    window.messageBoxes.clear();
    window.messageDetails.clear();
    window.boxWrites.clear();
    window.captions.clear();
}

// A folder of its own beside the outputs for the two runs of auto, removed
// with whatever the run that is not kept wrote there.
class TScratchFolder {
public:
    explicit TScratchFolder(const std::string& besidePath)
    {
        std::filesystem::path folder = std::filesystem::path(besidePath).parent_path();
        std::string pattern = (folder.empty() ? std::string(".") : folder.string()) + "/.quelfit-auto.XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            const int error = errno;
            throw EFileWriteError(besidePath, error,
                                  "no working folder can be made beside it: " + std::generic_category().message(error));
        }
        path_ = pattern;
    }
    ~TScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TOutputFiles Outputs(const char* name) const
    {
        return {path_ + "/" + name + ".echo", path_ + "/" + name + ".curve"};
    }

private:
    std::string path_;
};

// A side run's messages name its files in the scratch folder; the user knows
// them by the names they are put in place as.
std::string WithUsersNames(std::string text, const TOutputFiles& scratch, const TOutputFiles& outputs)
{
    const std::pair<const std::string&, const std::string&> names[] = {{scratch.EchoPath, outputs.EchoPath},
                                                                       {scratch.CurvePath, outputs.CurvePath}};
    for (const auto& [from, to] : names) {
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }
    return text;
}

void NameUsersFiles(TMemoryFitterWindow& window, TRunResult& run, const TOutputFiles& scratch,
                    const TOutputFiles& outputs)
{
    for (auto* texts : {&window.report, &window.messageBoxes, &window.messageDetails}) {
        for (std::string& text : *texts) text = WithUsersNames(text, scratch, outputs);
    }
    for (TWarning& warning : run.Notes.Warnings) warning.Text = WithUsersNames(warning.Text, scratch, outputs);
    run.Notes.Stop.Text = WithUsersNames(run.Notes.Stop.Text, scratch, outputs);
    run.Notes.Stop.Explanation = WithUsersNames(run.Notes.Stop.Explanation, scratch, outputs);
}

bool WasStopped(const TRunResult& run)
{
    return run.Fit && run.Fit->Model == TModelStatus::Stopped;
}

json PatternJson(bool reachedEnd, const TRunResult& run)
{
    if (!run.Fit || WasStopped(run))
        return {{"spread", nullptr}, {"code", nullptr}, {"winner", nullptr}, {"reached_end", reachedEnd}};
    const TFitSummary& fit = *run.Fit;
    const bool fitted = fit.Model == TModelStatus::Fitted && !SearchFoundNothing(fit);
    return {{"spread", fitted && std::isfinite(fit.Engine.ThreeSN4) ? json(fit.Engine.ThreeSN4) : json(nullptr)},
            {"code", fitted ? json(fit.Engine.ReturnCode) : json(nullptr)},
            {"winner", fit.Winner == TWinner::Model && fitted ? "model" : "line"},
            {"reached_end", reachedEnd}};
}

// The kept run's file in its place, written as a direct run would have
// written it there (a device or pipe written through, a link replaced).
void PutInPlace(const std::string& from, const std::string& to)
{
    std::ifstream file(from, std::ios::binary);
    if (!file) return;  // the kept run never wrote it
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    WriteOutputFile(to, bytes);
}

// One Start with each pattern from the same window and engine memory; the one
// auto keeps becomes the window, the state and the files, as if it had been
// run directly.
using TStart = std::function<bool(TMemoryFitterWindow&, TFitterState&, TFitObserver*)>;

bool StartBothPatterns(TMemoryFitterWindow& window, TFitterState& state, TFitObserver& observer, json& autoRuns,
                       const TStart& start, TCoreBudget* cores)
{
    state.LastRun = TRunResult();
    // The loader refuses its own output file as input whatever the pattern; the
    // runs on the side would not see the real outputs, so run once directly.
    if (IsRunOutputFile(window.boxes[C::Edit15], state.Outputs.EchoPath, state.Outputs.CurvePath)) {
        window.SetChecked(C::RadioButton1, true);
        const bool ended = start(window, state, &observer);
        autoRuns = {{"line", PatternJson(ended, state.LastRun)}, {"hole", PatternJson(ended, state.LastRun)}};
        return ended;
    }
    // A table's series writes no file, so its runs need no folder on the side.
    std::optional<TScratchFolder> scratch;
    if (state.Settings.CurveFile) scratch.emplace(state.Outputs.CurvePath);
    TMemoryFitterWindow lineWindow = window, holeWindow = window;
    lineWindow.SetChecked(C::RadioButton1, true);
    holeWindow.SetChecked(C::RadioButton2, true);
    TFitterState lineState = state, holeState = state;
    if (scratch) {
        lineState.Outputs = scratch->Outputs("line");
        holeState.Outputs = scratch->Outputs("hole");
    }
    bool lineEnded = false, holeEnded = false, lineStopped = false;
    if (cores && cores->TryTake()) {
        // The two runs share nothing but the observer: each has its own window,
        // state, engine memory, files and floating-point flags.
        const TMemoryFitterWindow holeWindowBefore = holeWindow;
        const TFitterState holeStateBefore = holeState;
        std::exception_ptr holeFailure;
        std::thread hole([&] {
            try {
                holeEnded = start(holeWindow, holeState, &observer);
            } catch (...) {
                holeFailure = std::current_exception();
            }
        });
        std::exception_ptr lineFailure;
        try {
            lineEnded = start(lineWindow, lineState, &observer);
        } catch (...) {
            lineFailure = std::current_exception();
        }
        hole.join();
        cores->Give();
        // As one after the other: Line's failure first; a stopped Line run is
        // kept and Hole counts as never started; Hole's failure only after
        // Line ended.
        if (lineFailure) std::rethrow_exception(lineFailure);
        lineStopped = WasStopped(lineState.LastRun);
        if (lineStopped) {
            holeWindow = holeWindowBefore;
            holeState = holeStateBefore;
            holeEnded = false;
        } else if (holeFailure) {
            std::rethrow_exception(holeFailure);
        }
    } else {
        lineEnded = start(lineWindow, lineState, &observer);
        // A stop ends auto as it ends a direct run: the stopped run is kept, the
        // other pattern never starts after it.
        lineStopped = WasStopped(lineState.LastRun);
        holeEnded = !lineStopped && start(holeWindow, holeState, &observer);
    }

    NameUsersFiles(lineWindow, lineState.LastRun, lineState.Outputs, state.Outputs);
    NameUsersFiles(holeWindow, holeState.LastRun, holeState.Outputs, state.Outputs);

    const TPatternRun line{lineEnded, lineState.LastRun.Fit}, hole{holeEnded, holeState.LastRun.Fit};
    const bool keepHole = !lineStopped && (WasStopped(holeState.LastRun) || ChoosePattern(line, hole) == TPattern::Hole);
    autoRuns = {{"line", PatternJson(lineEnded, lineState.LastRun)}, {"hole", PatternJson(holeEnded, holeState.LastRun)}};
    const TOutputFiles outputs = state.Outputs;
    window = keepHole ? holeWindow : lineWindow;
    state = keepHole ? holeState : lineState;
    const TOutputFiles kept = state.Outputs;
    state.Outputs = outputs;
    // A file that cannot be put in place ends the run as the failed write of
    // a direct run would.
    if (scratch) {
        PutInPlace(kept.EchoPath, outputs.EchoPath);
        PutInPlace(kept.CurvePath, outputs.CurvePath);
    }
    return keepHole ? holeEnded : lineEnded;
}

}  // namespace

bool TCoreBudget::TryTake()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (free_ <= 0) return false;
    --free_;
    return true;
}

void TCoreBudget::Give()
{
    std::lock_guard<std::mutex> lock(mutex_);
    ++free_;
}

TInterruptHandler::TInterruptHandler()
    : previous_(std::signal(SIGINT, OnInterrupt)), previousTerminate_(std::signal(SIGTERM, OnInterrupt))
{
    BatchInterrupted = false;
}

TInterruptHandler::~TInterruptHandler()
{
    std::signal(SIGINT, previous_);
    std::signal(SIGTERM, previousTerminate_);
}

double SecondsSince(TBatchClock::time_point start)
{
    return std::chrono::duration<double>(TBatchClock::now() - start).count();
}

TBatchObserver::TBatchObserver(double timeLimit, bool showProgress, std::ostream& err)
    : timeLimit_(timeLimit), showProgress_(showProgress), err_(err)
{
}

void TBatchObserver::OnProgress(const TFitProgress& progress)
{
    std::lock_guard<std::mutex> lock(progressMutex_);
    if (!showProgress_ || SecondsSince(lastShown_) < 0.2) return;
    lastShown_ = TBatchClock::now();
    std::string line = "quelfit: " + std::to_string(progress.Passes) + " passes";
    if (progress.BestSum < SearchStartingSum && progress.ValidCount > 4) {
        const double spread = 3 * std::sqrt(progress.BestSum / (progress.ValidCount - 4));
        line += ", best 3s(n-4) " + std::to_string(spread);
    }
    line += ", " + std::to_string(static_cast<int>(SecondsSince(start_))) + " s";
    err_ << '\r' << line << "\x1b[K" << std::flush;
    shown_ = true;
}

bool TBatchObserver::StopRequested()
{
    return BatchInterrupted || (timeLimit_ > 0 && SecondsSince(start_) >= timeLimit_);
}

void TBatchObserver::Finish()
{
    std::lock_guard<std::mutex> lock(progressMutex_);
    if (shown_) err_ << "\r\x1b[K" << std::flush;
    shown_ = false;
}

namespace {

// What a file and a table's series share: `repeat` Starts from fresh boxes
// and engine memory, each printed. `series` names a table's series, empty for
// a measurement file; `bothPatterns` lets --pattern auto try Line and Hole.
TFileOutcome FitRuns(const TBatchOptions& options, const std::string& path, const std::string& series,
                     TFitterState& state, const TStart& start, bool bothPatterns, std::ostream& out,
                     std::ostream& err, bool showProgress, bool fileKey, TCoreBudget* cores)
{
    const TBatchClock::time_point begin = TBatchClock::now();
    TFileOutcome outcome;
    outcome.path = series.empty() ? path : series;
    TMemoryFitterWindow window;
    ConfigureWindow(options, path, window);
    state.Settings.Search = options.search == "on";
    int run = 0;
    for (; run < options.repeat && !BatchInterrupted; ++run) {
        ClearRecord(window);
        TBatchObserver observer(options.timeLimit, showProgress, err);
        json autoRuns = nullptr;
        bool reachedEnd;
        // The least-squares fit is the same under either pattern.
        if (options.pattern == "auto" && bothPatterns && state.Settings.Search) {
            try {
                reachedEnd = StartBothPatterns(window, state, observer, autoRuns, start, cores);
            } catch (const std::exception& error) {
                EndRunWithError(window, state.LastRun, error);
                reachedEnd = false;
            }
        } else {
            reachedEnd = start(window, state, &observer);
        }
        observer.Finish();
        PrintRun(window, state, autoRuns, options, path, fileKey, series, out, err);
        outcome.reachedEnd = outcome.reachedEnd && reachedEnd;
        outcome.last = state.LastRun;
        outcome.autoRuns = autoRuns;
    }
    // Ctrl-C before a Start it asked for: the file did not get its runs.
    if (run < options.repeat) {
        outcome.reachedEnd = false;
        outcome.interrupted = true;
    }
    outcome.seconds = SecondsSince(begin);
    return outcome;
}

// --figure: the outcome's figure, or one line on why there is none.
void DrawFigure(const TBatchOptions& options, const TFileOutcome& outcome, const TFigureSeriesData& data,
                std::ostream& err)
{
    std::string why;
    if (!options.figureRenderer)
        why = "figures need the window toolkit's program, quelfit-qt, which could not be started";
    else if (WriteRunFigure(options.figure, *options.figureRenderer, outcome, data, why))
        return;
    err << "quelfit: " << outcome.path << ": no figure: " << why << '\n';
}

}  // namespace

TFileOutcome FitFile(const TBatchOptions& options, const std::string& path, const TOutputFiles& outputs,
                     std::ostream& out, std::ostream& err, bool showProgress, bool fileKey, TCoreBudget* cores)
{
    TFitterState state;
    state.Outputs = outputs;
    const TStart start = [](TMemoryFitterWindow& window, TFitterState& runState, TFitObserver* observer) {
        return Button1Click(window, runState, observer);
    };
    TFileOutcome outcome = FitRuns(options, path, "", state, start, true, out, err, showProgress, fileKey, cores);
    if (!options.figure.dir.empty()) {
        // The points that took part, in the user's sign.
        TFigureSeriesData data;
        const double s = state.PatternSign;
        for (int j = 1; j <= state.Series.n; ++j) {
            data.x.push_back(j);
            data.y.push_back(TakesPartInModel(state.Series.y[j]) ? s * state.Series.y[j] : NAN);
        }
        DrawFigure(options, outcome, data, err);
    }
    return outcome;
}

bool IsTableInput(const TBatchOptions& options, const std::string& path)
{
    return options.x || !options.y.empty() || options.decimalComma || HasTableName(path);
}

std::vector<TFileOutcome> FitTableFile(const TBatchOptions& options, const std::string& path, std::ostream& out,
                                       std::ostream& err, bool showProgress, TCoreBudget* cores)
{
    const TBatchClock::time_point begin = TBatchClock::now();
    TTableOptions tableOptions;
    tableOptions.X = options.x;
    tableOptions.Y = options.y;
    tableOptions.DecimalComma = options.decimalComma;
    TTable table;
    try {
        table = ReadTableFile(path, tableOptions);
    } catch (const ETableError& error) {
        TFileOutcome outcome;
        outcome.path = path;
        outcome.reachedEnd = false;
        outcome.last.Notes.Explain(MessageCode::TableRefused, error.what(), error.what());
        if (options.json) {
            json run = RunResultJson(outcome.last);
            run["file"] = path;
            run["series"] = nullptr;
            out << JsonText(run) << '\n';
        } else {
            err << "quelfit: " << MessageCode::TableRefused << ": " << error.what() << '\n';
        }
        outcome.seconds = SecondsSince(begin);
        return {outcome};
    }
    std::vector<TFileOutcome> outcomes;
    for (const TTableSeries& series : table.Series) {
        if (BatchInterrupted) break;
        outcomes.push_back(
            FitTableSeries(options, path, path + ":" + series.Column, series, table.Warnings, out, err, showProgress, cores));
    }
    return outcomes;
}

TFileOutcome FitTableSeries(const TBatchOptions& options, const std::string& path, const std::string& name,
                       const TTableSeries& series, const std::vector<TWarning>& warnings, std::ostream& out,
                       std::ostream& err, bool showProgress, TCoreBudget* cores)
{
    TFitterState state;
    state.Settings.CurveFile = false;
    const TStart start = [&](TMemoryFitterWindow& window, TFitterState& runState, TFitObserver* observer) {
        const bool ended = StartOnTableSeries(window, runState, series, observer);
        std::vector<TWarning>& runWarnings = runState.LastRun.Notes.Warnings;
        runWarnings.insert(runWarnings.begin(), warnings.begin(), warnings.end());
        return ended;
    };
    const bool searchable = WhySearchCannotTake(series).empty();
    TFileOutcome outcome = FitRuns(options, path, name, state, start, searchable, out, err, showProgress, true, cores);
    if (!options.figure.dir.empty())
        DrawFigure(options, outcome, {series.X, series.Y, series.XColumn, series.Column}, err);
    return outcome;
}
