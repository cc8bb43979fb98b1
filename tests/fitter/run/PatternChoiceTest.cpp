/*
 * Checks how the fitter picks between the Line and Hole patterns, how a series is turned into its
 * other-pattern form, and when a finished Line run suggests trying Hole. PatternRun builds a run
 * outcome from a reached-end flag, a winner and a spread, and ChoosePattern compares two of these.
 * LineRunOn performs one real Start on an example file and keeps the state from before and after
 * the run, so OtherPatternHint can be given the engine memory as it stood before.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "MemoryFitterWindow.h"
#include "PatternChoice.h"
#include "RunControl.h"
#include "TempFolder.h"

namespace {

// Only Winner and Engine.ThreeSN4 are set and the rest of the summary keeps its defaults, so the
// cases below differ in nothing else.
TPatternRun PatternRun(bool reachedEnd, TWinner winner, double spread)
{
    TFitSummary fit;
    fit.Winner = winner;
    fit.Engine.ThreeSN4 = spread;
    return {reachedEnd, fit};
}

TEST(ChoosePattern, ModelThatWinsWithTheSmallerSpread)
{
    const TWinner M = TWinner::Model, L = TWinner::Line;
    // As the cases show, a run that stopped early never counts, and a run whose model wins beats
    // one where the line wins. The smaller spread decides between two model wins, and Line is kept
    // on a tie or when neither run qualifies.
    const struct {
        const char* name;
        TPatternRun line, hole;
        TPattern kept;
    } cases[] = {
        {"only Hole's model wins", PatternRun(true, L, 5), PatternRun(true, M, 0.2), TPattern::Hole},
        {"only Line's model wins", PatternRun(true, M, 0.7), PatternRun(true, L, 0.1), TPattern::Line},
        {"both win, Hole smaller", PatternRun(true, M, 0.7), PatternRun(true, M, 0.2), TPattern::Hole},
        {"both win, Line smaller", PatternRun(true, M, 0.2), PatternRun(true, M, 0.7), TPattern::Line},
        {"tie", PatternRun(true, M, 0.5), PatternRun(true, M, 0.5), TPattern::Line},
        {"the line wins both", PatternRun(true, L, 0.1), PatternRun(true, L, 0.1), TPattern::Line},
        {"Line stopped by a message", PatternRun(false, M, 0.1), PatternRun(true, L, 9), TPattern::Hole},
        {"Hole stopped by a message", PatternRun(true, L, 9), PatternRun(false, M, 0.1), TPattern::Line},
        {"neither reached its end", PatternRun(false, M, 0.1), PatternRun(false, M, 0.05), TPattern::Line},
    };
    for (const auto& c : cases) EXPECT_EQ(ChoosePattern(c.line, c.hole), c.kept) << c.name;
}

TEST(WithOtherPattern, NegatesPresentValuesOnly)
{
    TMeasurementSeries series;
    series.n = 4;
    const double values[] = {MissingValue, MissingValue, 2.5, -1e98, 5e98};
    for (int j = 0; j <= 4; ++j) series.y[j] = values[j];
    const TMeasurementSeries other = WithOtherPattern(series);
    EXPECT_EQ(other.y[1], MissingValue);
    EXPECT_EQ(other.y[2], -2.5);
    EXPECT_EQ(other.y[3], 1e98);   // present once negated
    EXPECT_EQ(other.y[4], -5e98);  // below -1e98: missing under the other pattern
    EXPECT_EQ(other.y[0], -2.5);
    EXPECT_EQ(other.m, 2);
}

// The series, the fit and the engine memory before the run, after one Start
// on an example file with Line.
struct TLineRun {
    TFitterState before, after;
};

TLineRun LineRunOn(const std::string& example)
{
    TTempFolder folder;
    WriteTextFile("data.txt", ReadTextFile(std::string(QUEL_EXAMPLES) + "/" + example));
    TMemoryFitterWindow window;
    window.boxes[TFitterControl::Edit15] = "data.txt";
    TLineRun run;
    // after starts as a copy of the default state, so before stays untouched and holds the state
    // the run began from.
    run.after = run.before;
    EXPECT_TRUE(Button1Click(window, run.after));
    return run;
}

TEST(OtherPatternHint, ARiseFitWithLineHearsOfHole)
{
    const TLineRun rise = LineRunOn("rise.txt");
    ASSERT_EQ(rise.after.LastRun.Fit->Winner, TWinner::Line);
    const std::optional<std::string> hint =
        OtherPatternHint(rise.after.Series, *rise.after.LastRun.Fit, rise.before.Engine);
    ASSERT_TRUE(hint);
    // rfind from position 0 can only match at the start, so this checks the hint's opening words
    // and lets the number that follows vary.
    EXPECT_EQ(hint->rfind("This series rises: with Hole the model fits with 3s(n-4) = ", 0), 0u) << *hint;

    const TLineRun decay = LineRunOn("decay.txt");
    EXPECT_EQ(OtherPatternHint(decay.after.Series, *decay.after.LastRun.Fit, decay.before.Engine), std::nullopt);
}

}  // namespace
