#include "Details.h"

#include "NumberText.h"
#include "StatisticsJson.h"

namespace {

std::string WarningLine(const TWarning& warning)
{
    std::string where = warning.File;
    if (warning.Line > 0) where += ", line " + IntegerToText(warning.Line);
    return "[" + warning.Code + "] " + (where.empty() ? "" : where + ": ") + warning.Text;
}

void AddFit(const TFitSummary& fit, std::vector<std::string>& lines)
{
    lines.push_back("Points: " + IntegerToText(fit.m) + " present of " + IntegerToText(fit.n) + ", " +
                    IntegerToText(fit.ValidCount) + " taking part in the model.");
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
        return;
    case TModelStatus::Fitted:
        lines.push_back("The search ended with code " + IntegerToText(fit.Engine.ReturnCode) + " after " +
                        IntegerToText(fit.Engine.Passes) + " passes.");
        break;
    }
    lines.push_back(std::string("Winner: ") + (fit.Winner == TWinner::Model ? "the exponential model" : "the straight line") +
                    ".");
    if (!fit.Analysis) return;
    const TFitAnalysis& analysis = *fit.Analysis;
    lines.push_back("");
    if (!analysis.Model) {
        for (const std::string& text : LineStatisticsLines(analysis.Line)) lines.push_back(text);
        return;
    }
    const TPolishResult* polished = analysis.Polished ? &*analysis.Polished : nullptr;
    for (const std::string& text : StatisticsLines(analysis.Line, *analysis.Model, *analysis.Comparison, polished))
        lines.push_back(text);
}

}  // namespace

std::vector<std::string> DetailsLines(const TRunResult& run)
{
    std::vector<std::string> lines;
    if (run.Fit) AddFit(*run.Fit, lines);
    for (const TWarning& warning : run.Notes.Warnings) lines.push_back("Warning " + WarningLine(warning));
    const TRunMessage& stop = run.Notes.Stop;
    if (!stop.Code.empty()) lines.push_back("Message " + stop.Code + " (\"" + stop.Text + "\"): " + stop.Explanation);
    if (!run.PatternHint.empty()) lines.insert(lines.begin(), {run.PatternHint, ""});
    return lines;
}

bool HasNotes(const TRunResult& run)
{
    return !run.Notes.Warnings.empty() || !run.Notes.Stop.Code.empty() || !run.PatternHint.empty();
}
