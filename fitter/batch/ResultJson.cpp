/*
 * Turns a TFitSummary into JSON. NotFittedModel and ComparisonObject give null values and a
 * "reasons" map entry for each field they cannot fill, and NotFittedWhy supplies the shared reason
 * text. ResultJson dispatches on the summary. Without an analysis (a stopped search) it writes
 * placeholders. Otherwise it builds the line, model, comparison and least-squares objects, then
 * blanks the model-side parts when the search did not run. RunResultJson wraps this result with
 * the warnings and the stop message.
 */
#include "ResultJson.h"

#include "FitDriver.h"
#include "StatisticsJson.h"

namespace {

using nlohmann::json;

// Checked in order: stopped, not run, found nothing. The last text covers the case that remains
// once these are excluded, such as TooFewPoints.
std::string NotFittedWhy(const TFitSummary& fit)
{
    if (fit.Model == TModelStatus::Stopped) return "the search was stopped";
    if (fit.Model == TModelStatus::NotRun) return "the search did not run: " + fit.NotRunWhy;
    if (SearchFoundNothing(fit))
        return "the search found no fit: no trial came below its starting residual sum, so the report's a, b, c, "
               "d and 3s(n-4) are placeholders";
    return "the exponential model needs at least five points";
}

// The judgement beside the report: a search that found nothing leaves the line.
const char* WinnerName(const TFitSummary& fit)
{
    // A model that won only with placeholder numbers is still reported as the line.
    return fit.Winner == TWinner::Model && !SearchFoundNothing(fit) ? "model" : "line";
}

// Every key of a fitted model's object, so that a reader finds the same keys
// whatever the run came to; each undefined one with its reason.
json NotFittedModel(const TFitSummary& fit)
{
    const std::string why = NotFittedWhy(fit);
    // "points" here is the count taking part in the model (ValidCount), not m as in the result's
    // own "points".
    json object = {{"points", fit.ValidCount}, {"passes", fit.Engine.Passes}};
    json reasons = json::object();
    for (const char* field : {"a", "b", "c", "d", "rss", "dof", "sigma", "spread", "r2", "code", "converged",
                              "loop_count", "se", "ci95", "correlation", "derived"}) {
        object[field] = nullptr;
        reasons[field] = why;
    }
    json fixed = json::array();
    // Lists the held parameters by letter: Fixed {true, false, false, true} gives ["a", "d"].
    for (int i = 0; i < 4; ++i) {
        if (fit.Input.Fixed[i]) fixed.push_back(std::string(1, "abcd"[i]));
    }
    object["fixed"] = fixed;
    object["reasons"] = reasons;
    return object;
}

json ModelObject(const TFitSummary& fit)
{
    // Analyse sets Model only for a fitted search that found something; every other case gets the
    // placeholder object.
    if (!fit.Analysis || !fit.Analysis->Model) return NotFittedModel(fit);
    json object = ModelJson(*fit.Analysis->Model);
    object["passes"] = fit.Engine.Passes;
    return object;
}

json ComparisonObject(const TFitSummary& fit)
{
    if (fit.Analysis && fit.Analysis->Comparison) return ComparisonJson(*fit.Analysis->Comparison);
    const std::string why = NotFittedWhy(fit);
    const json pair = {{"line", nullptr}, {"model", nullptr}};
    json reasons = json::object();
    // The aic and bic pairs are nested, so their reasons use dotted keys such as "aic.line".
    for (const char* field : {"f", "p", "df", "aic.line", "aic.model", "bic.line", "bic.model"}) reasons[field] = why;
    return {{"f", nullptr}, {"p", nullptr}, {"df", nullptr}, {"aic", pair}, {"bic", pair},
            {"verdict", "The line and the model cannot be compared: " + why + "."},
            {"reasons", reasons}};
}

// The least-squares fit, with how far the search's residual sum lies above it.
json LeastSquaresWithExcess(const TFitSummary& fit)
{
    // Requires fit.Analysis; ResultJson calls this only after checking it.
    const TLeastSquaresFit& ls = fit.Analysis->LeastSquares;
    json object = LeastSquaresJson(ls);
    const auto& comparison = fit.Analysis->LeastSquaresComparison;
    object["comparison"] = comparison ? ComparisonJson(*comparison) : json(nullptr);
    // The F test at 5 % on the least-squares fit; the line where there is none.
    object["preferred"] = !comparison ? json(nullptr)
                          : comparison->P.Defined() && *comparison->P.Value < 0.05 ? json("model")
                                                                                   : json("line");
    // The chained assignment gives both reasons the least-squares fit's own text.
    if (!comparison) object["reasons"]["comparison"] = object["reasons"]["preferred"] = ls.Why;
    // True or false only for a search that fitted and found something; null for every other
    // status.
    object["stopped_short"] = fit.Model == TModelStatus::Fitted && !SearchFoundNothing(fit)
                                  ? json(!StoppedShortWhy(fit).empty())
                                  : json(nullptr);
    const std::optional<double> excess = SearchExcess(fit);
    object["excess"] = excess ? json(*excess) : json(nullptr);
    // The reason is chosen in order: no least-squares fit first, then a search with no fitted
    // result, then residual sums that cannot form a ratio.
    if (!excess)
        object["reasons"]["excess"] = !ls.Defined ? "there is no least-squares fit"
                                      : fit.Model != TModelStatus::Fitted || SearchFoundNothing(fit)
                                          ? NotFittedWhy(fit)
                                          : "the search's residual sum or the least-squares one is not a number above 0";
    return object;
}

json ResultJson(const TFitSummary& fit)
{
    json result;
    // A stopped search or one that did not run has no judgement, so "winner" is null.
    const bool judged = fit.Model != TModelStatus::Stopped && fit.Model != TModelStatus::NotRun;
    result["winner"] = judged ? json(WinnerName(fit)) : json(nullptr);
    // A negative pattern sign is named "hole"; zero or positive is "line".
    result["pattern"] = fit.Input.PatternSign < 0 ? "hole" : "line";
    result["points"] = fit.m;
    // FitSeries leaves Analysis empty only for a stopped search, which is why every reason here
    // says so.
    if (!fit.Analysis) {
        result["line"] = nullptr;
        result["model"] = NotFittedModel(fit);
        result["comparison"] = nullptr;
        result["least_squares"] = nullptr;
        result["reasons"] = {{"winner", "the search was stopped"}, {"line", "the search was stopped"},
                             {"comparison", "the search was stopped"}, {"least_squares", "the search was stopped"}};
        return result;
    }
    result["line"] = LineJson(fit.Analysis->Line);
    result["model"] = ModelObject(fit);
    result["comparison"] = ComparisonObject(fit);
    result["least_squares"] = LeastSquaresWithExcess(fit);
    json reasons = json::object();
    // Least squares alone (the search switched off, or a table's series it
    // cannot take): no model and no judgement of the search's, only the
    // least-squares answer with its own comparison.
    if (fit.Model == TModelStatus::NotRun) {
        // A least-squares-only run keeps its line and least-squares objects but drops the winner,
        // model and comparison that WinnerName and ModelObject set above.
        result["winner"] = result["model"] = result["comparison"] = nullptr;
        reasons["winner"] = reasons["model"] = reasons["comparison"] = NotFittedWhy(fit);
    }
    // The winner stays "line" from WinnerName; the reason explains why the model is absent.
    if (SearchFoundNothing(fit)) reasons["winner"] = reasons["model"] = NotFittedWhy(fit);
    result["reasons"] = reasons;
    return result;
}

json WarningJson(const TWarning& warning)
{
    return {{"code", warning.Code},
            {"file", warning.File},
            {"line", warning.Line > 0 ? json(warning.Line) : json(nullptr)},
            {"text", warning.Text}};
}

}  // namespace

nlohmann::json RunResultJson(const TRunResult& run)
{
    json object;
    // True only when a fit exists and its search was stopped.
    object["stopped"] = run.Fit && run.Fit->Model == TModelStatus::Stopped;
    object["result"] = run.Fit ? ResultJson(*run.Fit) : json(nullptr);
    json warnings = json::array();
    for (const TWarning& warning : run.Notes.Warnings) warnings.push_back(WarningJson(warning));
    object["warnings"] = warnings;
    const TRunMessage& stop = run.Notes.Stop;
    // The message object appears only when a stop code was recorded.
    object["message"] = stop.Code.empty()
                            ? json(nullptr)
                            : json{{"code", stop.Code}, {"text", stop.Text}, {"explanation", stop.Explanation}};
    return object;
}
