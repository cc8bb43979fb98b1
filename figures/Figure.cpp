#include "Figure.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>

#include "NumberText.h"

namespace {

using Extended = long double;

// Differences sorted with their quantiles as the distribution check computes
// them, for a series of any length.
void TakeSortedDifferences(TFigureData& data, std::vector<double> differences)
{
    TSortedDifferenceList list = SortedDifferenceList(std::move(differences), data.meanRank);
    if (list.D.size() >= 2 && !list.s) {
        throw EFigureError("The differences are too large for their spread to be computed.");
    }
    data.sorted = std::move(list.D);
    data.quantile = std::move(list.Q);
    data.s = list.s.value_or(0);
}

bool ArePointNumbers(const std::vector<double>& x)
{
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i] != static_cast<double>(i + 1)) return false;
    }
    return true;
}

// "... at point 12." / "... at points 3, 7 and 12." / "... at 25 points: 3, 7,
// 12, ..."; with `xValues` "... at x = 0.5." and "... at x = 0.5, 7 and 12.".
std::string MissingNote(const std::vector<std::string>& where, bool xValues)
{
    const std::size_t n = where.size();
    if (n == 0) return "";
    const std::string one = xValues ? "x = " : "point ";
    const std::string some = xValues ? "x = " : "points ";
    if (n == 1) return "No measurement at " + one + where[0] + ".";
    constexpr std::size_t Listed = 8;
    std::string text;
    if (n <= Listed) {
        text = "No measurement at " + some;
        for (std::size_t i = 0; i < n; ++i) {
            text += (i == 0 ? "" : i + 1 == n ? " and " : ", ") + where[i];
        }
        return text + ".";
    }
    text = "No measurement at " + IntegerToText(static_cast<long long>(n)) + " points: " +
           (xValues ? "x = " : "");
    for (std::size_t i = 0; i < Listed; ++i) text += where[i] + ", ";
    return text + "\u2026";
}

}  // namespace

double ModelAt(const TModelParameters& model, double x)
{
    const Extended line = Extended(model.a) + Extended(model.b) * x;
    if (model.c == 0.0) return static_cast<double>(line);
    const Extended rate = Extended(model.d) / model.c;
    return static_cast<double>(line + Extended(model.c) * std::expm1(rate * x));
}

