// A figure of a fit for reports: the measured values (markers) and the model
// (line) against x; below it, on the same x axis, their differences; beside or
// below those, the normal probability plot of the differences. It comes from a
// curve file or from a fit held in memory. This is the figure as data: the
// panels' places in pixels, their axes with ticks, what they show in data
// units, and the texts, each laid out within its panel or the page. The Qt
// front end maps and draws it; text sizes, line widths and markers follow the
// resolution, so one description serves an image, a drawing and a document.
#pragma once

#include <optional>
#include <stdexcept>
#include <utility>
#include <string>
#include <vector>

#include "CurveFile.h"
#include "Differences.h"
#include "Ticks.h"

// Data that cannot be shown as a figure; what() says why.
class EFigureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The model Y = a + b*x + c*(exp(d/c*x) - 1); c exactly 0 is the line a + b*x.
struct TModelParameters {
    double a = 0;
    double b = 0;
    double c = 0;
    double d = 0;
};

// The model at x, evaluated in extended precision.
double ModelAt(const TModelParameters& model, double x);

// One point of a series: where it lies, its measured value (none where
// HasMeasurement says so) and the model's value there.
struct TFigurePoint {
    double x;
    double measured;
    double model;
};

// What the figure shows, taken once from a curve file or from a fit.
struct TFigureData {
    std::string name;       // the title unless one is given
    bool meanRank = false;  // plotting position i/(n+1), else (i-0.3)/(n+0.4)
    std::vector<TFigurePoint> points;
    // x is the point number 1 ... n: whole-number ticks and half a point of
    // room at either end.
    bool pointNumbers = true;
    // Drawn as a smooth curve over the points' x range; without it the model
    // line joins the points' model values.
    std::optional<TModelParameters> model;
    // A second model, drawn only where it differs visibly from the first.
    std::optional<TModelParameters> otherModel;
    std::string xTitle = "point number";
    std::string yTitle = "value";
    std::string modelText = "model";  // legend entries
    std::string otherModelText;
    std::string noMeasurementNote;    // empty when every point has a measurement
    std::vector<std::string> notes;   // shown under the legend
    std::vector<double> sorted;       // the differences in ascending order
    std::vector<double> quantile;     // of each sorted difference's position
    double s = 0;  // the differences' standard deviation, with two or more
};

// Throws EFigureError when a model value is not a finite number or the
// differences are too large for their spread to be computed.
TFigureData FigureDataOf(const std::string& name, const TCurveData& curve, bool meanRank);

// Reads the curve file at `path` (ECurveLoadError when it cannot be read) and
// takes its data, named after the file's last path component. EFigureError
// messages start with the path.
TFigureData LoadFigureData(const std::string& path, bool meanRank);

// A fit held in memory, at full precision: what a caller without a curve file
// gives to have the same figure drawn.
struct TFitFigureInput {
    std::string name;       // the series; the title
    std::vector<double> x;  // any order and spacing, finite
    std::vector<double> y;  // one per x; NaN (or a value HasMeasurement refuses) is missing
    TModelParameters leastSquares;
    std::optional<TModelParameters> search;  // the search's model, where it ran
    std::string xTitle;  // empty: "point number" where x is 1 ... n in order, else "x"
    std::string yTitle;  // empty: "value"
    std::string leastSquaresText = "least squares";  // e.g. with TimeConstantText
    std::string searchText = "search";
    std::string statusNote;  // empty when the run's status is ok
    bool meanRank = false;
};

// Throws EFigureError when x and y differ in length or are empty, an x is not
// a finite number, the least-squares model is not finite at a point, or the
// differences are too large for their spread to be computed.
TFigureData FitFigureData(const TFitFigureInput& input);

// "τ = 6.16 [5.73, 6.65]": the time constant with its interval, three
// significant digits; a bound that is not finite reads "∞".
std::string TimeConstantText(double tau, double low, double high);

// Where a figure's page size may lie, in pixels on either side.
constexpr int MinPagePixels = 200;
constexpr int MaxPagePixels = 8000;

// "1600x1200" within the page limits, else nothing.
std::optional<std::pair<int, int>> ParsePageSize(const std::string& text);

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
    OtherModel,     // a second model's line
    Difference,     // markers
    NoMeasurement,  // crosses where a point has no measurement
    Zero,           // the zero line
    Reference,      // the line d = s * z
};

// The model line's width in points; a second model counts as visibly
// different where it lies farther than that from the first.
constexpr double ModelLineWidth = 1.3;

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
    // Pixels per point: dpi / 72, less on a page too small for text of the
    // full size, where text, lines and markers shrink with the page.
    double pointSize;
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

// The room a text takes on its line, estimated from its characters: a little
// generous for the sans-serif faces the painter uses, so a text placed within
// this width stays within it when drawn.
double EstimatedTextWidth(const std::string& text, double size, bool bold = false);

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
