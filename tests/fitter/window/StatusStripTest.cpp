#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "StatusStrip.h"

namespace {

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

}  // namespace
