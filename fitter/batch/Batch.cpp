#include "Batch.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <strings.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include "BatchRun.h"
#include "BatchSummary.h"
#include "Loader.h"
#include "NumberText.h"
#include "SafeOutputFile.h"

namespace {

namespace fs = std::filesystem;

class EUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The most files fitted at once and the most Starts on one file.
constexpr int MostJobs = 1024;
constexpr int MostRepeats = 1000000;

// A whole number from `low` to `high`; the message says so in words, e.g.
// "--jobs: must be a whole number from 1 to 1024, not '0'".
CLI::Validator WholeNumber(int low, int high)
{
    return CLI::Validator([low, high](std::string& text) { return WholeNumberProblem(text, low, high); },
                          "a whole number from " + IntegerToText(low) + " to " + IntegerToText(high));
}

// Seconds: a finite number of at least 0, where 0 means no limit.
CLI::Validator Seconds()
{
    return CLI::Validator(
        [](std::string& text) -> std::string {
            try {
                const double value = TextToReal(text);
                if (std::isfinite(value) && value >= 0) return "";
            } catch (const EConvertError&) {
            }
            return "must be a number of seconds above 0, or 0 for no limit, not '" + text + "'";
        },
        "SECONDS");
}

void AddOptions(CLI::App& app, TBatchOptions& options)
{
    app.add_flag("--batch", "run without a window (required)")->required();
    app.add_option("--pattern", options.pattern,
                   "line, hole (values negated for the fit) or auto (both; keeps the one whose model fits)")
        ->check(CLI::IsMember({"line", "hole", "auto"}));
    app.add_flag_callback("--hole", [&options] { options.pattern = "hole"; }, "short for --pattern hole");
    app.add_option("--fix", options.fixed, "hold a parameter fixed (Fixed a ... d)")
        ->check(CLI::IsMember({"a", "b", "c", "d"}));
    app.add_option("--a", options.a, "Initial Number of a (Edit1)");
    app.add_option("--b", options.b, "Initial Number of b (Edit2)");
    app.add_option("--c", options.c, "Initial Number of c (Edit3)");
    app.add_option("--d", options.d, "Initial Number of d (Edit4)");
    app.add_option("--skip", options.skipped, "skip point 1, 2, 3 or 4")->check(WholeNumber(1, 4));
    app.add_option("--skip-n", options.skipN, "skip the point given by this text (Edit20)");
    app.add_option("--repeat", options.repeat, "run Start this many times on each file")
        ->check(WholeNumber(1, MostRepeats));
    app.add_flag("--json", options.json, "one JSON object per run");
    app.add_flag("--polish", options.polish,
                 "accepted as before; the least-squares answer is now always given (JSON and summary)");
    app.add_option("--search", options.search,
                   "on: the search as the window runs it (default); off: the least-squares fit alone, "
                   "without report, Answer boxes or curve file")
        ->check(CLI::IsMember({"on", "off"}));
    app.add_flag("--quiet", options.quiet, "no progress line on a terminal");
    app.add_option("--time-limit", options.timeLimit,
                   "stop a run after this many seconds, as Stop does (0, the default: no limit)")
        ->check(Seconds());
    app.add_option("--out", options.outDir, "folder for each file's <name>.echo and <name>.curve");
    app.add_option("--summary", options.summaryPath, "one row per file: CSV, or JSON Lines for a .jsonl name");
    app.add_option("--jobs", options.jobs, "files fitted at once (default: one per core)")
        ->check(WholeNumber(1, MostJobs));
    app.add_option("--x", options.x, "a table's x column, by header name or 1-based number (default: the row number)");
    app.add_option("--y", options.y, "a table's y column, each a series of its own (default: every numeric column)");
    app.add_flag("--decimal-comma", options.decimalComma, "read a table's numbers with a decimal comma: 3,14 is 3.14");
    CLI::Option* figure = app.add_option(
        "--figure", options.figure.dir,
        "write each series' figure to DIR/<series>.png (or .svg, .pdf), straight from the fit");
    app.add_flag_callback("--png", [&options] { options.figure.format = TFigureFormat::Png; }, "figures as PNG images (the default)")
        ->needs(figure);
    app.add_flag_callback("--svg", [&options] { options.figure.format = TFigureFormat::Svg; }, "figures as SVG drawings")
        ->needs(figure);
    app.add_flag_callback("--pdf", [&options] { options.figure.format = TFigureFormat::Pdf; }, "figures as PDF documents")
        ->needs(figure);
    app.add_option("--size", options.figure.size, "the figures' size in pixels, WxH (default 1200x900)")
        ->needs(figure)
        ->check(CLI::Validator(
            [](std::string& text) {
                return ParsePageSize(text) ? std::string()
                                           : "--size must be WxH with each side a whole number from " +
                                                 std::to_string(MinPagePixels) + " to " + std::to_string(MaxPagePixels);
            },
            "WxH"));
    app.add_option("--dpi", options.figure.dpi, "the figures' resolution (default 150)")
        ->needs(figure)
        ->check(WholeNumber(30, 1200));
    app.add_option("--xlabel", options.figure.xTitle, "the figures' x-axis title (default: the x column's header)")
        ->needs(figure);
    app.add_option("--ylabel", options.figure.yTitle, "the figures' y-axis title (default: the y column's header)")
        ->needs(figure);
    app.add_option("FILE", options.inputs,
                   "measurement files or tables (.csv, .tsv; any file with --x, --y or --decimal-comma), or folders "
                   "standing for their *.txt, *.csv and *.tsv files")
        ->required();
}

bool IsOwnOutputName(const std::string& name)
{
    return strcasecmp(name.c_str(), "TESTout.TXT") == 0 || strcasecmp(name.c_str(), "TESTout.tmp") == 0;
}

bool HasExtension(const std::string& name, const char* extension)
{
    return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, extension) == 0;
}

