/*
 * Begin stores a fresh recording window and a run closure under mutex_ and wakes the single
 * worker, which Serve keeps waiting on changed_. The run sets ended_ under the same lock and
 * notifies before calling ended, so WaitUntilEnded, Ended and Collect all learn of the end through
 * that one flag. Progress takes a separate path: the observer copies each report under
 * progressMutex_, and stop_ is an atomic the observer reads at each report. Collect blocks until
 * the run has ended, then hands the recording to the caller.
 */
#include "BackgroundStart.h"

#include <utility>

#include "RunControl.h"

TBackgroundStart::~TBackgroundStart()
{
    // Without a worker no run was ever begun, so there is nothing to stop or join.
    if (!worker_.joinable()) return;
    // The stop request comes first so a running search ends at its next report instead of making
    // join wait out a whole fit.
    RequestStop();
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock so that Serve's wait predicate cannot miss it.
        closing_ = true;
    }
    changed_.notify_all();
    // Serve still takes up a run ordered just before closing_, so this join also waits for that
    // run, which stop_ cuts short.
    worker_.join();
}

void TBackgroundStart::Begin(TFitterWindow& window, TFitterState& state, std::function<void()> ended, TStart start,
                             TSearchBegins searchBegins)
{
    // The copy is made on the caller's thread, so the worker never reads the real window.
    window_ = std::make_unique<TRecordingFitterWindow>(window);
    searchBegins_ = std::move(searchBegins);
    stop_ = false;
    {
        const std::lock_guard<std::mutex> lock(progressMutex_);
        // Otherwise the previous run's last report would show as this run's progress until its
        // first report arrives.
        progress_.reset();
    }
    began_ = std::chrono::steady_clock::now();
    running_ = true;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        ended_ = false;
        // state is captured by reference, so it must stay alive and untouched until Collect.
        run_ = [this, &state, ended = std::move(ended), start = std::move(start)] {
            if (start)
                start(*window_, state, &observer_);
            else
                Button1Click(*window_, state, &observer_);
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                // ended_ is set before ended() is called, so a Collect prompted by that call finds
                // it set and does not wait.
                ended_ = true;
            }
            changed_.notify_all();
            ended();
        };
    }
    changed_.notify_all();
    if (!worker_.joinable()) worker_ = std::thread(&TBackgroundStart::Serve, this);
}

// The worker: takes up each run ordered until the owner goes away; a run
// ordered just before that is still carried out.
void TBackgroundStart::Serve()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // run_ is moved out and cleared while the lock is held, and the lock is dropped around the
        // run, so Ended, WaitUntilEnded and Collect can check ended_ while it runs.
        changed_.wait(lock, [this] { return run_ || closing_; });
        if (!run_) return;
        const std::function<void()> run = std::move(run_);
        run_ = nullptr;
        lock.unlock();
        run();
        lock.lock();
    }
}

bool TBackgroundStart::WaitUntilEnded(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return ended_; });
}

bool TBackgroundStart::Ended()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    // running_ rules out a run already collected, for which ended_ stays true.
    return running_ && ended_;
}

void TBackgroundStart::TObserver::OnProgress(const TFitProgress& progress)
{
    const std::lock_guard<std::mutex> lock(owner_.progressMutex_);
    owner_.progress_ = progress;
}

void TBackgroundStart::TObserver::OnSearchBegins(const TMeasurementSeries& series, const TFitInput& input,
                                                 const TFitEngineState& engine)
{
    if (owner_.searchBegins_) owner_.searchBegins_(series, input, engine);
}

std::optional<TFitProgress> TBackgroundStart::LatestProgress() const
{
    const std::lock_guard<std::mutex> lock(progressMutex_);
    return progress_;
}

long long TBackgroundStart::ElapsedMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now() - began_).count();
}

std::unique_ptr<TRecordingFitterWindow> TBackgroundStart::Collect()
{
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return ended_; });
    }
    running_ = false;
    return std::move(window_);
}
