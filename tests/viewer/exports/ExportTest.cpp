/*
 * Drives RunViewerExport the way a command line would, with argument vectors, and catches its
 * output and error streams in string streams. A recording image writer takes the PNG and SVG
 * requests, and a recording figure renderer takes the figures. Each test can therefore check what
 * was asked to be drawn or rendered, the exit code and the text, without real images. The cases
 * fix the exit codes: 0 on success, 1 when an input, an output or the standard output fails, and 2
 * for usage errors, which include an output that is the input curve file. Tests that touch files
 * run inside a TTempFolder, so relative names such as c.tmp land there.
 */
#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "DataExport.h"
#include "Export.h"
#include "SafeOutputFile.h"
#include "TempFolder.h"

namespace {

// Records what the export asked to be drawn where.
class TFakeImageWriter : public TPlotImageWriter {
public:
    // Logs each request as "png <path> <op count>". The name unwritable.png is the one path for
    // which it reports failure, and that is how a test reaches the export's write-error path.
    bool WritePng(const std::vector<TCanvasOp>& ops, const std::string& path) override
    {
        written.push_back("png " + path + " " + std::to_string(ops.size()));
        return path != "unwritable.png";
    }
    // Logs in the same form and never reports failure.
    bool WriteSvg(const std::vector<TCanvasOp>& ops, const std::string& path) override
    {
        written.push_back("svg " + path + " " + std::to_string(ops.size()));
        return true;
    }
    // Kept in call order; tests compare the whole vector, so the order of requests is part of what
    // they check.
    std::vector<std::string> written;
};

// Everything a run leaves behind, copied out of the streams and the writer before they go out of
// scope.
struct TExportRun {
    int exitCode;
    std::string out, err;
    std::vector<std::string> written;
};

// Puts a program name in front as argv[0], because RunViewerExport takes argc and argv as main
// would. args is taken by value, so the caller's vector is left as it was. This overload passes no
// figure renderer.
TExportRun RunExport(std::vector<const char*> args)
{
    args.insert(args.begin(), "quelplot");
    std::ostringstream out, err;
    TFakeImageWriter writer;
    // args.data() stays valid for the whole call because args lives until the return.
    const int code = RunViewerExport(static_cast<int>(args.size()), args.data(), out, err, writer);
    return {code, out.str(), err.str(), writer.written};
}

// Count 2, then row 0 and points 1 and 2: measured 2 and 2, model 1 (row 0), 1.5 and 2. The steps
// are 1-1.5 = -0.5 and 1.5-2 = -0.5, and the measured step is 2-2 = 0.
const char* const TwoPoints = "2\n0\t1\t1\n1\t2\t1.5\n2\t2\t2\n";

TEST(Export, JsonCarriesReportCaptionMessageBoxAndEveryCanvasOperation)
{
    TTempFolder folder;
    WriteTextFile("c.tmp", TwoPoints);
    // --mag 0.5 scales the drawn differences. --json gathers report, caption, message box and
    // operations into one object on the output.
    const TExportRun run = RunExport({"--graph", "c.tmp", "--mag", "0.5", "--json"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    const nlohmann::json result = nlohmann::json::parse(run.out);
    EXPECT_EQ(result["report"], nlohmann::json({"2", "CD0-CD1= -0.5", "CD1-CD2= -0.5,    0"}));
    EXPECT_EQ(result["button_caption"], "Graph");
    EXPECT_TRUE(result["message_box"].is_null());
    // The picture is built in this order: 4 ops that clear the area and set a black pen, the axes
    // and the zero line of differences at y 260, the two measured markers at height 70, the two
    // difference markers (the 0 difference centred on 260), and the model polyline from x 10
    // through 1, 1.5 and 2.
    const nlohmann::json ops = nlohmann::json::parse(R"([
        ["SetPenColor", 16777215], ["SetBrushColor", 16777215], ["Rectangle", 7, 7, 420, 315],
        ["SetPenColor", 0],
        ["MoveTo", 10, 10], ["LineTo", 10, 310], ["LineTo", 410, 310],
        ["MoveTo", 10, 260], ["LineTo", 410, 260],
        ["Ellipse", 187, 67, 193, 73], ["Ellipse", 367, 67, 373, 73],
        ["Ellipse", 187, 254, 193, 260], ["Ellipse", 367, 257, 373, 263],
        ["MoveTo", 10, 190], ["LineTo", 190, 130], ["LineTo", 370, 70]])");
    EXPECT_EQ(result["ops"], ops);
}

TEST(Export, PlainOutputAndExitCodes)
{
    TTempFolder folder;
    WriteTextFile("c.tmp", TwoPoints);

    // Without --json the report goes out one line at a time. Each image gets the same 16
    // operations: 4 clearing, 5 axis and zero line, 4 markers and 3 for the model line.
    TExportRun graph = RunExport({"--graph", "c.tmp", "--png", "g.png", "--svg", "g.svg"});
    EXPECT_EQ(graph.exitCode, 0);
    EXPECT_EQ(graph.out, "2\nCD0-CD1= -0.5\nCD1-CD2= -0.5,    0\n");
    EXPECT_EQ(graph.written, (std::vector<std::string>{"png g.png 16", "svg g.svg 16"}));

    // A missing input still writes the requested image, with only the 4 clearing operations. The
    // report's count line is empty and the caption falls back to Draw.
    TExportRun missing = RunExport({"--distribution", "nothing.tmp", "--json", "--png", "d.png"});
    EXPECT_EQ(missing.exitCode, 1);
    const nlohmann::json result = nlohmann::json::parse(missing.out);
    EXPECT_EQ(result["button_caption"], "Draw");
    EXPECT_EQ(result["report"], nlohmann::json({"", "I can not open an input file.  001"}));
    EXPECT_EQ(missing.written, std::vector<std::string>{"png d.png 4"});  // the cleared area

    // The count line is already out when --mag fails to parse. The error output carries the same
    // message the window shows in a box.
    TExportRun mag = RunExport({"--graph", "c.tmp", "--mag", "x"});
    EXPECT_EQ(mag.exitCode, 1);
    EXPECT_EQ(mag.out, "2\n");
    EXPECT_EQ(mag.err, "'x' は浮動小数点数ではありません\n");

    // With --distribution, --position 1 selects i/(n+1); that operation reports only the count.
    TExportRun position = RunExport({"--distribution", "c.tmp", "--position", "1"});
    EXPECT_EQ(position.exitCode, 0);
    EXPECT_EQ(position.out, "2\n");

    // The writer's false return becomes exit 1 and one Cannot write line.
    TExportRun unwritable = RunExport({"--graph", "c.tmp", "--png", "unwritable.png"});
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_EQ(unwritable.err, "Cannot write unwritable.png\n");
}

TEST(Export, UsageErrorsExitWith2)
{
    // Each vector breaks one rule: no operation, two operations, --mag with distribution,
    // --position with graph, a position out of range, or an unknown option. Nothing reaches the
    // output, even though a and b name no files.
    for (auto args : std::vector<std::vector<const char*>>{
             {"--png", "x.png"},
             {"--graph", "a", "--distribution", "b"},
             {"--distribution", "a", "--mag", "2"},
             {"--graph", "a", "--position", "1"},
             {"--distribution", "a", "--position", "3"},
             {"--graph", "a", "--bogus"}}) {
        const TExportRun run = RunExport(args);
        EXPECT_EQ(run.exitCode, 2) << args[0] << " " << args[1];
        EXPECT_NE(run.err.find("Usage"), std::string::npos);
        EXPECT_EQ(run.out, "");
    }
}

// Ranges in words, and the version without a window.
TEST(Export, NumericOptionsSayTheirRangeInWordsAndTheVersionIsShown)
{
    const struct {
        std::vector<const char*> args;
        const char* line;
    } cases[] = {
        {{"--figure", "c.tmp", "--png", "f.png", "--dpi", "5"}, "--dpi: must be a whole number from 30 to 1200, not '5'"},
        {{"--figure", "c.tmp", "--png", "f.png", "--dpi", "high"},
         "--dpi: must be a whole number from 30 to 1200, not 'high'"},
        {{"--distribution", "c.tmp", "--position", "3"},
         "--position: must be 1 for i/(n+1) or 2 for (i-0.3)/(n+0.4), not '3'"},
    };
    for (const auto& c : cases) {
        const TExportRun run = RunExport(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.line;
        // Only the first line is compared, so whatever follows it on the error output is left
        // unchecked.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.line);
    }
    // --version needs no input file and prints the name with a two-part version number.
    const TExportRun version = RunExport({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(std::regex_match(version.out, std::regex("quelplot [0-9]+\\.[0-9]+\n"))) << version.out;
    EXPECT_EQ(version.err, "");
}

// Graph and Distribution Check that stop at their curve file say why in one
// line on the error output, beside the report lines on the output.
TEST(Export, AnOperationStoppedByItsFileSaysWhyInOneLine)
{
    TTempFolder folder;
    WriteTextFile("short.tmp", "2\n0\t1\t1\n");
    const struct {
        std::vector<const char*> args;
        const char* out;
        const char* err;
    } cases[] = {
        {{"--graph", "missing.tmp"}, "\nI can not open an input file.\n",
         "Cannot open missing.tmp: No such file or directory\n"},
        {{"--distribution", "missing.tmp"}, "\nI can not open an input file.  001\n",
         "Cannot open missing.tmp: No such file or directory\n"},
        {{"--graph", "short.tmp"}, "2\nCurve file line 3: the file ends, but the count 2 asks for 3 rows.\n",
         "short.tmp: Curve file line 3: the file ends, but the count 2 asks for 3 rows.\n"},
    };
    for (const auto& c : cases) {
        const TExportRun run = RunExport(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.args[1];
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
}

// Records the figures it is asked for and renders each as a line of text.
class TFakeFigureRenderer : public TFigureRenderer {
public:
    // Builds "<format> <W>x<H> <dpi> <title>", with the format found by indexing names with the
    // enum value; the array order must match TFigureFormat for the lines to name the right format.
    // The returned text is what lands in the output file.
    std::string RenderFigure(const TFigure& figure, TFigureFormat format) override
    {
        const char* names[] = {"png", "svg", "pdf"};
        const std::string line = std::string(names[static_cast<int>(format)]) + " " +
                                 std::to_string(int(figure.width)) + "x" +
                                 std::to_string(int(figure.height)) + " " +
                                 std::to_string(figure.dpi) + " " + figure.title;
        rendered.push_back(line);
        return line;
    }
    std::vector<std::string> rendered;
};

// Always fails, like a standard output on a full disk.
class TFailingBuffer : public std::streambuf {
protected:
    // Reports failure on every write, so the first character sent sets badbit on an ostream built
    // on this buffer.
    int overflow(int) override { return traits_type::eof(); }
};

// Like TExportRun, but it keeps the renderer's log instead of the image writer's.
struct TFigureRun {
    int exitCode;
    std::string out, err;
    std::vector<std::string> rendered;
};

// Passes a renderer as the sixth argument, and only runs made this way can produce figures.
TFigureRun RunWithFigures(std::vector<const char*> args)
{
    args.insert(args.begin(), "quelplot");
    std::ostringstream out, err;
    TFakeImageWriter writer;
    TFakeFigureRenderer renderer;
    const int code =
        RunViewerExport(static_cast<int>(args.size()), args.data(), out, err, writer, renderer);
    return {code, out.str(), err.str(), renderer.rendered};
}

TEST(Export, FigureWritesEachFileAskedForAtTheGivenSize)
{
    TTempFolder folder;
    WriteTextFile("c.tmp", TwoPoints);
    // --size and --dpi reach every figure, and each format asked for renders once. Without --title
    // the title is the input path.
    const TFigureRun run = RunWithFigures({"--figure", "c.tmp", "--png", "f.png", "--svg", "f.svg",
                                           "--pdf", "f.pdf", "--size", "800x600", "--dpi", "96"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.rendered, (std::vector<std::string>{"png 800x600 96 c.tmp", "svg 800x600 96 c.tmp",
                                                      "pdf 800x600 96 c.tmp"}));
    // The file holds exactly the string the renderer returned.
    EXPECT_EQ(ReadTextFile("f.svg"), "svg 800x600 96 c.tmp");

    // The defaults are 1200x900 at 150 dpi. --title replaces the path, and --position is accepted
    // with --figure.
    const TFigureRun titled =
        RunWithFigures({"--figure", "c.tmp", "--png", "g.png", "--title", "Run 7", "--position", "1"});
    EXPECT_EQ(titled.rendered, std::vector<std::string>{"png 1200x900 150 Run 7"});
}

TEST(Export, FigureAndDataSayWhatWentWrongAndExitWith1)
{
    TTempFolder folder;
    WriteTextFile("c.tmp", TwoPoints);
    WriteTextFile("short.tmp", "2\n0\t1\t1\n");
    // 1e999 is beyond double and is read as infinity.
    WriteTextFile("inf.tmp", "1\n0\t1\t1\n1\t1\t1e999\n");
    WriteTextFile("written.tmp", "2\n0\t1\t1\n1\t1\t1\n2\t1\tinf\n");  // as the fitter writes it
    // A measurement file's first line is a name and a count, so the curve reader takes its count
    // as 0.
    WriteTextFile("data.txt", "decay\t3\n1\t37.2\n2\t30.1\n3\t25.3\n");  // a measurement file
    struct TCase {
        std::vector<const char*> args;
        const char* err;
    };
    // Every case exits 1 with one reason line. Input failures name the input, and write failures
    // name the output with the system's reason; on Linux, writes to /dev/full fail with ENOSPC.
    const TCase cases[] = {
        {{"--figure", "nothing.tmp", "--png", "f.png"},
         "Cannot open nothing.tmp: No such file or directory\n"},
        {{"--data", "short.tmp", "--csv", "d.csv"},
         "short.tmp: Curve file line 3: the file ends, but the count 2 asks for 3 rows.\n"},
        {{"--figure", "inf.tmp", "--svg", "f.svg"},
         "inf.tmp: The model value of point 1 is not a finite number.\n"},
        {{"--figure", "written.tmp", "--png", "f.png", "--pdf", "f.pdf"},
         "written.tmp: The model value of point 2 is not a finite number.\n"},
        {{"--figure", "c.tmp", "--png", "/dev/full"}, "Cannot write /dev/full: No space left on device\n"},
        {{"--data", "c.tmp", "--csv", "/dev/full"}, "Cannot write /dev/full: No space left on device\n"},
        {{"--data", "c.tmp", "--csv", "d.csv", "--quantiles", "no/such/q.csv"},
         "Cannot write no/such/q.csv: No such file or directory\n"},
        {{"--figure", "data.txt", "--png", "f.png"},
         "data.txt: Curve file line 1: the count 0 is below 1: this is a measurement file (a name and a "
         "point count on its first line); fit it with quelfit first and open the curve file it writes.\n"},
    };
    for (const TCase& c : cases) {
        const TFigureRun run = RunWithFigures(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.args[1];
        EXPECT_EQ(run.err, c.err);
    }
    // No failing figure run leaves a figure file behind, even where a good output was named before
    // the failing one.
    for (const char* figure : {"f.png", "f.svg", "f.pdf"}) {
        EXPECT_FALSE(std::filesystem::exists(figure)) << figure;
    }
    // d.csv holds the point table although the run that also named the unreachable quantile file
    // exited 1. The rows are 2-1.5 = 0.5 and 2-2 = 0.
    EXPECT_EQ(ReadTextFile("d.csv"), "point,measured,model,difference\n1,2,1.5,0.5\n2,2,2,0\n");

    // With no renderer, --figure is a runtime failure with exit 1, not a usage error.
    const TExportRun noFigures = RunExport({"--figure", "c.tmp", "--png", "f.png"});
    EXPECT_EQ(noFigures.exitCode, 1);
    EXPECT_EQ(noFigures.err, "This front end renders no figures.\n");
}

// No output may be the curve file the export reads, under its own name, another
// name or a link: refused before anything is drawn or written.
TEST(Export, AnOutputThatIsTheCurveFileIsRefusedAndTheFileKept)
{
    TTempFolder folder;
    WriteTextFile("TESTout.tmp", TwoPoints);
    // The link gives the input a second name, so a check by name alone would not catch it.
    std::filesystem::create_symlink("TESTout.tmp", "link.tmp");
    // Each operation in turn, with the input under its own name, with ./ in front, or through the
    // link. In the mixed cases a valid output is named first and must still not be created.
    const std::vector<std::vector<const char*>> cases = {
        {"--data", "TESTout.tmp", "--csv", "TESTout.tmp"},
        {"--data", "TESTout.tmp", "--csv", "d.csv", "--quantiles", "./TESTout.tmp"},
        {"--figure", "TESTout.tmp", "--png", "TESTout.tmp"},
        {"--figure", "link.tmp", "--svg", "f.svg", "--pdf", "TESTout.tmp"},
        {"--graph", "TESTout.tmp", "--svg", "link.tmp"},
        {"--distribution", "TESTout.tmp", "--png", "TESTout.tmp"},
    };
    for (const auto& args : cases) {
        const TFigureRun run = RunWithFigures(args);
        EXPECT_EQ(run.exitCode, 2) << args[0] << " " << args.back();
        // The message quotes both the output and the input exactly as they were given.
        EXPECT_NE(run.err.find(std::string("Cannot write ") + args.back() + ": it is the input " + args[1] +
                               " of this run"),
                  std::string::npos)
            << run.err;
        // Exactly one line: no usage text follows the refusal.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.rendered.empty());
        EXPECT_EQ(ReadTextFile("TESTout.tmp"), TwoPoints);
    }
    EXPECT_FALSE(std::filesystem::exists("d.csv"));
    EXPECT_FALSE(std::filesystem::exists("f.svg"));
}

// An image that cannot be started fails the run before anything is drawn.
TEST(Export, AnImageThatCannotBeWrittenIsFoundBeforeTheWork)
{
    TTempFolder folder;
    WriteTextFile("c.tmp", TwoPoints);
    // The unreachable directory is found before any rendering, and the SVG named before it is not
    // left behind.
    const TFigureRun run = RunWithFigures({"--figure", "c.tmp", "--svg", "f.svg", "--png", "nodir/f.png"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "Cannot write nodir/f.png: No such file or directory\n");
    EXPECT_TRUE(run.rendered.empty());
    EXPECT_FALSE(std::filesystem::exists("f.svg"));
}

TEST(Export, DataAsCsvFilesOrJsonOnTheOutput)
{
    TTempFolder folder;
    WriteTextFile("c.tmp", TwoPoints);
    // Both files match the library functions called directly. --position 1 corresponds to
    // QuantileTableCsv's true argument, i/(n+1).
    const TFigureRun csv =
        RunWithFigures({"--data", "c.tmp", "--csv", "d.csv", "--quantiles", "q.csv", "--position", "1"});
    EXPECT_EQ(csv.exitCode, 0);
    EXPECT_EQ(csv.out, "");
    const TCurveData data = LoadCurveFile("c.tmp");
    EXPECT_EQ(ReadTextFile("d.csv"), PointTableCsv(data));
    EXPECT_EQ(ReadTextFile("q.csv"), QuantileTableCsv(data, true));

    // With --json the point table goes to the output. Without --position the quantile table uses
    // (i-0.3)/(n+0.4).
    const TFigureRun json = RunWithFigures({"--data", "c.tmp", "--json", "--quantiles", "q.json"});
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_EQ(nlohmann::json::parse(json.out)["points"].size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(ReadTextFile("q.json"))["position"], "(i-0.3)/(n+0.4)");
}

TEST(Export, NewOptionsOnlyWhereTheyMeanSomething)
{
    // Each vector is a figure without an image, a size of 100x100 or "big", a dpi of 5, or JSON
    // for a figure. The others are PDF or a title for graph, data without an output, an image for
    // data, CSV for distribution, or quantiles for a figure. All of them are rejected before
    // anything renders.
    for (auto args : std::vector<std::vector<const char*>>{
             {"--figure", "c.tmp"},
             {"--figure", "c.tmp", "--png", "f.png", "--size", "100x100"},
             {"--figure", "c.tmp", "--png", "f.png", "--size", "big"},
             {"--figure", "c.tmp", "--png", "f.png", "--dpi", "5"},
             {"--figure", "c.tmp", "--png", "f.png", "--json"},
             {"--graph", "c.tmp", "--pdf", "g.pdf"},
             {"--graph", "c.tmp", "--title", "T"},
             {"--data", "c.tmp"},
             {"--data", "c.tmp", "--png", "d.png"},
             {"--distribution", "c.tmp", "--csv", "d.csv"},
             {"--figure", "c.tmp", "--png", "f.png", "--quantiles", "q.csv"}}) {
        const TFigureRun run = RunWithFigures(args);
        EXPECT_EQ(run.exitCode, 2) << args[0] << " " << args[2];
        EXPECT_NE(run.err.find("Usage"), std::string::npos);
        EXPECT_TRUE(run.rendered.empty());
    }
}

TEST(Export, AFailingStandardOutputEndsWith1)
{
    TTempFolder folder;
    WriteTextFile("c.tmp", TwoPoints);
    // args carries its own program name here because RunViewerExport is called directly.
    for (auto args : std::vector<std::vector<const char*>>{
             {"quelplot", "--graph", "c.tmp", "--json"},
             {"quelplot", "--distribution", "c.tmp"},
             {"quelplot", "--data", "c.tmp", "--json"},
             {"quelplot", "--help"}}) {
        // A fresh failing stream for each case; --help also writes to the output, so it too must
        // end with 1.
        TFailingBuffer failing;
        std::ostream out(&failing);
        std::ostringstream err;
        TFakeImageWriter writer;
        const int code = RunViewerExport(static_cast<int>(args.size()), args.data(), out, err, writer);
        EXPECT_EQ(code, 1) << args[1];
        // rfind at position 0 checks that the error text starts with this prefix; the system's
        // reason after it is left unchecked.
        EXPECT_EQ(err.str().rfind("Cannot write the standard output: ", 0), 0u) << err.str();
    }
}

// The image writer's own reason reaches the error output.
TEST(Export, AnImageWriterThatKnowsTheReasonSaysIt)
{
    // Raises the writer's own error for a full disk; the export turns it into the path and the
    // ENOSPC message.
    class TFullDiskWriter : public TFakeImageWriter {
    public:
        bool WritePng(const std::vector<TCanvasOp>&, const std::string& path) override
        {
            throw EFileWriteError(path, ENOSPC);
        }
    };
    TTempFolder folder;
    WriteTextFile("c.tmp", TwoPoints);
    const char* args[] = {"quelplot", "--graph", "c.tmp", "--png", "g.png"};
    std::ostringstream out, err;
    TFullDiskWriter writer;
    EXPECT_EQ(RunViewerExport(5, args, out, err, writer), 1);
    EXPECT_EQ(err.str(), "Cannot write g.png: No space left on device\n");
    // The report lines still reach the output although the image fails.
    EXPECT_EQ(out.str(), "2\nCD0-CD1= -0.5\nCD1-CD2= -0.5,    0\n");
}

}  // namespace
