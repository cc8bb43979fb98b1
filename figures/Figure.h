// A figure of a curve file for reports: the measured values (markers) and the
// model (line) against the point number; below it, on the same x axis, their
// differences; beside or below those, the normal probability plot of the
// differences. This is the figure as data: the panels' places in pixels, their
// axes with ticks, what they show in data units, and the texts. The Qt front
// end maps and draws it; text sizes, line widths and markers follow the
// resolution, so one description serves an image, a drawing and a document.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "CurveFile.h"
#include "Differences.h"
#include "Ticks.h"

// A curve file that cannot be shown as a figure; what() says why.
class EFigureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the figure shows, taken once from a curve file.
struct TFigureData {
    std::string name;  // the file's name, the title unless one is given
    TCurveData curve;
    bool meanRank = false;  // plotting position i/(n+1), else (i-0.3)/(n+0.4)
    TDifferences sorted;    // the differences in ascending order
    double quantile[TCurveData::MaxCapacity + 1];  // of each sorted difference's position
    double s = 0;  // the differences' standard deviation, with two or more
};

// Throws EFigureError when a model value is not a finite number or the
// differences are too large for their spread to be computed.
TFigureData FigureDataOf(const std::string& name, const TCurveData& curve, bool meanRank);

// Reads the curve file at `path` (ECurveLoadError when it cannot be read) and
// takes its data, named after the file's last path component. EFigureError
// messages start with the path.
TFigureData LoadFigureData(const std::string& path, bool meanRank);

// The page: its size in pixels and its resolution. One point of text or line
// width is dpi / 72 pixels.
struct TFigurePage {
    int width = 1200;
    int height = 900;
    int dpi = 150;
    std::string title;  // empty: the file's name
};

struct TDataPoint {
    double x;
    double y;
};

struct TPixelBox {
    double left;
    double top;
    double width;
    double height;

    double Right() const { return left + width; }
    double Bottom() const { return top + height; }
};

// What a series is; the front end gives each its marker or line.
enum class TFigureRole {
    Measured,       // markers
    Model,          // a line
    Difference,     // markers
    NoMeasurement,  // crosses where a point has no measurement
    Zero,           // the zero line
    Reference,      // the line d = s * z
};

struct TFigureSeries {
    TFigureRole role;
    std::vector<TDataPoint> points;
};

struct TFigureAxis {
    TRange range;  // the data values at the box's left and right (bottom and top) edges
    std::vector<TTick> ticks;
    bool labelled = true;  // false where the panel below shares the axis and labels it
};

enum class TPanelKind { Values, Differences, Probability };

struct TFigurePanel {
    TPanelKind kind;
    TPixelBox box;  // the plot area; ticks and labels lie outside it
    TFigureAxis x;
    TFigureAxis y;
    std::vector<TFigureSeries> series;  // drawn in this order, clipped to the box
};

enum class TTextAlign { Left, Centre, Right };

struct TFigureText {
    std::string text;
    double x;  // the anchor on the baseline
    double y;
    TTextAlign align;
    double size;  // pixels
    bool upright = false;  // turned a quarter anticlockwise, reading upwards
    bool bold = false;
};

// A sample of the role's marker or line from x to x + legendSampleWidth, and
// its text after it on the baseline y.
struct TLegendEntry {
    TFigureRole role;
    std::string text;
    double x;
    double y;
};

struct TFigure {
    double width;
    double height;
    int dpi;
    double pointSize;     // pixels per point
    double tickTextSize;  // pixels, tick labels and legend
    double tickLength;    // pixels, outwards from the box
    double markerRadius;  // pixels
    bool filledMarkers;   // small markers are filled discs, larger ones rings
    double legendSampleWidth;
    std::string title;
    std::vector<TFigurePanel> panels;  // Values, Differences, Probability
    std::vector<TFigureText> texts;    // title, axis labels, notes
    std::vector<TLegendEntry> legend;
};

TFigure DescribeFigure(const TFigureData& data, const TFigurePage& page);

// The pixel of `value` on an axis whose range runs from pixel `from` (lo) to
// pixel `to` (hi).
double AxisToPixel(double value, TRange range, double from, double to);
double PanelPixelX(const TFigurePanel& panel, double x);
double PanelPixelY(const TFigurePanel& panel, double y);

// "No measurement at point 12." / "... at points 3, 7 and 12." / "... at 25
// points: 3, 7, 12, 13, 20, 21, ..."; empty when every point has one.
std::string NoMeasurementNote(const TCurveData& curve);

enum class TFigureFormat { Png, Svg, Pdf };

// Turns a figure into the contents of an image, drawing or document file. The
// Qt front end supplies it.
class TFigureRenderer {
public:
    virtual ~TFigureRenderer() = default;
    virtual std::string RenderFigure(const TFigure& figure, TFigureFormat format) = 0;
};
