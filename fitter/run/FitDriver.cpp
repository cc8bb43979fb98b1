/*
 * Runs one fit from the window. FitAndReport fits the straight line, derives start values, runs
 * the exponential search through FitSeries, then writes the report, answer boxes and curve file;
 * FitByLeastSquaresAlone serves a table series without the search. The Model status in the
 * TFitSummary (Fitted, TooFewPoints, NotRun, Stopped) steers every later step. Analyse adds
 * statistics, ReportLines and AnswerTexts choose the text, and SearchFoundNothing, SearchExcess
 * and StoppedShortWhy weigh the search against the least-squares optimum. Parameters are
 * multiplied by the pattern sign through Signed whenever shown or written, and state.LastRun
 * gathers the notes and the current activity.
 */
#include "FitDriver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

#include "CurveFile.h"
#include "FloatTraps.h"
#include "LinearFit.h"
#include "Messages.h"
#include "NumberText.h"
#include "SafeOutputFile.h"

namespace {

using Extended = long double;
using Lines = std::vector<std::string>;

const char* const Separator = "------------------------------------------------";

// What the report says first when the search did not finish, by return code.
struct TUnfinishedLines {
    int code;
    const char* first;
    const char* second;
};
// Only these two codes have lines; any other return code prints none.
const TUnfinishedLines UnfinishedLines[] = {
    {FitCLimit, " C の値が  200 を超えました。収束しませんでした。", " 検索範囲のベストな組み合わせは以下のとおり。"},
    {FitLoopLimit, " ループの回数が  2,000,000 回を超えました。収束しませんでした。",
     " 検索範囲のベストな組み合わせは以下のとおり。"},
};

// A steady clock, so the elapsed time cannot jump when the wall clock is changed.
long long Milliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

double Signed(double s, double value)
{
    // The product is formed in long double, then rounded back to double.
    return static_cast<double>(Extended(s) * value);
}

std::string Fixed12(double value, int precision)
{
    return RealToFixedText(value, precision, 12);
}

void ReadInitialNumbers(TFitterWindow& window, double initial[4])
{
    const TFitterControl boxes[] = {TFitterControl::Edit1, TFitterControl::Edit2, TFitterControl::Edit3,
                                    TFitterControl::Edit4};
    for (int i = 0; i < 4; ++i) {
        try {
            initial[i] = TextToReal(window.ReadBoxText(boxes[i]));
        } catch (const EConvertError& error) {
            // Rethrown with the box it came from, so the caller can tell which box held the
            // unreadable text.
            throw EBoxConversionError(error, boxes[i]);
        }
    }
}

std::string PointText(const TFitStart& start)
{
    return "a = " + RealToText(start.a) + ", b = " + RealToText(start.b) + ", c = " + RealToText(start.c) +
           ", d = " + RealToText(start.d);
}

int PointsTakingPart(const TMeasurementSeries& series)
{
    int count = 0;
    // The series is indexed from 1 to n.
    for (int j = 1; j <= series.n; ++j)
        if (TakesPartInModel(series.y[j])) ++count;
    return count;
}

// Four parameters cannot be fitted to fewer than five points, nor a spread
// measured; two points leave the line itself without one.
bool ModelCanBeFitted(const TMeasurementSeries& series, const TLinearResult& line)
{
    return PointsTakingPart(series) >= MinimumModelPoints && line.HasSpread;
}

}  // namespace

// The line winner shows a = A, b = B, c = 1, d = 0. With d = 0 the term c*(exp(d/c*x) - 1) is
// exp(0) - 1 = 0, so the shown model is exactly the line.
void SetShownParameters(TFitSummary& fit)
{
    if (fit.Winner == TWinner::Line) {
        fit.a = fit.Line.A, fit.b = fit.Line.B, fit.c = 1.0, fit.d = 0.0;
        return;
    }
    const TFitOutcome& e = fit.Engine;
    fit.a = e.a, fit.b = e.b, fit.c = e.c, fit.d = e.d;
    // With d that small the exponential term is all but the line d x, and
    // c = 1 is what is shown and written.
    if (e.ReturnCode == FitConverged && !std::isgreater(std::fabs(fit.d), 1e-12)) fit.c = 1.0;
}

