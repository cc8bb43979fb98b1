/*
 * Tests how a finished fit is judged and reported, how start values are derived, and whole Start
 * runs. FitAfterEngine fills a TFitSummary as the engine would leave it, against one fixed
 * straight line, then calls the library's two-argument Judge and SetShownParameters. The local
 * Judge overload wraps this and collects the report lines and Answer box texts for exact
 * comparison. The later tests drive Button1Click on a TMemoryFitterWindow with an example or
 * inline file in a temporary folder. They check the report, message boxes, captions, Answer boxes,
 * run state and curve file.
 */
#include <array>
#include <cmath>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CurveFile.h"
#include "FitDriver.h"
#include "MemoryFitterWindow.h"
#include "NumberText.h"
#include "RunControl.h"
#include "TempFolder.h"

namespace {

using C = TFitterControl;
using Lines = std::vector<std::string>;
// Frames the report's blocks; most expected layouts start or end with it.
const std::string Sep = "------------------------------------------------";

using Answers = std::optional<std::array<std::string, 4>>;
// The Answer box texts when the line wins or the model cannot run: all four NA.
const Answers NAs = std::array<std::string, 4>{"NA", "NA", "NA", "NA"};

// A fit as the engine leaves it against the line of 1, 2, 2, 3, judged.
TFitSummary FitAfterEngine(double s, double a, double b, double c, double d, double threeSN4, int iRet, int m = 10)
{
    TFitSummary fit;
    fit.Input.PatternSign = s;
    // n, m and ValidCount share one value, printed as Data; m defaults to 10.
    fit.n = fit.m = fit.ValidCount = m;
    fit.Line = {0.5, 0.6, 0.19999999999999998, 0.9486832980505138};
    TFitOutcome& e = fit.Engine;
    e.ReturnCode = iRet;
    e.a = a, e.b = b, e.c = c, e.d = d;
    e.ThreeSN4 = threeSN4;
    e.LoopCount = 77;
    // The winner must be set before SetShownParameters, because the shown a…d follow it: the
    // line's a and b with c = 1 and d = 0 when the line wins.
    fit.Winner = Judge(fit.Line, e);
    SetShownParameters(fit);
    return fit;
}

struct TReport {
    Lines lines;
    Answers answers;  // Edit5 ... Edit8, or none when they keep their texts
    TFitSummary fit;
};

// Overloads the library's Judge by arity. It returns the report, the Answer texts and the judged
// summary together.
TReport Judge(double s, double a, double b, double c, double d, double threeSN4, int iRet, int m = 10)
{
    const TFitSummary fit = FitAfterEngine(s, a, b, c, d, threeSN4, iRet, m);
    return {ReportLines(fit), AnswerTexts(fit), fit};
}

TEST(ReportJudgement, StraightLineOutcome)
{
    const Lines expected = {"",
                            "I think linear Fitting is better.",
                            Sep,
                            " a= \t0.500000000000",
                            " b= \t0.600000000000",
                            "",
                            "3s(n-2)=\t0.948683298051",
                            "",
                            "If you use an exp-fitting model...",
                            "3s(n-4)=\t1.200000000000",
                            " Data=\t10",
                            "",
                            "Loop=\t77",
                            Sep};
    // A worse model, a tie, and a code 8 or 4 that the line's win leaves unreported.
    for (int iRet : {FitConverged, FitCLimit, FitLoopLimit}) {
        // ThreeSN4 1.2 lies above the line's 0.9487, so the line wins whatever the engine's return
        // code.
        TReport report = Judge(1, 3, 4, 5, 6, 1.2, iRet);
        EXPECT_EQ(report.lines, expected);
        EXPECT_EQ(report.answers, NAs);
        EXPECT_EQ(report.fit.Winner, TWinner::Line);
        EXPECT_EQ(report.fit.a, 0.5);
        EXPECT_EQ(report.fit.b, 0.6);
        EXPECT_EQ(report.fit.c, 1.0);
        EXPECT_EQ(report.fit.d, 0.0);
    }
    // Equal spreads go to the line.
    TReport tie = Judge(1, 3, 4, 5, 6, 0.9486832980505138, FitConverged);
    EXPECT_EQ(tie.lines[1], "I think linear Fitting is better.");

    // Under Hole the line's a and b are shown negated; the spread is not.
    TReport hole = Judge(-1, 3, 4, 5, 6, 1.2, FitConverged);
    EXPECT_EQ(hole.lines[3], " a= \t-0.500000000000");
    EXPECT_EQ(hole.lines[4], " b= \t-0.600000000000");
    EXPECT_EQ(hole.lines[6], "3s(n-2)=\t0.948683298051");
}

TEST(ReportJudgement, ModelOutcomeUnderLineAndHole)
{
    // ThreeSN4 0.5 lies below the line's spread, so the model wins. Its block comes first,
    // followed by the line as an alternative.
    TReport line = Judge(1, 1.5, -0.25, 2, 0.125, 0.5, FitConverged);
    EXPECT_EQ(line.lines, (Lines{Sep,
                                 " a=\t1.500000000000",
                                 " b=\t-0.250000000000",
                                 " c=\t2.000000000000",
                                 " d=\t0.125000000000",
                                 "",
                                 " 3s(n-4)= 0.5",
                                 " Data=\t10",
                                 "",
                                 "Loop=\t77",
                                 "",
                                 "If you use a linear fitting model...",
                                 " A=\t0.500000000000",
                                 " B=\t0.600000000000",
                                 "3s(n-2)=\t0.948683298051",
                                 "",
                                 "3s(n-4)=\t0.500000000000",
                                 Sep}));
    EXPECT_EQ(line.answers, (Answers{{"1.500000000000", "-0.250000000000", "2.000000000000", "0.125000000000"}}));

    TReport hole = Judge(-1, 1.5, -0.25, 2, 0.125, 0.5, FitConverged);
    EXPECT_EQ(hole.answers, (Answers{{"-1.500000000000", "0.250000000000", "-2.000000000000", "-0.125000000000"}}));
    EXPECT_EQ(hole.lines[1], " a=\t-1.500000000000");
    EXPECT_EQ(hole.lines[12], " A=\t-0.500000000000");
    EXPECT_EQ(hole.lines[6], " 3s(n-4)= 0.5");
    // 16 significant digits in the report, 15 in the Answer boxes.
    TReport digits = Judge(1, 1234.5678901234567, 0, 2, 0.125, 0.5, FitConverged);
    EXPECT_EQ(digits.lines[1], " a=\t1234.567890123457");
    EXPECT_EQ((*digits.answers)[0], "1234.567890123460");
}

TEST(ReportJudgement, UnfinishedSearchThatStillWins)
{
    const Lines best = {" a=\t1.500000000000", " b=\t-0.250000000000", " c=\t250.000000000000",
                        " d=\t0.125000000000", "", " 3s(n-4)= 0.5"};
    struct TCase {
        int iRet;
        const char* first;
    };
    for (TCase c : {TCase{FitCLimit, " C の値が  200 を超えました。収束しませんでした。"},
                    TCase{FitLoopLimit,
                          " ループの回数が  2,000,000 回を超えました。収束しませんでした。"}}) {
        // c = 250 with a c-limit or loop-limit code: the model still wins on its spread, and the
        // report opens with the stop message and the best values found.
        TReport report = Judge(1, 1.5, -0.25, 250, 0.125, 0.5, c.iRet);
        Lines expected = {Sep, c.first, " 検索範囲のベストな組み合わせは以下のとおり。"};
        expected.insert(expected.end(), best.begin(), best.end());
        ASSERT_GE(report.lines.size(), expected.size());
        EXPECT_EQ(Lines(report.lines.begin(), report.lines.begin() + expected.size()), expected);
        // Data, a blank, Loop and a blank follow the six best-value lines, so the linear block's
        // heading sits four lines further on.
        EXPECT_EQ(report.lines[expected.size() + 4], "If you use a linear fitting model...");
        EXPECT_EQ(report.answers, std::nullopt);  // the Answer boxes keep their texts
    }
}

TEST(ReportJudgement, TinyDShowsCAsOneAndDropsTheLinearBlock)
{
    // A d of at most 1e-12 in size shows c as 1 in both report and box. The report then drops the
    // linear block and the closing 3s(n-4) line: 11 lines in place of 18.
    for (double d : {1e-13, -1e-12, 0.0}) {
        TReport line = Judge(1, 1.5, 0, 40, d, 0.5, FitConverged);
        EXPECT_EQ(line.fit.c, 1.0);
        EXPECT_EQ((*line.answers)[2], "1.000000000000");
        EXPECT_EQ(line.lines.size(), 11u) << d;  // no linear block, no 3s(n-4) line
        EXPECT_EQ(line.lines[10], Sep);
    }
    EXPECT_EQ((*Judge(-1, 1.5, 0, 40, 1e-13, 0.5, FitConverged).answers)[2], "-1.000000000000");
    // 1.1e-12 is above that limit, so c stays 40.
    EXPECT_EQ(Judge(1, 1.5, 0, 40, 1.1e-12, 0.5, FitConverged).fit.c, 40);
    EXPECT_EQ(Judge(1, 1.5, 0, 40, 1e-13, 0.5, FitCLimit).fit.c, 40);  // only a finished search resets c
}

TEST(ReportJudgement, SpreadThatIsNotANumberGoesToTheModel)
{
    const double nan = -std::nan("");  // the floating-point unit's default NaN
    // A NaN spread goes to the model and is printed as -NAN; m = 3 prints as Data 3.
    TReport report = Judge(1, 1.5, -0.25, 2, 0.125, nan, FitConverged, 3);
    EXPECT_EQ(report.lines[0], Sep);
    EXPECT_EQ(report.lines[6], " 3s(n-4)= -NAN");
    EXPECT_EQ(report.lines[7], " Data=\t3");
    EXPECT_EQ(report.lines[11], "If you use a linear fitting model...");
    EXPECT_EQ(report.lines.size(), 17u);  // m = 3: no closing "3s(n-4)=" line
    EXPECT_EQ(report.lines.back(), Sep);
}

TEST(DeriveStartValues, RulesForEachParameter)
{
    const double M = MissingValue;
    struct TCase {
        const char* name;
        std::vector<double> y;
        double a;
    };
    // With y1 and y2 present, a is 11.1; with only two of the first three present, a is 11.2. When
    // none of the first three is present, a is the first present value less its point number times
    // the line's slope: 20 − 4·2 = 12 for point 4. Exactly -1e98 still counts as present.
    const TCase cases[] = {
        {"y1 and y2", {10, 9, 8, 7}, 11.1},
        {"y1 and y3", {10, M, 8, 7}, 11.2},
        {"y2 and y3", {M, 9, 8, 7}, 11.2},
        {"first present point", {M, M, M, 20, 22}, 20 - 4 * 2.0},
        {"exactly -1e98 is taken here", {M, M, M, -1e98, 22}, -1e98 - 4 * 2.0},
    };
    for (const TCase& c : cases) {
        TMeasurementSeries series;
        series.n = static_cast<int>(c.y.size());
        for (int j = 1; j <= series.n; ++j) series.y[j] = c.y[j - 1];
        TLinearResult line{0, 2, 0, 0};
        bool fixed[4] = {false, false, false, false};
        // Initial values reach the start only for fixed parameters. Free ones use the derived a, b
        // = 0, c = 1 and the line's slope as d.
        const double initial[4] = {99, 3, 4, 98};
        TFitStart start = DeriveStartValues(series, line, fixed, initial);
        EXPECT_EQ(start.a, c.a) << c.name;
        EXPECT_EQ(start.b, 0.0);
        EXPECT_EQ(start.c, 1.0);
        EXPECT_EQ(start.d, 2.0);  // the line's slope
        EXPECT_FALSE(start.FixedA || start.FixedB || start.FixedC || start.FixedD);

        fixed[0] = fixed[1] = fixed[2] = fixed[3] = true;
        start = DeriveStartValues(series, line, fixed, initial);
        EXPECT_EQ(start.a, 99);
        EXPECT_EQ(start.b, 3);
        EXPECT_EQ(start.c, 4);
        EXPECT_EQ(start.d, 98);
        EXPECT_TRUE(start.FixedA && start.FixedB && start.FixedC && start.FixedD);
    }
}

}  // namespace

