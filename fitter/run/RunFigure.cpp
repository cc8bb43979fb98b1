/*
 * Builds what the figure code needs to draw a run: the data, the least-squares curve (or the plain
 * line when least squares is undefined), the search's curve when it fitted, and a note when the
 * outcome is not plain. Both functions read only run.Fit. PatternSign flips the line and search
 * parameters back into the user's sign, while the least-squares parameters are used as they stand.
 */
#include "RunFigure.h"

#include <cmath>

#include "FitDriver.h"

namespace {

// The least-squares legend: its time constant with the profile interval.
std::string LeastSquaresLegend(const TLeastSquaresFit& ls)
{
    // With no time constant, the legend only says whether the line limit applied; a missing
    // interval bound is passed to TimeConstantText as INFINITY.
    if (!ls.TimeConstant.Defined()) return ls.LineLimit ? "least squares: the line" : "least squares";
    const double low = ls.TimeConstantCi95Low.Defined() ? *ls.TimeConstantCi95Low.Value : INFINITY;
    const double high = ls.TimeConstantCi95High.Defined() ? *ls.TimeConstantCi95High.Value : INFINITY;
    return "least squares, " + TimeConstantText(*ls.TimeConstant.Value, low, high);
}

}  // namespace

std::string FigureStatusNote(const TRunResult& run, bool valuesReadInPart)
{
    if (!run.Fit) return "";
    const TFitSummary& fit = *run.Fit;
    const std::string shown = "; least-squares fit shown";
    // The checks run in this order and the first that applies gives the note, so a stopped search
    // is noted only once it both ran and found something.
    if (fit.Model == TModelStatus::NotRun) return "the search did not run: " + fit.NotRunWhy + shown;
    if (SearchFoundNothing(fit)) return "the search found no fit" + shown;
    if (!StoppedShortWhy(fit).empty()) {
        if (fit.Engine.ReturnCode == FitCLimit) return "the search stopped at its c limit" + shown;
        if (fit.Engine.ReturnCode == FitLoopLimit) return "the search stopped at its loop limit" + shown;
        return "the search stopped short of the least-squares optimum" + shown;
    }
    if (valuesReadInPart) return "some values were read only in part (see the warnings)";
    return "";
}

std::optional<TFitFigureInput> FigureInputOf(const TRunResult& run, const std::string& name,
                                             const TFigureSeriesData& series, const std::string& xTitle,
                                             const std::string& yTitle, bool valuesReadInPart, std::string& why)
{
    // A run with no fit, no analysis or a stopped model has nothing to draw; the caller gets the
    // reason in `why`.
    if (!run.Fit || !run.Fit->Analysis || run.Fit->Model == TModelStatus::Stopped) {
        why = "the run has no fit to draw";
        return std::nullopt;
    }
    const TFitSummary& fit = *run.Fit;
    TFitFigureInput input;
    input.name = name;
    input.x = series.x;
    input.y = series.y;
    const TLeastSquaresFit& ls = fit.Analysis->LeastSquares;
    // s multiplies the line and search values only; the least-squares values are taken unchanged.
    const double s = fit.Input.PatternSign;
    if (ls.Defined) {
        input.leastSquares = {ls.a, ls.b, ls.c, ls.d};
        input.leastSquaresText = LeastSquaresLegend(ls);
    } else {
        // Without a least-squares fit, the line (c = 0 draws a + b x).
        input.leastSquares = {s * fit.Line.A, s * fit.Line.B, 0, 0};
        input.leastSquaresText = "line";
    }
    // The search curve is added only when the model fitted and found something, so a legend can
    // hold one curve or two.
    if (fit.Model == TModelStatus::Fitted && !SearchFoundNothing(fit)) {
        const TFitOutcome& e = fit.Engine;
        input.search = TModelParameters{s * e.a, s * e.b, s * e.c, s * e.d};
        input.searchText = "search (code " + std::to_string(e.ReturnCode) + ")";
    }
    input.xTitle = !xTitle.empty() ? xTitle : series.xTitle;
    input.yTitle = !yTitle.empty() ? yTitle : series.yTitle;
    input.statusNote = FigureStatusNote(run, valuesReadInPart);
    return input;
}