namespace {

// The least-squares fit and its comparison are computed whatever the search did. Fixed parameters
// are held at the start values, which DeriveStartValues took from the initial boxes.
TFitAnalysis Analyse(const TMeasurementSeries& series, const TFitSummary& fit)
{
    TFitAnalysis analysis;
    const double s = fit.Input.PatternSign;
    analysis.Line = LineStatistics(series, s, fit.Line);
    const TFitStart& start = fit.Input.Start;
    const double fixedValues[4] = {start.a, start.b, start.c, start.d};
    analysis.LeastSquares =
        FitLeastSquares(LeastSquaresProblemOf(series, s, fit.Input.Fixed, fixedValues));
    if (analysis.LeastSquares.Defined)
        analysis.LeastSquaresComparison =
            CompareLineAndModel(analysis.Line, analysis.LeastSquares.Statistics, fit.Input.Fixed);
    // Model statistics and the line-versus-model comparison exist only for a fitted search that
    // found something. Later code (ModelObject, ComparisonObject) reads their absence as "not
    // fitted".
    if (fit.Model != TModelStatus::Fitted || SearchFoundNothing(fit)) return analysis;
    const TFitOutcome& e = fit.Engine;
    analysis.Model = ModelStatistics(series, s, e.a, e.b, e.c, e.d, fit.Input.Fixed, e.ReturnCode);
    analysis.Model->LoopCount = e.LoopCount;
    analysis.Comparison = CompareLineAndModel(analysis.Line, *analysis.Model, fit.Input.Fixed);
    return analysis;
}

std::string TooFewPointsLine(int validCount)
{
    return "The exponential model needs at least five points; " + IntegerToText(validCount) +
           (validCount == 1 ? " takes part." : " take part.");
}

void AddLineOutcome(const TFitSummary& fit, Lines& lines)
{
    const double s = fit.Input.PatternSign;
    lines.push_back("");
    lines.push_back("I think linear Fitting is better.");
    lines.push_back(Separator);
    lines.push_back(" a= \t" + Fixed12(Signed(s, fit.a), 15));
    lines.push_back(" b= \t" + Fixed12(Signed(s, fit.b), 15));
    lines.push_back("");
    lines.push_back("3s(n-2)=\t" + Fixed12(fit.Line.ThreeSN2, 15));
    lines.push_back("");
    // No search ran, so there is no 3s(n-4) to print; the point count explains why.
    if (fit.Model == TModelStatus::TooFewPoints) {
        lines.push_back(TooFewPointsLine(fit.ValidCount));
        return;
    }
    lines.push_back("If you use an exp-fitting model...");
    lines.push_back("3s(n-4)=\t" + Fixed12(fit.Engine.ThreeSN4, 15));
}

void AddModelOutcome(const TFitSummary& fit, Lines& lines)
{
    const double s = fit.Input.PatternSign;
    lines.push_back(Separator);
    // Prints the lines only for a matching return code; a converged search adds nothing here.
    for (const TUnfinishedLines& unfinished : UnfinishedLines) {
        if (unfinished.code != fit.Engine.ReturnCode) continue;
        lines.push_back(unfinished.first);
        lines.push_back(unfinished.second);
    }
    // The model's parameters use 16 decimals, where the line outcome uses 15.
    lines.push_back(" a=\t" + Fixed12(Signed(s, fit.a), 16));
    lines.push_back(" b=\t" + Fixed12(Signed(s, fit.b), 16));
    lines.push_back(" c=\t" + Fixed12(Signed(s, fit.c), 16));
    lines.push_back(" d=\t" + Fixed12(Signed(s, fit.d), 16));
    lines.push_back("");
    lines.push_back(" 3s(n-4)= " + RealToText(fit.Engine.ThreeSN4));
}

void AddClosingLines(const TFitSummary& fit, Lines& lines)
{
    const double s = fit.Input.PatternSign;
    lines.push_back(" Data=\t" + IntegerToText(fit.m));
    if (fit.Model == TModelStatus::Fitted) {
        lines.push_back("");
        lines.push_back("Loop=\t" + IntegerToText(fit.Engine.LoopCount));
    }
    // A value that is not a number counts as equal here.
    const bool curved = std::islessgreater(fit.c, 1.0) && std::islessgreater(fit.d, 0.0);
    if (curved) {
        lines.push_back("");
        lines.push_back("If you use a linear fitting model...");
        lines.push_back(" A=\t" + Fixed12(Signed(s, fit.Line.A), 15));
        lines.push_back(" B=\t" + Fixed12(Signed(s, fit.Line.B), 15));
        lines.push_back("3s(n-2)=\t" + Fixed12(fit.Line.ThreeSN2, 15));
        lines.push_back("");
    }
    // The model's spread line is added only when there are more than four data points.
    if (curved && fit.m > 4) lines.push_back("3s(n-4)=\t" + Fixed12(fit.Engine.ThreeSN4, 15));
    lines.push_back(Separator);
}

std::string StoppedLine(long long passes)
{
    return "Stopped after " + IntegerToText(passes) + (passes == 1 ? " pass." : " passes.");
}

}  // namespace

