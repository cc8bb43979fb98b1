/*
 * Runs the fitter's batch mode in-process through RunFitterBatch, catching its output and error
 * streams in string streams. The tests cover usage errors that exit with 2 and plain output, where
 * report lines go to output while box texts and coded messages go to error. They also cover JSON
 * output of one object per run, the engine's loop count and return code, a time limit that stops a
 * run, and the result's winner. Tests that touch files open a TTempFolder first and then use bare
 * file names.
 */
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Batch.h"
#include "TempFolder.h"

namespace {

struct TBatchRun {
    int exitCode;
    std::string out, err;
};

// args is taken by value, so inserting the program name as element 0 leaves the caller's list
// untouched. The vector's storage then serves as argv.
TBatchRun RunBatch(std::vector<const char*> args)
{
    args.insert(args.begin(), "quelfit");
    std::ostringstream out, err;
    const int code = RunFitterBatch(static_cast<int>(args.size()), args.data(), out, err);
    return {code, out.str(), err.str()};
}

TEST(Batch, UsageErrorsExitWith2)
{
    // A lone program name is not a batch invocation.
    EXPECT_FALSE(IsBatchInvocation(1, std::vector<const char*>{"quelfit"}.data()));
    // Each argument list must exit with 2, print usage to error and leave output empty.
    // args.back() names the failing case.
    for (auto args : std::vector<std::vector<const char*>>{
             {"--batch"}, {"--batch", "--fix", "e", "f.txt"}, {"--batch", "--skip", "5", "f.txt"},
             {"--batch", "--repeat", "0", "f.txt"}, {"--batch", "--bogus", "f.txt"}}) {
        TBatchRun run = RunBatch(args);
        EXPECT_EQ(run.exitCode, 2) << args.back();
        EXPECT_NE(run.err.find("Usage"), std::string::npos) << args.back();
        EXPECT_EQ(run.out, "");
    }
}

TEST(Batch, PlainOutputSplitsReportFromBoxesAndMessages)
{
    TTempFolder folder;
    WriteTextFile("empty.txt", "");
    WriteTextFile("data.txt", "n\t3\n1\tNA\n2\t5\n3\t6\n");

    // With --repeat 2 the missing-file message appears once per run, each time after an empty
    // line.
    TBatchRun missing = RunBatch({"--batch", "--repeat", "2", "nothing.txt"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "\nI can not open an input file.\n\nI can not open an input file.\n");

    // An empty file gives only an error line and nothing on output.
    TBatchRun header = RunBatch({"--batch", "empty.txt"});
    EXPECT_EQ(header.exitCode, 1);
    EXPECT_EQ(header.out, "");
    EXPECT_EQ(header.err, "Invalid data structure....1\n");

    // The text "5a" in the skip-n box shows on error twice: first as the message box text, then as
    // the coded E201 line. Output still shows the first report line.
    TBatchRun skip = RunBatch({"--batch", "--skip-n", "5a", "data.txt"});
    EXPECT_EQ(skip.exitCode, 1);
    EXPECT_EQ(skip.out, "j= 1  data=0\n");
    EXPECT_EQ(skip.err, "'5a' は整数ではありません\nquelfit: E201: Edit20, the Skip Data 'n' box, holds '5a', which "
                        "is not a whole number; it must hold a point number such as 12.\n");

    // These skip settings leave fewer than two usable points, so F123 follows on error after the
    // quality warning on output.
    TBatchRun range = RunBatch({"--batch", "--skip", "3", "--skip-n", "1000", "data.txt"});
    EXPECT_EQ(range.out, "j= 1  data=0\nLow data quality!!\n");
    EXPECT_EQ(range.err, "NA\nquelfit: F123: Fewer than two points are left to fit after the missing and skipped "
                         "ones are taken out.\n");
}

TEST(Batch, JsonOneObjectPerRunAndBoxesCarryOver)
{
    TTempFolder folder;
    WriteTextFile("data.txt", "n\t2\n1\t4\n2\n");
    // The file has one full point and one bare index. All four parameters are fixed and a is given
    // as 1.5.
    TBatchRun run = RunBatch({"--batch", "--json", "--repeat", "2", "--fix", "a", "--fix", "b",
                              "--fix", "c", "--fix", "d", "--a", "1.5", "data.txt"});
    EXPECT_EQ(run.exitCode, 1);
    std::istringstream lines(run.out);
    std::string line;
    int runs = 0;
    // Each output line must parse on its own as one object, and the boxes set for the first run
    // appear again in the second.
    while (std::getline(lines, line)) {
        const nlohmann::json object = nlohmann::json::parse(line);
        EXPECT_EQ(object["report"], nlohmann::json({"All of a,b,c,d were checked."}));
        EXPECT_EQ(object["boxes"]["Edit1"], "1.5");
        EXPECT_EQ(object["boxes"]["Edit15"], "data.txt");
        EXPECT_EQ(object["boxes"]["Edit20"], "NA");
        EXPECT_TRUE(object["message_box"].is_null());
        ++runs;
    }
    EXPECT_EQ(runs, 2);
}

TEST(Batch, JsonCarriesTheEnginesLoopCountAndCode)
{
    TTempFolder folder;
    // QUEL_EXAMPLES names the folder of example files.
    WriteTextFile("data.txt", ReadTextFile(std::string(QUEL_EXAMPLES) + "/decay.txt"));
    WriteTextFile("two.txt", "n\t2\n1\t1\n2\t3\n");
    TBatchRun run = RunBatch({"--batch", "--json", "data.txt"});
    EXPECT_EQ(run.exitCode, 0);
    const nlohmann::json object = nlohmann::json::parse(run.out);
    EXPECT_EQ(object["iret"], 1);
    EXPECT_GT(object["loop_count"].get<int>(), 0);
    EXPECT_EQ(object["report"].back().get<std::string>().substr(1, 1), ".");
    // A finished fit leaves a non-empty TESTout.tmp.
    EXPECT_NE(ReadTextFile("TESTout.tmp"), "");

    // Too few points for the model: the engine does not run.
    TBatchRun two = RunBatch({"--batch", "--json", "two.txt"});
    // A run that never reaches the engine still exits with 0, and its loop_count and iret are
    // null.
    EXPECT_EQ(two.exitCode, 0);
    const nlohmann::json line = nlohmann::json::parse(two.out);
    EXPECT_TRUE(line["message_box"].is_null());
    EXPECT_TRUE(line["loop_count"].is_null());
    EXPECT_TRUE(line["iret"].is_null());
    EXPECT_EQ(line["boxes"]["Edit5"], "NA");
}

TEST(Batch, TimeLimitStopsTheRunAsStopDoes)
{
    // 500 points of a quadratic: the search creeps towards c = infinity for
    // millions of passes.
    TTempFolder folder;
    // Builds y = 1 + 0.01 j + 2.8e-5 j^2 for j = 1..500, so at j = 500 y is 1 + 5 + 7 = 13.
    std::string data = "n\t500\n";
    for (int j = 1; j <= 500; ++j) data += std::to_string(j) + "\t" + std::to_string(1 + 0.01 * j + 2.8e-5 * j * j) + "\n";
    WriteTextFile("long.txt", data);
    // This earlier curve file must survive the stopped run.
    WriteTextFile("TESTout.tmp", "previous curve");
    TBatchRun run = RunBatch({"--batch", "--json", "--time-limit", "0.3", "long.txt"});
    EXPECT_EQ(run.exitCode, 1);
    const nlohmann::json object = nlohmann::json::parse(run.out);
    ASSERT_EQ(object["report"].size(), 1u);
    const std::string line = object["report"][0];
    EXPECT_EQ(line.rfind("Stopped after ", 0), 0u) << line;
    EXPECT_EQ(line.substr(line.size() - 8), " passes.");
    EXPECT_TRUE(object["stopped"].get<bool>());
    EXPECT_TRUE(object["iret"].is_null());
    EXPECT_EQ(object["message"]["code"], "S401");
    EXPECT_TRUE(object["result"]["winner"].is_null());
    EXPECT_EQ(ReadTextFile("TESTout.tmp"), "previous curve");  // no curve file written
    EXPECT_EQ(object["boxes"]["Edit5"], "NA");
}

TEST(Batch, JsonResultNamesTheWinnerAndItsNumbers)
{
    TTempFolder folder;
    WriteTextFile("rise.txt", ReadTextFile(std::string(QUEL_EXAMPLES) + "/rise.txt"));
    // --hole changes the pattern. rise.txt has 29 points, and with --hole the model wins with a
    // negative c.
    const nlohmann::json hole = nlohmann::json::parse(RunBatch({"--batch", "--json", "--hole", "rise.txt"}).out);
    const nlohmann::json& result = hole["result"];
    EXPECT_EQ(result["winner"], "model");
    EXPECT_EQ(result["pattern"], "hole");
    EXPECT_EQ(result["points"], 29);
    EXPECT_EQ(result["model"]["code"], 1);
    EXPECT_TRUE(result["model"]["converged"].get<bool>());
    // In the user's sign, as the Answer boxes show it.
    EXPECT_LT(result["model"]["c"].get<double>(), 0);
    EXPECT_EQ(hole["boxes"]["Edit7"].get<std::string>().substr(0, 1), "-");
    EXPECT_FALSE(hole["stopped"].get<bool>());
    EXPECT_TRUE(hole["message"].is_null());

    // Without --hole the same file is won by the line.
    const nlohmann::json line = nlohmann::json::parse(RunBatch({"--batch", "--json", "rise.txt"}).out);
    EXPECT_EQ(line["result"]["winner"], "line");
    EXPECT_EQ(line["result"]["pattern"], "line");
}

}  // namespace
