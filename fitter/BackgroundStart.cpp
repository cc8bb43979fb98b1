/*
 * Runs one Button1Click on a worker thread against a recording wrapper of the given window. An
 * observer stores the latest progress under progressMutex_ for polling. The end of the run is
 * published through ended_ under endMutex_ and signalled on endSignal_. Collect joins the worker
 * and hands over the recorded window.
 */
#include "BackgroundStart.h"

#include <utility>

#include "RunControl.h"

// The worker uses this object, so it is stopped and joined before the members go away.
TBackgroundStart::~TBackgroundStart()
{
    if (!Running()) return;
    RequestStop();
    worker_.join();
}

void TBackgroundStart::Begin(TFitterWindow& window, TFitterState& state, std::function<void()> ended)
{
    window_ = std::make_unique<TRecordingFitterWindow>(window);
    stop_ = false;
    progress_.reset();
    ended_ = false;
    began_ = std::chrono::steady_clock::now();
    // `state` is captured by reference and must outlive the worker. `ended` runs on the worker
    // thread after waiters have been woken.
    worker_ = std::thread([this, &state, ended = std::move(ended)] {
        Button1Click(*window_, state, &observer_);
        {
            // Setting ended_ under the mutex keeps WaitUntilEnded's predicate from missing it.
            const std::lock_guard<std::mutex> lock(endMutex_);
            ended_ = true;
        }
        endSignal_.notify_all();
        ended();
    });
}

bool TBackgroundStart::WaitUntilEnded(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(endMutex_);
    // Returns true as soon as ended_ is set, or false when the limit passes first.
    return endSignal_.wait_for(lock, limit, [this] { return ended_; });
}

bool TBackgroundStart::Ended()
{
    const std::lock_guard<std::mutex> lock(endMutex_);
    return Running() && ended_;
}

void TBackgroundStart::TObserver::OnProgress(const TFitProgress& progress)
{
    const std::lock_guard<std::mutex> lock(owner_.progressMutex_);
    owner_.progress_ = progress;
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
    // Blocks until the worker finishes, then gives the caller ownership of the recording window.
    worker_.join();
    return std::move(window_);
}