// Start values for the search. A parameter that is not fixed gets a extrapolated back from the
// first present points, b = 0, c = 1, and the line's slope as d. For example, y1 = 10 and y2 = 8
// give a = (10 - 8) * 1.1 + 10 = 12.2.
TFitStart DeriveStartValues(const TMeasurementSeries& series, const TLinearResult& line, const bool fixed[4],
                            const double initial[4])
{
    const double* y = series.y;
    TFitStart start;
    start.FixedA = fixed[0], start.FixedB = fixed[1], start.FixedC = fixed[2], start.FixedD = fixed[3];
    // Flags are cleared first, so any floating-point flags seen afterwards come from these
    // calculations.
    ClearFloatingPointFlags();
    if (start.FixedA) {
        start.a = initial[0];
    } else if (IsPresent(y[1]) && IsPresent(y[2])) {
        start.a = CheckedValue(static_cast<double>((Extended(y[1]) - y[2]) * 1.1 + y[1]));
    } else if (IsPresent(y[1]) && IsPresent(y[3])) {
        start.a = CheckedValue(static_cast<double>((Extended(y[1]) - y[3]) * 0.6 + y[1]));
    } else if (IsPresent(y[2]) && IsPresent(y[3])) {
        start.a = CheckedValue(static_cast<double>((Extended(y[2]) - y[3]) * 2.2 + y[2]));
    } else {
        // The first point not below -1e98; the line fit needed two present points,
        // so there is one.
        int j = 1;
        while (j < series.n && y[j] < PresentThreshold) ++j;
        // Falls back on the line: a = y[j] - j*B. For example, j = 3, y3 = 7 and B = 0.5 give a =
        // 5.5.
        start.a = CheckedValue(static_cast<double>(Extended(y[j]) - Extended(j) * line.B));
    }
    start.b = start.FixedB ? initial[1] : 0.0;
    start.c = start.FixedC ? initial[2] : 1.0;
    // With b = 0 and c = 1, the start curve is a + exp(B x) - 1, whose slope at x = 0 matches the
    // line's.
    start.d = start.FixedD ? initial[3] : line.B;
    return start;
}

// A tie goes to the line: 3s(n-4) = 0.5 against 3s(n-2) = 0.5 gives Line.
TWinner Judge(const TLinearResult& line, const TFitOutcome& model)
{
    return std::isgreaterequal(model.ThreeSN4, line.ThreeSN2) ? TWinner::Line : TWinner::Model;
}