namespace {

struct TStart {
    bool reachedEnd;
    TMemoryFitterWindow window;
    TFitterState state;
    std::string curveFile;
};

// One Start on a copy of an example file, in a fresh folder.
TStart StartOn(const std::string& example, bool hole = false, const char* edit3 = "1")
{
    TTempFolder folder;
    WriteTextFile("data.txt", ReadTextFile(std::string(QUEL_EXAMPLES) + "/" + example));
    TStart start;
    start.window.boxes[C::Edit15] = "data.txt";
    start.window.boxes[C::Edit3] = edit3;
    start.window.SetChecked(C::RadioButton2, hole);
    start.reachedEnd = Button1Click(start.window, start.state);
    start.curveFile = ReadTextFile(CurveFileName);
    return start;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(FitAndReport, WholeRunEndsWithTheTimeAndTheCurveFile)
{
    TStart start = StartOn("decay.txt");
    ASSERT_TRUE(start.reachedEnd);
    const Lines& report = start.window.report;
    ASSERT_GE(report.size(), 3u);
    EXPECT_EQ(report[0], Sep);  // the model wins on a decaying series
    EXPECT_EQ(report[report.size() - 2], Sep);
    // The last report line is the elapsed time in seconds, with three decimals.
    EXPECT_TRUE(std::regex_match(report.back(), std::regex("[0-9]+\\.[0-9]{3} sec")));
    ASSERT_TRUE(start.state.LastRun.Fit);
    EXPECT_EQ(start.state.LastRun.Fit->Engine.ReturnCode, FitConverged);
    EXPECT_NE(start.window.boxes[C::Edit5], "NA");

    // The curve file: count, row 0 with the first value and a, then the model.
    const Lines rows = SplitLines(start.curveFile);
    // 32 rows: the count 30, row 0, and one row for each of the 30 points.
    ASSERT_EQ(rows.size(), 32u);
    EXPECT_EQ(rows[0], "30");
    EXPECT_EQ(rows[1], "0\t37.239000\t" + FormatLf(start.state.LastRun.Fit->a));
    EXPECT_EQ(rows[2].substr(0, 12), "1\t37.239000\t");
}

TEST(FitAndReport, HoleReportsAndWritesInTheFileSign)
{
    TStart start = StartOn("rise.txt", true);
    ASSERT_TRUE(start.reachedEnd);
    const TFitSummary& p = *start.state.LastRun.Fit;
    EXPECT_GT(p.c, 0);  // fitted to the negated values, which fall to a plateau
    // Edit7 shows c in the file's sign, with 15 significant digits and 12 decimals.
    EXPECT_EQ(start.window.boxes[C::Edit7], RealToFixedText(-p.c, 15, 12));
    const Lines rows = SplitLines(start.curveFile);
    EXPECT_EQ(rows[1], "0\t26.160000\t" + FormatLf(-p.a));
    EXPECT_EQ(rows[13].substr(0, 4), "12\t9");  // the missing point 12 as +1e99
}

TEST(FitAndReport, TooFewPointsForTheModelReportTheLine)
{
    // Four parameters need five points: with fewer the engine does not run,
    // the line's outcome is reported with one line in place of the model's,
    // and the curve file holds the line. Two points leave the line itself
    // without a spread.
    const std::string model4 = "The exponential model needs at least five points; 4 take part.";
    // In the second case, the loader reports point 2's NA and point 5 has no value, so 3 points
    // take part.
    struct TCase {
        const char* data;
        Lines report;  // without the time line
        const char* row1;
    } cases[] = {
        {"n\t4\n1\t1\n2\t2\n3\t2\n4\t3\n",
         {"", "I think linear Fitting is better.", Sep, " a= \t0.500000000000", " b= \t0.600000000000", "",
          "3s(n-2)=\t0.948683298051", "", model4, " Data=\t4", Sep},
         "1\t1.000000\t1.100000"},
        {"n\t5\n1\t1\n2\tNA\n3\t5\n4\t7\n5\n",
         {"j= 2  data=0", "", "I think linear Fitting is better.", Sep, " a= \t-1.000000000000",
          " b= \t2.000000000000", "", "3s(n-2)=\t0.000000000000", "",
          "The exponential model needs at least five points; 3 take part.", " Data=\t3", Sep},
         "1\t1.000000\t1.000000"},
        {"n\t2\n1\t1\n2\t3\n",
         {"Only two points take part: the line through them has no spread, and the exponential model needs at "
          "least five points."},
         "1\t1.000000\t1.000000"},
    };
    // The third field of the second curve row is the line at x = 1. In the first case it is 0.5 +
    // 0.6 = 1.1. It is −1 + 2 = 1 for the line through (1,1), (3,5) and (4,7), which fits exactly
    // and so has spread 0. It is 1 again for the line through (1,1) and (2,3).
    for (const TCase& c : cases) {
        TTempFolder folder;
        WriteTextFile("data.txt", c.data);
        TMemoryFitterWindow window;
        window.boxes[C::Edit15] = "data.txt";
        TFitterState state;
        EXPECT_TRUE(Button1Click(window, state)) << c.data;
        ASSERT_FALSE(window.report.empty());
        EXPECT_TRUE(std::regex_match(window.report.back(), std::regex("[0-9]+\\.[0-9]{3} sec")));
        EXPECT_EQ(Lines(window.report.begin(), window.report.end() - 1), c.report);
        EXPECT_TRUE(window.messageBoxes.empty());
        for (C answer : {C::Edit5, C::Edit6, C::Edit7, C::Edit8}) EXPECT_EQ(window.boxes[answer], "NA");
        // The engine is never entered, and the summary records the model as having too few points.
        EXPECT_FALSE(state.LastRun.EngineEntered);
        ASSERT_TRUE(state.LastRun.Fit);
        EXPECT_EQ(state.LastRun.Fit->Model, TModelStatus::TooFewPoints);
        EXPECT_EQ(SplitLines(ReadTextFile(CurveFileName))[2], c.row1);
    }
}

TEST(FitAndReport, InitialNumberThatIsNotANumberStopsBeforeTheReport)
{
    // "abc" in Edit3 stops the run with E202 before any report is made. The user gets a message
    // box and its detail, and the Start caption is restored.
    TStart start = StartOn("straight.txt", false, "abc");
    EXPECT_FALSE(start.reachedEnd);
    EXPECT_TRUE(start.window.report.empty());
    EXPECT_EQ(start.window.messageBoxes, Lines{"'abc' は浮動小数点数ではありません"});
    EXPECT_EQ(start.window.messageDetails,
              Lines{"Edit3, the Initial Number of c, holds 'abc', which is not a number; it must hold one, such as 1 "
                    "or -0.1, whether its parameter is fixed or free."});
    EXPECT_EQ(start.state.LastRun.Notes.Stop.Code, "E202");
    EXPECT_EQ(start.window.captions, (Lines{"Running...", "Start"}));
    EXPECT_FALSE(start.state.LastRun.EngineEntered);
    EXPECT_EQ(start.curveFile, "");  // no curve file in that run's folder
}

}  // namespace
