// Start on a worker thread, so that the window stays alive during a long fit.
// The run reads and writes a recording window copied from the real one when it
// begins, and the fitter state, which nothing else may touch until the run has
// been collected. Meanwhile the window may read the search's latest progress and
// ask it to stop; once the run has ended it collects the recording and replays
// it, so that the window sees exactly what a run on the window itself shows.
// One worker thread serves every run: starting a thread for each would cost a
// short fit more than the fit itself takes to hand over.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "FitDriver.h"
#include "FitEngine.h"
#include "FitterState.h"
#include "RecordingFitterWindow.h"

class TBackgroundStart {
public:
    TBackgroundStart() = default;
    // A run still going is stopped and waited for.
    ~TBackgroundStart();
    TBackgroundStart(const TBackgroundStart&) = delete;
    TBackgroundStart& operator=(const TBackgroundStart&) = delete;

    // Copies the boxes of `window` and runs Start on the copy with `state` on
    // the worker. `ended` is called on the worker once the run can be
    // collected; a run collected before may have been followed by another by
    // the time the call is acted on. Only one run at a time. `start` is Start
    // itself unless given (Start on a table's series, say). `searchBegins`,
    // when given, is called on the worker when the run's search is about to
    // begin, with what it begins from.
    using TStart = std::function<bool(TFitterWindow&, TFitterState&, TFitObserver*)>;
    using TSearchBegins = std::function<void(const TMeasurementSeries&, const TFitInput&, const TFitEngineState&)>;
    void Begin(TFitterWindow& window, TFitterState& state, std::function<void()> ended, TStart start = nullptr,
               TSearchBegins searchBegins = nullptr);

    // Begun and not yet collected.
    bool Running() const { return running_; }

    // Waits at most `limit` for the run to end; true when it has.
    bool WaitUntilEnded(std::chrono::milliseconds limit);

    // The run has ended and can be collected without waiting.
    bool Ended();

    // The search stops at its next progress report (every 1000 passes).
    void RequestStop() { stop_ = true; }

    // The search's latest report; none before its first.
    std::optional<TFitProgress> LatestProgress() const;

    // Milliseconds since Begin.
    long long ElapsedMs() const;

    // Waits for the run to end and hands over what it did to the window.
    std::unique_ptr<TRecordingFitterWindow> Collect();

private:
    class TObserver : public TRunObserver {
    public:
        explicit TObserver(TBackgroundStart& owner) : owner_(owner) {}
        void OnProgress(const TFitProgress& progress) override;
        bool StopRequested() override { return owner_.stop_; }
        void OnSearchBegins(const TMeasurementSeries& series, const TFitInput& input,
                            const TFitEngineState& engine) override;

    private:
        TBackgroundStart& owner_;
    };

    void Serve();

    std::thread worker_;  // started by the first Begin
    bool running_ = false;
    std::unique_ptr<TRecordingFitterWindow> window_;
    TSearchBegins searchBegins_;  // the running run's
    TObserver observer_{*this};
    std::atomic<bool> stop_{false};
    mutable std::mutex progressMutex_;
    std::optional<TFitProgress> progress_;
    std::chrono::steady_clock::time_point began_;

    // The worker's orders and the run's end, under one lock.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> run_;  // the run ordered and not yet taken up
    bool ended_ = false;
    bool closing_ = false;
};