TFitSummary FitSeries(const TMeasurementSeries& series, const TLinearResult& line, const TFitInput& input,
                      TFitEngineState& engine, TFitObserver* observer)
{
    TFitSummary fit;
    fit.Input = input;
    fit.n = series.n;
    fit.m = series.m;
    fit.Line = line;
    fit.ValidCount = PointsTakingPart(series);
    // With the search switched off, or too few points for it, the result is the line plus the
    // least-squares analysis; the engine is never entered.
    if (!input.Search || !ModelCanBeFitted(series, line)) {
        fit.Model = input.Search ? TModelStatus::TooFewPoints : TModelStatus::NotRun;
        if (!input.Search) fit.NotRunWhy = "it was switched off (--search off)";
        fit.Engine.ValidCount = fit.ValidCount;
        fit.Winner = TWinner::Line;
        SetShownParameters(fit);
        fit.Analysis = Analyse(series, fit);
        return fit;
    }
    fit.Engine = FitExpModel(series, input.Start, line.ThreeSN2, engine, observer);
    // A stopped search returns without a winner or an analysis; ReportLines and ResultJson check
    // for Stopped before reading either.
    if (fit.Engine.Stopped) {
        fit.Model = TModelStatus::Stopped;
        return fit;
    }
    fit.Winner = Judge(line, fit.Engine);
    SetShownParameters(fit);
    fit.Analysis = Analyse(series, fit);
    return fit;
}

namespace {

// The series' present points sorted by x; the first point out of order is
// named in a warning.
void SortedPoints(const TTableSeries& series, const std::string& file, TRunNotes& notes, std::vector<double>& x,
                  std::vector<double>& y)
{
    // Points whose y is NaN are left out before sorting.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < series.X.size(); ++i)
        if (!std::isnan(series.Y[i])) order.push_back(i);
    const auto unsorted = std::is_sorted_until(order.begin(), order.end(),
                                               [&](std::size_t i, std::size_t j) { return series.X[i] < series.X[j]; });
    if (unsorted != order.end()) {
        // unsorted is never order.begin(), since one element is always in order, so unsorted - 1
        // is valid.
        const std::size_t at = *unsorted, before = *(unsorted - 1);
        notes.Warn(MessageCode::XSorted, file, series.Lines[at],
                   "x = " + RealToText(series.X[at]) + " comes after x = " + RealToText(series.X[before]) +
                       " (line " + IntegerToText(series.Lines[before]) +
                       "); the points are sorted by x for the least-squares fit.");
        // A stable sort keeps points with equal x in file order.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t i, std::size_t j) { return series.X[i] < series.X[j]; });
    }
    for (std::size_t i : order) x.push_back(series.X[i]), y.push_back(series.Y[i]);
}

std::string General(double value)
{
    return RealToGeneralText(value, 10);
}

std::string StatisticText(const TNumber& number)
{
    // An undefined statistic prints its reason instead of a number.
    return number.Defined() ? General(*number.Value) : "n/a (" + number.Why + ")";
}

// The report of a fit by least squares alone.
Lines LeastSquaresReportLines(const TFitSummary& fit)
{
    // Requires fit.Analysis; both callers set it before calling.
    const TLeastSquaresFit& ls = fit.Analysis->LeastSquares;
    Lines lines = {"The search did not run: " + fit.NotRunWhy + ".", Separator};
    if (!ls.Defined) {
        lines.push_back("No least-squares fit: " + ls.Why + ".");
    } else {
        lines.push_back("Least squares, Y = a + b*x + c*(exp(d/c*x) - 1):");
        lines.push_back(" a=\t" + General(ls.a));
        lines.push_back(" b=\t" + General(ls.b));
        lines.push_back(" c=\t" + General(ls.c));
        lines.push_back(" d=\t" + General(ls.d));
        std::string tau = " time constant=\t" + StatisticText(ls.TimeConstant);
        // The interval is printed only when both ends are defined.
        if (ls.TimeConstantCi95Low.Defined() && ls.TimeConstantCi95High.Defined())
            tau += "  (95 % profile interval " + General(*ls.TimeConstantCi95Low.Value) + " to " +
                   General(*ls.TimeConstantCi95High.Value) + ")";
        lines.push_back(tau);
        lines.push_back(" rss=\t" + General(ls.Rss));
        lines.push_back(" 3s(n-4)=\t" + StatisticText(ls.Statistics.Quality.Spread));
        if (ls.AtBound) lines.push_back(" At the end of the admissible rates: " + ls.BoundWhy + ".");
    }
    lines.push_back("");
    lines.push_back("Line, Y = A + B*x:");
    lines.push_back(" A=\t" + General(fit.Line.A));
    lines.push_back(" B=\t" + General(fit.Line.B));
    lines.push_back("3s(n-2)=\t" + (fit.Line.HasSpread ? General(fit.Line.ThreeSN2) : std::string("n/a")));
    lines.push_back(" Data=\t" + IntegerToText(fit.m));
    lines.push_back(Separator);
    return lines;
}

}  // namespace

