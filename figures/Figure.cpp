#include "Figure.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "NumberText.h"

TFigureData FigureDataOf(const std::string& name, const TCurveData& curve, bool meanRank)
{
    TFigureData data;
    data.name = name;
    data.curve = curve;
    data.meanRank = meanRank;
    for (int j = 1; j <= curve.count; ++j) {
        if (!std::isfinite(curve.model[j])) {
            throw EFigureError("The model value of point " + IntegerToText(j) +
                               " is not a finite number.");
        }
    }
    const std::optional<double> s = SortedDifferences(curve, meanRank, data.sorted, data.quantile);
    if (data.sorted.k >= 2 && !s) {
        throw EFigureError("The differences are too large for their spread to be computed.");
    }
    data.s = s.value_or(0);
    return data;
}

TFigureData LoadFigureData(const std::string& path, bool meanRank)
{
    const TCurveData curve = LoadCurveFile(path);
    try {
        return FigureDataOf(std::filesystem::path(path).filename().string(), curve, meanRank);
    } catch (const EFigureError& error) {
        throw EFigureError(path + ": " + error.what());
    }
}

// In extended precision: a range from -1e308 to 1e308 is wider than the
// largest double, and its span in double would make every pixel inf / inf.
double AxisToPixel(double value, TRange range, double from, double to)
{
    using Extended = long double;
    const Extended share = (Extended(value) - range.lo) / (Extended(range.hi) - range.lo);
    return static_cast<double>(from + share * (Extended(to) - from));
}

double PanelPixelX(const TFigurePanel& panel, double x)
{
    return AxisToPixel(x, panel.x.range, panel.box.left, panel.box.Right());
}

double PanelPixelY(const TFigurePanel& panel, double y)
{
    return AxisToPixel(y, panel.y.range, panel.box.Bottom(), panel.box.top);
}

std::string NoMeasurementNote(const TCurveData& curve)
{
    std::vector<int> points;
    for (int j = 1; j <= curve.count; ++j) {
        if (!HasMeasurement(curve.measured[j])) points.push_back(j);
    }
    const std::size_t n = points.size();
    if (n == 0) return "";
    if (n == 1) return "No measurement at point " + IntegerToText(points[0]) + ".";
    constexpr std::size_t Listed = 8;
    std::string text;
    if (n <= Listed) {
        text = "No measurement at points ";
        for (std::size_t i = 0; i < n; ++i) {
            text += (i == 0 ? "" : i + 1 == n ? " and " : ", ") + IntegerToText(points[i]);
        }
        return text + ".";
    }
    text = "No measurement at " + IntegerToText(static_cast<long long>(n)) + " points: ";
    for (std::size_t i = 0; i < Listed; ++i) text += IntegerToText(points[i]) + ", ";
    return text + "\u2026";
}

