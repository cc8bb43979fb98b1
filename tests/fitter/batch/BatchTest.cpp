/*
 * End-to-end tests of quelfit's batch mode. Each test writes measurement files, runs the command
 * line through RunBatch, and checks the exit code, the standard output and error, the JSON objects
 * and the files left behind. Exit code 2 marks usage errors refused before any fit, 1 marks a run
 * where a file failed or was stopped, and 0 marks success. Many tests compare two runs that must
 * agree: one job against several, auto pattern against the direct pattern, a file alone against
 * the same file inside a folder. The time lines that may differ are masked first. TESTout.TXT and
 * TESTout.tmp are the echo and curve files of a plain run, and entries whose names start with
 * .quelfit must never be left behind.
 */
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "BatchHarness.h"
#include "BatchSummary.h"
#include "LongSeries.h"
#include "TempFolder.h"

namespace {

TEST(Batch, UsageErrorsExitWith2)
{
    // With only the program name the arguments are not a batch invocation. The temporary vector
    // lives until the end of the full expression, so its data() pointer stays valid for the call.
    EXPECT_FALSE(IsBatchInvocation(1, std::vector<const char*>{"quelfit"}.data()));
    // Each list is refused as a usage error: --batch with no file, a fixed parameter named e
    // instead of a to d, --skip 5 (its range is 1 to 4, as BatchUsage shows), --repeat 0 and an
    // unknown option.
    for (auto args : std::vector<std::vector<const char*>>{
             {"--batch"}, {"--batch", "--fix", "e", "f.txt"}, {"--batch", "--skip", "5", "f.txt"},
             {"--batch", "--repeat", "0", "f.txt"}, {"--batch", "--bogus", "f.txt"}}) {
        TBatchRun run = RunBatch(args);
        // args.back() names the case in a failure; usage text goes to standard error only, so
        // standard output must stay empty.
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

    // A file that cannot be opened fails once per Start: with --repeat 2 the open-failure message
    // appears twice on standard output, each time after a blank line.
    TBatchRun missing = RunBatch({"--batch", "--repeat", "2", "nothing.txt"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "\nI can not open an input file.\n\nI can not open an input file.\n");

    // An empty file prints the message box text first and the F111 explanation after it, both on
    // standard error; nothing reaches standard output.
    TBatchRun header = RunBatch({"--batch", "empty.txt"});
    EXPECT_EQ(header.exitCode, 1);
    EXPECT_EQ(header.out, "");
    EXPECT_EQ(header.err, "Invalid data structure....1\nquelfit: F111: empty.txt is empty: the first line must "
                          "be a header whose second TAB-separated field is the point count.\n");

    // A Skip Data box that is not a whole number: the legacy message box text, taken verbatim,
    // comes before the point-1 warning and the E201 explanation. Standard output still shows point
    // 1, the missing one, as data=0.
    TBatchRun skip = RunBatch({"--batch", "--skip-n", "5a", "data.txt"});
    EXPECT_EQ(skip.exitCode, 1);
    EXPECT_EQ(skip.out, "j= 1  data=0\n");
    const std::string missingPoint1 =
        "quelfit: warning W506: data.txt, line 2: The value 'NA' is not a number; point 1 is taken as missing.\n";
    EXPECT_EQ(skip.err, "'5a' は整数ではありません\n" + missingPoint1 +
                            "quelfit: E201: Edit20, the Skip Data 'n' box, holds '5a', which "
                            "is not a whole number; it must hold a point number such as 12.\n");

    // Three points, point 1 missing and point 3 skipped leave only point 2: 3 - 1 - 1 = 1, fewer
    // than two, so F123 follows the "Low data quality!!" line.
    TBatchRun range = RunBatch({"--batch", "--skip", "3", "--skip-n", "1000", "data.txt"});
    EXPECT_EQ(range.out, "j= 1  data=0\nLow data quality!!\n");
    EXPECT_EQ(range.err, "NA\n" + missingPoint1 +
                             "quelfit: warning W505: data.txt: Point 3 is skipped by the Skip Data option 3.\n"
                             "quelfit: F123: Fewer than two points are left to fit after the missing and skipped "
                             "ones are taken out.\n");
}

TEST(Batch, JsonOneObjectPerRunAndBoxesCarryOver)
{
    TTempFolder folder;
    // The header names 2 points but point 2's line has no value. With all four parameters fixed
    // the report is one line, and the run still exits 1.
    WriteTextFile("data.txt", "n\t2\n1\t4\n2\n");
    TBatchRun run = RunBatch({"--batch", "--json", "--repeat", "2", "--fix", "a", "--fix", "b",
                              "--fix", "c", "--fix", "d", "--a", "1.5", "data.txt"});
    EXPECT_EQ(run.exitCode, 1);
    // Standard output holds one JSON object per line, one per Start. The boxes must read the same
    // in both Starts: Edit1 keeps --a's 1.5, Edit15 the file name and Edit20 NA.
    std::istringstream lines(run.out);
    std::string line;
    int runs = 0;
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
    // decay.txt is fitted in full. two.txt has two points and is used below for a run where the
    // engine does not start.
    WriteTextFile("data.txt", ReadTextFile(std::string(QUEL_EXAMPLES) + "/decay.txt"));
    WriteTextFile("two.txt", "n\t2\n1\t1\n2\t3\n");
    TBatchRun run = RunBatch({"--batch", "--json", "data.txt"});
    EXPECT_EQ(run.exitCode, 0);
    const nlohmann::json object = nlohmann::json::parse(run.out);
    EXPECT_EQ(object["iret"], 1);
    EXPECT_GT(object["loop_count"].get<int>(), 0);
    // The report's last line is the time line; with a value such as "0.012 sec", character 1 is
    // the decimal point.
    EXPECT_EQ(object["report"].back().get<std::string>().substr(1, 1), ".");
    EXPECT_NE(ReadTextFile("TESTout.tmp"), "");

    // Too few points for the model: the engine does not run.
    TBatchRun two = RunBatch({"--batch", "--json", "two.txt"});
    EXPECT_EQ(two.exitCode, 0);
    const nlohmann::json line = nlohmann::json::parse(two.out);
    EXPECT_TRUE(line["message_box"].is_null());
    EXPECT_TRUE(line["loop_count"].is_null());
    EXPECT_TRUE(line["iret"].is_null());
    EXPECT_EQ(line["boxes"]["Edit5"], "NA");

    // A model that was not fitted keeps a fitted model's keys, each undefined
    // figure null with its reason, and so does the comparison.
    WriteTextFile("four.txt", "n\t4\n1\t1\n2\t3\n3\t4\n4\t7\n");
    // The JSON text is parsed from a temporary, and only its result part is kept. four.txt has
    // four points, one fewer than the model needs.
    const nlohmann::json four = nlohmann::json::parse(RunBatch({"--batch", "--json", "four.txt"}).out)["result"];
    for (const char* part : {"model", "comparison"}) {
        // Every key of decay's fitted model and comparison must also be present for four.txt, so
        // readers of the JSON can rely on a fixed set of keys.
        for (const auto& item : object["result"][part].items())
            EXPECT_TRUE(four[part].contains(item.key())) << part << "." << item.key();
    }
    EXPECT_TRUE(four["model"]["se"].is_null());
    EXPECT_EQ(four["model"]["reasons"]["se"], "the exponential model needs at least five points");
    EXPECT_TRUE(four["comparison"]["aic"]["model"].is_null());
    EXPECT_EQ(four["comparison"]["reasons"]["aic.model"], "the exponential model needs at least five points");
}

TEST(Batch, TimeLimitStopsTheRunAsStopDoes)
{
    // 500 points of a quadratic: the search creeps towards c = infinity for
    // millions of passes.
    TTempFolder folder;
    // The values are 1 + 0.01 j + 2.8e-5 j^2: 1.01028 at j = 1 and 1 + 5 + 7 = 13 at j = 500, a
    // curve the search keeps following for far longer than 0.3 s.
    std::string data = "n\t500\n";
    for (int j = 1; j <= 500; ++j) data += std::to_string(j) + "\t" + std::to_string(1 + 0.01 * j + 2.8e-5 * j * j) + "\n";
    WriteTextFile("long.txt", data);
    // The file is seeded beforehand, so the later check proves that a stopped run writes no curve
    // file instead of leaving an older one.
    WriteTextFile("TESTout.tmp", "previous curve");
    TBatchRun run = RunBatch({"--batch", "--json", "--time-limit", "0.3", "long.txt"});
    EXPECT_EQ(run.exitCode, 1);
    const nlohmann::json object = nlohmann::json::parse(run.out);
    ASSERT_EQ(object["report"].size(), 1u);
    const std::string line = object["report"][0];
    // rfind(prefix, 0) looks for the prefix only at position 0, so a result of 0 means the line
    // starts with it. The last 8 characters must be " passes.".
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
    // With the hole pattern, rise.txt's model wins over 29 points with engine code 1.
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

    // The statistics beside the report.
    for (const char* p : {"a", "b", "c", "d"}) EXPECT_GT(result["model"]["se"][p].get<double>(), 0) << p;
    EXPECT_LT(result["comparison"]["p"].get<double>(), 0.05);
    EXPECT_NE(result["comparison"]["verdict"].get<std::string>().find("significant at 5 %"), std::string::npos);
    // --polish from older scripts is accepted and changes nothing: the
    // least-squares answer is always there.
    const nlohmann::json polished =
        nlohmann::json::parse(RunBatch({"--batch", "--json", "--hole", "--polish", "rise.txt"}).out);
    nlohmann::json withPolish = polished["report"], without = hole["report"];
    // erase(index) on a JSON array removes the element at that index, here the last one, which is
    // the time line.
    withPolish.erase(withPolish.size() - 1);  // the time lines may differ
    without.erase(without.size() - 1);
    EXPECT_EQ(withPolish, without);
    EXPECT_EQ(polished["boxes"], hole["boxes"]);
    EXPECT_EQ(polished["result"], result);
    EXPECT_FALSE(result.contains("polished"));
    EXPECT_TRUE(result["least_squares"]["fitted"].get<bool>());

    // Without --hole, rise.txt falls to the line pattern and the line wins there.
    const nlohmann::json line = nlohmann::json::parse(RunBatch({"--batch", "--json", "rise.txt"}).out);
    EXPECT_EQ(line["result"]["winner"], "line");
    EXPECT_EQ(line["result"]["pattern"], "line");
}

}  // namespace

namespace {

// Every Start's JSON object with its time line masked, and the files left.
struct TRecordedRuns {
    // The exit code, each Start's JSON object with its time line masked, and the echo and curve
    // files as they were after the run.
    int exitCode;
    std::vector<nlohmann::json> runs;
    std::string echo, curve;
};

TRecordedRuns RecordRuns(std::vector<const char*> args)
{
    TBatchRun batch = RunBatch(args);
    // The two files are read only after RunBatch returns, so they hold what the last Start left.
    TRecordedRuns recorded{batch.exitCode, {}, ReadTextFile("TESTout.TXT"), ReadTextFile("TESTout.tmp")};
    std::istringstream lines(batch.out);
    for (std::string line; std::getline(lines, line);) {
        nlohmann::json run = nlohmann::json::parse(line);
        // Masking the final report line lets the objects of two runs be compared as whole values.
        run["report"].back() = "<time>";
        recorded.runs.push_back(run);
    }
    return recorded;
}

TEST(BatchAutoPattern, KeepsThePatternWhoseModelFitsExactlyAsADirectRun)
{
    // rise.txt fits the model only with Hole, decay.txt only with Line. Two
    // Starts each: the second shows that the engine memory auto leaves is the
    // direct run's. With one thread the patterns run one after the other, with
    // two at once; nothing may tell the two apart.
    const struct {
        const char* example;
        const char* direct;
    } cases[] = {{"rise.txt", "hole"}, {"decay.txt", "line"}};
    // Two examples times two job counts give four runs, each in its own TTempFolder.
    for (const auto& c : cases) for (const char* jobs : {"1", "2"}) {
        TTempFolder folder;
        WriteTextFile(c.example, ReadTextFile(std::string(QUEL_EXAMPLES) + "/" + c.example));
        const TRecordedRuns direct = RecordRuns({"--batch", "--json", "--repeat", "2", "--pattern", c.direct, c.example});
        // The direct run's files are removed, so chosen.echo and chosen.curve can come only from
        // the auto run.
        std::filesystem::remove("TESTout.TXT");
        std::filesystem::remove("TESTout.tmp");
        const TRecordedRuns chosen =
            RecordRuns({"--batch", "--json", "--repeat", "2", "--jobs", jobs, "--pattern", "auto", c.example});
        EXPECT_EQ(chosen.exitCode, direct.exitCode);
        ASSERT_EQ(chosen.runs.size(), 2u);
        for (int run = 0; run < 2; ++run) {
            const nlohmann::json& a = chosen.runs[run];
            const nlohmann::json& d = direct.runs[run];
            EXPECT_EQ(a["result"]["pattern"], c.direct) << c.example;
            // Auto's extra "auto" part carries both patterns' summaries: the line pattern's with a
            // spread and the hole pattern's with a winner.
            for (const char* key : {"report", "boxes", "loop_count", "iret"}) EXPECT_EQ(a[key], d[key]) << c.example << key;
            EXPECT_EQ(a["result"]["model"], d["result"]["model"]) << c.example;
            EXPECT_TRUE(a["result"]["auto"]["line"].contains("spread"));
            EXPECT_TRUE(a["result"]["auto"]["hole"].contains("winner"));
        }
        EXPECT_EQ(chosen.echo, direct.echo) << c.example;
        EXPECT_EQ(chosen.curve, direct.curve) << c.example;
        // Nothing of the other run is left behind.
        for (const auto& entry : std::filesystem::directory_iterator("."))
            EXPECT_EQ(entry.path().filename().string().rfind(".quelfit", 0), std::string::npos);
    }
}

}  // namespace

namespace {

// The CSV rows of a summary without the seconds column, each keyed by file name.
std::vector<std::string> RowsWithoutTime(const std::string& csv)
{
    // Each line is cut at its last comma, which drops the final column: "a.txt,ok,1.2,0.031"
    // becomes "a.txt,ok,1.2". A line with no comma stays whole, because rfind returns npos.
    std::vector<std::string> rows;
    std::istringstream lines(csv);
    for (std::string line; std::getline(lines, line);) rows.push_back(line.substr(0, line.rfind(',')));
    return rows;
}

// Plain output with every time line's digits masked.
std::string WithoutTimes(const std::string& out)
{
    // The pattern matches a whole line of digits, a point, exactly three digits and " sec", at the
    // start of the text or after a newline. "$1" puts that newline back: "\n12.345 sec\n" becomes
    // "\n<time> sec\n".
    return std::regex_replace(out, std::regex("(^|\n)[0-9]+\\.[0-9]{3} sec\n"), "$1<time> sec\n");
}

std::string FileName(const std::string& row)
{
    // The path is the text before the first comma, and the name is what follows its last slash.
    // For "drawer/a.txt,ok,," this gives "a.txt"; with no slash, npos + 1 wraps to 0 and the whole
    // path is kept.
    const std::string path = row.substr(0, row.find(','));
    return path.substr(path.rfind('/') + 1);
}

TEST(BatchAutoPattern, RefusesItsOwnOutputFileAsADirectRunDoes)
{
    TTempFolder folder;
    // TESTout.TXT is the run's own echo output. Given as input, it must be refused the same way by
    // the direct and the auto run, and its content must stay untouched.
    WriteTextFile("TESTout.TXT", ReadTextFile(std::string(QUEL_EXAMPLES) + "/decay.txt"));
    const TBatchRun direct = RunBatch({"--batch", "TESTout.TXT"});
    const TBatchRun chosen = RunBatch({"--batch", "--pattern", "auto", "TESTout.TXT"});
    EXPECT_EQ(chosen.exitCode, 1);
    EXPECT_EQ(chosen.exitCode, direct.exitCode);
    EXPECT_EQ(chosen.out, direct.out);
    EXPECT_EQ(chosen.err, direct.err);
    EXPECT_NE(chosen.err.find("Cannot read TESTout.TXT: it is the output file TESTout.TXT"), std::string::npos);
    EXPECT_EQ(ReadTextFile("TESTout.TXT"), ReadTextFile(std::string(QUEL_EXAMPLES) + "/decay.txt"));
}

TEST(BatchManyFiles, SameRowsAndFilesForAnyNumberOfJobsAsForOneFileAlone)
{
    // A fit where the model wins, one where the line wins, a file the loader
    // refuses and one whose sums overflow in the line fit.
    TTempFolder folder;
    // notes.md does not end in .txt, so it gets no row.
    std::filesystem::create_directory("drawer");
    WriteTextFile("drawer/a.txt", ReadTextFile(std::string(QUEL_EXAMPLES) + "/decay.txt"));
    WriteTextFile("drawer/b.txt", ReadTextFile(std::string(QUEL_EXAMPLES) + "/straight.txt"));
    WriteTextFile("drawer/c.txt", "");
    // The sums overflow in the line fit: squaring 1.5e308 alone goes past the double range, and so
    // does adding the first two values. Its row is T301.
    WriteTextFile("drawer/d.txt", "huge\t4\n1\t1.5e308\n2\t1.6e308\n3\t1.7e308\n4\t1.7e308\n");
    WriteTextFile("drawer/notes.md", "not a measurement file");

    // The two runs write to separate out folders and summaries, so their files can be compared
    // pair by pair.
    const TBatchRun one = RunBatch({"--batch", "--quiet", "--jobs", "1", "--out", "o1", "--summary", "one.csv", "drawer"});
    const TBatchRun three = RunBatch({"--batch", "--quiet", "--jobs", "3", "--out", "o3", "--summary", "three.csv", "drawer"});
    EXPECT_EQ(one.exitCode, 1);  // c.txt and d.txt did not reach their end
    EXPECT_EQ(three.exitCode, 1);
    EXPECT_EQ(WithoutTimes(one.out), WithoutTimes(three.out));
    EXPECT_NE(WithoutTimes(one.out).find("<time> sec"), std::string::npos);
    EXPECT_EQ(one.err, three.err);
    const std::vector<std::string> rows = RowsWithoutTime(ReadTextFile("one.csv"));
    EXPECT_EQ(rows, RowsWithoutTime(ReadTextFile("three.csv")));
    // Rows come in name order whatever the number of jobs: the header, then a, b, c and d; b's row
    // is only compared through the loop below.
    ASSERT_EQ(rows.size(), 5u);  // the header and the four *.txt files in name order
    EXPECT_EQ(rows[0].substr(0, 19), "file,status,explana");
    EXPECT_EQ(rows[1].substr(0, 17), "drawer/a.txt,ok,,");
    EXPECT_EQ(rows[3].substr(0, 18), "drawer/c.txt,F111,");
    EXPECT_EQ(rows[4].substr(0, 18), "drawer/d.txt,T301,");
    for (const char* name : {"a", "b"}) {
        EXPECT_EQ(ReadTextFile(std::string("o1/") + name + ".curve"), ReadTextFile(std::string("o3/") + name + ".curve"));
        EXPECT_EQ(ReadTextFile(std::string("o1/") + name + ".echo"), ReadTextFile(std::string("o3/") + name + ".echo"));
    }
    // With --out, no curve goes to the working folder, and the refused c.txt has no curve file at
    // all.
    EXPECT_FALSE(std::filesystem::exists("TESTout.tmp"));
    EXPECT_FALSE(std::filesystem::exists("o1/c.curve"));

    // Each row is the row of that file fitted on its own.
    for (size_t i = 1; i < rows.size(); ++i) {
        const std::string file = "drawer/" + FileName(rows[i]);
        const TBatchRun alone = RunBatch({"--batch", "--quiet", "--out", "alone", "--summary", "alone.csv", file.c_str()});
        EXPECT_EQ(RowsWithoutTime(ReadTextFile("alone.csv"))[1], rows[i]) << file;
    }
    EXPECT_EQ(ReadTextFile("alone/a.curve"), ReadTextFile("o1/a.curve"));
}

TEST(BatchManyFiles, InputsThatWouldShareOutputsAreRefusedBeforeAnyFit)
{
    TTempFolder folder;
    std::filesystem::create_directory("x");
    std::filesystem::create_directory("y");
    WriteTextFile("x/a.txt", ReadTextFile(std::string(QUEL_EXAMPLES) + "/decay.txt"));
    WriteTextFile("y/a.txt", ReadTextFile(std::string(QUEL_EXAMPLES) + "/decay.txt"));
    // Both inputs are named a.txt, so under --out their outputs would share names. The clash is
    // exit 2 before the out folder is created.
    const TBatchRun clash = RunBatch({"--batch", "--out", "out", "x/a.txt", "y/a.txt"});
    EXPECT_EQ(clash.exitCode, 2);
    EXPECT_EQ(clash.out, "");
    EXPECT_NE(clash.err.find("x/a.txt and y/a.txt would both write out/a.echo"), std::string::npos) << clash.err;
    EXPECT_FALSE(std::filesystem::exists("out"));
    // Beside each input there is no clash.
    const TBatchRun beside = RunBatch({"--batch", "--quiet", "x/a.txt", "y/a.txt"});
    EXPECT_EQ(beside.exitCode, 0);
    EXPECT_EQ(ReadTextFile("x/a.curve"), ReadTextFile("y/a.curve"));
    EXPECT_NE(beside.out.find("==> y/a.txt <=="), std::string::npos);
    // An empty folder is a usage error.
    std::filesystem::create_directory("empty");
    EXPECT_EQ(RunBatch({"--batch", "empty"}).exitCode, 2);
}

// A file name is any bytes and a measurement file may be in a legacy encoding;
// JSON output carries what is not UTF-8 as U+FFFD instead of failing.
TEST(BatchManyFiles, NamesAndTextsThatAreNotUtf8StillGiveJson)
{
    TTempFolder folder;
    const std::string decay = ReadTextFile(std::string(QUEL_EXAMPLES) + "/decay.txt");
    // 0xFF never occurs in UTF-8. The JSON must carry U+FFFD in its place, whose UTF-8 bytes are
    // EF BF BD, as checked below.
    WriteTextFile("a\xff.txt", decay);
    std::string latin1 = decay;
    // The test relies on decay.txt holding the text "37.239". The added byte makes that value's
    // warning text invalid UTF-8.
    latin1.replace(latin1.find("37.239"), 6, "37.239\xb0");  // a degree sign after the number
    WriteTextFile("b.txt", latin1);
    const TBatchRun run =
        RunBatch({"--batch", "--json", "--quiet", "--jobs", "2", "--summary", "s.jsonl", "a\xff.txt", "b.txt"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::istringstream lines(run.out), rows(ReadTextFile("s.jsonl"));
    std::vector<nlohmann::json> objects, summary;
    for (std::string line; std::getline(lines, line);) objects.push_back(nlohmann::json::parse(line));
    for (std::string line; std::getline(rows, line);) summary.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(objects.size(), 2u);
    ASSERT_EQ(summary.size(), 2u);
    // With two jobs the objects and summary rows still follow the order of the inputs.
    EXPECT_EQ(objects[0]["file"], "a\xef\xbf\xbd.txt");
    EXPECT_EQ(summary[0]["file"], "a\xef\xbf\xbd.txt");
    ASSERT_EQ(objects[1]["warnings"].size(), 1u);
    EXPECT_NE(objects[1]["warnings"][0]["text"].get<std::string>().find("37.239\xef\xbf\xbd"), std::string::npos);
    EXPECT_EQ(summary[1]["warnings"], 1);
}

TEST(BatchManyFiles, SummaryAsJsonLinesAndNumbersWithAPoint)
{
    TTempFolder folder;
    WriteTextFile("a.txt", ReadTextFile(std::string(QUEL_EXAMPLES) + "/decay.txt"));
    EXPECT_EQ(RunBatch({"--batch", "--quiet", "--summary", "s.jsonl", "a.txt"}).exitCode, 0);
    // A summary named .jsonl is one JSON object per row; a single row parses as one value.
    const nlohmann::json row = nlohmann::json::parse(ReadTextFile("s.jsonl"));
    EXPECT_EQ(row["file"], "a.txt");
    EXPECT_EQ(row["status"], "ok");
    EXPECT_EQ(row["winner"], "model");
    EXPECT_EQ(row["code"], 1);
    EXPECT_GT(row["se_d"].get<double>(), 0);
    const struct {
        double value;
        const char* text;
    } numbers[] = {{1, "1.0"}, {-2.5, "-2.5"}, {1e-7, "1.0e-07"}, {0.1, "0.1"}, {123456789012, "123456789012.0"}};
    for (const auto& n : numbers) EXPECT_EQ(ShortestNumberText(n.value), n.text) << n.value;
}

// A growth to 700 units: the search stops at its c limit far above the
// optimum, so the row says so and the run warns with both sums; a series the
// search finishes stays "ok" with the least-squares answer beside it.
TEST(BatchLeastSquares, ASearchThatStopsShortIsNotOk)
{
    TTempFolder folder;
    // At x = 60 the curve is about 700(1 - e^-5) ≈ 695. The least-squares c lies near -700 in the
    // user's sign, which the search's code 8 stop does not reach.
    std::string growth = "growth\t60\n";
    for (int x = 1; x <= 60; ++x)
        growth += std::to_string(x) + "\t" + std::to_string(700 * (1 - std::exp(-x / 12.0)) + 5 * std::sin(1.3 * x)) + "\n";
    WriteTextFile("growth.txt", growth);
    // decay.txt is written here for the second half of the test.
    WriteTextFile("decay.txt", ReadTextFile(std::string(QUEL_EXAMPLES) + "/decay.txt"));
    const TBatchRun run = RunBatch({"--batch", "--hole", "--json", "--quiet", "--summary", "s.jsonl", "growth.txt"});
    EXPECT_EQ(run.exitCode, 0);
    std::istringstream objects(run.out), rows(ReadTextFile("s.jsonl"));
    std::string line;
    std::getline(objects, line);
    const nlohmann::json grown = nlohmann::json::parse(line);
    std::getline(rows, line);
    const nlohmann::json grownRow = nlohmann::json::parse(line);
    EXPECT_EQ(grown["result"]["model"]["code"], 8);
    const nlohmann::json& ls = grown["result"]["least_squares"];
    // The least-squares c must be within 5 of -700, and its row copies that c unchanged.
    EXPECT_NEAR(ls["c"].get<double>(), -700, 5);
    EXPECT_GT(ls["excess"].get<double>(), 1);
    EXPECT_EQ(ls["stopped_short"], true);
    ASSERT_EQ(grown["warnings"].size(), 1u);
    // The search's stop is exactly one warning, W507, and its text names the c limit.
    EXPECT_EQ(grown["warnings"][0]["code"], "W507");
    EXPECT_NE(grown["warnings"][0]["text"].get<std::string>().find("c limit"), std::string::npos);
    EXPECT_EQ(grownRow["status"], "stopped-short");
    EXPECT_EQ(grownRow["ls_preferred"], "model");
    EXPECT_NEAR(grownRow["ls_c"].get<double>(), ls["c"].get<double>(), 0);

    EXPECT_EQ(RunBatch({"--batch", "--quiet", "--summary", "d.jsonl", "decay.txt"}).exitCode, 0);
    const nlohmann::json decayRow = nlohmann::json::parse(ReadTextFile("d.jsonl"));
    EXPECT_EQ(decayRow["status"], "ok");
    // For decay the least-squares fit and the search agree to within 1e-6 in excess, and the time
    // constant is 6.1628.
    EXPECT_LT(std::fabs(decayRow["ls_excess"].get<double>()), 1e-6);
    EXPECT_NEAR(decayRow["ls_time_constant"].get<double>(), 6.1628, 1e-4);
}

// --search off: the least-squares fit alone, with none of the search's
// outputs, the same answer as beside the search, under either pattern.
TEST(BatchLeastSquares, SearchOffGivesTheLeastSquaresFitAlone)
{
    TTempFolder folder;
    WriteTextFile("decay.txt", ReadTextFile(std::string(QUEL_EXAMPLES) + "/decay.txt"));
    WriteTextFile("three.txt", "n\t3\n1\t1\n2\t2\n3\t2\n");
    // This run with the search on supplies the least-squares numbers to compare. TESTout.tmp is
    // then deleted, so its absence below shows that the runs with the search off wrote no curve.
    const nlohmann::json with = nlohmann::json::parse(RunBatch({"--batch", "--json", "decay.txt"}).out);
    std::remove("TESTout.tmp");
    // Every pattern, auto included, must give the same least-squares fit and the same null search
    // outputs.
    for (const char* pattern : {"line", "hole", "auto"}) {
        const TBatchRun run = RunBatch({"--batch", "--json", "--quiet", "--search", "off", "--pattern", pattern,
                                        "--summary", "s.jsonl", "decay.txt"});
        EXPECT_EQ(run.exitCode, 0) << pattern;
        const nlohmann::json object = nlohmann::json::parse(run.out);
        EXPECT_EQ(object["report"][0], "The search did not run: it was switched off (--search off).") << pattern;
        EXPECT_EQ(object["boxes"]["Edit5"], "NA") << pattern;
        EXPECT_TRUE(object["loop_count"].is_null()) << pattern;
        const nlohmann::json& result = object["result"];
        EXPECT_TRUE(result["winner"].is_null()) << pattern;
        EXPECT_EQ(result["reasons"]["winner"], "the search did not run: it was switched off (--search off)");
        EXPECT_TRUE(result["model"].is_null()) << pattern;
        EXPECT_EQ(result["reasons"]["model"], "the search did not run: it was switched off (--search off)");
        EXPECT_TRUE(result["least_squares"]["excess"].is_null()) << pattern;
        for (const char* p : {"a", "b", "c", "d", "rss"})
            EXPECT_EQ(result["least_squares"][p], with["result"]["least_squares"][p]) << pattern << " " << p;
        // An ifstream that is not good means that the file could not be opened, that is, no curve
        // was written.
        EXPECT_FALSE(std::ifstream("TESTout.tmp").good()) << pattern;
        EXPECT_EQ(nlohmann::json::parse(ReadTextFile("s.jsonl"))["status"], "ok") << pattern;
    }
    // Three points give no least-squares fit, so the status is no-fit with exit 0. An unknown
    // --search value is a usage error.
    EXPECT_EQ(RunBatch({"--batch", "--quiet", "--search", "off", "--summary", "s.jsonl", "three.txt"}).exitCode, 0);
    EXPECT_EQ(nlohmann::json::parse(ReadTextFile("s.jsonl"))["status"], "no-fit");
    EXPECT_EQ(RunBatch({"--batch", "--search", "maybe", "decay.txt"}).exitCode, 2);
}

}  // namespace

namespace {

// No output of a run may be one of its inputs, by name, path or link: the run
// is refused before anything is written, and every input stays as it was.
TEST(BatchOutputs, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsWritten)
{
    // Every input is written with this content, so "unchanged" means still equal to it.
    const std::string decay = ReadTextFile(std::string(QUEL_EXAMPLES) + "/decay.txt");
    struct TCase {
        std::vector<const char*> args;
        const char* refused;  // "Cannot write OUT: it is the input IN"
    };
    // The cases are: the summary placed inside the input folder; the summary named as the input;
    // the summary as a link to the input; an input that is another input's echo; and, under --out,
    // a curve name that is also an input.
    const TCase cases[] = {
        {{"--batch", "--quiet", "--summary", "d/decay.txt", "d"}, "d/decay.txt: it is the input d/decay.txt"},
        {{"--batch", "--summary", "x.txt", "x.txt"}, "x.txt: it is the input x.txt"},
        {{"--batch", "--summary", "link.csv", "x.txt"}, "link.csv: it is the input x.txt"},
        {{"--batch", "--quiet", "--jobs", "1", "a.txt", "a.echo"}, "a.echo: it is the input a.echo"},
        {{"--batch", "--quiet", "--out", "d", "x.txt", "d/x.curve"}, "d/x.curve: it is the input d/x.curve"},
    };
    for (const TCase& c : cases) {
        // Each case gets a fresh folder. The link's relative target resolves beside the link, that
        // is, to x.txt.
        TTempFolder folder;
        std::filesystem::create_directory("d");
        for (const char* name : {"d/decay.txt", "d/x.curve", "x.txt", "a.txt", "a.echo"}) WriteTextFile(name, decay);
        std::filesystem::create_symlink("x.txt", "link.csv");
        const TBatchRun run = RunBatch(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.refused;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, std::string("quelfit: Cannot write ") + c.refused + " of this run; give the output another name\n");
        for (const char* name : {"d/decay.txt", "d/x.curve", "x.txt", "a.txt", "a.echo"})
            EXPECT_EQ(ReadTextFile(name), decay) << c.refused << ": " << name;
        // None of the outputs the run would make may exist, which shows that it stopped before
        // writing anything.
        for (const char* name : {"TESTout.TXT", "TESTout.tmp", "d/decay.echo", "a.curve", "d/x.echo", "d/x.curve.echo"})
            EXPECT_FALSE(std::filesystem::exists(name)) << c.refused << ": " << name;
    }
}

// A summary that cannot be written is found before the first fit, not after
// the last.
TEST(BatchOutputs, ASummaryThatCannotBeWrittenStopsTheRunBeforeTheFirstFit)
{
    TTempFolder folder;
    WriteTextFile("a.txt", ReadTextFile(std::string(QUEL_EXAMPLES) + "/decay.txt"));
    WriteTextFile("b.txt", ReadTextFile(std::string(QUEL_EXAMPLES) + "/decay.txt"));
    // nodir does not exist, so the summary cannot be created. With one file or two, the run exits
    // 1 and creates none of the fits' outputs.
    for (auto args : std::vector<std::vector<const char*>>{{"--batch", "--summary", "nodir/s.csv", "a.txt"},
                                                           {"--batch", "--quiet", "--summary", "nodir/s.csv", "a.txt", "b.txt"}}) {
        const TBatchRun run = RunBatch(args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "quelfit: Cannot write nodir/s.csv: No such file or directory\n");
        for (const char* name : {"TESTout.TXT", "TESTout.tmp", "a.echo", "b.curve"})
            EXPECT_FALSE(std::filesystem::exists(name)) << name;
    }
}

}  // namespace

namespace {

// Values so large that no residual sum of the search comes below its starting
// sum: the report keeps its lines, placeholders included, and everything
// beside it says that the model was not fitted and the line is the answer.
TEST(BatchSearchFoundNothing, TheLineIsTheAnswerAndTheModelIsNullWithItsReason)
{
    // Each value is j.5 times ten to the exponent, such as 3.5e50 for j = 3 and exponent 50. These
    // are three scales at which the search finds no lower sum.
    for (const char* exponent : {"50", "90", "150"}) {
        TTempFolder folder;
        std::string data = "big\t12\n";
        for (int j = 1; j <= 12; ++j) data += std::to_string(j) + "\t" + std::to_string(j) + ".5e" + exponent + "\n";
        WriteTextFile("big.txt", data);
        const TBatchRun plain = RunBatch({"--batch", "--summary", "s.jsonl", "big.txt"});
        EXPECT_EQ(plain.exitCode, 0) << exponent;
        // Standard output keeps its placeholder figure unchanged, while standard error carries
        // W511.
        EXPECT_NE(plain.out.find("3.35410196624968E49"), std::string::npos) << plain.out;  // the placeholder, as ever
        EXPECT_NE(plain.err.find("quelfit: warning W511: big.txt: The search found no fit of the exponential model"),
                  std::string::npos)
            << plain.err;
        const nlohmann::json row = nlohmann::json::parse(ReadTextFile("s.jsonl"));
        EXPECT_EQ(row["status"], "no-fit");
        EXPECT_EQ(row["winner"], "line");
        // In the row the model's columns are null and the line's spread is set, since the line is
        // the answer.
        for (const char* column : {"a", "d", "spread_model", "code"}) EXPECT_TRUE(row[column].is_null()) << column;
        EXPECT_FALSE(row["spread_line"].is_null());

        const nlohmann::json run = nlohmann::json::parse(RunBatch({"--batch", "--json", "big.txt"}).out);
        const nlohmann::json& result = run["result"];
        EXPECT_EQ(result["winner"], "line") << exponent;
        EXPECT_TRUE(result["model"]["spread"].is_null());
        EXPECT_NE(result["model"]["reasons"]["spread"].get<std::string>().find("the search found no fit"),
                  std::string::npos);
        // The winner's reason must mention the report's placeholders, and the F test and the
        // excess are null.
        EXPECT_NE(result["reasons"]["winner"].get<std::string>().find("placeholders"), std::string::npos);
        EXPECT_TRUE(result["comparison"]["f"].is_null());
        EXPECT_TRUE(result["least_squares"]["excess"].is_null());
        ASSERT_FALSE(run["warnings"].empty());
        EXPECT_EQ(run["warnings"].back()["code"], "W511");
        // Auto never keeps a pattern for a model that was not found.
        const nlohmann::json chosen = nlohmann::json::parse(RunBatch({"--batch", "--json", "--pattern", "auto", "big.txt"}).out);
        EXPECT_EQ(chosen["result"]["auto"]["line"]["winner"], "line");
        EXPECT_TRUE(chosen["result"]["auto"]["line"]["spread"].is_null());
    }
}

}  // namespace

namespace {

// Every numeric option says its range in words, never the bounds of a double.
TEST(BatchUsage, NumericOptionsOutOfRangeAreRefusedInWords)
{
    const struct {
        std::vector<const char*> args;
        const char* line;
    } cases[] = {
        {{"--jobs", "0"}, "--jobs: must be a whole number from 1 to 1024, not '0'"},
        {{"--jobs", "5000"}, "--jobs: must be a whole number from 1 to 1024, not '5000'"},
        {{"--jobs", "two"}, "--jobs: must be a whole number from 1 to 1024, not 'two'"},
        {{"--repeat", "0"}, "--repeat: must be a whole number from 1 to 1000000, not '0'"},
        {{"--skip", "5"}, "--skip: must be a whole number from 1 to 4, not '5'"},
        {{"--time-limit", "nan"}, "--time-limit: must be a number of seconds above 0, or 0 for no limit, not 'nan'"},
        {{"--time-limit", "inf"}, "--time-limit: must be a number of seconds above 0, or 0 for no limit, not 'inf'"},
        {{"--time-limit", "-1"}, "--time-limit: must be a number of seconds above 0, or 0 for no limit, not '-1'"},
    };
    // f.txt does not exist: the options are checked before any file is opened, so the usage line
    // must come first.
    for (const auto& c : cases) {
        std::vector<const char*> args = {"--batch"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("f.txt");
        const TBatchRun run = RunBatch(args);
        EXPECT_EQ(run.exitCode, 2) << c.line;
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.line);
        // "179769" is the start of the largest double's digits; seeing it would mean that a raw
        // double bound was printed.
        EXPECT_EQ(run.err.find("179769"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // 0 is no limit, as the help says.
    TTempFolder folder;
    // --time-limit 0 is accepted on a real file and means no limit, as the help text states.
    WriteTextFile("decay.txt", ReadTextFile(std::string(QUEL_EXAMPLES) + "/decay.txt"));
    EXPECT_EQ(RunBatch({"--batch", "--time-limit", "0", "decay.txt"}).exitCode, 0);
    EXPECT_NE(RunBatch({"--batch", "--help"}).out.find("(0, the default: no limit)"), std::string::npos);
}

// A time limit stops --pattern auto exactly as it stops a direct run: the
// report says so, no curve file is written and the run is not a success.
TEST(BatchStops, ATimeLimitStopsEveryPattern)
{
    // The test relies on the long series running longer than 0.3 s under both patterns, so the
    // limit always ends it.
    for (const char* pattern : {"line", "auto"}) {
        TTempFolder folder;
        WriteLongSeriesFile("long.txt");
        WriteTextFile("TESTout.tmp", "previous curve");
        const TBatchRun run = RunBatch({"--batch", "--json", "--pattern", pattern, "--time-limit", "0.3", "long.txt"});
        EXPECT_EQ(run.exitCode, 1) << pattern;
        const nlohmann::json object = nlohmann::json::parse(run.out);
        ASSERT_EQ(object["report"].size(), 1u) << pattern;
        EXPECT_EQ(object["report"][0].get<std::string>().rfind("Stopped after ", 0), 0u) << pattern;
        EXPECT_TRUE(object["stopped"].get<bool>()) << pattern;
        EXPECT_EQ(object["message"]["code"], "S401") << pattern;
        EXPECT_EQ(ReadTextFile("TESTout.tmp"), "previous curve") << pattern;
        for (const auto& entry : std::filesystem::directory_iterator("."))
            EXPECT_EQ(entry.path().filename().string().rfind(".quelfit", 0), std::string::npos);
    }
}

// SIGTERM stops a run as Ctrl-C does: auto's scratch folder goes with it.
TEST(BatchStops, TerminationStopsTheRunAndLeavesNoScratchFolder)
{
    TTempFolder folder;
    WriteLongSeriesFile("long.txt");
    // After 300 ms the thread sends SIGTERM to this very process while RunBatch runs. The expected
    // exit 1 and "stopped" mean that the batch code catches the signal instead of dying.
    std::thread terminate([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::kill(::getpid(), SIGTERM);
    });
    const TBatchRun run = RunBatch({"--batch", "--json", "--pattern", "auto", "long.txt"});
    // Join comes after RunBatch returns, so the signal lands during the run.
    terminate.join();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(nlohmann::json::parse(run.out)["stopped"].get<bool>());
    EXPECT_FALSE(std::filesystem::exists("TESTout.tmp"));
    for (const auto& entry : std::filesystem::directory_iterator("."))
        EXPECT_EQ(entry.path().filename().string().rfind(".quelfit", 0), std::string::npos);
}

// Ctrl-C part way through a file's Starts: its row says it was stopped, and
// the files never started have no row.
TEST(BatchStops, AFileCtrlCInterruptedIsStoppedInItsRow)
{
    TTempFolder folder;
    WriteTextFile("a.txt", ReadTextFile(std::string(QUEL_EXAMPLES) + "/decay.txt"));
    WriteTextFile("b.txt", ReadTextFile(std::string(QUEL_EXAMPLES) + "/decay.txt"));
    // With one job and a million Starts, a.txt is still running after 300 ms, so b.txt never
    // starts.
    std::thread interrupt([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::kill(::getpid(), SIGINT);
    });
    const TBatchRun run =
        RunBatch({"--batch", "--quiet", "--jobs", "1", "--repeat", "1000000", "--summary", "s.jsonl", "a.txt", "b.txt"});
    interrupt.join();
    EXPECT_EQ(run.exitCode, 1);
    // The whole summary is parsed as one JSON value, which succeeds only if it holds a single row:
    // a.txt's, marked stopped.
    const nlohmann::json row = nlohmann::json::parse(ReadTextFile("s.jsonl"));
    EXPECT_EQ(row["file"], "a.txt");
    EXPECT_EQ(row["status"], "stopped");
}

}  // namespace

namespace {

// A folder stands for its files ending in .txt in any case. A dangling link
// among them is one row with its reason, and a file that is not a measurement
// file is a row with its message and no output files; the others are fitted.
// A folder stands for its tables as well, and never for the summary a run
// writes into it: a second run over the folder gives the same rows.
TEST(BatchManyFiles, AFolderStandsForItsTablesButNotItsSummary)
{
    TTempFolder folder;
    std::filesystem::create_directory("drawer");
    WriteTextFile("drawer/a.txt", ReadTextFile(std::string(QUEL_EXAMPLES) + "/decay.txt"));
    std::string csv = "t,v\n", tsv = "t\tv\n";
    for (int i = 1; i <= 12; ++i) {
        // For i = 3 the value is 5 + 20e^-1 + 0 ≈ 12.358; the 0.01 (i % 3) term keeps the values
        // off an exact curve.
        const std::string v = std::to_string(5 + 20 * std::exp(-i / 3.0) + 0.01 * (i % 3));
        csv += std::to_string(0.5 * i) + "," + v + "\n";
        tsv += std::to_string(i) + "\t" + v + "\n";
    }
    WriteTextFile("drawer/b.CSV", csv);
    WriteTextFile("drawer/c.tsv", tsv);
    // The second pass finds the first pass's drawer/s.csv inside the folder, and must not take it
    // as a table.
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(RunBatch({"--batch", "--quiet", "--summary", "drawer/s.csv", "drawer"}).exitCode, 0) << run;
        std::vector<std::string> files;
        std::istringstream lines(ReadTextFile("drawer/s.csv"));
        std::string line;
        std::getline(lines, line);  // the header
        while (std::getline(lines, line)) files.push_back(line.substr(0, line.find(',')));
        // Without --x every numeric column is a series of its own.
        EXPECT_EQ(files, (std::vector<std::string>{"drawer/a.txt", "drawer/b.CSV:t", "drawer/b.CSV:v", "drawer/c.tsv:t",
                                                   "drawer/c.tsv:v"}))
            << run;
    }
}

TEST(BatchManyFiles, EveryTxtFileOfAFolderIsARowOfItsOwn)
{
    // The folder holds two fittable files, a text file that is not a measurement file, a dangling
    // link, a folder named old.txt and a .md file. Only the first four give rows.
    TTempFolder folder;
    std::filesystem::create_directory("drawer");
    WriteTextFile("drawer/a.txt", ReadTextFile(std::string(QUEL_EXAMPLES) + "/decay.txt"));
    WriteTextFile("drawer/B.TXT", ReadTextFile(std::string(QUEL_EXAMPLES) + "/decay.txt"));
    WriteTextFile("drawer/README.txt", "Notes on the drawer\n\nAll runs of May.\n");
    std::filesystem::create_symlink("gone.txt", "drawer/dangling.txt");
    std::filesystem::create_directory("drawer/old.txt");
    WriteTextFile("drawer/notes.md", "not a measurement file");
    const TBatchRun run = RunBatch({"--batch", "--quiet", "--json", "--summary", "s.jsonl", "drawer"});
    EXPECT_EQ(run.exitCode, 1);
    std::istringstream lines(ReadTextFile("s.jsonl"));
    std::vector<std::pair<std::string, std::string>> rows;
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::json row = nlohmann::json::parse(line);
        rows.emplace_back(row["file"], row["status"]);
        if (row["status"] != "ok") {
            EXPECT_NE(row["explanation"].get<std::string>(), "") << row["file"];
        }
    }
    // Rows are in byte order, so the upper-case names come before a.txt. The folder old.txt and
    // notes.md have no row.
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::string>>{{"drawer/B.TXT", "ok"},
                                                                      {"drawer/README.txt", "F112"},
                                                                      {"drawer/a.txt", "ok"},
                                                                      {"drawer/dangling.txt", "F101"}}));
    // B.TXT's outputs are named B.curve and B.echo beside it, whatever the extension's case.
    EXPECT_TRUE(std::filesystem::exists("drawer/B.curve"));
    EXPECT_TRUE(std::filesystem::exists("drawer/a.echo"));
    for (const char* name : {"drawer/README.echo", "drawer/README.curve", "drawer/dangling.echo"})
        EXPECT_FALSE(std::filesystem::exists(name)) << name;
}

}  // namespace

namespace {

// Decimal commas on every line: one line on standard error per kind and file,
// every warning still in JSON.
TEST(BatchWarnings, OneKindOnManyLinesIsOneLineOnStandardError)
{
    TTempFolder folder;
    std::string data = "commas\t12\n";
    for (int j = 1; j <= 12; ++j) data += std::to_string(j) + "\t" + std::to_string(40 - j) + ",5\n";
    data.replace(data.find("3\t37,5"), 6, "3\tNA");
    WriteTextFile("commas.txt", data);
    const std::string grouped =
        "quelfit: warning W501: commas.txt, 11 lines (2, 3, 5, 6, 7, 8, 9, 10, 11, 12, …), such as line 2: The "
        "value '39,5' is read as 39; the text after the number is ignored (the decimal separator is a point).\n"
        "quelfit: warning W506: commas.txt, line 4: The value 'NA' is not a number; point 3 is taken as "
        "missing.\n";
    const TBatchRun plain = RunBatch({"--batch", "commas.txt"});
    // Only the prefix is compared, since the search's own warning may follow. Past it, W501 must
    // not appear again.
    EXPECT_EQ(plain.err.substr(0, grouped.size()), grouped);  // the search's own warning may follow
    EXPECT_EQ(plain.err.find("W501", grouped.size()), std::string::npos);
    const nlohmann::json run = nlohmann::json::parse(RunBatch({"--batch", "--json", "commas.txt"}).out);
    int commas = 0;
    // The JSON comparison gives a bool that counts as 0 or 1, so the loop counts the W501
    // warnings: one per line, 11 in all.
    for (const nlohmann::json& warning : run["warnings"]) commas += warning["code"] == "W501";
    EXPECT_EQ(commas, 11);
}

}  // namespace