// A stopped search and a search that did not run are handled first, since neither has the fields
// read below. A line without spread ends the report in one sentence.
std::vector<std::string> ReportLines(const TFitSummary& fit)
{
    Lines lines;
    if (fit.Model == TModelStatus::Stopped) return {StoppedLine(fit.Engine.Passes)};
    if (fit.Model == TModelStatus::NotRun) return LeastSquaresReportLines(fit);
    if (!fit.Line.HasSpread) {
        return {"Only two points take part: the line through them has no spread, and the exponential model "
                "needs at least five points."};
    }
    if (fit.Winner == TWinner::Line)
        AddLineOutcome(fit, lines);
    else
        AddModelOutcome(fit, lines);
    AddClosingLines(fit, lines);
    return lines;
}

// nullopt leaves the Answer boxes untouched. A line winner writes "NA" in all four, and only a
// converged winning model writes its numbers.
std::optional<std::array<std::string, 4>> AnswerTexts(const TFitSummary& fit)
{
    if (fit.Model == TModelStatus::Stopped || fit.Model == TModelStatus::NotRun) return std::nullopt;
    if (fit.Winner == TWinner::Line) return std::array<std::string, 4>{"NA", "NA", "NA", "NA"};
    // An unfinished search that still wins leaves the boxes as they were.
    if (fit.Engine.ReturnCode != FitConverged) return std::nullopt;
    const double s = fit.Input.PatternSign;
    return std::array<std::string, 4>{Fixed12(Signed(s, fit.a), 15), Fixed12(Signed(s, fit.b), 15),
                                      Fixed12(Signed(s, fit.c), 15), Fixed12(Signed(s, fit.d), 15)};
}

bool SearchFoundNothing(const TFitSummary& fit)
{
    // Also true when BestSum is NaN, since the comparison is then false.
    return fit.Model == TModelStatus::Fitted && !(fit.Engine.BestSum < SearchStartingSum);
}

std::optional<double> SearchExcess(const TFitSummary& fit)
{
    if (fit.Model != TModelStatus::Fitted || SearchFoundNothing(fit) || !fit.Analysis ||
        !fit.Analysis->LeastSquares.Defined)
        return std::nullopt;
    const double optimum = fit.Analysis->LeastSquares.Rss, search = fit.Engine.BestSum;
    if (!(optimum > 0) || !std::isfinite(search)) return std::nullopt;
    // The relative excess over the optimum: a search sum of 1.05 against an optimum of 1.0 gives
    // 0.05.
    return search / optimum - 1;
}

