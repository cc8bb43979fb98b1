// Start away from the window: the recording window stands in for the form
// while the run goes on, and the background run can be watched and stopped.
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "BackgroundStart.h"
#include "CurveFile.h"
#include "Loader.h"
#include "LongSeries.h"
#include "MemoryFitterWindow.h"
#include "NumberText.h"
#include "PatternChoice.h"
#include "PatternHintJob.h"
#include "RecordingFitterWindow.h"
#include "RunControl.h"
#include "TempFolder.h"

namespace {

using C = TFitterControl;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

// Every operation on the window as one line, in the order they came.
class TOperationLog : public TMemoryFitterWindow {
public:
    // Each override logs before it forwards to the memory window, so the boxes it keeps can be
    // compared along with the log.
    void WriteBoxText(TFitterControl box, const std::string& text) override
    {
        log.push_back(std::string("box ") + ControlName(box) + " " + text);
        TMemoryFitterWindow::WriteBoxText(box, text);
    }
    void AppendReportLine(const std::string& text) override
    {
        // The time line differs from run to run.
        const bool timeLine = text.size() > 4 && text.compare(text.size() - 4, 4, " sec") == 0;
        // For example "Took 1.25 sec" is logged as "line <time> sec", so two runs compare equal.
        log.push_back("line " + (timeLine ? "<time> sec" : text));
    }
    void ClearReport() override { log.push_back("clear"); }
    void SetStartCaption(const std::string& text) override { log.push_back("caption " + text); }
    // Logged as the message ConversionErrorText builds from the text and kind, followed by the
    // detail.
    void ShowConversionError(const std::string& text, TNumberKind kind, const std::string& detail) override
    {
        log.push_back("conversion box " + ConversionErrorText(text, kind) + " / " + detail);
    }
    void ShowErrorMessage(const std::string& text, const std::string& detail) override
    {
        log.push_back("error box " + text + " / " + detail);
    }

