/*
 * Turns one run's record into a JSON object holding whether it stopped, the fit result with its
 * line and model halves, the warnings and the stop message. RunResultJson is the entry point, and
 * ResultJson, LineJson and ModelJson build nested objects from the same TFitSummary. Every
 * coefficient passes through UserSign and then Number, so it is reported in the user's sign and a
 * value that is not finite becomes null. Each half carries a reasons object that maps a null field
 * to the reason it is null.
 */
#include "ResultJson.h"

#include <cmath>

namespace {

using nlohmann::json;

// Full double precision; a value that is not finite has no JSON number.
json Number(double value)
{
    return std::isfinite(value) ? json(value) : json(nullptr);
}

double UserSign(const TFitSummary& fit, double value)
{
    // The product is formed in long double before rounding back to double; with PatternSign -1 a
    // fitted 2.5 is reported as -2.5.
    return static_cast<double>(static_cast<long double>(fit.Input.PatternSign) * value);
}

json LineJson(const TFitSummary& fit)
{
    const TLinearResult& line = fit.Line;
    // dof is the point count less the two line parameters, so one or two points give a dof of -1
    // or 0. rss takes no sign, since a sum of squares is the same in either sign.
    json object = {{"A", Number(UserSign(fit, line.A))}, {"B", Number(UserSign(fit, line.B))},
                   {"rss", Number(line.SumSq)},          {"dof", fit.m - 2}};
    json reasons = json::object();
    // Without a spread the key is still present, as null, and reasons explains it, so the line
    // object has the same keys either way.
    if (line.HasSpread) {
        object["spread"] = Number(line.ThreeSN2);
    } else {
        object["spread"] = nullptr;
        reasons["spread"] = "two points leave the line no degree of freedom";
    }
    object["reasons"] = reasons;
    return object;
}

json ModelJson(const TFitSummary& fit)
{
    const TFitOutcome& e = fit.Engine;
    json reasons = json::object();
    // Stopped or too few points: each fitted field is null with one shared reason, converged is
    // false, and passes still reports the engine's count.
    if (fit.Model != TModelStatus::Fitted) {
        const char* why = fit.Model == TModelStatus::Stopped ? "the search was stopped"
                                                             : "the model needs at least five points";
        // converged and passes always hold values, so they get no reason.
        for (const char* field : {"a", "b", "c", "d", "spread", "code", "loop_count"}) reasons[field] = why;
        return {{"a", nullptr}, {"b", nullptr}, {"c", nullptr}, {"d", nullptr}, {"spread", nullptr},
                {"code", nullptr}, {"converged", false}, {"loop_count", nullptr}, {"passes", e.Passes},
                {"reasons", reasons}};
    }
    // converged is true only when the return code equals FitConverged; coefficients are reported
    // for every other code as well.
    json object = {{"a", Number(UserSign(fit, e.a))}, {"b", Number(UserSign(fit, e.b))},
                   {"c", Number(UserSign(fit, e.c))}, {"d", Number(UserSign(fit, e.d))},
                   {"rss", Number(e.BestSum)},       {"spread", Number(e.ThreeSN4)},
                   {"code", e.ReturnCode},           {"converged", e.ReturnCode == FitConverged},
                   {"loop_count", e.LoopCount},      {"passes", e.Passes}};
    // Only the spread gets a reason here; a coefficient that is not finite becomes null through
    // Number without one.
    if (!std::isfinite(e.ThreeSN4)) reasons["spread"] = "the spread is not a number";
    object["reasons"] = reasons;
    return object;
}

json ResultJson(const TFitSummary& fit)
{
    json winner = nullptr;
    // A stopped search names no winner; otherwise only TWinner::Model reads "model", and any other
    // value reads "line".
    if (fit.Model != TModelStatus::Stopped) winner = fit.Winner == TWinner::Model ? "model" : "line";
    return {{"winner", winner},
            {"pattern", fit.Input.PatternSign < 0 ? "hole" : "line"},
            {"points", fit.m},
            {"line", LineJson(fit)},
            {"model", ModelJson(fit)},
            {"polished", nullptr}};
}

json WarningJson(const TWarning& warning)
{
    // A warning line of zero or less stands for no line and is written as null.
    return {{"code", warning.Code},
            {"file", warning.File},
            {"line", warning.Line > 0 ? json(warning.Line) : json(nullptr)},
            {"text", warning.Text}};
}

}  // namespace

nlohmann::json RunResultJson(const TRunResult& run)
{
    json object;
    // With no fit summary at all, stopped is false, the same as for a search that ran to its end.
    object["stopped"] = run.Fit && run.Fit->Model == TModelStatus::Stopped;
    object["result"] = run.Fit ? ResultJson(*run.Fit) : json(nullptr);
    json warnings = json::array();
    for (const TWarning& warning : run.Notes.Warnings) warnings.push_back(WarningJson(warning));
    object["warnings"] = warnings;
    const TRunMessage& stop = run.Notes.Stop;
    // An empty stop code means the run left no stop message, so message is null rather than an
    // object of empty strings.
    object["message"] = stop.Code.empty()
                            ? json(nullptr)
                            : json{{"code", stop.Code}, {"text", stop.Text}, {"explanation", stop.Explanation}};
    return object;
}