bool HasTxtExtension(const std::string& name)
{
    return HasExtension(name, ".txt");
}

// "a.txt", "B.TXT", "c.Txt", "d.csv", "e.TSV": the names a folder stands for.
bool IsFolderInputName(const std::string& name)
{
    return HasTxtExtension(name) || HasExtension(name, ".csv") || HasExtension(name, ".tsv");
}

// The summary an earlier run wrote into the folder it summed up: the file
// --summary names, holding a summary's header. Anything else by that name is
// an input like any other (and refused as the summary's place).
bool IsSummary(const fs::path& file, const std::string& summaryPath)
{
    if (summaryPath.empty()) return false;
    std::error_code error;
    if (!fs::equivalent(file, summaryPath, error) || error) return false;
    std::ifstream summary(file);
    std::string header;
    return std::getline(summary, header) && header.rfind("file,status,", 0) == 0;
}

// The files the arguments stand for, in order: a folder gives its *.txt, *.csv
// and *.tsv files (the extension in any case) in name order, never the
// program's own output files, the summary being written, nor folders. A link among them that leads nowhere is a file like any
// other; its run says that it cannot be read.
std::vector<std::string> ExpandInputs(const std::vector<std::string>& arguments, const std::string& summaryPath)
{
    std::vector<std::string> files;
    for (const std::string& argument : arguments) {
        std::error_code error;
        if (!fs::is_directory(argument, error)) {
            files.push_back(argument);
            continue;
        }
        std::vector<std::string> names;
        for (fs::directory_iterator entry(argument, error), end; !error && entry != end; entry.increment(error)) {
            const std::string name = entry->path().filename().string();
            std::error_code kindUnknown;  // a dangling link: not a folder
            if (IsFolderInputName(name) && !IsOwnOutputName(name) && !entry->is_directory(kindUnknown) &&
                !IsSummary(entry->path(), summaryPath))
                names.push_back(name);
        }
        if (error) throw EUsage("cannot list the folder " + argument + ": " + error.message());
        if (names.empty())
            throw EUsage("the folder " + argument + " holds no measurement files or tables (*.txt, *.csv, *.tsv)");
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) files.push_back((fs::path(argument) / name).string());
    }
    return files;
}

std::string OutputStem(const std::string& path)
{
    std::string name = fs::path(path).filename().string();
    if (HasTxtExtension(name)) name.resize(name.size() - 4);
    return name;
}

// The loader writes the echo file before it reads the header. A file that is
// not a measurement file gets its row and its message, but no output files:
// its echo goes to the null device.
TOutputFiles OutputsFor(const std::string& input, const TOutputFiles& outputs)
{
    if (HeaderProblem(input).Code.empty()) return outputs;
    TOutputFiles none = outputs;
    none.EchoPath = "/dev/null";
    return none;
}

