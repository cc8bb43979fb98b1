/*
 * One background try of the other pattern runs at a time on thread_, begun in one of two ways.
 * Begin follows a finished run and tells as soon as its own sentence is ready. BeginAlongside runs
 * during a run, and its result waits in other_ until Finish brings the run's kept summary and
 * callback. TellWhenBothEnded joins these two halves under mutex_, whichever arrives last, and
 * leaves the sentence in hint_ for Take. Stop raises stop_, joins the thread and clears every
 * field, so each try starts from nothing.
 */
#include "PatternHintJob.h"

void TPatternHintJob::Begin(const TMeasurementSeries& series, const TFitSummary& kept,
                            const TFitEngineState& engineBefore, std::function<void()> done)
{
    // Stop takes threadMutex_ itself, so it must run before the lock below.
    Stop();
    const std::lock_guard<std::mutex> threadLock(threadMutex_);
    stop_ = false;
    // series, kept and engineBefore are copied into the thread, so the caller's objects need not
    // outlive the try.
    thread_ = std::thread([this, series, kept, engineBefore, done = std::move(done)] {
        TObserver observer(stop_);
        const std::optional<std::string> hint = OtherPatternHint(series, kept, engineBefore, &observer);
        // A stop that comes after the try has finished still drops its sentence.
        if (!hint || stop_) return;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            hint_ = hint;
        }
        done();
    });
}

void TPatternHintJob::BeginAlongside(const TMeasurementSeries& series, const TFitInput& input,
                                     const TFitEngineState& engineBefore)
{
    const std::lock_guard<std::mutex> threadLock(threadMutex_);
    // A try already begun, after a run or beside one, is left alone: thread_ stays joinable until
    // Stop joins it.
    if (thread_.joinable()) return;  // one try per run
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        alongside_ = true;
    }
    stop_ = false;
    thread_ = std::thread([this, series, input, engineBefore] {
        TObserver observer(stop_);
        const std::optional<TPatternRun> other = OtherPatternRun(series, input, engineBefore, &observer);
        const std::lock_guard<std::mutex> lock(mutex_);
        other_ = other;
        otherEnded_ = true;
        TellWhenBothEnded();
    });
}

bool TPatternHintJob::BegunAlongside()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return alongside_;
}

void TPatternHintJob::Finish(const TFitSummary& kept, std::function<void()> done)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    kept_ = kept;
    done_ = std::move(done);
    TellWhenBothEnded();
}

void TPatternHintJob::TellWhenBothEnded()
{
    // Whichever comes second, the try's end or Finish, gets past this check. The first returns
    // with only its half stored.
    if (!otherEnded_ || !kept_ || !done_ || stop_) return;
    const std::optional<std::string> hint = other_ ? OtherPatternSentence(*kept_, *other_) : std::nullopt;
    const std::function<void()> done = std::move(done_);
    // Cleared before telling, so a later call cannot tell the same sentence twice.
    done_ = nullptr;
    if (!hint) return;
    hint_ = hint;
    done();
}

void TPatternHintJob::Stop()
{
    stop_ = true;
    const std::lock_guard<std::mutex> threadLock(threadMutex_);
    stop_ = true;  // a try begun meanwhile stops too
    if (thread_.joinable()) thread_.join();
    const std::lock_guard<std::mutex> lock(mutex_);
    hint_.reset();
    alongside_ = otherEnded_ = false;
    other_.reset();
    kept_.reset();
    done_ = nullptr;
}

std::optional<std::string> TPatternHintJob::Take()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    // Moved out and reset, so a second Take returns empty.
    std::optional<std::string> hint = std::move(hint_);
    hint_.reset();
    return hint;
}