std::string StoppedShortWhy(const TFitSummary& fit)
{
    if (fit.Model != TModelStatus::Fitted || SearchFoundNothing(fit) || !fit.Analysis) return "";
    const TLeastSquaresFit& ls = fit.Analysis->LeastSquares;
    std::string why;
    if (fit.Engine.ReturnCode == FitCLimit)
        why = "the search stopped at its c limit (code 8)";
    else if (fit.Engine.ReturnCode == FitLoopLimit)
        why = "the search stopped at its loop limit (code 4)";
    else if (fit.Engine.ReturnCode != FitConverged)
        why = "the search ended with code " + IntegerToText(fit.Engine.ReturnCode);
    const std::optional<double> excess = SearchExcess(fit);
    // A converged search is reported only when it lies more than 1 % above the optimum: an excess
    // of 0.005 gives "", while 0.02 gives a text.
    if (why.empty() && !(excess && *excess > 0.01)) return "";
    if (!ls.Defined) return why + "; there is no least-squares fit to compare with: " + ls.Why;
    std::string text = why.empty() ? "the search ended" : why;
    text += " with a residual sum of " + RealToGeneralText(fit.Engine.BestSum, 6);
    if (excess) text += ", " + RealToGeneralText(100 * *excess, 3) + " % above";
    text += " the least-squares optimum's " + RealToGeneralText(ls.Rss, 6) + " at a = " +
            RealToGeneralText(ls.a, 6) + ", b = " + RealToGeneralText(ls.b, 6) + ", c = " +
            RealToGeneralText(ls.c, 6) + ", d = " + RealToGeneralText(ls.d, 6);
    return text;
}

// Each call overwrites the run's activity as it goes, so a failure leaves LastRun naming the step
// that was under way. It returns false when the line fit fails or the search is stopped, and true
// otherwise; a failed curve-file write rethrows.
bool FitAndReport(TFitterWindow& window, TFitterState& state, TFitInput input, TFitObserver* observer)
{
    const long long t0 = Milliseconds();
    TRunResult& run = state.LastRun;
    run.Activity = "fitting the straight line";
    TLinearResult line;
    // Without a line there are no start values nor a spread to judge against, so the run ends
    // here.
    if (!FitLine(state.Series, line)) {
        const char* const text = "Low data quality!!";
        window.AppendReportLine(text);
        run.Notes.Explain(MessageCode::TooFewForLine, text, GeneralExplanation(MessageCode::TooFewForLine));
        return false;
    }
    ReadInitialNumbers(window, input.Initial);
    run.Activity = "deriving the start values from the first points";
    input.Start = DeriveStartValues(state.Series, line, input.Fixed, input.Initial);

    run.Activity = "searching the exponential model from its start point " + PointText(input.Start);
    // Mirrors the condition under which FitSeries enters the engine, so OnSearchBegins fires only
    // for a search that will really run.
    run.EngineEntered = input.Search && ModelCanBeFitted(state.Series, line);
    // Only observers that are TRunObservers hear the start of the search.
    if (auto* runObserver = dynamic_cast<TRunObserver*>(observer); runObserver && run.EngineEntered)
        runObserver->OnSearchBegins(state.Series, input, state.Engine);
    run.Fit = FitSeries(state.Series, line, input, state.Engine, observer);
    const TFitSummary& fit = *run.Fit;

    if (SearchFoundNothing(fit))
        run.Notes.Warn(MessageCode::SearchFoundNothing, window.ReadBoxText(TFitterControl::Edit15), 0,
                       "The search found no fit of the exponential model: no trial came below its starting "
                       "residual sum, so the model's a, b, c, d and 3s(n-4) in the report are placeholders; "
                       "the line is the answer.");
    if (const std::string why = StoppedShortWhy(fit); !why.empty())
        run.Notes.Warn(MessageCode::SearchStoppedShort, window.ReadBoxText(TFitterControl::Edit15), 0,
                       "The search stopped short: " + why + ".");
    const std::vector<std::string> report = ReportLines(fit);
    for (const std::string& text : report) window.AppendReportLine(text);
    // ReportLines returns a single line for a stopped search, so report.back() is that line.
    if (fit.Model == TModelStatus::Stopped) {
        run.Notes.Explain(MessageCode::Stopped, report.back(),
                          "The fit was stopped after " + IntegerToText(fit.Engine.Passes) +
                              " passes of the search; no curve file was written, the Answer boxes and the "
                              "engine's memory are as they were before this Start.");
        return false;
    }
    // The least-squares fit alone leaves the window and the files of the search
    // as they were.
    if (fit.Model == TModelStatus::NotRun) {
        run.ElapsedMs = Milliseconds() - t0;
        run.Activity.clear();
        return true;
    }
    if (const auto answers = AnswerTexts(fit)) {
        const TFitterControl boxes[] = {TFitterControl::Edit5, TFitterControl::Edit6, TFitterControl::Edit7,
                                        TFitterControl::Edit8};
        for (int i = 0; i < 4; ++i) window.WriteBoxText(boxes[i], (*answers)[i]);
    }

    const double s = input.PatternSign;
    // A curve file that cannot be written ends the run in an error box, after
    // the report has its closing time line.
    run.Activity = "writing the curve file";
    // The failure is held so the elapsed-time line still reaches the report before the error is
    // rethrown. The activity is not cleared on that path.
    std::exception_ptr writeFailure;
    try {
        if (state.Settings.CurveFile)
            WriteCurveFile(state.Outputs.CurvePath, state.Series.n, state.Series.y, s, Signed(s, fit.a), Signed(s, fit.b),
                           Signed(s, fit.c), Signed(s, fit.d));
    } catch (const EFileWriteError&) {
        writeFailure = std::current_exception();
    }
    run.ElapsedMs = Milliseconds() - t0;
    // Milliseconds become seconds with three decimals: 1234 ms prints as "   1.234 sec".
    window.AppendReportLine(RealToFixedText(static_cast<double>(Extended(run.ElapsedMs) * 0.001), 8, 3) + " sec");
    if (writeFailure) std::rethrow_exception(writeFailure);
    run.Activity.clear();
    return true;
}


