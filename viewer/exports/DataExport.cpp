/*
 * Builds the point table and the distribution check's quantile table as CSV or JSON text from a
 * loaded curve. PointRow turns one point into the text fields that both point tables share, and
 * SortedQuantiles sorts the differences and computes their quantiles once per call, so both
 * quantile formats see the same ranks, points, positions and spread. Empty text stands for a
 * missing value: CSV leaves the field empty and JSON writes null through JsonNumber. Points run
 * from 1 to count; model index 0 is never exported.
 */
#include "DataExport.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "Differences.h"
#include "NumberText.h"
#include "PlotSteps.h"

namespace {

// One point's row; a field without a value is empty.
struct TPointRow {
    int point;
    std::string measured, model, difference;
};

// NaN and infinities give empty text, which becomes an empty CSV field or a JSON null.
std::string FiniteText(double value)
{
    return std::isfinite(value) ? ShortestText(value) : std::string();
}

TPointRow PointRow(const TCurveData& data, int j)
{
    // The model field is formatted even when it is not finite; the JSON table therefore reformats
    // the raw model value through FiniteText instead of using this field.
    TPointRow row{j, "", ShortestText(data.model[j]), ""};
    if (HasMeasurement(data.measured[j])) {
        row.measured = ShortestText(data.measured[j]);
        // The difference is computed only for a measured point, and one that comes out non-finite
        // stays empty.
        row.difference = FiniteText(Difference(data.measured[j], data.model[j]));
    }
    return row;
}

std::string JsonNumber(const std::string& text)
{
    return text.empty() ? "null" : text;
}

struct TQuantileRow {
    int rank, point;
    double difference, position, quantile;
};

struct TQuantiles {
    std::vector<TQuantileRow> rows;
    std::optional<double> s;
};

TQuantiles SortedQuantiles(const TCurveData& data, bool meanRank)
{
    TDifferences d;
    // SortedDifferences fills d and Q from index 1 to d.k, hence the extra slot.
    double Q[TCurveData::MaxCapacity + 1];
    TQuantiles quantiles;
    // An empty s is what QuantileTableJson writes as null.
    quantiles.s = SortedDifferences(data, meanRank, d, Q);
    for (int i = 1; i <= d.k; ++i) {
        // The position is recomputed here for rank i of n = d.k, with the same formula the
        // quantile Q[i] came from.
        quantiles.rows.push_back({i, d.point[i], d.D[i], PlottingPosition(meanRank, i, d.k), Q[i]});
    }
    return quantiles;
}

}  // namespace

std::string PointTableCsv(const TCurveData& data)
{
    std::string csv = "point,measured,model,difference\n";
    for (int j = 1; j <= data.count; ++j) {
        const TPointRow row = PointRow(data, j);
        csv += IntegerToText(row.point) + "," + row.measured + "," + row.model + "," +
               row.difference + "\n";
    }
    return csv;
}

std::string PointTableJson(const TCurveData& data)
{
    std::string json = "{\"points\":[";
    for (int j = 1; j <= data.count; ++j) {
        const TPointRow row = PointRow(data, j);
        // Every object but the first is preceded by a comma.
        json += std::string(j > 1 ? "," : "") + "{\"point\":" + IntegerToText(row.point) +
                ",\"measured\":" + JsonNumber(row.measured) +
                ",\"model\":" + JsonNumber(FiniteText(data.model[j])) +
                ",\"difference\":" + JsonNumber(row.difference) + "}";
    }
    return json + "]}\n";
}

std::string QuantileTableCsv(const TCurveData& data, bool meanRank)
{
    std::string csv = "rank,point,difference,position,quantile\n";
    for (const TQuantileRow& row : SortedQuantiles(data, meanRank).rows) {
        csv += IntegerToText(row.rank) + "," + IntegerToText(row.point) + "," +
               FiniteText(row.difference) + "," + ShortestText(row.position) + "," +
               ShortestText(row.quantile) + "\n";
    }
    return csv;
}

std::string QuantileTableJson(const TCurveData& data, bool meanRank)
{
    const TQuantiles quantiles = SortedQuantiles(data, meanRank);
    // The label names the same formula that PlottingPosition uses for each row's position.
    const char* position = meanRank ? "i/(n+1)" : "(i-0.3)/(n+0.4)";
    std::string json = std::string("{\"position\":\"") + position + "\",\"s\":";
    json += quantiles.s ? ShortestText(*quantiles.s) : "null";
    json += ",\"quantiles\":[";
    for (const TQuantileRow& row : quantiles.rows) {
        // Ranks start at 1, so every row after the first gets a separating comma.
        json += std::string(row.rank > 1 ? "," : "") + "{\"rank\":" + IntegerToText(row.rank) +
                ",\"point\":" + IntegerToText(row.point) +
                ",\"difference\":" + JsonNumber(FiniteText(row.difference)) +
                ",\"position\":" + ShortestText(row.position) +
                ",\"quantile\":" + ShortestText(row.quantile) + "}";
    }
    return json + "]}\n";
}
