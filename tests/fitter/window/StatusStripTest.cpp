/*
 * Tests the two texts the window's status strip shows. ProgressText turns an optional fit progress
 * and the elapsed milliseconds into the running line, and NotesHint turns a finished run's notes
 * into the clickable hint. The last test gets a real result by running Button1Click on an
 * in-memory window and reading the state's LastRun.
 */
#include <cmath>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "MemoryFitterWindow.h"
#include "RunControl.h"
#include "StatusStrip.h"
#include "TempFolder.h"

namespace {

// Passes is set to the same value as LoopCount, so each case names a single count.
TFitProgress Progress(TFitPhase phase, int loops, double bestSum, int valid)
{
    TFitProgress progress;
    progress.Phase = phase;
    progress.LoopCount = loops;
    progress.Passes = loops;
    progress.BestSum = bestSum;
    progress.ValidCount = valid;
    return progress;
}

TEST(StatusStrip, ProgressText)
{
    struct TCase {
        std::optional<TFitProgress> progress;
        long long ms;
        const char* text;
    };
    // The best spread is 3 * sqrt(BestSum / (ValidCount - 4)); for example 3 * sqrt(36 / 4) = 9.
    // The time is shown in seconds to one decimal, so 61050 ms reads 61.1 s.
    const TCase cases[] = {
        {std::nullopt, 40, "Running...   0.0 s"},
        // 3 * sqrt(0.5 / (500 - 4))
        {Progress(TFitPhase::First, 224000, 0.5, 500), 2249, "Phase 1   Loop 224000   best 3s 0.0952501   2.2 s"},
        {Progress(TFitPhase::AfterRestart, 1000, 36, 8), 61050, "Phase 2   Loop 1000   best 3s 9   61.1 s"},
        // No best point recorded yet, or too few points for a spread.
        {Progress(TFitPhase::First, 1000, 1e99, 500), 100, "Phase 1   Loop 1000   best 3s -   0.1 s"},
        {Progress(TFitPhase::First, 1000, 2, 4), 100, "Phase 1   Loop 1000   best 3s -   0.1 s"},
    };
    for (const TCase& c : cases) EXPECT_EQ(ProgressText(c.progress, c.ms), c.text);
}

// A lone warning reads singular, a second one makes it plural, and an explained message adds its
// code after the count. A message with no warnings starts with a capital letter.
TEST(StatusStrip, NotesHintCountsWarningsAndNamesTheMessage)
{
    TRunResult quiet;
    EXPECT_EQ(NotesHint(quiet), "");

    TRunResult warned;
    warned.Notes.Warn("W506", "data.txt", 3, "A value is missing.");
    EXPECT_EQ(NotesHint(warned), "1 warning \xE2\x80\x94 Details (Ctrl+D)");
    warned.Notes.Warn("W506", "data.txt", 4, "A value is missing.");
    EXPECT_EQ(NotesHint(warned), "2 warnings \xE2\x80\x94 Details (Ctrl+D)");
    warned.Notes.Explain("S401", "Stopped after 1000 passes.", "The fit was stopped.");
    EXPECT_EQ(NotesHint(warned), "2 warnings, message S401 \xE2\x80\x94 Details (Ctrl+D)");

    TRunResult stopped;
    stopped.Notes.Explain("F101", "I can not open an input file.", "No file.");
    EXPECT_EQ(NotesHint(stopped), "Message F101 \xE2\x80\x94 Details (Ctrl+D)");
}

// After a run the strip shows the least-squares answer, and says when the
// search stopped short of it.
TEST(StatusStrip, NotesHintShowsTheLeastSquaresAnswer)
{
    const struct {
        std::string data;
        const char* hint;
    } cases[] = {
        {"", "Least squares: 3s(n-4) 0.672996, time constant 6.163 \xE2\x80\x94 Details (Ctrl+D)"},
        // A growth to 700 with Hole: the search stops at its c limit.
        {"growth", "the search stopped short (1 warning) \xE2\x80\x94 Details (Ctrl+D)"},
    };
    for (const auto& c : cases) {
        TTempFolder folder;
        std::string data = c.data;
        // An empty entry stands for the decay example fitted with Line. "growth" builds 60 rows
        // rising toward 700 with a sine ripple.
        if (data.empty()) {
            data = ReadTextFile(std::string(QUEL_EXAMPLES) + "/decay.txt");
        } else {
            data = "growth\t60\n";
            for (int x = 1; x <= 60; ++x)
                data += std::to_string(x) + "\t" + std::to_string(700 * (1 - std::exp(-x / 12.0)) + 5 * std::sin(1.3 * x)) + "\n";
        }
        WriteTextFile("data.txt", data);
        TMemoryFitterWindow window;
        window.boxes[TFitterControl::Edit15] = "data.txt";
        // Hole is chosen only for the generated growth series.
        window.SetChecked(TFitterControl::RadioButton2, !c.data.empty());
        TFitterState state;
        // Button1Click runs the fit directly on this window and leaves the outcome in
        // state.LastRun, which NotesHint reads.
        ASSERT_TRUE(Button1Click(window, state));
        const std::string hint = NotesHint(state.LastRun);
        // Only containment is checked, since the hint may carry text around the expected part.
        EXPECT_NE(hint.find(c.hint), std::string::npos) << hint;
    }
}

}  // namespace
