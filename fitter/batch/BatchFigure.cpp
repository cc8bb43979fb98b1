#include "BatchFigure.h"

#include <cmath>
#include <filesystem>

#include "BatchSummary.h"
#include "FitDriver.h"
#include "SafeOutputFile.h"

namespace {

const char* Extension(TFigureFormat format)
{
    switch (format) {
    case TFigureFormat::Svg: return "svg";
    case TFigureFormat::Pdf: return "pdf";
    default: return "png";
    }
}

std::string SafeName(const std::string& series)
{
    std::string name = series;
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) name.resize(name.size() - 4);
    for (char& c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '-' || c == '_';
        if (!plain) c = '_';
    }
    return name;
}

// The least-squares legend: its time constant with the profile interval.
std::string LeastSquaresLegend(const TLeastSquaresFit& ls)
{
    if (!ls.TimeConstant.Defined()) return ls.LineLimit ? "least squares: the line" : "least squares";
    const double inf = INFINITY;
    const double low = ls.TimeConstantCi95Low.Defined() ? *ls.TimeConstantCi95Low.Value : inf;
    const double high = ls.TimeConstantCi95High.Defined() ? *ls.TimeConstantCi95High.Value : inf;
    return "least squares, " + TimeConstantText(*ls.TimeConstant.Value, low, high);
}

}  // namespace

std::string FigurePath(const TFigureOptions& options, const std::string& series)
{
    return (std::filesystem::path(options.dir) / (SafeName(series) + "." + Extension(options.format))).string();
}

std::string FigureStatusNote(const TFileOutcome& outcome)
{
    const std::string status = OutcomeStatus(outcome);
    if (status == "ok" || !outcome.last.Fit) return "";
    const TFitSummary& fit = *outcome.last.Fit;
    const std::string shown = "; least-squares fit shown";
    if (fit.Model == TModelStatus::NotRun) return "the search did not run: " + fit.NotRunWhy + shown;
    if (SearchFoundNothing(fit)) return "the search found no fit" + shown;
    if (status == "stopped-short") {
        if (fit.Engine.ReturnCode == FitCLimit) return "the search stopped at its c limit" + shown;
        if (fit.Engine.ReturnCode == FitLoopLimit) return "the search stopped at its loop limit" + shown;
        return "the search stopped short of the least-squares optimum" + shown;
    }
    if (status == "warnings") return "some values were read only in part (see the warnings)";
    return "status: " + status;
}

bool WriteRunFigure(const TFigureOptions& options, TFigureRenderer& renderer, const TFileOutcome& outcome,
                    const TFigureSeriesData& series, std::string& why)
{
    const TRunResult& run = outcome.last;
    if (!run.Fit || !run.Fit->Analysis || run.Fit->Model == TModelStatus::Stopped) {
        why = "the run has no fit to draw";
        return false;
    }
    const TFitSummary& fit = *run.Fit;
    const TFitAnalysis& analysis = *fit.Analysis;
    TFitFigureInput input;
    input.name = outcome.path;
    input.x = series.x;
    input.y = series.y;
    const TLeastSquaresFit& ls = analysis.LeastSquares;
    if (ls.Defined) {
        input.leastSquares = {ls.a, ls.b, ls.c, ls.d};
        input.leastSquaresText = LeastSquaresLegend(ls);
    } else {
        // Without a least-squares fit, the line (c = 0 draws a + b x).
        input.leastSquares = {fit.Line.A * fit.Input.PatternSign, fit.Line.B * fit.Input.PatternSign, 0, 0};
        input.leastSquaresText = "line";
    }
    if (fit.Model == TModelStatus::Fitted && !SearchFoundNothing(fit)) {
        const double s = fit.Input.PatternSign;
        const TFitOutcome& e = fit.Engine;
        input.search = TModelParameters{s * e.a, s * e.b, s * e.c, s * e.d};
        input.searchText = "search (code " + std::to_string(e.ReturnCode) + ")";
    }
    input.xTitle = !options.xTitle.empty() ? options.xTitle : series.xTitle;
    input.yTitle = !options.yTitle.empty() ? options.yTitle : series.yTitle;
    input.statusNote = FigureStatusNote(outcome);
    const auto size = ParsePageSize(options.size);
    const TFigurePage page{size ? size->first : 1200, size ? size->second : 900, options.dpi, ""};
    try {
        const TFigure figure = DescribeFigure(FitFigureData(input), page);
        WriteOutputFile(FigurePath(options, outcome.path), renderer.RenderFigure(figure, options.format));
    } catch (const EFigureError& error) {
        why = error.what();
        return false;
    }
    return true;
}