// Each input's echo and curve files, refusing two inputs that would share them.
std::vector<TOutputFiles> OutputFilesOf(const TBatchOptions& options, const std::vector<std::string>& inputs,
                                        const std::string& outDir)
{
    std::vector<TOutputFiles> outputs;
    std::map<std::string, std::string> owners;
    for (const std::string& input : inputs) {
        if (IsTableInput(options, input)) {  // a table writes neither
            outputs.push_back({"", ""});
            continue;
        }
        const fs::path folder = outDir.empty() ? fs::path(input).parent_path() : fs::path(outDir);
        const std::string base = (folder / OutputStem(input)).string();
        const auto [owner, fresh] = owners.emplace(base, input);
        if (!fresh)
            throw EUsage("the inputs " + owner->second + " and " + input + " would both write " + base +
                         ".echo and " + base + ".curve; give them different names or fit them separately");
        outputs.push_back({base + ".echo", base + ".curve"});
    }
    return outputs;
}

// --jobs, or one thread per core.
int ThreadsAllowed(const TBatchOptions& options)
{
    return options.jobs > 0 ? options.jobs : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

std::string ProgressLine(int done, int total, double elapsed)
{
    std::string line = "quelfit: " + std::to_string(done) + " of " + std::to_string(total) + " files, " +
                       std::to_string(static_cast<int>(elapsed)) + " s";
    if (done > 0 && done < total)
        line += ", about " + std::to_string(static_cast<int>(elapsed / done * (total - done) + 0.5)) + " s left";
    return line;
}

// Fits every input on `jobs` threads; prints each file's output in input
// order as soon as it and the files before it are done.
int FitManyFiles(const TBatchOptions& options, const std::vector<std::string>& inputs,
                 const std::vector<TOutputFiles>& outputs, std::ostream& out, std::ostream& err)
{
    const int total = static_cast<int>(inputs.size());
    struct TSlot {
        bool done = false;
        std::vector<TFileOutcome> outcomes;  // a table's: one per series
        std::string out, err;
    };
    std::vector<TSlot> slots(inputs.size());
    std::mutex mutex;
    std::condition_variable finished;
    int next = 0;
    const int jobs = std::min(total, ThreadsAllowed(options));
    // A worker without files left lends its core to --pattern auto's second
    // pattern in the files still running.
    TCoreBudget cores(ThreadsAllowed(options) - jobs);
    auto work = [&] {
        for (;;) {
            int index;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (next == total || BatchInterrupted) {
                    cores.Give();
                    return;
                }
                index = next++;
            }
            std::ostringstream fileOut, fileErr;
            const bool table = IsTableInput(options, inputs[index]);
            if (!options.json && !table) fileOut << "==> " << inputs[index] << " <==\n";
            std::vector<TFileOutcome> outcomes;
            try {
                if (table)
                    outcomes = FitTableFile(options, inputs[index], fileOut, fileErr, false, &cores);
                else
                    outcomes = {FitFile(options, inputs[index], OutputsFor(inputs[index], outputs[index]), fileOut,
                                        fileErr, false, true, &cores)};
            } catch (const std::exception& error) {
                // Out of memory and the like: this file fails, the others go on.
                outcomes.assign(1, TFileOutcome());
                outcomes[0].path = inputs[index];
                outcomes[0].reachedEnd = false;
                fileErr << "quelfit: " << inputs[index] << ": " << error.what() << '\n';
            }
            std::lock_guard<std::mutex> lock(mutex);
            slots[index] = {true, std::move(outcomes), fileOut.str(), fileErr.str()};
            finished.notify_all();
        }
    };
    std::vector<std::thread> workers;
    for (int i = 0; i < jobs; ++i) workers.emplace_back(work);

    const bool showProgress = !options.quiet && isatty(STDERR_FILENO);
    const TBatchClock::time_point start = TBatchClock::now();
    std::vector<nlohmann::ordered_json> rows;
    bool everyFileReachedItsEnd = true;
    int printed = 0;
    std::unique_lock<std::mutex> lock(mutex);
    while (printed < total) {
        if (!slots[printed].done) {
            // After Ctrl-C the files never started have no row.
            if (BatchInterrupted && printed >= next) break;
            finished.wait_for(lock, std::chrono::milliseconds(200));
            const int done = static_cast<int>(std::count_if(slots.begin(), slots.end(), [](const TSlot& s) { return s.done; }));
            if (showProgress) err << '\r' << ProgressLine(done, total, SecondsSince(start)) << "\x1b[K" << std::flush;
            continue;
        }
        TSlot& slot = slots[printed++];
        if (showProgress) err << "\r\x1b[K";
        out << slot.out << std::flush;
        err << slot.err << std::flush;
        for (const TFileOutcome& outcome : slot.outcomes) {
            everyFileReachedItsEnd = everyFileReachedItsEnd && outcome.reachedEnd;
            rows.push_back(SummaryRow(outcome));
        }
    }
    lock.unlock();
    for (std::thread& worker : workers) worker.join();
    if (showProgress) err << "\r\x1b[K" << std::flush;
    if (!options.summaryPath.empty()) WriteOutputFile(options.summaryPath, SummaryText(rows, options.summaryPath));
    return everyFileReachedItsEnd && printed == total && !BatchInterrupted ? 0 : 1;
}