namespace {

// Sizes in pixels at the page's resolution.
struct TUnits {
    double point;   // one point
    double text;    // tick labels, legend, notes
    double label;   // axis labels
    double title;
    double margin;  // around the page
    double tick;    // tick length
    double gap;     // between a tick and its label
};

TUnits UnitsOf(int dpi)
{
    const double point = dpi / 72.0;
    return {point, 9 * point, 10 * point, 13 * point, 10 * point, 4 * point, 3 * point};
}

// The average advance of a character relative to the text size, a little
// generous for the digits and letters of a sans-serif face. The layout only
// reserves room with it; the front end measures the real text.
constexpr double CharWidth = 0.6;

double TextWidth(const std::string& text, double size)
{
    return static_cast<double>(text.size()) * CharWidth * size;
}

// The panels' places: the page is wide enough for the probability plot beside
// the other two, or it goes below them.
struct TPlaces {
    TPixelBox values, differences, probability;  // left and width not yet final
    double sharedLeft, sharedRight;              // the column of values and differences
    double probabilityLeft, probabilityRight;
};

double AxisBelowHeight(const TUnits& u)
{
    return u.tick + u.gap + 1.2 * u.text + 1.6 * u.label;
}

TPlaces PlacePanels(const TFigurePage& page, double contentTop, const TUnits& u)
{
    TPlaces places{};
    const double left = u.margin;
    const double right = page.width - u.margin;
    const double panelGap = 0.8 * u.text;
    const double below = AxisBelowHeight(u);
    // Room for the last x tick label, which overhangs the box.
    const double overhang = 1.5 * u.text;
    auto rows = [](double top, double height) {
        return TPixelBox{0, top, 0, std::max(height, 1.0)};
    };

    if (page.width >= 1.2 * page.height) {
        const double split = left + (right - left) * 0.6;
        const double bottom = page.height - u.margin - below;
        const double shared = bottom - contentTop - panelGap;
        places.values = rows(contentTop, shared * 0.68);
        places.differences = rows(places.values.Bottom() + panelGap, shared * 0.32);
        places.probability = rows(contentTop, bottom - contentTop);
        places.sharedLeft = left;
        places.sharedRight = split - overhang;
        places.probabilityLeft = split + u.text;
        places.probabilityRight = right - overhang;
    } else {
        const double sectionGap = 2 * u.text;
        const double height =
            page.height - contentTop - u.margin - 2 * below - panelGap - sectionGap;
        places.values = rows(contentTop, height * 0.42);
        places.differences = rows(places.values.Bottom() + panelGap, height * 0.2);
        places.probability =
            rows(places.differences.Bottom() + below + sectionGap, height * 0.38);
        places.sharedLeft = places.probabilityLeft = left;
        places.sharedRight = places.probabilityRight = right - overhang;
    }
    return places;
}

int YTickTarget(double boxHeight, const TUnits& u)
{
    return std::clamp(static_cast<int>(boxHeight / (3.5 * u.text)), 2, 8);
}

int XTickTarget(double boxWidth, const TUnits& u)
{
    return std::clamp(static_cast<int>(boxWidth / (5.5 * u.text)), 2, 10);
}

TFigureAxis YAxis(TRange extent, double margin, double boxHeight, const TUnits& u)
{
    TFigureAxis axis;
    axis.range = PaddedRange(extent.lo, extent.hi, margin);
    axis.ticks = NiceTicks(axis.range, YTickTarget(boxHeight, u));
    return axis;
}

TFigureAxis XAxis(TRange range, double boxWidth, bool wholeNumbers, const TUnits& u)
{
    TFigureAxis axis;
    axis.range = range;
    axis.ticks = NiceTicks(range, XTickTarget(boxWidth, u), wholeNumbers);
    return axis;
}

// Room left of a box for its axis label, tick labels and ticks.
double YAxisWidth(const TFigureAxis& axis, const TUnits& u)
{
    double widest = 0;
    for (const TTick& tick : axis.ticks) widest = std::max(widest, TextWidth(tick.text, u.text));
    return 1.7 * u.label + widest + u.gap + u.tick;
}

void SetColumn(TPixelBox& box, double left, double right)
{
    box.left = left;
    box.width = std::max(right - left, 1.0);
}

TRange ValueExtent(const TCurveData& curve)
{
    TRange extent{curve.model[1], curve.model[1]};
    auto take = [&extent](double v) {
        extent.lo = std::min(extent.lo, v);
        extent.hi = std::max(extent.hi, v);
    };
    for (int j = 1; j <= curve.count; ++j) {
        take(curve.model[j]);
        if (HasMeasurement(curve.measured[j])) take(curve.measured[j]);
    }
    return extent;
}

TRange DifferenceExtent(const TDifferences& sorted)
{
    if (sorted.k == 0) return {0, 0};
    return {std::min(sorted.D[1], 0.0), std::max(sorted.D[sorted.k], 0.0)};
}

TRange QuantileRange(const TFigureData& data)
{
    const int k = data.sorted.k;
    if (k < 2) return PaddedRange(-2, 2, 0);
    return PaddedRange(data.quantile[1], data.quantile[k], 0.08);
}

// The sorted differences and the reference line across the whole z range.
TRange ProbabilityExtent(const TFigureData& data, TRange z)
{
    TRange extent = DifferenceExtent(data.sorted);
    if (data.sorted.k >= 2) {
        extent.lo = std::min({extent.lo, data.s * z.lo, data.s * z.hi});
        extent.hi = std::max({extent.hi, data.s * z.lo, data.s * z.hi});
    }
    return extent;
}

// The measured values as markers, the model as a line through every point, and
// a cross on the line where a point has no measurement.
std::vector<TFigureSeries> ValueSeries(const TCurveData& curve)
{
    TFigureSeries measured{TFigureRole::Measured, {}};
    TFigureSeries model{TFigureRole::Model, {}};
    TFigureSeries missing{TFigureRole::NoMeasurement, {}};
    for (int j = 1; j <= curve.count; ++j) {
        const TDataPoint onModel{double(j), curve.model[j]};
        model.points.push_back(onModel);
        if (HasMeasurement(curve.measured[j])) {
            measured.points.push_back({double(j), curve.measured[j]});
        } else {
            missing.points.push_back(onModel);
        }
    }
    return {measured, model, missing};
}

std::vector<TFigureSeries> DifferenceSeries(const TCurveData& curve, TRange x)
{
    TFigureSeries zero{TFigureRole::Zero, {{x.lo, 0}, {x.hi, 0}}};
    TFigureSeries differences{TFigureRole::Difference, {}};
    TFigureSeries missing{TFigureRole::NoMeasurement, {}};
    for (int j = 1; j <= curve.count; ++j) {
        if (HasMeasurement(curve.measured[j])) {
            const double difference = Difference(curve.measured[j], curve.model[j]);
            differences.points.push_back({double(j), difference});
        } else {
            missing.points.push_back({double(j), 0});
        }
    }
    return {zero, differences, missing};
}

std::vector<TFigureSeries> ProbabilitySeries(const TFigureData& data, TRange z)
{
    std::vector<TFigureSeries> series{{TFigureRole::Zero, {{z.lo, 0}, {z.hi, 0}}}};
    const TDifferences& d = data.sorted;
    if (d.k < 2) return series;
    series.push_back({TFigureRole::Reference, {{z.lo, data.s * z.lo}, {z.hi, data.s * z.hi}}});
    TFigureSeries markers{TFigureRole::Difference, {}};
    for (int i = 1; i <= d.k; ++i) markers.points.push_back({data.quantile[i], d.D[i]});
    series.push_back(markers);
    return series;
}

std::vector<std::string> ProbabilityNotes(const TFigureData& data)
{
    std::vector<std::string> notes{"Normal probability plot"};
    const int k = data.sorted.k;
    if (k < 2) {
        notes.push_back("needs two differences or more,");
        notes.push_back("the file has " + IntegerToText(k));
        return notes;
    }
    notes.push_back("s = " + RealToGeneralText(data.s, 4) + ", line d = s\u00b7z");
    const char* position = data.meanRank ? "i/(n+1)" : "(i\u22120.3)/(n+0.4)";
    notes.push_back(std::string("position ") + position);
    notes.push_back("n = " + IntegerToText(k) + " differences");
    return notes;
}

class TFigureBuilder {
public:
    TFigureBuilder(const TFigureData& data, const TFigurePage& page)
        : data_(data), page_(page), u_(UnitsOf(page.dpi))
    {
    }

