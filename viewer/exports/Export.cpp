/*
 * Reads the headless command line with CLI11 and runs one of four operations: Graph or
 * Distribution Check through a memory-only window that stands in for the buttons, a figure through
 * a renderer, or the data tables. RunViewerExport calls Parse, which defines the options and then
 * checks the combinations CLI11 cannot express, and then Run, which first refuses outputs that
 * name the curve file and checks that each image can be started, then dispatches. Each problem
 * goes to err as one line. The exit code is 0 on success, 1 when an operation or output failed, 2
 * on a usage error; a failing standard output turns 0 into 1.
 */
#include "Export.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "DataExport.h"
#include "JsonText.h"
#include "MemoryViewerWindow.h"
#include "SafeOutputFile.h"
#include "ViewerHandlers.h"

namespace {

// An empty path means that output was not asked for; the defaults match the help texts.
struct TExportOptions {
    std::string graphFile;
    std::string distributionFile;
    std::string figureFile;
    std::string dataFile;
    // Kept as text because it fills the window's Mag. box, which the Graph converts only when the
    // first difference marker is due.
    std::string mag = "1.0";
    // Validated to 1 or 2; 1 selects i/(n+1) for the radio button, the figure and the data tables
    // alike.
    int position = 2;
    std::string png;
    std::string svg;
    std::string pdf;
    std::string csv;
    std::string quantiles;
    std::string size = "1200x900";
    int dpi = 150;
    std::string title;
    bool json = false;
};

class TExportCommand {
public:
    TExportCommand(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

    // 0 when the command line was read, 2 after printing the usage error (or
    // the help, which is not an error: `helpShown`).
    int Parse(int argc, const char* const* argv, bool& helpShown);
    int Run(TPlotImageWriter& writer, TFigureRenderer& renderer);

private:
    // Parse calls this before parsing, so the options exist when the command line is read.
    void Define();
    std::string CheckCombinations() const;
    int RunWindowOperation(TPlotImageWriter& writer);
    int RunFigure(TFigureRenderer& renderer);
    int RunData();
    bool WriteFile(const std::string& path, const std::function<std::string()>& contents);
    void PrepareOutputs() const;

    std::ostream& out_;
    std::ostream& err_;
    CLI::App app_{"Quelplot without a window: draws a curve file as Graph or Distribution Check "
                  "would and prints what the operation reports, renders it as a figure for "
                  "documents, or exports it as data. With one file name and no option, or "
                  "without arguments, the window opens.",
                  "quelplot"};
    TExportOptions options_;
};

// A whole number from `low` to `high`, said in words when it is not, e.g.
// "--dpi: must be a whole number from 30 to 1200, not '5'".
CLI::Validator WholeNumber(int low, int high)
{
    // CLI11 treats an empty return as valid and any other text as the error; the second argument
    // is the description shown in the help.
    return CLI::Validator([low, high](std::string& text) { return WholeNumberProblem(text, low, high); },
                          "a whole number from " + IntegerToText(low) + " to " + IntegerToText(high));
}

CLI::Validator PlottingPosition()
{
    return CLI::Validator(
        [](std::string& text) -> std::string {
            // Only the exact texts "1" and "2" pass, so "01" is refused.
            if (text == "1" || text == "2") return "";
            return "must be 1 for i/(n+1) or 2 for (i-0.3)/(n+0.4), not '" + text + "'";
        },
        "1|2");
}

void TExportCommand::Define()
{
    app_.set_version_flag("--version", std::string("quelplot ") + QUEL_VERSION);
    // With require_option(1) below, CLI11 demands exactly one of the four operations.
    CLI::Option_group* operation = app_.add_option_group("operation", "exactly one of");
    CLI::Option* graph =
        operation->add_option("--graph", options_.graphFile, "Graph of this curve file");
    operation->add_option("--distribution", options_.distributionFile,
                          "Distribution Check of this curve file");
    CLI::Option* figure = operation->add_option(
        "--figure", options_.figureFile,
        "a figure of this curve file: values and model, differences, normal probability plot");
    CLI::Option* data = operation->add_option(
        "--data", options_.dataFile, "this curve file as data: one row per point");
    operation->require_option(1);
    // needs and excludes tie each option to the operations it serves: --mag only with --graph,
    // --position with anything but --graph, images with anything but --data.
    app_.add_option("--mag", options_.mag, "text of the Mag. box (default 1.0)")->needs(graph);
    app_.add_option("--position", options_.position,
                    "plotting position: 1 for i/(n+1), 2 for (i-0.3)/(n+0.4) (default)")
        ->check(PlottingPosition())
        ->excludes(graph);
    app_.add_option("--png", options_.png, "write the plot area or the figure as a PNG image")
        ->excludes(data);
    app_.add_option("--svg", options_.svg, "write the plot area or the figure as an SVG drawing")
        ->excludes(data);
    // PDF is a figure format only; the image writer has no PDF method.
    app_.add_option("--pdf", options_.pdf, "write the figure as a PDF document")->needs(figure);
    app_.add_option("--size", options_.size, "the figure's size in pixels, WxH (default 1200x900)")
        ->needs(figure);
    app_.add_option("--dpi", options_.dpi,
                    "the figure's resolution: text and lines are sized for it (default 150)")
        ->check(WholeNumber(30, 1200))
        ->needs(figure);
    app_.add_option("--title", options_.title, "the figure's title (default: the file name)")
        ->needs(figure);
    app_.add_option("--csv", options_.csv, "write the point table as CSV")->needs(data);
    app_.add_option("--quantiles", options_.quantiles,
                    "write the sorted differences with their quantiles")
        ->needs(data);
    // A figure prints nothing on out, so --json has nothing to carry there.
    app_.add_flag("--json", options_.json,
                  "print one JSON object: the canvas operations, or with --data the point table")
        ->excludes(figure);
}


// What the options cannot express themselves; empty when all is well.
std::string TExportCommand::CheckCombinations() const
{
    // The operation is recognized by its count, so an empty file name still selects it.
    if (app_.count("--figure") > 0) {
        if (options_.png.empty() && options_.svg.empty() && options_.pdf.empty()) {
            return "--figure needs --png, --svg or --pdf";
        }
        // Checked here so that RunFigure can take the parsed size as present.
        if (!ParsePageSize(options_.size)) {
            return "--size: " + options_.size + " is not WxH with each side " +
                   IntegerToText(MinPagePixels) + " ... " + IntegerToText(MaxPagePixels);
        }
    }
    // --quantiles alone is not enough: the point table must go somewhere, as CSV or as JSON on
    // out.
    if (app_.count("--data") > 0 && options_.csv.empty() && !options_.json) {
        return "--data needs --csv or --json";
    }
    return "";
}

int TExportCommand::Parse(int argc, const char* const* argv, bool& helpShown)
{
    Define();
    helpShown = false;
    try {
        // In CLI11, CallForHelp and CallForVersion derive from ParseError, so they must be caught
        // before it to count as success.
        app_.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out_ << app_.help();
        helpShown = true;
        // helpShown makes RunViewerExport skip Run while still returning 0.
        return 0;
    } catch (const CLI::CallForVersion& version) {
        out_ << version.what() << '\n';
        helpShown = true;
        return 0;
    } catch (const CLI::ParseError& error) {
        // A usage error repeats the help on err after the message and gives exit code 2.
        err_ << error.what() << "\n\n" << app_.help();
        return 2;
    }
    const std::string problem = CheckCombinations();
    if (!problem.empty()) {
        err_ << problem << "\n\n" << app_.help();
        return 2;
    }
    return 0;
}

nlohmann::json OpsAsJson(const std::vector<TCanvasOp>& ops)
{
    nlohmann::json list = nlohmann::json::array();
    for (const TCanvasOp& op : ops) {
        // Each operation becomes an array of its name followed by its integer arguments, such as
        // ["Rectangle",7,7,420,315].
        nlohmann::json entry = {CanvasOpName(op.kind)};
        for (int arg : op.args) entry.push_back(arg);
        list.push_back(entry);
    }
    return list;
}

void PrintOutcome(const TMemoryViewerWindow& window, bool json, std::ostream& out,
                  std::ostream& err)
{
    if (json) {
        nlohmann::json result = {{"report", window.report},
                                 {"button_caption", window.buttonCaption}};
        // JSON carries only the last message box, while the plain output prints every one on err.
        result["message_box"] = window.messageBoxes.empty()
                                    ? nlohmann::json(nullptr)
                                    : nlohmann::json(window.messageBoxes.back());
        result["ops"] = OpsAsJson(window.canvas.ops);
        out << JsonText(result) << '\n';
        return;
    }
    for (const std::string& line : window.report) out << line << '\n';
    for (const std::string& text : window.messageBoxes) err << text << '\n';
}

// Writes one image; false after saying why on `err`.
bool WriteImage(bool (TPlotImageWriter::*write)(const std::vector<TCanvasOp>&, const std::string&),
                TPlotImageWriter& writer, const std::vector<TCanvasOp>& ops,
                const std::string& path, std::ostream& err)
{
    try {
        // A false return gives only the path; an EFileWriteError carries the system's reason as
        // well.
        if ((writer.*write)(ops, path)) return true;
        err << "Cannot write " << path << '\n';
    } catch (const EFileWriteError& error) {
        err << error.what() << '\n';
    }
    return false;
}

bool WriteImages(const TExportOptions& options, const std::vector<TCanvasOp>& ops,
                 TPlotImageWriter& writer, std::ostream& err)
{
    // &= keeps going after a failed PNG, so the SVG is still attempted and the result is false if
    // either failed.
    bool written = true;
    if (!options.png.empty()) {
        written &= WriteImage(&TPlotImageWriter::WritePng, writer, ops, options.png, err);
    }
    if (!options.svg.empty()) {
        written &= WriteImage(&TPlotImageWriter::WriteSvg, writer, ops, options.svg, err);
    }
    return written;
}

// The one line on `err` for an operation that stopped at its curve file: the
// file and the reason, beside the report lines the operation left on `out`.
std::string ProblemLine(const TMemoryViewerWindow& window)
{
    // RunWindowOperation always sets Edit3, so the entry exists.
    const std::string path = window.boxes.at(TViewerControl::Edit3);
    try {
        // The file is loaded again only to tell a load error, whose text names the file, from a
        // stop later in the operation.
        LoadCurveFile(path);
    } catch (const ECurveLoadError& error) {
        return error.what();
    }
    // The file reads, but the operation stopped where its last report line says
    // (the check's smaller capacity, too few differences, ...).
    return path + ": " + (window.report.empty() ? std::string("the operation stopped") : window.report.back());
}

int TExportCommand::RunWindowOperation(TPlotImageWriter& writer)
{
    TMemoryViewerWindow window;
    window.boxes[TViewerControl::Edit1] = options_.mag;
    // The window's radio button stands for position 1; position 2 leaves it unchecked.
    window.radioButton1Checked = options_.position == 1;
    bool reachedEnd;
    if (app_.count("--graph") > 0) {
        window.boxes[TViewerControl::Edit3] = options_.graphFile;
        reachedEnd = Button1Click(window);
    } else {
        window.boxes[TViewerControl::Edit3] = options_.distributionFile;
        reachedEnd = Button4Click(window);
    }
    PrintOutcome(window, options_.json, out_, err_);
    // A message box has already explained the failure, so the problem line is added only when
    // there was none.
    if (!reachedEnd && window.messageBoxes.empty()) err_ << ProblemLine(window) << '\n';
    // Images are written even after an early stop, showing whatever operations were recorded up to
    // then, but the exit code is still 1.
    const bool written = WriteImages(options_, window.canvas.ops, writer, err_);
    return reachedEnd && written ? 0 : 1;
}

// One output file: false after saying why on `err`.
bool TExportCommand::WriteFile(const std::string& path,
                               const std::function<std::string()>& contents)
{
    try {
        // contents() runs inside the try, so a rendering exception, such as the one
        // TNoFigureRenderer throws, is reported like a write failure and no file is written.
        WriteOutputFile(path, contents());
        return true;
    } catch (const std::exception& error) {
        err_ << error.what() << '\n';
        return false;
    }
}

int TExportCommand::RunFigure(TFigureRenderer& renderer)
{
    TFigure figure;
    try {
        // CheckCombinations already refused a size ParsePageSize rejects, so the optional holds a
        // value here.
        const auto [width, height] = *ParsePageSize(options_.size);
        const TFigurePage page{width, height, options_.dpi, options_.title};
        // Load and description errors are expected as runtime_error and end the figure with exit
        // code 1 before any file is written.
        figure = DescribeFigure(LoadFigureData(options_.figureFile, options_.position == 1), page);
    } catch (const std::runtime_error& error) {
        err_ << error.what() << '\n';
        return 1;
    }
    const std::pair<const std::string*, TFigureFormat> outputs[] = {
        {&options_.png, TFigureFormat::Png},
        {&options_.svg, TFigureFormat::Svg},
        {&options_.pdf, TFigureFormat::Pdf}};
    bool written = true;
    for (const auto& [path, format] : outputs) {
        if (path->empty()) continue;
        // Each requested format is rendered separately, and a failure in one does not stop the
        // others.
        written &= WriteFile(*path, [&] { return renderer.RenderFigure(figure, format); });
    }
    return written ? 0 : 1;
}

int TExportCommand::RunData()
{
    TCurveData data;
    try {
        data = LoadCurveFile(options_.dataFile);
    } catch (const ECurveLoadError& error) {
        err_ << error.what() << '\n';
        return 1;
    }
    const bool meanRank = options_.position == 1;
    bool written = true;
    if (!options_.csv.empty()) {
        written &= WriteFile(options_.csv, [&] { return PointTableCsv(data); });
    }
    if (!options_.quantiles.empty()) {
        // The quantile file is JSON only when --json is given without --csv; with both it stays
        // CSV.
        const bool json = options_.json && options_.csv.empty();
        written &= WriteFile(options_.quantiles, [&] {
            return json ? QuantileTableJson(data, meanRank) : QuantileTableCsv(data, meanRank);
        });
    }
    // The JSON point table is printed even when a file write failed, and the exit code still
    // reports that failure.
    if (options_.json) out_ << PointTableJson(data);
    return written ? 0 : 1;
}

// Before any work: no output is the curve file read, and each image can be
// started. The data tables are written each as far as it can be, as before.
void TExportCommand::PrepareOutputs() const
{
    const std::vector<std::string> images = {options_.png, options_.svg, options_.pdf};
    std::vector<std::string> outputs = images;
    outputs.push_back(options_.csv);
    outputs.push_back(options_.quantiles);
    // Exactly one operation names the curve file.
    const std::string input =
        options_.graphFile + options_.distributionFile + options_.figureFile + options_.dataFile;
    RefuseOutputsOverInputs(outputs, {input});
    for (const std::string& path : images) {
        // Only images are checked up front; the data tables are written each as far as it can be.
        if (!path.empty()) CheckOutputCanStart(path);
    }
}

int TExportCommand::Run(TPlotImageWriter& writer, TFigureRenderer& renderer)
{
    try {
        PrepareOutputs();
    } catch (const EOutputIsInput& error) {
        err_ << error.what() << '\n';
        return 2;
    } catch (const EFileWriteError& error) {
        err_ << error.what() << '\n';
        return 1;
    }
    // Neither --figure nor --data means --graph or --distribution, which RunWindowOperation tells
    // apart.
    if (app_.count("--figure") > 0) return RunFigure(renderer);
    if (app_.count("--data") > 0) return RunData();
    return RunWindowOperation(writer);
}

// Whatever went to `out` must have reached it: a full disk or a closed pipe
// behind the standard output is a failure like any other.
bool FlushOutput(std::ostream& out, std::ostream& err)
{
    // errno is reset so a stale value is not reported; a flush that fails without setting errno
    // gets the generic text.
    errno = 0;
    out.flush();
    if (out.good()) return true;
    err << "Cannot write the standard output: "
        << (errno != 0 ? std::strerror(errno) : "the output failed") << '\n';
    return false;
}

class TNoFigureRenderer : public TFigureRenderer {
public:
    std::string RenderFigure(const TFigure&, TFigureFormat) override
    {
        // Thrown from inside WriteFile's contents call, so --figure ends with one line on err and
        // exit code 1.
        throw std::runtime_error("This front end renders no figures.");
    }
};

}  // namespace

int RunViewerExport(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                    TPlotImageWriter& writer, TFigureRenderer& renderer)
{
    TExportCommand command(out, err);
    bool helpShown;
    int code = command.Parse(argc, argv, helpShown);
    // A usage error, the help or the version skips Run.
    if (code == 0 && !helpShown) code = command.Run(writer, renderer);
    // The flush runs in every case, but it only turns a success into 1 and never hides an earlier
    // code.
    if (!FlushOutput(out, err) && code == 0) code = 1;
    return code;
}

int RunViewerExport(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                    TPlotImageWriter& writer)
{
    TNoFigureRenderer renderer;
    return RunViewerExport(argc, argv, out, err, writer, renderer);
}
