#include "ResultJson.h"

#include "StatisticsJson.h"

namespace {

using nlohmann::json;

json NotFittedModel(const TFitSummary& fit)
{
    const char* why = fit.Model == TModelStatus::Stopped ? "the search was stopped"
                                                         : "the exponential model needs at least five points";
    json object = {{"points", fit.ValidCount}, {"code", nullptr}, {"converged", false}, {"loop_count", nullptr},
                   {"passes", fit.Engine.Passes}};
    json reasons = json::object();
    for (const char* field : {"a", "b", "c", "d", "rss", "sigma", "spread", "r2", "code", "loop_count"}) {
        object[field] = nullptr;
        reasons[field] = why;
    }
    object["reasons"] = reasons;
    return object;
}

json ModelObject(const TFitSummary& fit)
{
    if (!fit.Analysis || !fit.Analysis->Model) return NotFittedModel(fit);
    json object = ModelJson(*fit.Analysis->Model);
    object["passes"] = fit.Engine.Passes;
    return object;
}

json ComparisonObject(const TFitSummary& fit)
{
    if (fit.Analysis && fit.Analysis->Comparison) return ComparisonJson(*fit.Analysis->Comparison);
    const char* why = "the exponential model was not fitted";
    return {{"f", nullptr}, {"p", nullptr}, {"aic", nullptr}, {"bic", nullptr},
            {"reasons", {{"f", why}, {"p", why}, {"aic", why}, {"bic", why}}}};
}

json ResultJson(const TFitSummary& fit)
{
    json result;
    result["winner"] = fit.Model == TModelStatus::Stopped ? json(nullptr) : json(fit.Winner == TWinner::Model ? "model" : "line");
    result["pattern"] = fit.Input.PatternSign < 0 ? "hole" : "line";
    result["points"] = fit.m;
    if (!fit.Analysis) {
        result["line"] = nullptr;
        result["model"] = NotFittedModel(fit);
        result["comparison"] = nullptr;
        result["polished"] = nullptr;
        result["reasons"] = {{"line", "the search was stopped"}, {"comparison", "the search was stopped"},
                             {"polished", "the search was stopped"}};
        return result;
    }
    result["line"] = LineJson(fit.Analysis->Line);
    result["model"] = ModelObject(fit);
    result["comparison"] = ComparisonObject(fit);
    json reasons = json::object();
    if (fit.Analysis->Polished) {
        result["polished"] = PolishedJson(*fit.Analysis->Polished);
    } else {
        result["polished"] = nullptr;
        reasons["polished"] = fit.Input.Polish ? "the exponential model was not fitted" : "no polish was asked for";
    }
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
    object["stopped"] = run.Fit && run.Fit->Model == TModelStatus::Stopped;
    object["result"] = run.Fit ? ResultJson(*run.Fit) : json(nullptr);
    json warnings = json::array();
    for (const TWarning& warning : run.Notes.Warnings) warnings.push_back(WarningJson(warning));
    object["warnings"] = warnings;
    const TRunMessage& stop = run.Notes.Stop;
    object["message"] = stop.Code.empty()
                            ? json(nullptr)
                            : json{{"code", stop.Code}, {"text", stop.Text}, {"explanation", stop.Explanation}};
    return object;
}
