// Statistics of the straight line and of the model at the reported fit. They
// are computed after the engine and never fed back into it, and everything is
// in the user's sign: the values as the measurement file holds them and the
// parameters as the Answer boxes show them (under Hole the fitted values and
// parameters are negated back).
//
// Each function takes plain data, returns a plain struct, touches neither the
// window nor the engine state, and leaves no floating-point flag raised
// (ClearFloatingPointFlags before it returns), so the caller's trap checks see
// only their own faults. A figure that is undefined carries the reason instead
// of a number; none is ever NaN or infinite.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "FitterTypes.h"

// A number, or why there is none.
struct TNumber {
    std::optional<double> Value;
    std::string Why;  // set exactly when Value is empty

    static TNumber Of(double value);  // a value that is not finite becomes Missing
    static TNumber Missing(std::string why);
    bool Defined() const { return Value.has_value(); }
};

struct TParameterStatistics {
    std::string Name;   // "A", "B" for the line; "a" ... "d" for the model
    double Value = 0;   // in the user's sign
    bool Free = true;   // a fixed parameter has no error and no interval
    TNumber Se;         // standard error from s^2 (J^T J)^-1 at the point
    TNumber Ci95Low;    // Value -/+ t(0.975, Dof) * Se
    TNumber Ci95High;
};

// Correlations between the parameters that have a defined error, in the order
// of Names; empty Names with Why when there is no matrix.
struct TCorrelation {
    std::vector<std::string> Names;
    std::vector<std::vector<double>> Matrix;
    std::string Why;
};

struct TFitQuality {
    int Points = 0;     // m: the points taking part in this fit
    int FreeCount = 0;  // k: the parameters the fit adjusts
    int Dof = 0;        // m - k, the degrees of freedom of Sigma and of the intervals
    TNumber Rss;        // residual sum of squares
    TNumber Sigma;      // sqrt(Rss / Dof)
    // The report's own spread, which keeps its own divisor whatever is fixed:
    // 3 sqrt(Rss / (m - 2)) for the line ("3s(n-2)"), 3 sqrt(Rss / (m - 4))
    // for the model ("3s(n-4)", to the last bit as the engine reports it).
    TNumber Spread;
    TNumber R2;         // 1 - Rss / (sum of squares about the mean)
};

struct TLineStatistics {
    TFitQuality Quality;
    std::vector<TParameterStatistics> Parameters;  // A, B
    TCorrelation Correlation;
};

// A quantity derived from the model's parameters, its error by the delta method.
struct TDerivedFigure {
    TNumber Value;
    TNumber Se;
};

struct TDerivedStatistics {
    TDerivedFigure Rate;                // d/c, per point
    TDerivedFigure TimeConstant;        // -c/d in points, when d/c < 0
    TDerivedFigure InitialSlope;        // b + d, the slope at x = 0
    TDerivedFigure AsymptoteIntercept;  // a - c, of the line a - c + b*x the
    TDerivedFigure AsymptoteSlope;      // curve approaches when d/c < 0; slope b
};

struct TModelStatistics {
    int Code = 0;                  // the engine's return code; 0 for a point not the engine's
    std::optional<int> LoopCount;  // the engine's passes: the caller fills it in
    TFitQuality Quality;
    std::vector<TParameterStatistics> Parameters;  // a, b, c, d
    TCorrelation Correlation;
    TDerivedStatistics Derived;
};

// The line against the model on the same points.
struct TComparison {
    TNumber F;                     // extra-sum-of-squares F
    TNumber P;                     // its upper tail probability
    int NumeratorDof = 0;          // free parameters among c and d
    int DenominatorDof = 0;        // the model's Dof
    TNumber LineAic, ModelAic;     // m ln(Rss/m) + 2k
    TNumber LineBic, ModelBic;     // m ln(Rss/m) + k ln m
    std::string Verdict;           // one plain sentence
};

// The model f = a + b x + c (exp(d/c x) - 1) at x with its derivatives in closed
// form: df/da = 1, df/db = x, df/dc = E - 1 - (d/c) x E, df/dd = x E, where
// E = exp(d/c x). The negated model is the model of the negated parameters, so
// this holds in the fitted and in the user's sign alike; `exponential` says
// whether the term is there (c positive in the fitted sign). Without it the
// model is the line a + b x, and df/dc = df/dd = 0.
struct TModelValue {
    double F = 0;
    double Gradient[4] = {0, 0, 0, 0};
};
TModelValue ExpModelAt(double x, double a, double b, double c, double d, bool exponential);

// The engine's own residual sum at a, b, c, d (fitted sign), so that figures built
// on it match the report's to the last bit; Missing where it overflows.
TNumber ModelResidualSum(const TMeasurementSeries& series, double a, double b, double c, double d);

// The line's statistics: the points with IsPresent values, the line as FitLine
// left it (its SumSq and its ThreeSN2 are taken as they are).
TLineStatistics LineStatistics(const TMeasurementSeries& series, double patternSign,
                               const TLinearResult& line);

// The least-squares line through the points (x[i], v[i]) at any x, in the
// user's sign, with the same statistics; `line` receives A, B, the residual
// sum and 3s(n-2). The points need two different x.
TLineStatistics LineStatisticsAt(const std::vector<double>& x, const std::vector<double>& v, TLinearResult& line);

// The model's statistics at the point a, b, c, d as fitted (in the fit's sign),
// over the points the engine uses (every value not below -1e98). fixed[0 ... 3]
// hold a ... d fixed. returnCode is the engine's FitConverged, FitLoopLimit or
// FitCLimit, or 0 for a point that is not the engine's. LoopCount stays empty.
//
// The errors are the linearisation's at that point, s^2 (J^T J)^-1 with
// s^2 = Rss / Dof, whether or not the engine reached the least-squares point.
// J^T J counts as singular when, with J's columns scaled to unit length, its
// condition number passes 1/eps; every free parameter's error is then null
// with the reason. When c is not positive the exponential term is absent and c
// and d get no error; after FitCLimit c and d are not identified and get none
// either (a and b keep theirs, from the covariance of all four).
TModelStatistics ModelStatistics(const TMeasurementSeries& series, double patternSign, double a,
                                 double b, double c, double d, const bool fixed[4], int returnCode);

// The same at a least-squares point of the points (x[i], v[i]): any x, the
// values and the parameters in the user's sign, the exponential term there
// wherever c is not 0, and `rss` the fit's own residual sum. Code 0.
TModelStatistics LeastSquaresStatistics(const std::vector<double>& x, const std::vector<double>& v,
                                        double a, double b, double c, double d, const bool fixed[4],
                                        double rss);

// The F test needs a and b free (the line is the model with d = 0) and at
// least one of c and d free; it is nominal, as c is not identified on the line.
TComparison CompareLineAndModel(const TLineStatistics& line, const TModelStatistics& model,
                                const bool fixed[4]);
