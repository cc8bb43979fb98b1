/*
 * DetailsLines builds the details as text lines from a run result: the fit part from AddFit, then
 * one line per warning, then the message that stopped the run, and finally the pattern hint and a
 * blank line put in front. AddFit writes the point counts and the pattern, a line on the model's
 * status, the winner, and, when an analysis is present, the statistics, the least-squares lines
 * and how far the search's residual sum lies above the least-squares optimum. HasNotes checks the
 * same three sources beside the fit that DetailsLines adds.
 */
#include "Details.h"

#include "FitDriver.h"
#include "NumberText.h"
#include "StatisticsJson.h"

namespace {

std::string WarningLine(const TWarning& warning)
{
    std::string where = warning.File;
    if (warning.Line > 0) where += ", line " + IntegerToText(warning.Line);
    return "[" + warning.Code + "] " + (where.empty() ? "" : where + ": ") + warning.Text;
}

// The report's rule, which the statistics further down do not decide.
std::string WinnerLine(const TFitSummary& fit)
{
    const std::string model = "the model's 3s(n-4) " + RealToGeneralText(fit.Engine.ThreeSN4, 6);
    const std::string line = "the line's 3s(n-2) " + RealToGeneralText(fit.Line.ThreeSN2, 6);
    const std::string rule = " (the smaller spread wins, a tie goes to the line; the F test, AIC and BIC "
                             "below weigh the model's extra parameters instead).";
    // Any Winner other than Model is reported as the line, so the tie case falls here.
    return fit.Winner == TWinner::Model ? "Winner: the exponential model: " + model + " is below " + line + rule
                                        : "Winner: the straight line: " + model + " is not below " + line + rule;
}

void AddFit(const TFitSummary& fit, std::vector<std::string>& lines)
{
    lines.push_back("Points: " + IntegerToText(fit.m) + " present of " + IntegerToText(fit.n) + ", " +
                    IntegerToText(fit.ValidCount) + " taking part in the model.");
    // Any PatternSign that is not negative, zero included, is reported as Line.
    lines.push_back(std::string("Pattern: ") + (fit.Input.PatternSign < 0 ? "Hole" : "Line") + ".");
    switch (fit.Model) {
    case TModelStatus::TooFewPoints:
        lines.push_back("The exponential model was not fitted: it needs at least five points.");
        break;
    case TModelStatus::NotRun:
        lines.push_back("The search did not run: " + fit.NotRunWhy + ".");
        break;
    case TModelStatus::Stopped:
        lines.push_back("The search was stopped after " + IntegerToText(fit.Engine.Passes) + " passes.");
        // A stopped search returns here, so it gets no winner line and no statistics even when an
        // analysis is present.
        return;
    case TModelStatus::Fitted: {
        // Passes count both phases; the report's Loop= only the last.
        const long long passes = fit.Engine.Passes, loop = fit.Engine.LoopCount;
        std::string line = "The search ended with code " + IntegerToText(fit.Engine.ReturnCode) + " after " +
                           IntegerToText(passes) + " passes";
        // With 5000 passes and a loop count of 3000, the line ends "after 5000 passes in all; the
        // report's Loop= 3000 counts those since the search restarted".
        line += passes == loop ? " (the report's Loop=)."
                               : " in all; the report's Loop= " + IntegerToText(loop) +
                                     " counts those since the search restarted.";
        lines.push_back(line);
        break;
    }
    }
    // NotRun gets no winner line at all.
    if (fit.Model == TModelStatus::Fitted)
        lines.push_back(WinnerLine(fit));
    else if (fit.Model == TModelStatus::TooFewPoints)
        lines.push_back("Winner: the straight line, the only fit there is.");
    if (!fit.Analysis) return;
    const TFitAnalysis& analysis = *fit.Analysis;
    lines.push_back("");
    // With a model analysis, Comparison is dereferenced as well and must be present. Without one,
    // only the line's statistics are shown.
    const std::vector<std::string> statistics =
        analysis.Model ? StatisticsLines(analysis.Line, *analysis.Model, *analysis.Comparison)
                       : LineStatisticsLines(analysis.Line);
    lines.insert(lines.end(), statistics.begin(), statistics.end());
    lines.push_back("");
    // The least-squares lines get a comparison only when one was computed.
    const TComparison* comparison = analysis.LeastSquaresComparison ? &*analysis.LeastSquaresComparison : nullptr;
    const std::vector<std::string> leastSquares = LeastSquaresLines(analysis.LeastSquares, comparison);
    lines.insert(lines.end(), leastSquares.begin(), leastSquares.end());
    // excess is a fraction: 0.012 becomes 100 * 0.012 = 1.2 before it is formatted with a "%"
    // sign.
    if (const std::optional<double> excess = SearchExcess(fit))
        lines.push_back("  The search's residual sum lies " + RealToGeneralText(100 * *excess, 3) +
                        " % above this optimum.");
}

}  // namespace

std::vector<std::string> DetailsLines(const TRunResult& run)
{
    std::vector<std::string> lines;
    // Without a fit the details hold only the notes and the hint.
    if (run.Fit) AddFit(*run.Fit, lines);
    for (const TWarning& warning : run.Notes.Warnings) lines.push_back("Warning " + WarningLine(warning));
    const TRunMessage& stop = run.Notes.Stop;
    if (!stop.Code.empty()) lines.push_back("Message " + stop.Code + " (\"" + stop.Text + "\"): " + stop.Explanation);
    // The hint is inserted last, at the front, so that it and a blank line head everything else.
    if (!run.PatternHint.empty()) lines.insert(lines.begin(), {run.PatternHint, ""});
    return lines;
}

bool HasNotes(const TRunResult& run)
{
    // The fit alone does not count as a note.
    return !run.Notes.Warnings.empty() || !run.Notes.Stop.Code.empty() || !run.PatternHint.empty();
}
