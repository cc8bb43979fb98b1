#include "StatusStrip.h"

#include <cmath>

#include "Details.h"
#include "NumberText.h"

namespace {

using Extended = long double;

std::string BestSpreadText(const TFitProgress& progress)
{
    // The engine's best sum stays at 1e99 until a pass records a point.
    if (!(progress.BestSum < 1e99) || progress.ValidCount <= 4) return "-";
    const Extended spread = 3 * std::sqrt(Extended(progress.BestSum) / (progress.ValidCount - 4));
    return RealToGeneralText(static_cast<double>(spread), 6);
}

std::string SecondsText(long long ms)
{
    return RealToFixedText(static_cast<double>(Extended(ms) * 0.001), 15, 1) + " s";
}

}  // namespace

std::string ProgressText(const std::optional<TFitProgress>& progress, long long elapsedMs)
{
    const std::string gap = "   ";
    if (!progress) return "Running..." + gap + SecondsText(elapsedMs);
    const char* phase = progress->Phase == TFitPhase::First ? "Phase 1" : "Phase 2";
    return phase + gap + "Loop " + IntegerToText(progress->LoopCount) + gap + "best 3s " +
           BestSpreadText(*progress) + gap + SecondsText(elapsedMs);
}

std::string NotesHint(const TRunResult& run)
{
    if (!HasNotes(run)) return "";
    const std::size_t warnings = run.Notes.Warnings.size();
    std::string hint;
    if (warnings > 0) hint = IntegerToText(static_cast<long long>(warnings)) + (warnings == 1 ? " warning" : " warnings");
    if (!run.Notes.Stop.Code.empty()) hint += (hint.empty() ? "Message " : ", message ") + run.Notes.Stop.Code;
    if (!run.PatternHint.empty()) hint = run.PatternHint + (hint.empty() ? "" : " (" + hint + ")");
    return hint + " \xE2\x80\x94 Details (Ctrl+D)";
}
