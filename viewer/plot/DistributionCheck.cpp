// Distribution check: a normal probability plot of the measured-minus-model
// differences, with the zero line and the line d = s * z for the sample
// standard deviation s.
#include "Differences.h"
#include "PixelMapping.h"
#include "PlotSteps.h"

namespace {

// Passed to ReadCurveForPlot as the check's capacity, one below the Graph's 500.
constexpr int DistributionCapacity = 499;

using Extended = long double;

// Returns false so callers can stop with a single return Stop(...).
bool Stop(TViewerWindow& window, const std::string& text)
{
    window.AppendReportLine(text);
    return false;
}

bool DrawZeroLine(TViewerWindow& window, double lo, double hi)
{
    const TPixel y0 = DiffToPixelY(0, lo, hi);
    if (!y0) return Stop(window, "The zero line lies beyond the drawable range.");
    window.Canvas().MoveTo(10, *y0);
    window.Canvas().LineTo(410, *y0);
    return true;
}

bool DrawDifferenceMarkers(TViewerWindow& window, const TDifferences& d, const double Q[])
{
    // d is sorted before this is called, so index 1 and k hold the smallest and largest
    // difference.
    const double lo = d.D[1], hi = d.D[d.k];
    TPixel px[TCurveData::MaxCapacity + 1], py[TCurveData::MaxCapacity + 1];
    for (int j = 1; j <= d.k; ++j) {
        px[j] = QuantileToPixelX(Q[j]);
        py[j] = DiffToPixelY(d.D[j], lo, hi);
        // All pixels are computed before any marker is drawn, so a difference out of range leaves
        // no partial set of markers.
        if (!px[j] || !py[j]) return Stop(window, "A difference lies beyond the drawable range.");
    }
    for (int j = 1; j <= d.k; ++j) DrawMarker(window.Canvas(), *px[j], *py[j]);
    return true;
}

// From z = +2 at x = 310 to z = -2 at x = 110; its ends may lie outside the frame.
bool DrawReferenceLine(TViewerWindow& window, double s, double lo, double hi)
{
    // 2s and -2s are formed in long double and then stored as double before being mapped.
    const TPixel top = DiffToPixelY(static_cast<double>(2 * Extended(s)), lo, hi);
    const TPixel bottom = DiffToPixelY(static_cast<double>(-2 * Extended(s)), lo, hi);
    if (!top || !bottom) return Stop(window, "The reference line lies beyond the drawable range.");
    window.Canvas().MoveTo(310, *top);
    window.Canvas().LineTo(110, *bottom);
    return true;
}

}  // namespace

bool CheckDistribution(TViewerWindow& window)
{
    TPlotCanvas& canvas = window.Canvas();
    ClearPlotArea(canvas);
    TCurveReadResult file;
    const char* const openFailedText = "I can not open an input file.  001";
    if (!ReadCurveForPlot(window, DistributionCapacity, openFailedText, file)) return false;

    TDifferences d;
    CollectDifferences(file.data, d);
    if (d.k < 2) {
        return Stop(window, "The distribution check needs two differences or more; the file has " +
                                IntegerToText(d.k) + ".");
    }
    const double s = StandardDeviation(d);
    double Q[TCurveData::MaxCapacity + 1];
    // The quantiles depend only on k and the position choice, so they can be computed before the
    // differences are sorted.
    PositionQuantiles(window.IsBoxChecked(TViewerControl::RadioButton1), d.k, Q);
    SortAscending(d);
    const double lo = d.D[1], hi = d.D[d.k];
    // The negated test also stops on a NaN bound, where hi > lo is false.
    if (!(hi > lo)) {
        return Stop(window, "All differences are equal: the plot has no vertical scale.");
    }

    DrawAxes(canvas);
    // The zero line, the markers and the reference line are drawn in this order, and a stop at any
    // step leaves the earlier ones on the canvas.
    if (!DrawZeroLine(window, lo, hi)) return false;
    if (!DrawDifferenceMarkers(window, d, Q)) return false;
    return DrawReferenceLine(window, s, lo, hi);
}
