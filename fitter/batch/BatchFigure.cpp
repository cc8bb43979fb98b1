/*
 * Turns one batch fit outcome into an image file. FigurePath builds DIR/<cleaned series
 * name>.<extension>. WriteRunFigure builds the figure input from the outcome's last run, lays it
 * out on a page and writes the renderer's bytes. When there is no figure, it returns false and
 * puts the reason in `why`.
 */
#include "BatchFigure.h"

#include <filesystem>

#include "BatchSummary.h"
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

// Keeps only the text after the last '/', so "dir/a b.txt" gives "a b" and then "a_b"; a name that
// is just ".txt" keeps its ending. Each byte of a non-ASCII character becomes its own '_'.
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

}  // namespace

std::string FigurePath(const TFigureOptions& options, const std::string& series)
{
    return (std::filesystem::path(options.dir) / (SafeName(series) + "." + Extension(options.format))).string();
}

bool WriteRunFigure(const TFigureOptions& options, TFigureRenderer& renderer, const TFileOutcome& outcome,
                    const TFigureSeriesData& series, std::string& why)
{
    const std::optional<TFitFigureInput> input =
        FigureInputOf(outcome.last, outcome.path, series, options.xTitle, options.yTitle,
                      OutcomeStatus(outcome) == "warnings", why);
    if (!input) return false;
    const auto size = ParsePageSize(options.size);
    // A size that ParsePageSize cannot read falls back to 1200 by 900.
    const TFigurePage page{size ? size->first : 1200, size ? size->second : 900, options.dpi, ""};
    try {
        const TFigure figure = DescribeFigure(FitFigureData(*input), page);
        WriteOutputFile(FigurePath(options, outcome.path), renderer.RenderFigure(figure, options.format));
    } catch (const EFigureError& error) {
        why = error.what();
        return false;
    }
    return true;
}
