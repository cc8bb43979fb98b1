/*
 * Builds the two texts of the strip under the fitter window. ProgressText joins a running fit's
 * phase, loop count, best 3s and elapsed seconds, and shows only the time before the engine's
 * first report. NotesHint, after a run, puts the other pattern's hint first, then the
 * least-squares summary, then the warning and message counts in brackets, and ends with the
 * details link.
 */
#include "StatusStrip.h"

#include <cmath>

#include "Details.h"
#include "FitDriver.h"
#include "NumberText.h"

namespace {

using Extended = long double;

std::string BestSpreadText(const TFitProgress& progress)
{
    // The engine's best sum stays at 1e99 until a pass records a point.
    if (!(progress.BestSum < 1e99) || progress.ValidCount <= 4) return "-";
    // For example, a best sum of 0.0013 over 12 valid points gives 3 * sqrt(0.0013 / 8), about
    // 0.0382.
    const Extended spread = 3 * std::sqrt(Extended(progress.BestSum) / (progress.ValidCount - 4));
    return RealToGeneralText(static_cast<double>(spread), 6);
}

std::string SecondsText(long long ms)
{
    // Milliseconds to seconds: 2400 ms shows as 2.4 s.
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

std::string LeastSquaresHint(const TRunResult& run)
{
    if (!run.Fit || !run.Fit->Analysis || !run.Fit->Analysis->LeastSquares.Defined) return "";
    const TLeastSquaresFit& ls = run.Fit->Analysis->LeastSquares;
    std::string hint = "Least squares: 3s(n-4) " + RealToGeneralText(*ls.Statistics.Quality.Spread.Value, 6);
    if (ls.LineLimit)
        hint += ", the straight line";
    else if (ls.TimeConstant.Defined())
        hint += ", time constant " + RealToGeneralText(*ls.TimeConstant.Value, 4);
    if (!StoppedShortWhy(*run.Fit).empty()) hint += "; the search stopped short";
    return hint;
}

std::string NotesHint(const TRunResult& run)
{
    const std::string leastSquares = LeastSquaresHint(run);
    if (!HasNotes(run) && leastSquares.empty()) return "";
    const std::size_t warnings = run.Notes.Warnings.size();
    std::string hint;
    if (warnings > 0) hint = IntegerToText(static_cast<long long>(warnings)) + (warnings == 1 ? " warning" : " warnings");
    if (!run.Notes.Stop.Code.empty()) hint += (hint.empty() ? "Message " : ", message ") + run.Notes.Stop.Code;
    // With one warning and a least-squares fit this reads "Least squares: ... (1 warning)". A stop
    // code alone, with no warnings and no fit, reads "Message F101".
    if (!leastSquares.empty()) hint = leastSquares + (hint.empty() ? "" : " (" + hint + ")");
    if (!run.PatternHint.empty()) hint = run.PatternHint + (hint.empty() ? "" : "; " + hint);
    return hint + DetailsLinkText;
}
