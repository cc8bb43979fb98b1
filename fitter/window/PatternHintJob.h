// The other pattern is tried in the background on copies of the series and of
// the engine memory the run began with, so the details can say when auto would
// have kept it. Where a core is free the try runs beside the run itself, begun
// when the run's search begins, and its sentence is ready about when the run
// ends; otherwise it follows the run. Nothing of the window or of the fitter
// state is touched; a new Start or closing the window stops it.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "FitEngine.h"
#include "FitResult.h"
#include "FitterTypes.h"
#include "PatternChoice.h"

class TPatternHintJob {
public:
    TPatternHintJob() = default;
    ~TPatternHintJob() { Stop(); }
    TPatternHintJob(const TPatternHintJob&) = delete;
    TPatternHintJob& operator=(const TPatternHintJob&) = delete;

    // After a run: stops any job still going, then tries the other pattern;
    // `done` is called on the job's thread when it has a sentence to tell
    // (never after a stop).
    void Begin(const TMeasurementSeries& series, const TFitSummary& kept, const TFitEngineState& engineBefore,
               std::function<void()> done);

    // Beside a run whose search is about to begin (on the run's thread, after
    // a Stop): tries the other pattern on a thread of its own.
    void BeginAlongside(const TMeasurementSeries& series, const TFitInput& input, const TFitEngineState& engineBefore);

    // Whether a try was begun beside the last run.
    bool BegunAlongside();

    // The run begun beside has ended with `kept`: `done` is called, on the
    // job's thread or at once, when the sentence is there (never after a stop).
    void Finish(const TFitSummary& kept, std::function<void()> done);

    // Stops the job and waits for it (a few thousand passes at most).
    void Stop();

    // The sentence of the last job that finished, once; empty otherwise.
    std::optional<std::string> Take();

private:
    class TObserver : public TFitObserver {
    public:
        explicit TObserver(const std::atomic<bool>& stop) : stop_(stop) {}
        void OnProgress(const TFitProgress&) override {}
        bool StopRequested() override { return stop_; }

    private:
        const std::atomic<bool>& stop_;
    };

    // Tells the sentence once both runs are there; under mutex_.
    void TellWhenBothEnded();

    std::mutex threadMutex_;  // the thread is begun on the run's thread, stopped on the window's
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::optional<std::string> hint_;
    bool alongside_ = false;
    std::optional<TPatternRun> other_;  // the try beside the run, once it has ended
    bool otherEnded_ = false;
    std::optional<TFitSummary> kept_;  // the run's, once it has ended
    std::function<void()> done_;
};