bool FitByLeastSquaresAlone(TFitterWindow& window, TFitterState& state, TFitInput input, const TTableSeries& series,
                            const std::string& why)
{
    TRunResult& run = state.LastRun;
    const std::string file = window.ReadBoxText(TFitterControl::Edit15);
    std::vector<double> x, y;
    SortedPoints(series, file, run.Notes, x, y);
    // After sorting, equal first and last x means all x are equal, and no line can be fitted.
    if (x.empty() || x.front() == x.back()) {
        const char* const text = "Low data quality!!";
        window.AppendReportLine(text);
        run.Notes.Explain(MessageCode::TooFewForLine, text,
                          "The series has fewer than two points with different x, too few for a line.");
        return false;
    }
    ReadInitialNumbers(window, input.Initial);

    run.Activity = "fitting by least squares";
    TFitSummary fit;
    fit.Input = input;
    // n counts every row of the table, while m and ValidCount count only the points with a y.
    fit.n = static_cast<int>(series.X.size());
    fit.m = fit.ValidCount = static_cast<int>(x.size());
    fit.Model = TModelStatus::NotRun;
    fit.NotRunWhy = why;
    TFitAnalysis analysis;
    analysis.Line = LineStatisticsAt(x, y, fit.Line);
    TLeastSquaresProblem problem;
    problem.X = x;
    problem.Y = y;
    // Fixed parameters are held at the values read from the initial boxes.
    for (int i = 0; i < 4; ++i) problem.Fixed[i] = input.Fixed[i], problem.Value[i] = input.Initial[i];
    analysis.LeastSquares = FitLeastSquares(problem);
    if (analysis.LeastSquares.Defined)
        analysis.LeastSquaresComparison =
            CompareLineAndModel(analysis.Line, analysis.LeastSquares.Statistics, input.Fixed);
    fit.Analysis = analysis;
    run.Fit = fit;
    for (const std::string& text : LeastSquaresReportLines(fit)) window.AppendReportLine(text);
    run.Activity.clear();
    return true;
}
