// The second half of a Start run: the straight line, the start values, the
// exponential model, the judgement between the two, the report, the Answer
// boxes, the curve file and the elapsed time. The fit itself is data
// (TFitSummary); the report lines and the Answer boxes are renderings of it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "FitResult.h"
#include "FitterState.h"
#include "FitterWindow.h"
#include "Table.h"

// Start values of a, b, c, d from the series, the line's slope and the fixed
// flags with their Initial Numbers: a free a extrapolates the first points back
// to x = 0, a free d starts at the line's slope, b at 0 and c at 1.
TFitStart DeriveStartValues(const TMeasurementSeries& series, const TLinearResult& line, const bool fixed[4],
                            const double initial[4]);

// The line wins unless the model's spread is smaller; a tie goes to the line,
// and a spread that is not a number loses the comparison.
TWinner Judge(const TLinearResult& line, const TFitOutcome& model);

// Sets the parameters shown and written from fit.Winner: the line as a = A,
// b = B, c = 1, d = 0, or the engine's best point, with c shown as 1 when a
// finished search leaves |d| <= 1e-12.
void SetShownParameters(TFitSummary& fit);

// Fits the model from input.Start against the line (unless fewer than
// MinimumModelPoints take part) and judges the two. Reports nothing. An
// arithmetic fault throws EFloatingPointTrap.
TFitSummary FitSeries(const TMeasurementSeries& series, const TLinearResult& line, const TFitInput& input,
                      TFitEngineState& engine, TFitObserver* observer = nullptr);

// The report of a fit: every line the run appends after loading, up to the
// time line, which only the driver can give.
std::vector<std::string> ReportLines(const TFitSummary& fit);

// The Answer boxes Edit5 ... Edit8 after a fit, or nothing when they keep
// their texts.
std::optional<std::array<std::string, 4>> AnswerTexts(const TFitSummary& fit);

// The search's residual sum over the least-squares one, minus 1: how far the
// search stopped above the optimum. Empty unless both fits are there and the
// least-squares sum is above 0.
std::optional<double> SearchExcess(const TFitSummary& fit);

// Why the search stopped short of the least-squares optimum: at its c limit or
// loop limit, or with a residual sum more than 1 % above the optimum's; empty
// when it did not (or did not run).
std::string StoppedShortWhy(const TFitSummary& fit);

// True when the search ran to one of its codes without any trial coming below
// its starting sum: its a ... d and 3s(n-4) are placeholders, not a fit. The
// report still shows them as it always has; everything beside the report
// (statistics, JSON, summary, warnings) treats the model as not fitted and
// the line as the answer.
bool SearchFoundNothing(const TFitSummary& fit);

// A run's observer that also hears when the search is about to begin, with
// the series, the input and the engine memory it begins from (the window
// starts the other pattern's try on a free core then). FitAndReport calls it
// when the observer it is given is one.
class TRunObserver : public TFitObserver {
public:
    virtual void OnSearchBegins(const TMeasurementSeries& series, const TFitInput& input,
                                const TFitEngineState& engine) = 0;
};

// The driver. Returns false when too few points leave no line to fit ("Low
// data quality!!") or the fit was stopped ("Stopped after N passes."), true
// when the run reached its time line. Records what it did in state.LastRun. A
// box that is not a number throws EConvertError; an arithmetic fault throws
// EFloatingPointTrap; a curve file that cannot be written throws.
bool FitAndReport(TFitterWindow& window, TFitterState& state, TFitInput input, TFitObserver* observer = nullptr);

// A table's series that the search cannot take (`why`): the least-squares fit
// alone, at any x, with the fixed parameters at their Initial Numbers. Points
// whose x is out of order are sorted by x, with a warning; repeated x stay as
// repeated measurements. Records a fit whose model did not run, with the line
// and the least-squares answer, and reports them in a few lines. Returns false
// when fewer than two different x leave no line ("Low data quality!!"). A box
// that is not a number throws EConvertError.
bool FitByLeastSquaresAlone(TFitterWindow& window, TFitterState& state, TFitInput input, const TTableSeries& series,
                            const std::string& why);