    TFigure Build();

private:
    double PlaceHeader();
    void BuildPanels(const TPlaces& places);
    void LabelAxes();
    void AddNotes();
    void AddLegend();
    void SizeMarkers();
    void AddText(const std::string& text, double x, double y, TTextAlign align, double size,
                 bool upright = false, bool bold = false);

    const TFigureData& data_;
    const TFigurePage& page_;
    const TUnits u_;
    TFigure figure_{};
    double legendBaseline_ = 0;
    std::string noteText_;
};

void TFigureBuilder::AddText(const std::string& text, double x, double y, TTextAlign align,
                             double size, bool upright, bool bold)
{
    figure_.texts.push_back({text, x, y, align, size, upright, bold});
}

// The title, then a legend line and, where points have no measurement, a line
// that names them. Returns where the panels may begin.
double TFigureBuilder::PlaceHeader()
{
    const double titleBaseline = u_.margin + u_.title;
    AddText(figure_.title, page_.width / 2.0, titleBaseline, TTextAlign::Centre, u_.title, false,
            true);
    legendBaseline_ = titleBaseline + 1.9 * u_.text;
    double bottom = legendBaseline_;
    noteText_ = NoMeasurementNote(data_.curve);
    if (!noteText_.empty()) bottom += 1.5 * u_.text;
    return bottom + 1.2 * u_.text;
}

void TFigureBuilder::BuildPanels(const TPlaces& places)
{
    const TCurveData& curve = data_.curve;
    TFigurePanel values{TPanelKind::Values, places.values, {}, {}, {}};
    TFigurePanel differences{TPanelKind::Differences, places.differences, {}, {}, {}};
    TFigurePanel probability{TPanelKind::Probability, places.probability, {}, {}, {}};

    values.y = YAxis(ValueExtent(curve), 0.06, values.box.height, u_);
    differences.y = YAxis(DifferenceExtent(data_.sorted), 0.1, differences.box.height, u_);
    const TRange z = QuantileRange(data_);
    probability.y = YAxis(ProbabilityExtent(data_, z), 0.06, probability.box.height, u_);

    const double sharedLeft =
        places.sharedLeft + std::max(YAxisWidth(values.y, u_), YAxisWidth(differences.y, u_));
    SetColumn(values.box, sharedLeft, places.sharedRight);
    SetColumn(differences.box, sharedLeft, places.sharedRight);
    SetColumn(probability.box, places.probabilityLeft + YAxisWidth(probability.y, u_),
              places.probabilityRight);

    // Half a point of room at either end, so no marker sits on the frame.
    const TRange points{0.5, curve.count + 0.5};
    values.x = XAxis(points, values.box.width, true, u_);
    values.x.labelled = false;
    differences.x = XAxis(points, differences.box.width, true, u_);
    probability.x = XAxis(z, probability.box.width, false, u_);

    values.series = ValueSeries(curve);
    differences.series = DifferenceSeries(curve, points);
    probability.series = ProbabilitySeries(data_, z);
    figure_.panels = {values, differences, probability};
}

void TFigureBuilder::LabelAxes()
{
    const TFigurePanel& values = figure_.panels[0];
    const TFigurePanel& differences = figure_.panels[1];
    const TFigurePanel& probability = figure_.panels[2];
    auto yLabel = [this](const TFigurePanel& panel, double columnLeft, const std::string& text) {
        AddText(text, columnLeft + u_.label, panel.box.top + panel.box.height / 2,
                TTextAlign::Centre, u_.label, true);
    };
    auto xLabel = [this](const TFigurePanel& panel, const std::string& text) {
        AddText(text, panel.box.left + panel.box.width / 2,
                panel.box.Bottom() + u_.tick + u_.gap + 1.2 * u_.text + 1.3 * u_.label,
                TTextAlign::Centre, u_.label);
    };
    const double sharedColumn = u_.margin;
    yLabel(values, sharedColumn, "value");
    yLabel(differences, sharedColumn, "measured \u2212 model");
    xLabel(differences, "point number");
    const double probabilityColumn =
        probability.box.left - YAxisWidth(probability.y, u_);
    yLabel(probability, probabilityColumn, "sorted difference");
    xLabel(probability, "normal quantile z");
}

void TFigureBuilder::AddNotes()
{
    const TFigurePanel& probability = figure_.panels[2];
    const std::vector<std::string> notes = ProbabilityNotes(data_);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        AddText(notes[i], probability.box.left + 0.6 * u_.text,
                probability.box.top + 1.4 * u_.text * static_cast<double>(i + 1), TTextAlign::Left,
                u_.text, false, i == 0);
    }
}

