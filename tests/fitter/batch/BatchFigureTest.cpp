#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BatchHarness.h"
#include "TempFolder.h"

namespace {

// Keeps every figure it is given, and writes its texts as the file's content.
class TTextRenderer : public TFigureRenderer {
public:
    std::string RenderFigure(const TFigure& figure, TFigureFormat format) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string text = format == TFigureFormat::Svg ? "svg\n" : format == TFigureFormat::Pdf ? "pdf\n" : "png\n";
        for (const TFigureText& t : figure.texts) text += t.text + "\n";
        for (const TLegendEntry& entry : figure.legend) text += "legend: " + entry.text + "\n";
        for (const TFigurePanel& panel : figure.panels)
            for (const TFigureSeries& series : panel.series)
                if (series.role == TFigureRole::OtherModel) text += "second model line\n";
        return text;
    }

private:
    std::mutex mutex_;
};

std::string GrowthFile()
{
    std::string text = "growth\t60\n";
    for (int x = 1; x <= 60; ++x)
        text += std::to_string(x) + "\t" + std::to_string(700 * (1 - std::exp(-x / 12.0)) + 5 * std::sin(1.3 * x)) + "\n";
    return text;
}

// A figure per series, straight from the fit, named after it: the titles come
// from the table's headers or the options, the legend gives the time constant
// with its interval, a run that is not ok says so on the figure, and the
// search's model is a line of its own only where it differs from the
// least-squares one.
TEST(BatchFigure, EachSeriesDrawnFromItsFit)
{
    TTempFolder folder;
    WriteTextFile("decay.txt", ReadTextFile(std::string(QUEL_EXAMPLES) + "/decay.txt"));
    WriteTextFile("growth.txt", GrowthFile());
    std::string table = "time [s],temp [C]\n";
    for (int i = 0; i < 40; ++i)
        table += std::to_string(i * 7.5) + "," + std::to_string(20 + 50 * std::exp(-i * 7.5 / 90) + 0.1 * std::sin(i)) + "\n";
    WriteTextFile("log.csv", table);
    TTextRenderer renderer;
    const struct {
        std::vector<const char*> args;
        const char* file;
        std::vector<const char*> texts;   // that must be in the figure
        std::vector<const char*> absent;  // and that must not
    } cases[] = {
        {{"--figure", "figs", "decay.txt"}, "figs/decay.png",
         {"png", "point number", "value", "legend: least squares, \u03c4 = 6.16 [5.73, 6.65]"},
         {"second model line", "least-squares fit shown"}},
        {{"--figure", "figs", "--svg", "--hole", "growth.txt"}, "figs/growth.svg",
         {"svg", "the search stopped at its c limit; least-squares fit shown", "legend: search (code 8)",
          "second model line"}, {}},
        {{"--figure", "figs", "--pdf", "--x", "time [s]", "log.csv"}, "figs/log.csv_temp__C_.pdf",
         {"pdf", "time [s]", "temp [C]", "legend: least squares, \u03c4 = "}, {"point number"}},
        {{"--figure", "figs", "--xlabel", "t [min]", "--ylabel", "T [K]", "--x", "1", "log.csv"},
         "figs/log.csv_temp__C_.png", {"t [min]", "T [K]"}, {"time [s]"}},
    };
    for (const auto& c : cases) {
        std::vector<const char*> args = {"--batch", "--quiet"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const TBatchRun run = RunBatch(args, &renderer);
        EXPECT_EQ(run.exitCode, 0) << c.file << ": " << run.err;
        ASSERT_TRUE(std::filesystem::exists(c.file)) << c.file << ": " << run.err;
        const std::string figure = ReadTextFile(c.file);
        for (const char* text : c.texts) EXPECT_NE(figure.find(text), std::string::npos) << c.file << ": " << text;
        for (const char* text : c.absent) EXPECT_EQ(figure.find(text), std::string::npos) << c.file << ": " << text;
    }
}

// Without the toolkit's painter each figure is refused in one line, and the
// fits and their rows go on; bad figure options are usage errors.
TEST(BatchFigure, NoPainterAndBadOptions)
{
    TTempFolder folder;
    WriteTextFile("decay.txt", ReadTextFile(std::string(QUEL_EXAMPLES) + "/decay.txt"));
    const TBatchRun bare = RunBatch({"--batch", "--quiet", "--figure", "figs", "--summary", "s.csv", "decay.txt"});
    EXPECT_EQ(bare.exitCode, 0);
    EXPECT_NE(bare.err.find("quelfit: decay.txt: no figure: figures need the window toolkit's program"), std::string::npos)
        << bare.err;
    EXPECT_TRUE(std::filesystem::exists("s.csv"));
    for (std::vector<const char*> args : {std::vector<const char*>{"--size", "100x100"},
                                          std::vector<const char*>{"--size", "wide"},
                                          std::vector<const char*>{"--dpi", "5"}}) {
        std::vector<const char*> all = {"--batch", "--figure", "figs"};
        all.insert(all.end(), args.begin(), args.end());
        all.push_back("decay.txt");
        EXPECT_EQ(RunBatch(all).exitCode, 2) << args[0] << " " << args[1];
    }
    EXPECT_EQ(RunBatch({"--batch", "--svg", "decay.txt"}).exitCode, 2);  // --svg needs --figure
}

}  // namespace
