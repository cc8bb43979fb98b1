// After a window run, the other pattern is tried in the background on copies of
// the series and of the engine memory the run began with, so the details can
// say when auto would have kept it. Nothing of the window or of the fitter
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

class TPatternHintJob {
public:
    TPatternHintJob() = default;
    ~TPatternHintJob() { Stop(); }
    TPatternHintJob(const TPatternHintJob&) = delete;
    TPatternHintJob& operator=(const TPatternHintJob&) = delete;

    // Stops any job still going, then tries the other pattern; `done` is
    // called on the job's thread when it has a sentence to tell (never after a
    // stop).
    void Begin(const TMeasurementSeries& series, const TFitSummary& kept, const TFitEngineState& engineBefore,
               std::function<void()> done);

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

    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::optional<std::string> hint_;
};