// Every file the run writes besides the standard streams: each input's echo
// and curve files (unless the single run's fixed names, which the loader
// checks itself) and the summary.
std::vector<std::string> WrittenFiles(const std::vector<TOutputFiles>& outputs, const std::string& summaryPath)
{
    std::vector<std::string> written;
    for (const TOutputFiles& files : outputs) {
        if (files.EchoPath.empty()) continue;  // a table's series write no files
        written.push_back(files.EchoPath);
        written.push_back(files.CurvePath);
    }
    if (!summaryPath.empty()) written.push_back(summaryPath);
    return written;
}

// What can be known about the outputs before the first fit: none of them is
// an input, the folder for them exists, the summary can be started. A run
// whose rows could not be kept never starts.
void PrepareOutputs(const TBatchOptions& options, const std::vector<std::string>& inputs,
                    const std::vector<TOutputFiles>& outputs)
{
    RefuseOutputsOverInputs(WrittenFiles(outputs, options.summaryPath), inputs);
    if (!options.outDir.empty()) fs::create_directories(options.outDir);
    if (!options.figure.dir.empty()) fs::create_directories(options.figure.dir);
    if (!options.summaryPath.empty()) CheckOutputCanStart(options.summaryPath);
}

}  // namespace

bool AsksForFigures(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--figure") == 0 || std::strncmp(argv[i], "--figure=", 9) == 0) return true;
    }
    return false;
}

bool IsBatchInvocation(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--batch") == 0) return true;
    }
    return false;
}

int RunFitterBatch(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                   TFigureRenderer* figureRenderer)
{
    CLI::App app("Quelfit without a window: runs Start on each FILE and prints the report.", "quelfit");
    TBatchOptions options;
    options.figureRenderer = figureRenderer;
    AddOptions(app, options);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return 0;
    } catch (const CLI::ParseError& error) {
        err << error.what() << "\n\n" << app.help();
        return 2;
    }

    TInterruptHandler interruptHandler;
    try {
        const std::vector<std::string> inputs = ExpandInputs(options.inputs, options.summaryPath);
        const bool single = inputs.size() == 1 && options.inputs.size() == 1 && inputs[0] == options.inputs[0] &&
                            options.outDir.empty() && !IsTableInput(options, inputs[0]);
        const std::vector<TOutputFiles> outputs =
            single ? std::vector<TOutputFiles>() : OutputFilesOf(options, inputs, options.outDir);
        PrepareOutputs(options, inputs, outputs);
        if (!single) return FitManyFiles(options, inputs, outputs, out, err);
        const bool showProgress = !options.quiet && isatty(STDERR_FILENO);
        TCoreBudget cores(ThreadsAllowed(options) - 1);
        const TFileOutcome outcome = FitFile(options, inputs[0], TOutputFiles(), out, err, showProgress, false, &cores);
        if (!options.summaryPath.empty())
            WriteOutputFile(options.summaryPath,
                            SummaryText({SummaryRow(outcome)}, options.summaryPath));
        return outcome.reachedEnd && !BatchInterrupted ? 0 : 1;
    } catch (const EUsage& error) {
        err << "quelfit: " << error.what() << '\n';
        return 2;
    } catch (const EOutputIsInput& error) {
        err << "quelfit: " << error.what() << '\n';
        return 2;
    } catch (const std::exception& error) {
        err << "quelfit: " << error.what() << '\n';
        return 1;
    }
}
