// Where a Start run writes its files, and a run whose output files cannot be
// written, or whose input is one of them, seen from the batch front end: the
// failure ends the run in an error box and exit code 1, never as a success.
#include <cerrno>
#include <filesystem>
#include <functional>
#include <new>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "BatchHarness.h"
#include "FileSystemTraps.h"
#include "MemoryFitterWindow.h"
#include "RunControl.h"
#include "SafeOutputFile.h"
#include "TempFolder.h"

namespace {

const std::string Decay = ReadTextFile(std::string(QUEL_EXAMPLES) + "/decay.txt");

TEST(OutputFailure, ACurveFileThatCannotBeWrittenEndsTheRunAfterAFullReport)
{
    TTempFolder folder;
    WriteTextFile("data.txt", Decay);
    const TBatchRun written = RunBatch({"--batch", "--repeat", "2", "data.txt"});
    ASSERT_EQ(written.exitCode, 0);

    std::filesystem::remove("TESTout.tmp");
    std::filesystem::create_directory("TESTout.tmp");
    const std::string failure = "Cannot write TESTout.tmp: Is a directory\n"
                                "quelfit: F132: Cannot write TESTout.tmp: Is a directory\n";
    // auto keeps Line here and puts the kept run's files in place after both
    // runs: the failure is the same, and the next Start meets it again.
    for (const char* pattern : {"line", "auto"}) {
        const TBatchRun failed = RunBatch({"--batch", "--pattern", pattern, "--repeat", "2", "data.txt"});
        EXPECT_EQ(failed.exitCode, 1) << pattern;
        EXPECT_EQ(failed.err, failure + failure) << pattern;
        // The same reports, the time lines included; only the times may differ.
        const std::regex time("[0-9]+\\.[0-9]{3} sec\n");
        EXPECT_EQ(std::regex_replace(failed.out, time, "T"), std::regex_replace(written.out, time, "T")) << pattern;
        EXPECT_TRUE(std::regex_search(failed.out, time)) << pattern;
    }

    const nlohmann::json object = nlohmann::json::parse(RunBatch({"--batch", "--json", "data.txt"}).out);
    EXPECT_EQ(object["message_box"], "Cannot write TESTout.tmp: Is a directory");
    EXPECT_EQ(object["iret"], 1);
}

TEST(OutputFailure, AFullDiskKeepsBothPreviousFiles)
{
    TTempFolder folder;
    TSmallFileSystem small("small");
    if (!small.Usable()) GTEST_SKIP() << small.Problem();
    std::filesystem::current_path("small");
    WriteTextFile("data.txt", Decay);
    WriteTextFile("TESTout.TXT", "previous echo\n");
    WriteTextFile("TESTout.tmp", "previous curve\n");
    small.Fill();
    // auto writes in a scratch folder first; the message still names the
    // user's file, and the scratch folder goes.
    for (const char* pattern : {"line", "auto"}) {
        const TBatchRun run = RunBatch({"--batch", "--pattern", pattern, "data.txt"});
        EXPECT_EQ(run.exitCode, 1) << pattern;
        EXPECT_EQ(run.out, "") << pattern;
        EXPECT_EQ(run.err, "Cannot write TESTout.TXT: No space left on device\n"
                           "quelfit: F132: Cannot write TESTout.TXT: No space left on device\n")
            << pattern;
        EXPECT_EQ(ReadTextFile("TESTout.TXT"), "previous echo\n");
        EXPECT_EQ(ReadTextFile("TESTout.tmp"), "previous curve\n");
        for (const auto& entry : std::filesystem::directory_iterator("."))
            EXPECT_EQ(entry.path().filename().string().rfind(".quelfit", 0), std::string::npos) << pattern;
    }
    std::filesystem::current_path("..");
}

// A window whose first question ends the run with `fail`.
class TFailingWindow : public TMemoryFitterWindow {
public:
    explicit TFailingWindow(std::function<void()> fail) : fail_(std::move(fail)) {}
    bool IsBoxChecked(TFitterControl) override
    {
        fail_();
        return false;
    }

private:
    std::function<void()> fail_;
};

// The code goes by what failed, not by how its text reads.
TEST(OutputFailure, OnlyAFailedWriteIsMessageF132)
{
    struct TCase {
        std::function<void()> fail;
        const char* code;
        const char* text;
    };
    const TCase cases[] = {
        {[] { throw EFileWriteError("out.png", ENOSPC); }, "F132", "Cannot write out.png: No space left on device"},
        {[] { throw std::runtime_error("Cannot write out.png: it looks like one"); }, "",
         "Cannot write out.png: it looks like one"},
        {[] { throw std::bad_alloc(); }, "", "std::bad_alloc"},
    };
    for (const TCase& c : cases) {
        TFailingWindow window(c.fail);
        TFitterState state;
        EXPECT_FALSE(Button1Click(window, state));
        EXPECT_EQ(window.messageBoxes, std::vector<std::string>{c.text});
        const TRunMessage& stop = state.LastRun.Notes.Stop;
        EXPECT_EQ(stop.Code, c.code) << c.text;
        EXPECT_EQ(stop.Text, c.text);
        EXPECT_EQ(stop.Explanation, c.text);
    }
}

TEST(OutputFailure, TheEchoFileAsInputIsRefusedAndKept)
{
    TTempFolder folder;
    WriteTextFile("TESTout.TXT", Decay);
    const TBatchRun run = RunBatch({"--batch", "TESTout.TXT"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Cannot read TESTout.TXT: it is the output file TESTout.TXT, which a run "
                       "overwrites.\n"
                       "quelfit: F131: TESTout.TXT is the same file as TESTout.TXT, which the run "
                       "would replace before or after reading it; copy the data to a file of another "
                       "name.\n");
    EXPECT_EQ(ReadTextFile("TESTout.TXT"), Decay);
    EXPECT_FALSE(std::filesystem::exists("TESTout.tmp"));
}

TEST(OutputFiles, EachFileOfABatchWritesItsOwnPairBesideTheOthers)
{
    TTempFolder folder;
    WriteTextFile("decay.txt", Decay);
    WriteTextFile("rise.txt", ReadTextFile(std::string(QUEL_EXAMPLES) + "/rise.txt"));
    const TBatchRun run = RunBatch({"--batch", "--jobs", "2", "--out", "out", "decay.txt", "rise.txt"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(ReadTextFile("out/decay.echo").substr(0, 7), "n=  30\n");
    EXPECT_EQ(ReadTextFile("out/rise.curve").substr(0, 3), "30\n");
    EXPECT_EQ(ReadTextFile("out/rise.echo").substr(0, 7), "n=  30\n");
    EXPECT_FALSE(std::filesystem::exists("TESTout.TXT"));
    EXPECT_FALSE(std::filesystem::exists("TESTout.tmp"));
}

}  // namespace
