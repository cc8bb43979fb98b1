/*
 * Turns the statistics of the line, the engine's model, the line-against-model comparison and the
 * global least-squares fit into JSON objects and into lines of plain text. Each JSON builder owns
 * one TReasons; every null it writes records its reason under a dotted place, and Attach copies
 * them to "reasons" as the last step, so it must follow every field. PutFit writes what a line and
 * a model share, and PutModel adds the fixed list and the derived figures. The text side mirrors
 * this with QualityLine, ParameterLine, AppendCorrelation and AppendModel, printing any undefined
 * figure as "n/a (why)".
 */
#include "StatisticsJson.h"

#include <cmath>

#include "FitterTypes.h"
#include "NumberText.h"

namespace {

using nlohmann::json;

// Collects an object's nulls with their reasons while it is built.
class TReasons {
public:
    // A defined figure becomes its number; otherwise its reason is stored at place, replacing any
    // earlier reason there, and the field becomes JSON null.
    json Figure(const TNumber& figure, const std::string& place)
    {
        if (figure.Defined()) return *figure.Value;
        reasons_[place] = figure.Why;
        return nullptr;
    }

    // A raw double goes through TNumber::Of, so it takes the same null-and-reason path whenever Of
    // yields an undefined number.
    json Number(double value, const std::string& place)
    {
        return Figure(TNumber::Of(value), place);
    }