    Lines log;
};

// One window setup: the data file name, any further box texts, and whether Hole (RadioButton2) is
// ticked.
struct TWindowCase {
    const char* name;
    const char* file;  // copied from the examples, or written empty when not one
    std::vector<std::pair<C, std::string>> boxes;
    bool hole;
};

// Edit15 is written first, so a box list that names Edit15 would overwrite the file name; the same
// call on every window makes them all start alike.
void Prepare(TOperationLog& window, const TWindowCase& c)
{
    window.boxes[C::Edit15] = c.file;
    for (const auto& [box, text] : c.boxes) window.boxes[box] = text;
    if (c.hole) window.SetChecked(C::RadioButton2, true);
}

TEST(RecordingFitterWindow, ReplaysARunExactlyAsItHappenedOnTheWindow)
{
    const TWindowCase cases[] = {
        {"a fit writing the Answer boxes", "decay.txt", {}, false},
        {"a fit with Hole", "rise.txt", {{C::Edit5, "7"}}, true},
        {"a file that does not open", "none.txt", {}, false},
        {"a header error in the path box", "empty.txt", {}, false},
        {"a conversion error box", "decay.txt", {{C::Edit3, "1,5"}}, false},
    };
    // Each case runs Button1Click once straight on a window and once through a recording, then
    // replays the recording onto a third window; the replay must match the direct run operation
    // for operation and box for box.
    for (const TWindowCase& c : cases) {
        // A fresh folder per case: the two examples and an empty file are written under the names
        // the cases give, and none.txt is never written.
        TTempFolder folder;
        for (const char* example : {"decay.txt", "rise.txt"})
            WriteTextFile(example, ReadTextFile(std::string(QUEL_EXAMPLES) + "/" + example));
        WriteTextFile("empty.txt", "");

        TOperationLog direct;
        Prepare(direct, c);
        TFitterState directState;
        Button1Click(direct, directState);

        TOperationLog source, target;
        Prepare(source, c);
        Prepare(target, c);
        TRecordingFitterWindow recording(source);
        TFitterState state;
        Button1Click(recording, state);
        // Until Replay, the recording passes nothing on to the target window.
        EXPECT_TRUE(target.log.empty());
        recording.Replay(target);
        EXPECT_EQ(target.log, direct.log) << c.name;
        EXPECT_EQ(target.boxes, direct.boxes) << c.name;
    }
}

// Compares the whole engine memory: the four direction flags, the loop count and the best record
// with its sum.
void ExpectSameEngine(const TFitEngineState& actual, const TFitEngineState& expected)
{
    EXPECT_EQ(actual.UpFirstA, expected.UpFirstA);
    EXPECT_EQ(actual.UpFirstB, expected.UpFirstB);
    EXPECT_EQ(actual.UpFirstC, expected.UpFirstC);
    EXPECT_EQ(actual.UpFirstD, expected.UpFirstD);
    EXPECT_EQ(actual.LoopCount, expected.LoopCount);
    EXPECT_EQ(actual.BestSum, expected.BestSum);
    EXPECT_EQ(actual.BestA, expected.BestA);
    EXPECT_EQ(actual.BestB, expected.BestB);
    EXPECT_EQ(actual.BestC, expected.BestC);
    EXPECT_EQ(actual.BestD, expected.BestD);
}

// Waits for the background search's first progress report.
bool ProgressArrives(const TBackgroundStart& start)
{
    // Polls every millisecond for up to 20 s, returning false on timeout so the caller's ASSERT
    // fails instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!start.LatestProgress()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// The engine is preloaded with distinct values, so any write the stopped run made to it would
// show.
TEST(BackgroundStart, AStoppedFitLeavesTheEngineTheBoxesAndTheCurveFileAlone)
{
    TTempFolder folder;
    WriteLongSeriesFile("long.txt");
    TMemoryFitterWindow window;
    window.boxes[C::Edit15] = "long.txt";
    window.boxes[C::Edit7] = "-54.067559184560";
    TFitterState state;
    // What an earlier run left in the engine's memory.
    state.Engine.UpFirstC = false;
    state.Engine.UpFirstB = true;
    state.Engine.LoopCount = 4014;
    state.Engine.BestSum = 12.5;
    state.Engine.BestA = 1, state.Engine.BestB = 2, state.Engine.BestC = 3, state.Engine.BestD = 4;
    const TFitEngineState before = state.Engine;

    TBackgroundStart start;
    std::promise<void> ended;
    // The callback sets the promise, and the test later checks that it fires once the run ends.
    start.Begin(window, state, [&] { ended.set_value(); });
    EXPECT_TRUE(start.Running());
    ASSERT_TRUE(ProgressArrives(start));
    const TFitProgress first = *start.LatestProgress();
    EXPECT_EQ(first.Phase, TFitPhase::First);
    // 500 present points in the long series; progress is reported every 1000 passes, so Passes is
    // a multiple of 1000.
    EXPECT_EQ(first.ValidCount, 500);
    EXPECT_EQ(first.Passes % 1000, 0);
    EXPECT_LT(first.BestSum, 1e99);
    // A 20 ms wait times out and returns false because the fit is still running.
    EXPECT_FALSE(start.WaitUntilEnded(20ms));
    EXPECT_FALSE(start.Ended());

    start.RequestStop();
    ASSERT_TRUE(start.WaitUntilEnded(10s));
    ASSERT_EQ(ended.get_future().wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(start.Ended());
    // After Collect hands over the recording, the object is neither running nor ended.
    const auto recording = start.Collect();
    EXPECT_FALSE(start.Running());
    EXPECT_FALSE(start.Ended());
    // The window changes only here; the background run wrote only to the recording.
    recording->Replay(window);

    const long long passes = start.LatestProgress()->Passes;
    // The last report line names the passes of the latest progress, the caption goes back to
    // Start, no box is written, Edit7 keeps its text and no curve file exists.
    EXPECT_EQ(window.report.back(), "Stopped after " + IntegerToText(passes) + " passes.");
    EXPECT_EQ(window.captions, (Lines{"Running...", "Start"}));
    EXPECT_TRUE(window.boxWrites.empty());
    EXPECT_EQ(window.boxes[C::Edit7], "-54.067559184560");
    EXPECT_FALSE(std::filesystem::exists(CurveFileName));
    EXPECT_EQ(state.LastRun.Notes.Stop.Code, "S401");
    ExpectSameEngine(state.Engine, before);

    // The same worker takes up the next run, which ends as it would have had
    // the stopped one never been.
    WriteTextFile("decay.txt", ReadTextFile(std::string(QUEL_EXAMPLES) + "/decay.txt"));
    TMemoryFitterWindow next, direct;
    next.boxes[C::Edit15] = direct.boxes[C::Edit15] = "decay.txt";
    // The same object runs a second fit, which is compared with a direct run whose engine starts
    // from the values the stopped run left untouched.
    start.Begin(next, state, [] {});
    start.Collect()->Replay(next);
    TFitterState directState;
    directState.Engine = before;
    Button1Click(direct, directState);
    next.report.pop_back();  // the time lines
    direct.report.pop_back();
    EXPECT_EQ(next.report, direct.report);
    EXPECT_EQ(next.boxes, direct.boxes);
    ExpectSameEngine(state.Engine, directState.Engine);
}

TEST(BackgroundStart, GoingAwayStopsTheFitInsteadOfWaitingForIt)
{
    TTempFolder folder;
    WriteLongSeriesFile("long.txt");
    TMemoryFitterWindow window;
    window.boxes[C::Edit15] = "long.txt";
    TFitterState state;
    const auto began = std::chrono::steady_clock::now();
    {
        // The object goes out of scope while the fit runs, so its destruction must stop the fit,
        // leaving code S401 well within 5 s.
        TBackgroundStart start;
        start.Begin(window, state, [] {});
        ASSERT_TRUE(ProgressArrives(start));
    }
    // The fit itself would take tens of seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
    EXPECT_EQ(state.LastRun.Notes.Stop.Code, "S401");
}

TEST(PatternHintJob, TheTryBesideTheRunTellsWhatATryAfterItTells)
{
    // Begun when the run's search begins, on copies of what it begins from:
    // the run is the same as without it, and the sentence that of a try after
    // the run (one for the rise, none for the fall).
    for (const char* example : {"rise.txt", "decay.txt"}) {
        SCOPED_TRACE(example);
        TTempFolder folder;
        WriteTextFile("data.txt", ReadTextFile(std::string(QUEL_EXAMPLES) + "/" + example));
        TOperationLog alone, beside;
        alone.boxes[C::Edit15] = beside.boxes[C::Edit15] = "data.txt";
        TFitterState aloneState, besideState;
        // A copy taken before the run, so the try after it starts from the engine the run began
        // with.
        const TFitterState before = besideState;
        Button1Click(alone, aloneState);

        TPatternHintJob job;
        TBackgroundStart start;
        // The last argument is called when the search begins with the series, input and engine,
        // and the job begins on them.
        start.Begin(beside, besideState, [] {}, nullptr,
                    [&](const TMeasurementSeries& series, const TFitInput& input, const TFitEngineState& engine) {
                        job.BeginAlongside(series, input, engine);
                    });
        start.Collect()->Replay(beside);
        EXPECT_EQ(beside.log, alone.log);
        ASSERT_TRUE(job.BegunAlongside());

        std::promise<void> told;
        // When a hint exists, the callback must fire within 10 s and Take must give the same text;
        // otherwise Stop returns and the callback never fired.
        job.Finish(*besideState.LastRun.Fit, [&] { told.set_value(); });
        const std::optional<std::string> after =
            OtherPatternHint(besideState.Series, *besideState.LastRun.Fit, before.Engine);
        if (after) {
            ASSERT_EQ(told.get_future().wait_for(10s), std::future_status::ready);
            EXPECT_EQ(job.Take(), after);
        } else {
            job.Stop();  // waits for the try: nothing to tell
            EXPECT_EQ(told.get_future().wait_for(0s), std::future_status::timeout);
        }
        EXPECT_EQ(std::string(example) == "rise.txt", after.has_value());
    }
}

TEST(PatternHintJob, AStoppedTryTellsNothing)
{
    // The long series as Hole loads it: with Line, the other pattern, its fit
    // runs for tens of seconds.
    TMeasurementSeries series;
    series.n = 500;
    // A negated rising curve, y[j] = -(1 + 0.01j + 2.8e-5 j^2); the present points are counted
    // before the job starts.
    for (int j = 1; j <= series.n; ++j) series.y[j] = -(1 + 0.01 * j + 2.8e-5 * j * j);
    CountPresentPoints(series);
    TPatternHintJob job;
    TFitInput input;
    input.PatternSign = -1.0;
    job.BeginAlongside(series, input, TFitEngineState());
    bool told = false;
    TFitSummary kept;
    kept.Input = input;
    // Stop follows Finish at once; it must return within 5 s, with no callback and nothing to
    // take.
    job.Finish(kept, [&] { told = true; });
    const auto began = std::chrono::steady_clock::now();
    job.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
    EXPECT_FALSE(told);
    EXPECT_EQ(job.Take(), std::nullopt);
}

}  // namespace