TFigureData FigureDataOf(const std::string& name, const TCurveData& curve, bool meanRank)
{
    TFigureData data;
    data.name = name;
    data.meanRank = meanRank;
    for (int j = 1; j <= curve.count; ++j) {
        if (!std::isfinite(curve.model[j])) {
            throw EFigureError("The model value of point " + IntegerToText(j) +
                               " is not a finite number.");
        }
        data.points.push_back({double(j), curve.measured[j], curve.model[j]});
    }
    // As the distribution check sorts them; its fixed table holds a curve file.
    auto sorted = std::make_unique<TDifferences>();
    std::vector<double> quantile(TCurveData::MaxCapacity + 1);
    const std::optional<double> s = SortedDifferences(curve, meanRank, *sorted, quantile.data());
    if (sorted->k >= 2 && !s) {
        throw EFigureError("The differences are too large for their spread to be computed.");
    }
    data.sorted.assign(sorted->D + 1, sorted->D + 1 + sorted->k);
    data.quantile.assign(quantile.begin() + 1, quantile.begin() + 1 + sorted->k);
    data.s = s.value_or(0);
    data.noMeasurementNote = NoMeasurementNote(curve);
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

TFigureData FitFigureData(const TFitFigureInput& input)
{
    if (input.x.size() != input.y.size()) {
        throw EFigureError("The series has " + IntegerToText(static_cast<long long>(input.x.size())) +
                           " x values and " + IntegerToText(static_cast<long long>(input.y.size())) +
                           " measured values.");
    }
    if (input.x.empty()) throw EFigureError("The series has no points.");
    TFigureData data;
    data.name = input.name;
    data.meanRank = input.meanRank;
    data.pointNumbers = ArePointNumbers(input.x);
    data.model = input.leastSquares;
    data.otherModel = input.search;
    data.xTitle = !input.xTitle.empty() ? input.xTitle : data.pointNumbers ? "point number" : "x";
    data.yTitle = input.yTitle.empty() ? "value" : input.yTitle;
    data.modelText = input.leastSquaresText;
    data.otherModelText = input.searchText;
    if (!input.statusNote.empty()) data.notes.push_back(input.statusNote);

    std::vector<double> differences;
    std::vector<std::string> missing;
    data.points.reserve(input.x.size());
    for (std::size_t i = 0; i < input.x.size(); ++i) {
        const double x = input.x[i];
        if (!std::isfinite(x)) {
            throw EFigureError("The x value of point " + IntegerToText(static_cast<long long>(i + 1)) +
                               " is not a finite number.");
        }
        const double model = ModelAt(input.leastSquares, x);
        if (!std::isfinite(model)) {
            throw EFigureError("The least-squares model is not a finite number at x = " +
                               RealToGeneralText(x, 15) + ".");
        }
        data.points.push_back({x, input.y[i], model});
        if (HasMeasurement(input.y[i])) {
            differences.push_back(Difference(input.y[i], model));
        } else {
            missing.push_back(data.pointNumbers ? IntegerToText(static_cast<long long>(i + 1))
                                                : RealToGeneralText(x, 6));
        }
    }
    data.noMeasurementNote = MissingNote(missing, !data.pointNumbers);
    TakeSortedDifferences(data, std::move(differences));
    return data;
}

namespace {

// Three significant digits, and every digit before the point up to a million.
std::string TimeText(double value)
{
    if (!std::isfinite(value)) return "\u221e";
    const double magnitude = std::fabs(value);
    const int digits = magnitude >= 1000 && magnitude < 1e6
                           ? static_cast<int>(std::floor(std::log10(magnitude))) + 1
                           : 3;
    return RealToGeneralText(value, digits);
}

}  // namespace

std::string TimeConstantText(double tau, double low, double high)
{
    return "\u03c4 = " + TimeText(tau) + " [" + TimeText(low) + ", " + TimeText(high) + "]";
}

double EstimatedTextWidth(const std::string& text, double size, bool bold)
{
    // Count characters, not the bytes of their UTF-8 form.
    std::size_t characters = 0;
    for (const char byte : text) {
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++characters;
    }
    return static_cast<double>(characters) * (bold ? 0.66 : 0.6) * size;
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
    std::vector<std::string> points;
    for (int j = 1; j <= curve.count; ++j) {
        if (!HasMeasurement(curve.measured[j])) points.push_back(IntegerToText(j));
    }
    return MissingNote(points, false);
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

bool IsWide(const TFigurePage& page)
{
    return page.width >= 1.2 * page.height;
}

// The smallest page, in points, that holds every text at its full size: wide
// pages with the probability plot beside the other panels, tall ones with it
// below. A smaller page gets a reduced copy of that layout, its text, lines
// and markers shrunk by the same factor, so every text keeps within its panel
// at every size.
constexpr double FullWidePage[2] = {480, 360};
constexpr double FullTallPage[2] = {360, 540};

double PageScale(const TFigurePage& page)
{
    const double* full = IsWide(page) ? FullWidePage : FullTallPage;
    const double widthPoints = page.width * 72.0 / page.dpi;
    const double heightPoints = page.height * 72.0 / page.dpi;
    return std::min({1.0, widthPoints / full[0], heightPoints / full[1]});
}

TUnits UnitsOf(const TFigurePage& page)
{
    const double point = page.dpi / 72.0 * PageScale(page);
    return {point, 9 * point, 10 * point, 13 * point, 10 * point, 4 * point, 3 * point};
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

    if (IsWide(page)) {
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
    for (const TTick& tick : axis.ticks) {
        widest = std::max(widest, EstimatedTextWidth(tick.text, u.text));
    }
    return 1.7 * u.label + widest + u.gap + u.tick;
}

void SetColumn(TPixelBox& box, double left, double right)
{
    box.left = left;
    box.width = std::max(right - left, 1.0);
}

void Take(TRange& extent, double value)
{
    extent.lo = std::min(extent.lo, value);
    extent.hi = std::max(extent.hi, value);
}

TRange XExtent(const TFigureData& data)
{
    TRange extent{data.points[0].x, data.points[0].x};
    for (const TFigurePoint& p : data.points) Take(extent, p.x);
    return extent;
}

// The x of the points with a little room either side: half a point where x is
// the point number.
TRange XRange(const TFigureData& data)
{
    if (data.pointNumbers) return {0.5, static_cast<double>(data.points.size()) + 0.5};
    const TRange extent = XExtent(data);
    return PaddedRange(extent.lo, extent.hi, 0.03);
}

// The model along the points' x range, finely enough that its segments look
// smooth at the page's width; values beyond double are left out.
std::vector<TDataPoint> SampledModel(const TModelParameters& model, TRange x, int samples)
{
    std::vector<TDataPoint> line;
    line.reserve(static_cast<std::size_t>(samples));
    for (int i = 0; i < samples; ++i) {
        const Extended share = Extended(i) / (samples - 1);
        const double at = i + 1 == samples
                              ? x.hi
                              : static_cast<double>(x.lo + share * (Extended(x.hi) - x.lo));
        const double value = ModelAt(model, at);
        if (std::isfinite(value)) line.push_back({at, value});
    }
    return line;
}

int ModelSamples(const TFigurePage& page)
{
    return std::clamp(page.width / 2, 64, 4000);
}

// The model line: sampled from its parameters where the data have them, else
// through the points' model values.
std::vector<TDataPoint> ModelLine(const TFigureData& data, const TFigurePage& page)
{
    if (data.model) return SampledModel(*data.model, XExtent(data), ModelSamples(page));
    std::vector<TDataPoint> line;
    for (const TFigurePoint& p : data.points) line.push_back({p.x, p.model});
    return line;
}

TRange ValueExtent(const TFigureData& data, const std::vector<TDataPoint>& modelLine)
{
    TRange extent{data.points[0].model, data.points[0].model};
    for (const TFigurePoint& p : data.points) {
        Take(extent, p.model);
        if (HasMeasurement(p.measured)) Take(extent, p.measured);
    }
    for (const TDataPoint& p : modelLine) Take(extent, p.y);
    return extent;
}

TRange DifferenceExtent(const TFigureData& data)
{
    if (data.sorted.empty()) return {0, 0};
    return {std::min(data.sorted.front(), 0.0), std::max(data.sorted.back(), 0.0)};
}

TRange QuantileRange(const TFigureData& data)
{
    if (data.sorted.size() < 2) return PaddedRange(-2, 2, 0);
    return PaddedRange(data.quantile.front(), data.quantile.back(), 0.08);
}

// The sorted differences and the reference line across the whole z range.
TRange ProbabilityExtent(const TFigureData& data, TRange z)
{
    TRange extent = DifferenceExtent(data);
    if (data.sorted.size() >= 2) {
        extent.lo = std::min({extent.lo, data.s * z.lo, data.s * z.hi});
        extent.hi = std::max({extent.hi, data.s * z.lo, data.s * z.hi});
    }
    return extent;
}

// The measured values as markers, the model as a line, and a cross on the
// model where a point has no measurement.
std::vector<TFigureSeries> ValueSeries(const TFigureData& data, std::vector<TDataPoint> modelLine)
{
    TFigureSeries measured{TFigureRole::Measured, {}};
    TFigureSeries model{TFigureRole::Model, std::move(modelLine)};
    TFigureSeries missing{TFigureRole::NoMeasurement, {}};
    measured.points.reserve(data.points.size());
    for (const TFigurePoint& p : data.points) {
        if (HasMeasurement(p.measured)) {
            measured.points.push_back({p.x, p.measured});
        } else {
            missing.points.push_back({p.x, p.model});
        }
    }
    return {measured, model, missing};
}

std::vector<TFigureSeries> DifferenceSeries(const TFigureData& data, TRange x)
{
    TFigureSeries zero{TFigureRole::Zero, {{x.lo, 0}, {x.hi, 0}}};
    TFigureSeries differences{TFigureRole::Difference, {}};
    TFigureSeries missing{TFigureRole::NoMeasurement, {}};
    differences.points.reserve(data.points.size());
    for (const TFigurePoint& p : data.points) {
        if (HasMeasurement(p.measured)) {
            differences.points.push_back({p.x, Difference(p.measured, p.model)});
        } else {
            missing.points.push_back({p.x, 0});
        }
    }
    return {zero, differences, missing};
}

std::vector<TFigureSeries> ProbabilitySeries(const TFigureData& data, TRange z)
{
    std::vector<TFigureSeries> series{{TFigureRole::Zero, {{z.lo, 0}, {z.hi, 0}}}};
    if (data.sorted.size() < 2) return series;
    series.push_back({TFigureRole::Reference, {{z.lo, data.s * z.lo}, {z.hi, data.s * z.hi}}});
    TFigureSeries markers{TFigureRole::Difference, {}};
    markers.points.reserve(data.sorted.size());
    for (std::size_t i = 0; i < data.sorted.size(); ++i) {
        markers.points.push_back({data.quantile[i], data.sorted[i]});
    }
    series.push_back(std::move(markers));
    return series;
}

// The largest distance in pixels between two lines sampled at the same x.
double LargestPixelDistance(const TFigurePanel& panel, const std::vector<TDataPoint>& one,
                            const std::vector<TDataPoint>& other)
{
    double largest = 0;
    std::size_t j = 0;
    for (const TDataPoint& p : one) {
        while (j < other.size() && other[j].x < p.x) ++j;
        if (j == other.size()) break;
        if (other[j].x != p.x) continue;
        largest = std::max(largest, std::fabs(PanelPixelY(panel, p.y) - PanelPixelY(panel, other[j].y)));
    }
    return largest;
}

struct TCaptionLine {
    std::string text;
    bool bold;
};

// The caption of the probability plot, whole and then as it is cut down for a
// panel too small for it: the plotting position is given up first, then the
// heading, the count and the reference line, and s last.
std::vector<std::vector<TCaptionLine>> ProbabilityCaptions(const TFigureData& data)
{
    const TCaptionLine heading{"Normal probability plot", true};
    const std::size_t k = data.sorted.size();
    if (k < 2) {
        const TCaptionLine needs{"needs two differences or more,", false};
        const TCaptionLine has{"the file has " + IntegerToText(static_cast<long long>(k)), false};
        return {{heading, needs, has}, {needs, has}, {}};
    }
    const std::string s = "s = " + RealToGeneralText(data.s, 4);
    const TCaptionLine spread{s + ", line d = s\u00b7z", false};
    const char* position = data.meanRank ? "i/(n+1)" : "(i\u22120.3)/(n+0.4)";
    const TCaptionLine positionLine{std::string("position ") + position, false};
    const TCaptionLine count{"n = " + IntegerToText(static_cast<long long>(k)) + " differences",
                             false};
    return {{heading, spread, positionLine, count},
            {heading, spread, count},
            {spread, count},
            {spread},
            {{s, false}},
            {}};
}

// Breaks `text` at spaces into lines no wider than `width`; a word wider than
// that stays whole on a line of its own, for the caller to shrink.
std::vector<std::string> WrapText(const std::string& text, double size, double width)
{
    std::vector<std::string> lines;
    std::string line;
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t to = text.find(' ', from);
        if (to == std::string::npos) to = text.size();
        const std::string word = text.substr(from, to - from);
        const std::string joined = line.empty() ? word : line + " " + word;
        if (!line.empty() && EstimatedTextWidth(joined, size) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = joined;
        }
        from = to + 1;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// A text shrunk to `room` (its length along its line), to no less than
// `smallest` times its size, and beyond that cut short with an ellipsis.
struct TFittedText {
    std::string text;
    double size;
};

// Drops the last character, with every byte of its UTF-8 form.
void DropLastCharacter(std::string& text)
{
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) {
        text.pop_back();
    }
    if (!text.empty()) text.pop_back();
}

TFittedText FitText(const std::string& text, double size, bool bold, double room)
{
    constexpr double Smallest = 0.6;
    const double width = EstimatedTextWidth(text, size, bold);
    if (width <= room) return {text, size};
    if (width * Smallest <= room) return {text, size * room / width};
    const double small = Smallest * size;
    std::string cut = text;
    while (!cut.empty() && EstimatedTextWidth(cut + "\u2026", small, bold) > room) {
        DropLastCharacter(cut);
    }
    return {cut.empty() ? "" : cut + "\u2026", small};
}

class TFigureBuilder {
public:
    TFigureBuilder(const TFigureData& data, const TFigurePage& page)
        : data_(data), page_(page), u_(UnitsOf(page))
    {
    }

    TFigure Build();

private:
    // The lines of the header below the title: wrapped to the page from the
    // left edge of the values panel.
    struct THeader {
        std::vector<std::vector<TLegendEntry>> legendRows;
        std::vector<std::string> noteLines;
    };

    THeader LayOutHeader(double left) const;
    double PlaceTitle();
    void BuildPanels(const TPlaces& places);
    void LabelAxes();
    void AddCaption();
    void AddHeader(const THeader& header, double legendBaseline);
    void SizeMarkers();
    void AddText(const std::string& text, double x, double y, TTextAlign align, double size,
                 bool upright = false, bool bold = false);

    const TFigureData& data_;
    const TFigurePage& page_;
    const TUnits u_;
    TFigure figure_{};
    std::vector<TDataPoint> modelLine_;
    bool otherDrawn_ = false;  // the second model differs visibly from the first
};

void TFigureBuilder::AddText(const std::string& text, double x, double y, TTextAlign align,
                             double size, bool upright, bool bold)
{
    figure_.texts.push_back({text, x, y, align, size, upright, bold});
}

TFigureBuilder::THeader TFigureBuilder::LayOutHeader(double left) const
{
    THeader header;
    std::vector<std::pair<TFigureRole, std::string>> entries = {
        {TFigureRole::Measured, "measured"}, {TFigureRole::Model, data_.modelText}};
    if (otherDrawn_) entries.push_back({TFigureRole::OtherModel, data_.otherModelText});
    if (!data_.noMeasurementNote.empty()) {
        entries.push_back({TFigureRole::NoMeasurement, "no measurement"});
    }
    const double right = page_.width - u_.margin;
    const double sample = 2 * u_.text;
    double x = left;
    header.legendRows.emplace_back();
    for (const auto& [role, text] : entries) {
        const double width = sample + 0.5 * u_.text + EstimatedTextWidth(text, u_.text);
        if (x > left && x + width > right) {
            header.legendRows.emplace_back();
            x = left;
        }
        header.legendRows.back().push_back({role, text, x, 0});
        x += width + 1.5 * u_.text;
    }
    std::vector<std::string> notes = data_.notes;
    if (!data_.noMeasurementNote.empty()) notes.insert(notes.begin(), data_.noMeasurementNote);
    for (const std::string& note : notes) {
        for (std::string& line : WrapText(note, u_.text, right - left)) {
            header.noteLines.push_back(std::move(line));
        }
    }
    return header;
}

// The title, within the page's margins. Returns its baseline.
double TFigureBuilder::PlaceTitle()
{
    const double titleBaseline = u_.margin + u_.title;
    const TFittedText title =
        FitText(figure_.title, u_.title, true, page_.width - 2 * u_.margin);
    AddText(title.text, page_.width / 2.0, titleBaseline, TTextAlign::Centre, title.size, false,
            true);
    return titleBaseline;
}

void TFigureBuilder::BuildPanels(const TPlaces& places)
{
    TFigurePanel values{TPanelKind::Values, places.values, {}, {}, {}};
    TFigurePanel differences{TPanelKind::Differences, places.differences, {}, {}, {}};
    TFigurePanel probability{TPanelKind::Probability, places.probability, {}, {}, {}};

    TRange valueExtent = ValueExtent(data_, modelLine_);
    values.y = YAxis(valueExtent, 0.06, values.box.height, u_);
    std::vector<TDataPoint> otherLine;
    if (data_.otherModel) {
        otherLine = SampledModel(*data_.otherModel, XExtent(data_), ModelSamples(page_));
        otherDrawn_ =
            LargestPixelDistance(values, modelLine_, otherLine) > ModelLineWidth * u_.point;
        if (otherDrawn_) {
            for (const TDataPoint& p : otherLine) Take(valueExtent, p.y);
            values.y = YAxis(valueExtent, 0.06, values.box.height, u_);
        } else {
            otherLine.clear();
        }
    }
    differences.y = YAxis(DifferenceExtent(data_), 0.1, differences.box.height, u_);
    const TRange z = QuantileRange(data_);
    probability.y = YAxis(ProbabilityExtent(data_, z), 0.06, probability.box.height, u_);

    const double sharedLeft =
        places.sharedLeft + std::max(YAxisWidth(values.y, u_), YAxisWidth(differences.y, u_));
    SetColumn(values.box, sharedLeft, places.sharedRight);
    SetColumn(differences.box, sharedLeft, places.sharedRight);
    SetColumn(probability.box, places.probabilityLeft + YAxisWidth(probability.y, u_),
              places.probabilityRight);

    const TRange x = XRange(data_);
    values.x = XAxis(x, values.box.width, data_.pointNumbers, u_);
    values.x.labelled = false;
    differences.x = XAxis(x, differences.box.width, data_.pointNumbers, u_);
    probability.x = XAxis(z, probability.box.width, false, u_);

    values.series = ValueSeries(data_, modelLine_);
    if (!otherLine.empty()) {
        values.series.insert(values.series.begin() + 1, {TFigureRole::OtherModel, otherLine});
    }
    differences.series = DifferenceSeries(data_, x);
    probability.series = ProbabilitySeries(data_, z);
    figure_.panels = {values, differences, probability};
}

// Each axis title along its own panel: a title longer than its panel shrinks,
// and is cut short only below six tenths of its size, so the two titles of the
// shared column never run into each other.
void TFigureBuilder::LabelAxes()
{
    const TFigurePanel& values = figure_.panels[0];
    const TFigurePanel& differences = figure_.panels[1];
    const TFigurePanel& probability = figure_.panels[2];
    auto yLabel = [this](const TFigurePanel& panel, double columnLeft, const std::string& text) {
        const TFittedText fitted = FitText(text, u_.label, false, panel.box.height);
        AddText(fitted.text, columnLeft + u_.label, panel.box.top + panel.box.height / 2,
                TTextAlign::Centre, fitted.size, true);
    };
    auto xLabel = [this](const TFigurePanel& panel, const std::string& text) {
        const TFittedText fitted = FitText(text, u_.label, false, panel.box.width);
        AddText(fitted.text, panel.box.left + panel.box.width / 2,
                panel.box.Bottom() + u_.tick + u_.gap + 1.2 * u_.text + 1.3 * u_.label,
                TTextAlign::Centre, fitted.size);
    };
    const double sharedColumn = u_.margin;
    yLabel(values, sharedColumn, data_.yTitle);
    yLabel(differences, sharedColumn, "measured \u2212 model");
    xLabel(differences, data_.xTitle);
    const double probabilityColumn = probability.box.left - YAxisWidth(probability.y, u_);
    yLabel(probability, probabilityColumn, "sorted difference");
    xLabel(probability, "normal quantile z");
}

// The caption in the probability plot's upper left corner, where its points
// never lie, within the panel's width and upper half. Where it does not fit,
// its text shrinks to seven tenths and then it is cut down.
void TFigureBuilder::AddCaption()
{
    const TPixelBox& box = figure_.panels[2].box;
    const double indent = 0.6 * u_.text;
    for (const std::vector<TCaptionLine>& lines : ProbabilityCaptions(data_)) {
        for (const double share : {1.0, 0.85, 0.7}) {
            const double size = share * u_.text;
            const double step = 1.4 * size;
            bool fits = step * static_cast<double>(lines.size()) + 0.4 * size <= box.height / 2;
            for (const TCaptionLine& line : lines) {
                fits = fits &&
                       EstimatedTextWidth(line.text, size, line.bold) <= box.width - 2 * indent;
            }
            if (!fits) continue;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                AddText(lines[i].text, box.left + indent,
                        box.top + step * static_cast<double>(i + 1), TTextAlign::Left, size,
                        false, lines[i].bold);
            }
            return;
        }
    }
}

void TFigureBuilder::AddHeader(const THeader& header, double legendBaseline)
{
    figure_.legendSampleWidth = 2 * u_.text;
    double baseline = legendBaseline;
    for (const std::vector<TLegendEntry>& row : header.legendRows) {
        for (TLegendEntry entry : row) {
            entry.y = baseline;
            figure_.legend.push_back(entry);
        }
        baseline += 1.5 * u_.text;
    }
    const double left = header.legendRows.front().front().x;
    for (const std::string& line : header.noteLines) {
        AddText(line, left, baseline, TTextAlign::Left, u_.text);
        baseline += 1.5 * u_.text;
    }
}

// About four tenths of the room per point, within a range that stays visible
// at 500 points and does not swamp a handful.
void TFigureBuilder::SizeMarkers()
{
    const TFigurePanel& values = figure_.panels[0];
    const double perPoint = values.box.width / static_cast<double>(data_.points.size());
    figure_.markerRadius = std::clamp(0.4 * perPoint, 0.9 * u_.point, 3 * u_.point);
    figure_.filledMarkers = figure_.markerRadius < 2 * u_.point;
}

// The header's height depends on how many lines its legend and notes take,
// which depends on where the values panel begins; a second pass settles it.
TFigure TFigureBuilder::Build()
{
    if (data_.points.empty()) throw EFigureError("The figure has no points.");
    modelLine_ = ModelLine(data_, page_);
    TFigure blank{};
    blank.width = page_.width;
    blank.height = page_.height;
    blank.dpi = page_.dpi;
    blank.pointSize = u_.point;
    blank.tickTextSize = u_.text;
    blank.tickLength = u_.tick;
    blank.title = page_.title.empty() ? data_.name : page_.title;
    double left = u_.margin;
    std::size_t reserved = 0;
    for (int pass = 0; pass < 3; ++pass) {
        figure_ = blank;
        otherDrawn_ = data_.otherModel.has_value();  // until the panels tell
        const THeader header = LayOutHeader(left);
        reserved = std::max(reserved, header.legendRows.size() + header.noteLines.size());
        const double legendBaseline = PlaceTitle() + 1.9 * u_.text;
        const double contentTop =
            legendBaseline + 1.5 * u_.text * static_cast<double>(reserved - 1) + 1.2 * u_.text;
        BuildPanels(PlacePanels(page_, contentTop, u_));
        const double valuesLeft = figure_.panels[0].box.left;
        const THeader placed = LayOutHeader(valuesLeft);
        if (placed.legendRows.size() + placed.noteLines.size() <= reserved || pass == 2) {
            LabelAxes();
            AddCaption();
            AddHeader(placed, legendBaseline);
            SizeMarkers();
            break;
        }
        left = valuesLeft;
    }
    return figure_;
}

}  // namespace

TFigure DescribeFigure(const TFigureData& data, const TFigurePage& page)
{
    return TFigureBuilder(data, page).Build();
}

// "1600x1200" within the page limits, else nothing.
std::optional<std::pair<int, int>> ParsePageSize(const std::string& text)
{
    const std::size_t x = text.find('x');
    if (x == std::string::npos) return std::nullopt;
    try {
        const int width = TextToInteger(text.substr(0, x));
        const int height = TextToInteger(text.substr(x + 1));
        auto within = [](int n) { return n >= MinPagePixels && n <= MaxPagePixels; };
        if (!within(width) || !within(height)) return std::nullopt;
        return std::make_pair(width, height);
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}
