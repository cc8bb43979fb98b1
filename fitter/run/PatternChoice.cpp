/*
 * Chooses between the Line and Hole patterns. It fits the kept series again with its values
 * negated, then compares the two model fits by their 3s(n-4) spreads. OtherPatternHint runs the
 * process: OtherPatternRun builds and fits the negated copy, and OtherPatternSentence asks
 * ChoosePattern which run wins. A sentence is written only when the other run wins. The copy is
 * fitted from an engine state passed by value.
 */
#include "PatternChoice.h"

#include <cmath>

#include "FitDriver.h"
#include "FloatTraps.h"
#include "LinearFit.h"
#include "Loader.h"
#include "NumberText.h"

namespace {

// The model's spread when it won a run that reached its end.
std::optional<double> WinningSpread(const TPatternRun& run)
{
    // A run has a spread to compare only if it finished, was judged, had the model beat the line,
    // and had a search that improved on its starting sum.
    if (!run.ReachedEnd || !run.Fit || run.Fit->Winner != TWinner::Model || SearchFoundNothing(*run.Fit))
        return std::nullopt;
    return run.Fit->Engine.ThreeSN4;
}

}  // namespace

TPattern ChoosePattern(const TPatternRun& line, const TPatternRun& hole)
{
    // When either run stopped, Hole is chosen only if Hole finished and Line did not. If both
    // stopped, the result is Line.
    if (!line.ReachedEnd || !hole.ReachedEnd) return hole.ReachedEnd && !line.ReachedEnd ? TPattern::Hole : TPattern::Line;
    const std::optional<double> lineSpread = WinningSpread(line), holeSpread = WinningSpread(hole);
    // Line wins whenever Hole has no spread, even when Line has none either.
    if (!holeSpread) return TPattern::Line;
    if (!lineSpread) return TPattern::Hole;
    // A spread that is not a number wins no comparison.
    return std::isless(*holeSpread, *lineSpread) ? TPattern::Hole : TPattern::Line;
}

TMeasurementSeries WithOtherPattern(const TMeasurementSeries& series)
{
    TMeasurementSeries other = series;
    for (int j = 1; j <= series.n; ++j) {
        // The check against MissingValue is an exact comparison, so only values other than
        // MissingValue are negated.
        if (series.y[j] != MissingValue) other.y[j] = -series.y[j];
    }
    // Takes y[0] and the count m afresh from the negated values, which the gate below then checks.
    CountPresentPoints(other);
    return other;
}

std::optional<TPatternRun> OtherPatternRun(const TMeasurementSeries& keptSeries, const TFitInput& keptInput,
                                           TFitEngineState engineBefore, TFitObserver* observer)
{
    const TMeasurementSeries series = WithOtherPattern(keptSeries);
    // The other pattern's own gate: the loader would have refused it.
    if (!HasEnoughPresentPoints(series)) return std::nullopt;
    TPatternRun run;
    try {
        TLinearResult line;
        // If the line fit refuses the copy, no hint is given and no message is shown.
        if (!FitLine(series, line)) return std::nullopt;
        TFitInput input = keptInput;
        input.PatternSign = -keptInput.PatternSign;
        input.Start = DeriveStartValues(series, line, input.Fixed, input.Initial);
        run.Fit = FitSeries(series, line, input, engineBefore, observer);
        // A stop by the observer still returns a summary; it is only marked as not reaching its
        // end.
        run.ReachedEnd = run.Fit->Model != TModelStatus::Stopped;
    } catch (const EFloatingPointTrap&) {
        // Clears the trap flags so this fault does not carry into later calculations. The kept
        // run's result stays as it is.
        ClearFloatingPointFlags();
        return std::nullopt;
    }
    return run;
}

std::optional<std::string> OtherPatternSentence(const TFitSummary& kept, const TPatternRun& other)
{
    if (kept.Model == TModelStatus::Stopped || !other.Fit) return std::nullopt;
    // The kept run is treated as finished, because the check above excluded a stopped model.
    const TPatternRun keptRun{true, kept};
    // A positive sign means Line, matching ReadRunInput's +1 for RadioButton1.
    const bool keptIsLine = kept.Input.PatternSign > 0;
    const TPattern chosen = keptIsLine ? ChoosePattern(keptRun, other) : ChoosePattern(other, keptRun);
    if ((chosen == TPattern::Line) == keptIsLine) return std::nullopt;
    const TFitSummary& fit = *other.Fit;
    return std::string("This series ") + (keptIsLine ? "rises" : "falls") + ": with " +
           (keptIsLine ? "Hole" : "Line") + " the model fits with 3s(n-4) = " +
           RealToGeneralText(fit.Engine.ThreeSN4, 3) + " against the line's " +
           RealToGeneralText(fit.Line.ThreeSN2, 3) + ".";
}

std::optional<std::string> OtherPatternHint(const TMeasurementSeries& keptSeries, const TFitSummary& kept,
                                            TFitEngineState engineBefore, TFitObserver* observer)
{
    if (kept.Model == TModelStatus::Stopped) return std::nullopt;
    const std::optional<TPatternRun> other = OtherPatternRun(keptSeries, kept.Input, engineBefore, observer);
    return other ? OtherPatternSentence(kept, *other) : std::nullopt;
}
