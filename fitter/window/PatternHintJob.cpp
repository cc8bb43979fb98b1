#include "PatternHintJob.h"

#include "PatternChoice.h"

void TPatternHintJob::Begin(const TMeasurementSeries& series, const TFitSummary& kept,
                            const TFitEngineState& engineBefore, std::function<void()> done)
{
    Stop();
    stop_ = false;
    thread_ = std::thread([this, series, kept, engineBefore, done = std::move(done)] {
        TObserver observer(stop_);
        const std::optional<std::string> hint = OtherPatternHint(series, kept, engineBefore, &observer);
        if (!hint || stop_) return;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            hint_ = hint;
        }
        done();
    });
}

void TPatternHintJob::Stop()
{
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    const std::lock_guard<std::mutex> lock(mutex_);
    hint_.reset();
}

std::optional<std::string> TPatternHintJob::Take()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    std::optional<std::string> hint = std::move(hint_);
    hint_.reset();
    return hint;
}