    // With no null recorded, "reasons" is an empty object, not null.
    void Attach(json& object) const { object["reasons"] = reasons_; }

private:
    json reasons_ = json::object();
};

json CorrelationJson(const TCorrelation& correlation, TReasons& reasons)
{
    // Without names the whole correlation is one null, its reason at "correlation".
    if (correlation.Names.empty()) return reasons.Figure(TNumber::Missing(correlation.Why), "correlation");
    json matrix = json::array();
    // Matrix rows and columns index Names, so Names needs at least as many entries as the matrix
    // has rows and columns.
    for (size_t r = 0; r < correlation.Matrix.size(); ++r) {
        json row = json::array();
        for (size_t c = 0; c < correlation.Matrix[r].size(); ++c) {
            // For names a and b, the entry in row a, column b keeps its reason at
            // "correlation.matrix.a.b".
            const std::string place = "correlation.matrix." + correlation.Names[r] + "." + correlation.Names[c];
            row.push_back(reasons.Number(correlation.Matrix[r][c], place));
        }
        matrix.push_back(row);
    }
    return {{"names", correlation.Names}, {"matrix", matrix}};
}

// The fields a line and a model share.
void PutFit(json& object, const TFitQuality& quality, const std::vector<TParameterStatistics>& parameters,
            const TCorrelation& correlation, TReasons& reasons)
{
    json se = json::object(), ci95 = json::object();
    // Every parameter's value goes under its own name; only free ones get se and ci95 entries.
    for (const TParameterStatistics& p : parameters) {
        object[p.Name] = reasons.Number(p.Value, p.Name);
        if (!p.Free) continue;
        se[p.Name] = reasons.Figure(p.Se, "se." + p.Name);
        // An interval is a two-number array only when both ends are defined; otherwise it is one
        // null carrying the reason of an undefined end, the low end's when both are.
        if (p.Ci95Low.Defined() && p.Ci95High.Defined())
            ci95[p.Name] = {*p.Ci95Low.Value, *p.Ci95High.Value};
        else
            ci95[p.Name] = reasons.Figure(p.Ci95Low.Defined() ? p.Ci95High : p.Ci95Low, "ci95." + p.Name);
    }
    // Points and dof are plain integers and are never null.
    object["points"] = quality.Points;
    object["dof"] = quality.Dof;
    object["rss"] = reasons.Figure(quality.Rss, "rss");
    object["sigma"] = reasons.Figure(quality.Sigma, "sigma");
    object["spread"] = reasons.Figure(quality.Spread, "spread");
    object["r2"] = reasons.Figure(quality.R2, "r2");
    object["se"] = se;
    object["ci95"] = ci95;
    object["correlation"] = CorrelationJson(correlation, reasons);
}

json DerivedJson(const TDerivedFigure& figure, const std::string& place, TReasons& reasons)
{
    // An undefined value makes the whole derived figure null; a defined one gives an object whose
    // se may still be null, with its reason at place + ".se".
    if (!figure.Value.Defined()) return reasons.Figure(figure.Value, place);
    return {{"value", *figure.Value.Value}, {"se", reasons.Figure(figure.Se, place + ".se")}};
}

void PutModel(json& object, const TModelStatistics& model, TReasons& reasons)
{
    PutFit(object, model.Quality, model.Parameters, model.Correlation, reasons);
    // Names of the parameters held fixed, in the order of Parameters.
    json fixed = json::array();
    for (const TParameterStatistics& p : model.Parameters) {
        if (!p.Free) fixed.push_back(p.Name);
    }
    object["fixed"] = fixed;
    const TDerivedStatistics& d = model.Derived;
    object["derived"] = {
        {"rate", DerivedJson(d.Rate, "derived.rate", reasons)},
        {"time_constant", DerivedJson(d.TimeConstant, "derived.time_constant", reasons)},
        {"initial_slope", DerivedJson(d.InitialSlope, "derived.initial_slope", reasons)},
        {"asymptote",
         {{"intercept", DerivedJson(d.AsymptoteIntercept, "derived.asymptote.intercept", reasons)},
          {"slope", DerivedJson(d.AsymptoteSlope, "derived.asymptote.slope", reasons)}}},
    };
}

// --- Plain text --------------------------------------------------------------

std::string Text(double value)
{
    // Six significant digits in general notation.
    return RealToGeneralText(value, 6);
}

std::string Text(const TNumber& figure)
{
    return figure.Defined() ? Text(*figure.Value) : "n/a (" + figure.Why + ")";
}

// spreadName labels the spread, which the callers name "3s(n-2)" for the line and "3s(n-4)" for
// the model.
std::string QualityLine(const TFitQuality& quality, const char* spreadName)
{
    return "  " + IntegerToText(quality.Points) + " points, dof " + IntegerToText(quality.Dof) + ", rss " +
           Text(quality.Rss) + ", sigma " + Text(quality.Sigma) + ", " + spreadName + " " +
           Text(quality.Spread) + ", R2 " + Text(quality.R2);
}

std::string ParameterLine(const TParameterStatistics& p)
{
    std::string line = "  " + p.Name + " = " + Text(p.Value);
    // A fixed parameter shows no se; an undefined se ends the line with its reason and no
    // interval.
    if (!p.Free) return line + "  fixed";
    if (!p.Se.Defined()) return line + "  se " + Text(p.Se);
    line += "  se " + Text(p.Se);
    // With only one end defined, no interval is printed at all.
    if (p.Ci95Low.Defined() && p.Ci95High.Defined())
        line += "  95% CI [" + Text(p.Ci95Low) + ", " + Text(p.Ci95High) + "]";
    return line;
}

std::string Padded(std::string text, size_t width)
{
    // Right-aligns by padding on the left; longer text is not cut, so a wide name or value shifts
    // the following columns.
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

void AppendCorrelation(std::vector<std::string>& lines, const TCorrelation& correlation)
{
    if (correlation.Names.empty()) {
        lines.push_back("  correlation: n/a (" + correlation.Why + ")");
        return;
    }
    std::string header = "  correlation  ";
    for (const std::string& name : correlation.Names) header += Padded(name, 8);
    lines.push_back(header);
    for (size_t r = 0; r < correlation.Matrix.size(); ++r) {
        std::string row = "  " + Padded(correlation.Names[r], 11) + "  ";
        for (double value : correlation.Matrix[r]) row += Padded(RealToFixedText(value, 15, 4), 8);
        lines.push_back(row);
    }
}

std::string DerivedLine(const std::string& name, const TDerivedFigure& figure, const char* unit = "")
{
    // An undefined value prints as "name: n/a (why)", with neither unit nor se.
    if (!figure.Value.Defined()) return "  " + name + ": " + Text(figure.Value);
    return "  " + name + " = " + Text(figure.Value) + unit + "  se " + Text(figure.Se);
}

void AppendModel(std::vector<std::string>& lines, const TModelStatistics& model)
{
    lines.push_back(QualityLine(model.Quality, "3s(n-4)"));
    for (const TParameterStatistics& p : model.Parameters) lines.push_back(ParameterLine(p));
    AppendCorrelation(lines, model.Correlation);
    const TDerivedStatistics& d = model.Derived;
    lines.push_back(DerivedLine("rate d/c", d.Rate));
    lines.push_back(DerivedLine("time constant -c/d", d.TimeConstant, " points"));
    lines.push_back(DerivedLine("initial slope b + d", d.InitialSlope));
    lines.push_back(DerivedLine("asymptote a - c + b*x, intercept", d.AsymptoteIntercept));
    lines.push_back(DerivedLine("asymptote a - c + b*x, slope", d.AsymptoteSlope));
}

std::string EngineHeader(const TModelStatistics& model)
{
    // Any code other than the three engine codes reads as "not the engine's point".
    const char* outcome = model.Code == FitConverged ? "converged"
                        : model.Code == FitLoopLimit ? "stopped at the loop limit"
                        : model.Code == FitCLimit    ? "stopped at the c limit"
                                                     : "not the engine's point";
    std::string header = "Model a + b*x + c*(exp(d/c*x) - 1) at the engine's point: code " +
                         IntegerToText(model.Code) + " (" + outcome + ")";
    // The pass count is appended only when LoopCount holds a value.
    if (model.LoopCount) header += ", " + IntegerToText(*model.LoopCount) + " passes";
    return header;
}

std::string ComparisonLine(const TComparison& c)
{
    std::string line = "Line against model: F = " + Text(c.F);
    // The degrees of freedom and p appear only when F is defined; p is shown to three significant
    // digits.
    if (c.F.Defined())
        line += " (" + IntegerToText(c.NumeratorDof) + ", " + IntegerToText(c.DenominatorDof) +
                " dof), p = " + (c.P.Defined() ? RealToGeneralText(*c.P.Value, 3) : Text(c.P));
    return line + "; AIC line " + Text(c.LineAic) + ", model " + Text(c.ModelAic) + "; BIC line " +
           Text(c.LineBic) + ", model " + Text(c.ModelBic);
}

}  // namespace

json LineJson(const TLineStatistics& line)
{
    json object = json::object();
    TReasons reasons;
    PutFit(object, line.Quality, line.Parameters, line.Correlation, reasons);
    reasons.Attach(object);
    return object;
}

json ModelJson(const TModelStatistics& model)
{
    json object = json::object();
    TReasons reasons;
    PutModel(object, model, reasons);
    object["code"] = model.Code;
    // True only for FitConverged; the loop and c limits give false.
    object["converged"] = model.Code == FitConverged;
    // A missing pass count becomes null with a fixed reason rather than being left out.
    object["loop_count"] = model.LoopCount
                               ? json(*model.LoopCount)
                               : reasons.Figure(TNumber::Missing("the engine's pass count was not given"),
                                                "loop_count");
    reasons.Attach(object);
    return object;
}

json ComparisonJson(const TComparison& comparison)
{
    json object = json::object();
    TReasons reasons;
    object["f"] = reasons.Figure(comparison.F, "f");
    object["p"] = reasons.Figure(comparison.P, "p");
    // When F is undefined, df is null and reuses F's reason.
    object["df"] = comparison.F.Defined()
                       ? json{{"numerator", comparison.NumeratorDof}, {"denominator", comparison.DenominatorDof}}
                       : reasons.Figure(comparison.F, "df");
    object["aic"] = {{"line", reasons.Figure(comparison.LineAic, "aic.line")},
                     {"model", reasons.Figure(comparison.ModelAic, "aic.model")}};
    object["bic"] = {{"line", reasons.Figure(comparison.LineBic, "bic.line")},
                     {"model", reasons.Figure(comparison.ModelBic, "bic.model")}};
    object["verdict"] = comparison.Verdict;
    reasons.Attach(object);
    return object;
}

json LeastSquaresJson(const TLeastSquaresFit& fit)
{
    json object = json::object();
    TReasons reasons;
    // The same interval rule as in PutFit: an array only when both ends are defined.
    auto interval = [&](const TNumber& low, const TNumber& high, const std::string& place) {
        if (low.Defined() && high.Defined()) return json{*low.Value, *high.Value};
        return reasons.Figure(low.Defined() ? high : low, place);
    };
    object["fitted"] = fit.Defined;
    // An unfitted result makes every listed field null with the same Why; "fixed",
    // "admissible_rates" and "evaluations" are not written.
    if (!fit.Defined) {
        for (const char* field : {"a", "b", "c", "d", "k", "time_constant", "rss", "spread", "dof", "points",
                                  "sigma", "r2", "se", "ci95", "correlation", "rate_ci95",
                                  "time_constant_ci95", "at_bound"})
            object[field] = reasons.Figure(TNumber::Missing(fit.Why), field);
        reasons.Attach(object);
        return object;
    }
    PutFit(object, fit.Statistics.Quality, fit.Statistics.Parameters, fit.Statistics.Correlation, reasons);
    json fixed = json::array();
    for (const TParameterStatistics& p : fit.Statistics.Parameters)
        if (!p.Free) fixed.push_back(p.Name);
    object["fixed"] = fixed;
    object["k"] = reasons.Number(fit.K, "k");
    object["time_constant"] = reasons.Figure(fit.TimeConstant, "time_constant");
    // 1/|k| has the error of d/c over k^2.
    const TNumber& rateSe = fit.Statistics.Derived.Rate.Se;
    // Null with the time constant's reason when it is undefined; otherwise the rate's se over k
    // squared, the slope of 1/|k|. For k = 0.5 and a rate se of 0.01 this gives 0.01 / 0.25 =
    // 0.04.
    object["time_constant_se"] = reasons.Figure(
        !fit.TimeConstant.Defined() ? fit.TimeConstant
        : rateSe.Defined()          ? TNumber::Of(*rateSe.Value / (fit.K * fit.K))
                                    : rateSe,
        "time_constant_se");
    object["rate_ci95"] = interval(fit.KCi95Low, fit.KCi95High, "rate_ci95");
    object["time_constant_ci95"] =
        interval(fit.TimeConstantCi95Low, fit.TimeConstantCi95High, "time_constant_ci95");
    object["at_bound"] = fit.AtBound;
    // at_bound stays a boolean; when true, its explanation is still filed under reasons.at_bound,
    // and the returned null is discarded.
    if (fit.AtBound) reasons.Figure(TNumber::Missing(fit.BoundWhy), "at_bound");
    // The admissible rates are always written, as a two-number array.
    object["admissible_rates"] = {fit.KLow, fit.KHigh};
    object["evaluations"] = fit.Evaluations;
    reasons.Attach(object);
    return object;
}

std::vector<std::string> LineStatisticsLines(const TLineStatistics& line)
{
    // The line block starts with its heading, then quality, parameters and correlation.
    std::vector<std::string> lines = {"Line A + B*x"};
    lines.push_back(QualityLine(line.Quality, "3s(n-2)"));
    for (const TParameterStatistics& p : line.Parameters) lines.push_back(ParameterLine(p));
    AppendCorrelation(lines, line.Correlation);
    return lines;
}

std::vector<std::string> StatisticsLines(const TLineStatistics& line, const TModelStatistics& model,
                                         const TComparison& comparison)
{
    // The full report runs line block, engine header, model block, comparison and verdict, in that
    // order.
    std::vector<std::string> lines = LineStatisticsLines(line);
    lines.push_back(EngineHeader(model));
    AppendModel(lines, model);

    lines.push_back(ComparisonLine(comparison));
    lines.push_back("  " + comparison.Verdict);
    return lines;
}

std::vector<std::string> LeastSquaresLines(const TLeastSquaresFit& fit, const TComparison* comparison)
{
    const std::string header = LeastSquaresHeading;
    // An unfitted result gives a single line with its reason and nothing else.
    if (!fit.Defined) return {header + ": no fit (" + fit.Why + ")"};
    std::vector<std::string> lines = {header + ": k = " + Text(fit.K) + ", admissible [" + Text(fit.KLow) +
                                      ", " + Text(fit.KHigh) + "], " + IntegerToText(fit.Evaluations) +
                                      " residual sums"};
    // The line-limit and at-bound notes come before the model block; both can appear.
    if (fit.LineLimit) lines.push_back("  The optimum is the straight line (k = 0).");
    if (fit.AtBound) lines.push_back("  At an end of the admissible rates: " + fit.BoundWhy + ".");
    AppendModel(lines, fit.Statistics);
    // Bracketed only when both ends are defined; otherwise an n/a with the reason of an undefined
    // end.
    const auto interval = [](const TNumber& low, const TNumber& high) {
        return low.Defined() && high.Defined() ? "[" + Text(low) + ", " + Text(high) + "]"
                                               : Text(low.Defined() ? high : low);
    };
    lines.push_back("  profile 95% CI: rate " + interval(fit.KCi95Low, fit.KCi95High) + ", time constant " +
                    interval(fit.TimeConstantCi95Low, fit.TimeConstantCi95High));
    // A null comparison pointer leaves out the comparison and verdict lines.
    if (comparison) {
        lines.push_back("  " + ComparisonLine(*comparison));
        lines.push_back("  " + comparison->Verdict);
    }
    return lines;
}
