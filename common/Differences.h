// The measured-minus-model differences of a curve file as the distribution
// check computes them; the figure and the data export use the same values.
#pragma once

#include <optional>
#include <vector>

#include "CurveFile.h"

// A measured value of exactly 99999 marks a row without a measurement; so does
// a magnitude of 1e98 or more, which is how the fitter writes a missing point.
constexpr double NoDataMarker = 99999;
constexpr double MissingMagnitude = 1e98;

bool HasMeasurement(double measured);

// measured - model, evaluated in extended precision and stored as a double.
double Difference(double measured, double model);

// D[1 ... k]: the differences of the rows that have a measurement, in file
// order until sorted; point[i] is the point number D[i] came from.
struct TDifferences {
    int k = 0;
    double sum = 0;
    double sumsq = 0;
    double D[TCurveData::MaxCapacity + 1];
    int point[TCurveData::MaxCapacity + 1];
};

// Rows without a measurement are left out, so every difference is a real one
// and the plotting positions count only those.
void CollectDifferences(const TCurveData& data, TDifferences& d);

// Adds one difference to the running sum and sum of squares, each step in
// extended precision and stored as a double.
void AddToSums(double& sum, double& sumsq, double difference);

// The sample standard deviation of the k >= 2 differences.
double StandardDeviation(const TDifferences& d);

// Ascending by bubble passes until one makes no swap; equal values never swap,
// so equal differences keep their file order.
void SortAscending(TDifferences& d);

// The j-th plotting position of k: i/(n+1) with `meanRank`, else
// (i-0.3)/(n+0.4).
double PlottingPosition(bool meanRank, int j, int k);

// Q[j]: the normal quantile of the j-th plotting position of k.
void PositionQuantiles(bool meanRank, int k, double Q[]);

// The differences sorted ascending, with Q[i] the normal quantile of the i-th
// plotting position, as the figure and the data export show them (`d` empty on
// entry). Returns the sample standard deviation; nothing below two differences
// and where the differences are too large for it: their sums overflow, and
// StandardDeviation gives 0 or infinity there.
std::optional<double> SortedDifferences(const TCurveData& data, bool meanRank, TDifferences& d,
                                        double Q[]);

// The differences of a series of any length, as a fit held in memory gives
// them: sorted ascending in the order SortAscending leaves them (equal values
// keep their order), Q[i] the normal quantile of D[i]'s plotting position, and
// s as SortedDifferences gives it.
struct TSortedDifferenceList {
    std::vector<double> D;
    std::vector<double> Q;
    std::optional<double> s;
};

// `differences` in series order; each must be a real difference.
TSortedDifferenceList SortedDifferenceList(std::vector<double> differences, bool meanRank);
