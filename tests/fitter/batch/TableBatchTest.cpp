/*
 * Runs batch mode on delimited tables instead of measurement files. Each test writes CSV or text
 * tables into a fresh temporary folder, calls RunBatch with command-line options, and checks the
 * exit code, standard error, the JSON lines on standard output and the summary file. JsonLines
 * turns each output line into one JSON object, and SummaryRows does the same for a .jsonl summary,
 * so every assertion indexes one object or row per series. The checks cover least-squares values
 * against certified or generated constants, why the search did or did not run, warning codes,
 * series named as file:column, and how a failing table still yields a summary row while later
 * files go on.
 */
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "BatchHarness.h"
#include "TempFolder.h"

namespace {

using nlohmann::json;

// Each line must parse as JSON on its own; json::parse throws on a malformed or empty line, which
// fails the calling test. getline gives no extra empty entry for the final newline, so n printed
// objects give n entries.
std::vector<json> JsonLines(const std::string& text)
{
    std::vector<json> objects;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) objects.push_back(json::parse(line));
    return objects;
}

// Used only for JSON-lines summaries; a .csv summary is read as raw text and searched with
// Mentions instead.
std::vector<json> SummaryRows(const std::string& path)
{
    return JsonLines(ReadTextFile(path));
}

bool Mentions(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// NIST StRD nonlinear regression, Misra1a (lower difficulty): y = b1 (1 -
// exp(-b2 x)), 14 observations, the certified values as published by NIST
// (https://www.itl.nist.gov/div898/strd/nls/data/misra1a.shtml). In this
// model with a = b = 0 held fixed, c = -b1 and d = c * (-b2).
const char* const Misra1a =
    "y,x\n"
    "10.07,77.6\n14.73,114.9\n17.94,141.1\n23.93,190.8\n29.61,239.9\n35.18,289.0\n40.02,332.8\n"
    "44.82,378.4\n50.76,434.8\n55.05,477.3\n61.01,536.8\n66.40,593.1\n75.47,689.1\n81.78,760.0\n";
// With a and b fixed at 0, the fit's c carries -b1 and its d carries b1·b2, following the relation
// given above.
const double Misra1aB1 = 238.94212918;
const double Misra1aB2 = 5.5015643181e-4;

TEST(TableBatch, Misra1aFromACsvReachesTheCertifiedValuesByLeastSquares)
{
    TTempFolder folder;
    WriteTextFile("misra1a.csv", Misra1a);
    // --fix a and --fix b hold those parameters at the values that --a 0 and --b 0 give, leaving
    // only c and d free: Misra1a's two-parameter form.
    const TBatchRun run = RunBatch({"--batch", "--json", "--x", "x", "--fix", "a", "--fix", "b", "--a", "0", "--b",
                                    "0", "--summary", "s.jsonl", "misra1a.csv"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<json> objects = JsonLines(run.out);
    ASSERT_EQ(objects.size(), 1u);
    const json& object = objects[0];
    EXPECT_EQ(object["file"], "misra1a.csv");
    EXPECT_EQ(object["series"], "misra1a.csv:y");
    const json& ls = object["result"]["least_squares"];
    const double c = ls["c"], d = ls["d"];
    EXPECT_EQ(ls["a"], 0.0);
    EXPECT_EQ(ls["b"], 0.0);
    const double tolerance = 1e-6;  // relative, as the certified values are stated to 11 digits
    // Comparing ratios to 1 makes the tolerance relative: b1 is about 239 and b2 about 5.5e-4, so
    // no single absolute tolerance would suit both.
    EXPECT_NEAR(-c / Misra1aB1, 1, tolerance) << c;
    // d / c recovers -b2, so -(d / c) / b2 is 1 at the certified value.
    EXPECT_NEAR(-(d / c) / Misra1aB2, 1, tolerance) << d;
    EXPECT_EQ(ls["points"], 14);

    // x is no point number: the search did not run, and says why.
    EXPECT_TRUE(object["result"]["model"].is_null());
    EXPECT_TRUE(object["result"]["winner"].is_null());
    EXPECT_EQ(object["result"]["reasons"]["model"],
              "the search did not run: the search needs x = 1…n in order; this series has x from 77.6 to 760.0");
    EXPECT_TRUE(object["message"].is_null());

    // The summary's file field holds the series name, not the bare file name. Least-squares values
    // carry an ls_ prefix and equal the JSON output exactly, while the search's own column a stays
    // null because the search did not run.
    const std::vector<json> rows = SummaryRows("s.jsonl");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["file"], "misra1a.csv:y");
    EXPECT_EQ(rows[0]["status"], "ok");
    EXPECT_EQ(rows[0]["ls_c"], c);
    EXPECT_TRUE(rows[0]["a"].is_null());
}

// y = 5 + 0.01 x + 30 (exp(-x/200) - 1) with a small deterministic ripple, at
// x = 0, 0.5, ..., 999.5.
std::string LongTable(bool reversed)
{
    // Makes 2000 rows at x = 0.5·i, so x runs from 0 to 999.5. The sine ripple of amplitude 0.01
    // keeps residuals non-zero without moving the fitted constants far.
    std::vector<std::string> rows;
    for (int i = 0; i < 2000; ++i) {
        const double x = 0.5 * i;
        const double y = 5 + 0.01 * x + 30 * (std::exp(-x / 200) - 1) + 0.01 * std::sin(1.7 * i);
        std::ostringstream row;
        // With 17 significant digits each double survives the trip through text, so the sorted and
        // reversed tables parse to the same numbers.
        row.precision(17);
        row << x << ',' << y << '\n';
        rows.push_back(row.str());
    }
    std::string text = "time,signal\n";
    if (reversed)
        for (auto row = rows.rbegin(); row != rows.rend(); ++row) text += *row;
    else
        for (const std::string& row : rows) text += row;
    return text;
}

TEST(TableBatch, TwoThousandPointsFittedByLeastSquaresInAnyRowOrder)
{
    TTempFolder folder;
    WriteTextFile("sorted.csv", LongTable(false));
    WriteTextFile("reversed.csv", LongTable(true));
    // --x time takes the time column as x and leaves signal as the only y series; a summary name
    // ending in .csv gets CSV text.
    const TBatchRun run = RunBatch({"--batch", "--json", "--x", "time", "--summary", "s.csv", "sorted.csv",
                                    "reversed.csv"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<json> objects = JsonLines(run.out);
    ASSERT_EQ(objects.size(), 2u);
    const json& sorted = objects[0]["result"]["least_squares"];
    EXPECT_EQ(sorted["points"], 2000);
    // The expected values come from LongTable's generator: time constant 200 from exp(-x/200),
    // slope b 0.01 and amplitude c 30. The tolerances leave room for the ripple.
    EXPECT_NEAR(sorted["time_constant"].get<double>(), 200, 0.5);
    EXPECT_NEAR(sorted["b"].get<double>(), 0.01, 1e-4);
    EXPECT_NEAR(sorted["c"].get<double>(), 30, 0.1);
    // 2000 points exceed the search's limit of 500, so only least squares ran; x here is not 1…n
    // either, yet the point count is the reason given.
    EXPECT_EQ(objects[0]["result"]["reasons"]["model"],
              "the search did not run: the search takes at most 500 points; this series has 2000");
    EXPECT_EQ(objects[0]["warnings"], json::array());

    // The same points from the last row to the first: sorted with a warning,
    // and then the very same fit.
    const json& reversed = objects[1]["result"]["least_squares"];
    // Uses exact equality, not a tolerance: once the reversed rows are sorted, the solver sees the
    // same numbers in the same order.
    for (const char* key : {"a", "b", "c", "d", "rss"}) EXPECT_EQ(reversed[key], sorted[key]) << key;
    ASSERT_EQ(objects[1]["warnings"].size(), 1u);
    EXPECT_EQ(objects[1]["warnings"][0]["code"], "W510");
    EXPECT_EQ(objects[1]["warnings"][0]["line"], 3);

    const std::string summary = ReadTextFile("s.csv");
    EXPECT_TRUE(Mentions(summary, "\nsorted.csv:signal,ok,")) << summary;
    EXPECT_TRUE(Mentions(summary, "\nreversed.csv:signal,ok,")) << summary;
}

TEST(TableBatch, ASeriesTheSearchCanTakeRunsItAsTheMeasurementFileDoes)
{
    TTempFolder folder;
    const std::string decay = ReadTextFile(std::string(QUEL_EXAMPLES) + "/decay.txt");
    WriteTextFile("decay.txt", decay);
    // The same values as a one-column table without a header (x is the row
    // number), and negated as a semicolon table with decimal commas.
    std::string plain, negated = "point;drop\n";
    std::istringstream lines(decay);
    std::string line;
    std::getline(lines, line);  // the header line
    while (std::getline(lines, line)) {
        // The text after the first TAB is the value. The point number before it serves only as the
        // negated table's point column.
        const std::string value = line.substr(line.find('\t') + 1);
        plain += value + "\n";
        // A leading minus negates the value as text, and every '.' becomes ',', so the semicolon
        // table carries decimal commas.
        std::string comma = "-" + value;
        for (char& c : comma)
            if (c == '.') c = ',';
        negated += line.substr(0, line.find('\t')) + ";" + comma + "\n";
    }
    WriteTextFile("plain.csv", plain);
    WriteTextFile("negated.csv", negated);

    const TBatchRun file = RunBatch({"--batch", "--json", "--out", "out", "decay.txt"});
    const TBatchRun hole = RunBatch({"--batch", "--json", "--hole", "--out", "out", "decay.txt"});
    // Without --x, the one-column table takes the row number as x, so x is 1…n and the search can
    // run.
    const TBatchRun table = RunBatch({"--batch", "--json", "plain.csv"});
    const TBatchRun negatedTable = RunBatch({"--batch", "--json", "--x", "point", "negated.csv"});
    for (const TBatchRun* run : {&file, &hole, &table, &negatedTable}) EXPECT_EQ(run->exitCode, 0) << run->err;
    const json fileResult = JsonLines(file.out).at(0)["result"];
    const json tableObject = JsonLines(table.out).at(0);
    EXPECT_EQ(tableObject["series"], "plain.csv:1");
    EXPECT_EQ(tableObject["result"]["model"], fileResult["model"]);
    // Whole JSON objects compare equal: the table must give the same model and least-squares
    // values as the measurement-file run, not merely close ones.
    EXPECT_EQ(tableObject["result"]["least_squares"], fileResult["least_squares"]);
    EXPECT_EQ(tableObject["result"]["winner"], "model");
    EXPECT_EQ(tableObject["iret"], 1);
    EXPECT_FALSE(std::filesystem::exists("TESTout.tmp"));  // a table writes no curve file
    EXPECT_FALSE(std::filesystem::exists("TESTout.TXT"));

    // Values at or below 0 go to the search as Hole gives it the file's, and
    // come back in the table's own sign.
    const json holeObject = JsonLines(hole.out).at(0);
    const json& holeModel = holeObject["result"]["model"];
    const json negatedObject = JsonLines(negatedTable.out).at(0);
    EXPECT_EQ(negatedObject["series"], "negated.csv:drop");
    const json& negatedModel = negatedObject["result"]["model"];
    // Each parameter is compared exactly, since both runs hand the search the same values;
    // negating the hole run's result must give the table's.
    for (const char* p : {"a", "b", "c", "d"}) EXPECT_EQ(negatedModel[p].get<double>(), -holeModel[p].get<double>()) << p;
    EXPECT_EQ(negatedModel["loop_count"], holeModel["loop_count"]);
    // Decimal commas found, not announced; then the run's own warnings (the
    // search stops at its c limit on this series under Hole).
    const json& warnings = negatedObject["warnings"];
    // The negated table has exactly one warning more than the hole run. W508 for its decimal
    // commas comes first, then the run's own warnings in the same order.
    ASSERT_EQ(warnings.size(), holeObject["warnings"].size() + 1) << warnings;
    EXPECT_EQ(warnings[0]["code"], "W508");
    EXPECT_EQ(warnings[1]["code"], holeObject["warnings"][0]["code"]);
}

TEST(TableBatch, TheUsersExportEverySeriesNamedByFileAndColumn)
{
    // Time in seconds, semicolons, decimal commas, a channel that drifts
    // below zero, 600 points: each y column its own series.
    TTempFolder folder;
    std::string text = "Zeit [s];Signal [mV];Drift [mV]\r\n";
    for (int i = 0; i < 600; ++i) {
        const double t = 6.0 * i;
        // The signal decays toward 12 with time constant 900. The drift falls with slope -0.002
        // plus a 3-unit step of time constant 400, so it goes below zero; both carry a small
        // ripple.
        const double signal = 12 + 40 * std::exp(-t / 900) + 0.05 * std::sin(0.9 * i);
        const double drift = -0.002 * t + 3 * (std::exp(-t / 400) - 1) + 0.01 * std::cos(1.3 * i);
        std::ostringstream row;
        row.precision(10);
        row << t << ';' << signal << ';' << drift << "\r\n";
        std::string line = row.str();
        for (char& c : line)
            if (c == '.') c = ',';
        text += line;
    }
    WriteTextFile("export.csv", text);
    const TBatchRun run = RunBatch({"--batch", "--json", "--x", "Zeit [s]", "--summary", "s.jsonl", "export.csv"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<json> objects = JsonLines(run.out);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]["series"], "export.csv:Signal [mV]");
    EXPECT_EQ(objects[1]["series"], "export.csv:Drift [mV]");
    EXPECT_NEAR(objects[0]["result"]["least_squares"]["time_constant"].get<double>(), 900, 5);
    EXPECT_NEAR(objects[1]["result"]["least_squares"]["time_constant"].get<double>(), 400, 5);
    EXPECT_NEAR(objects[1]["result"]["least_squares"]["b"].get<double>(), -0.002, 1e-4);
    EXPECT_EQ(objects[1]["warnings"][0]["code"], "W508");
    const std::vector<json> rows = SummaryRows("s.jsonl");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["file"], "export.csv:Signal [mV]");
    EXPECT_EQ(rows[1]["file"], "export.csv:Drift [mV]");
    // Each row counts one warning; for the drift it is the W508 checked above, so its values below
    // zero add none of their own.
    for (const json& row : rows) {
        EXPECT_EQ(row["status"], "ok");
        EXPECT_EQ(row["warnings"], 1);
    }
}

TEST(TableBatch, EachYOptionNamesOneColumnAndLeavesTheFilesAlone)
{
    TTempFolder folder;
    WriteTextFile("three.txt", "t v w u\n1 5 9 2\n2 4 8 3\n3 3.5 7.5 3.5\n4 3.3 7.3 3.7\n5 3.2 7.2 3.8\n");
    // Each --y selects one column, and only the selected columns become series; t and u give none.
    const TBatchRun run = RunBatch({"--batch", "--json", "--y", "w", "--y", "v", "three.txt"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<json> objects = JsonLines(run.out);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]["series"], "three.txt:w");  // in the order asked for
    EXPECT_EQ(objects[1]["series"], "three.txt:v");
    // x is the row number, 1 ... 5, so the search ran.
    EXPECT_TRUE(objects[0]["result"]["model"].is_object());
}

TEST(TableBatch, ABadTableIsOneRowWithItsLineAndColumnAndTheOthersGoOn)
{
    TTempFolder folder;
    WriteTextFile("good.csv", "t,v\n0,5\n1,4\n2,3.5\n3,3.3\n4,3.2\n5,3.15\n");
    WriteTextFile("short.csv", "t,v\n0,5\n1\n");
    WriteTextFile("grouped.csv", "t;v\n0;1.234,5\n");
    const TBatchRun run = RunBatch({"--batch", "--x", "t", "--summary", "s.jsonl", "short.csv", "good.csv",
                                    "grouped.csv"});
    // Exit code 1 with two files failed, while good.csv between them is still fitted and reported.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(Mentions(run.err, "quelfit: F141: short.csv, line 3: the row has 1 field where the table has 2; "
                                  "column 2 (v) is missing"))
        << run.err;
    EXPECT_TRUE(Mentions(run.err, "quelfit: F141: grouped.csv, line 2, column 2 (v): '1.234,5' has a thousands "
                                  "separator"))
        << run.err;
    EXPECT_FALSE(Mentions(run.out, "short.csv")) << run.out;
    EXPECT_TRUE(Mentions(run.out, "==> good.csv:v <==\nThe search did not run: the search needs x = 1…n in order; "
                                  "this series has x from 0.0 to 5.0.\n"))
        << run.out;
    const std::vector<json> rows = SummaryRows("s.jsonl");
    // One row per input, in argument order. A failed file's row carries its bare name, with the
    // error code as its status and null least-squares columns.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["file"], "short.csv");
    EXPECT_EQ(rows[0]["status"], "F141");
    EXPECT_TRUE(Mentions(rows[0]["explanation"], "line 3"));
    EXPECT_TRUE(rows[0]["ls_a"].is_null());
    EXPECT_EQ(rows[1]["file"], "good.csv:v");
    EXPECT_EQ(rows[1]["status"], "ok");
    EXPECT_EQ(rows[2]["status"], "F141");

    const TBatchRun json = RunBatch({"--batch", "--json", "--x", "t", "short.csv"});
    EXPECT_EQ(json.exitCode, 1);
    const nlohmann::json object = JsonLines(json.out).at(0);
    EXPECT_EQ(object["file"], "short.csv");
    EXPECT_TRUE(object["result"].is_null());
    EXPECT_EQ(object["message"]["code"], "F141");
}

TEST(TableBatch, AValueReadOnlyInPartNeverLeavesARowOk)
{
    TTempFolder folder;
    // Writes a comma over the character at offset 13 of the example, so one value is read only up
    // to the comma; W501 on standard error reports this.
    WriteTextFile("comma.txt", ReadTextFile(std::string(QUEL_EXAMPLES) + "/decay.txt").replace(13, 1, ","));
    WriteTextFile("clean.txt", ReadTextFile(std::string(QUEL_EXAMPLES) + "/decay.txt"));
    const TBatchRun run = RunBatch({"--batch", "--summary", "s.jsonl", "comma.txt", "clean.txt"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Mentions(run.err, "W501")) << run.err;
    const std::vector<json> rows = SummaryRows("s.jsonl");
    ASSERT_EQ(rows.size(), 2u);
    // A W501 warning makes the status "warnings" rather than "ok", though the exit code stays 0;
    // the untouched copy stays "ok".
    EXPECT_EQ(rows[0]["status"], "warnings");
    EXPECT_EQ(rows[1]["status"], "ok");
}

}  // namespace