void TFigureBuilder::AddLegend()
{
    figure_.legendSampleWidth = 2 * u_.text;
    std::vector<std::pair<TFigureRole, std::string>> entries = {
        {TFigureRole::Measured, "measured"}, {TFigureRole::Model, "model"}};
    if (!noteText_.empty()) entries.push_back({TFigureRole::NoMeasurement, "no measurement"});
    double x = figure_.panels[0].box.left;
    for (const auto& [role, text] : entries) {
        figure_.legend.push_back({role, text, x, legendBaseline_});
        x += figure_.legendSampleWidth + 0.5 * u_.text + TextWidth(text, u_.text) + 1.5 * u_.text;
    }
    if (!noteText_.empty()) {
        AddText(noteText_, figure_.panels[0].box.left, legendBaseline_ + 1.5 * u_.text,
                TTextAlign::Left, u_.text);
    }
}

// About four tenths of the room per point, within a range that stays visible
// at 500 points and does not swamp a handful.
void TFigureBuilder::SizeMarkers()
{
    const TFigurePanel& values = figure_.panels[0];
    const double perPoint = values.box.width / (values.x.range.hi - values.x.range.lo);
    figure_.markerRadius = std::clamp(0.4 * perPoint, 0.9 * u_.point, 3 * u_.point);
    figure_.filledMarkers = figure_.markerRadius < 2 * u_.point;
}

TFigure TFigureBuilder::Build()
{
    figure_.width = page_.width;
    figure_.height = page_.height;
    figure_.dpi = page_.dpi;
    figure_.pointSize = u_.point;
    figure_.tickTextSize = u_.text;
    figure_.tickLength = u_.tick;
    figure_.title = page_.title.empty() ? data_.name : page_.title;

    const double contentTop = PlaceHeader();
    BuildPanels(PlacePanels(page_, contentTop, u_));
    LabelAxes();
    AddNotes();
    AddLegend();
    SizeMarkers();
    return figure_;
}

}  // namespace

TFigure DescribeFigure(const TFigureData& data, const TFigurePage& page)
{
    return TFigureBuilder(data, page).Build();
}
