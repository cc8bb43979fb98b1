/*
 * Runs the fitter on a memory window for six kinds of data and checks the details text of the last
 * run, using line prefixes that must be present and prefixes that must be absent. It also checks
 * that HasNotes holds exactly when the run left warnings or did not reach its end.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Details.h"
#include "MemoryFitterWindow.h"
#include "RunControl.h"
#include "TempFolder.h"

namespace {

using Lines = std::vector<std::string>;

bool HasLineStartingWith(const Lines& lines, const std::string& start)
{
    // rfind(start, 0) matches only at position 0, so this is a prefix test.
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(start, 0) == 0; });
}

TEST(DetailsLines, WhatEachKindOfRunLeaves)
{
    const struct {
        const char* name;
        std::string data;
        std::vector<const char*> starts;   // lines that must be there
        std::vector<const char*> absent;   // and lines that must not
        // Only the least-squares case turns the search off, through Settings.Search.
        bool search = true;
    } cases[] = {
        {"the model fitted", "", {"The search ended with code 1 after 1530 passes (the report's Loop=).",
                                  "Winner: the exponential model: the model's 3s(n-4) 0.672996 is below the line's "
                                  "3s(n-2) 10.7799 (the smaller spread wins", "Line A + B*x", "Model a + b*x", "  rate d/c = ",
                                  "Line against model: F = ", "Least squares, global over the rate d/c: k = ",
                                  "  profile 95% CI: rate [", "  The search's residual sum lies "}, {"Message"}},
        {"the least-squares fit alone", "", {"The search did not run: it was switched off (--search off).", "Least squares, global over the rate d/c: k = ",
                                             "  Line against model: F = "},
         {"Winner", "Model a + b*x", "  The search's residual sum"}, false},
        {"too few points for least squares", "n\t3\n1\t1\n2\t2\n3\t2\n",
         {"Least squares, global over the rate d/c: no fit ("}, {"Model a + b*x"}},
        {"too few points for the model", "n\t4\n1\t1\n2\t2\n3\t2\n4\t3\n",
         {"The exponential model was not fitted", "Winner: the straight line, the only fit there is.", "Line A + B*x",
          "  A = 0.5  se "}, {"Model a + b*x"}},
        {"a value with text after it", "n\t5\n1\t1\n2\t2,5\n3\t2\n4\t3\n5\t4\n", {"Warning [W501] data.txt, line 3: "}, {}},
        {"stopped by a message", "n\t3\n1\tNA\n2\t5\n3\n", {"Message F123 (\"Low data quality!!\"): "}, {"Winner"}},
    };
    for (const auto& c : cases) {
        TTempFolder folder;
        WriteTextFile("data.txt", c.data.empty() ? ReadTextFile(std::string(QUEL_EXAMPLES) + "/decay.txt") : c.data);
        TMemoryFitterWindow window;
        window.boxes[TFitterControl::Edit15] = "data.txt";
        TFitterState state;
        state.Settings.Search = c.search;
        Button1Click(window, state);
        const Lines lines = DetailsLines(state.LastRun);
        for (const char* start : c.starts) EXPECT_TRUE(HasLineStartingWith(lines, start)) << c.name << ": " << start;
        for (const char* start : c.absent) EXPECT_FALSE(HasLineStartingWith(lines, start)) << c.name << ": " << start;
        // Notes exist when the run left warnings or stopped early, as the message case does.
        EXPECT_EQ(HasNotes(state.LastRun), !state.LastRun.Notes.Warnings.empty() || !state.LastRun.ReachedEnd) << c.name;
    }
}

}  // namespace
