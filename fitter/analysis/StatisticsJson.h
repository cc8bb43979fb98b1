// The statistics and the least-squares fit as JSON objects for batch mode, and as plain
// text lines for the window's details view and batch mode's standard error.
//
// JSON: numbers at full double precision; every undefined number is a
// deliberate null, and the object's "reasons" maps its place (a dotted path
// within the object, e.g. "sigma", "se.c", "derived.time_constant.se") to why.
// "se" and "ci95" ([low, high]) are keyed by free parameter only; a fixed one
// has no error. "correlation" is {"names": [...], "matrix": [[...]]} over the
// parameters that have an error.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FitStatistics.h"
#include "LeastSquares.h"

// {"A", "B", "points", "dof", "rss", "sigma", "spread", "r2", "se", "ci95",
//  "correlation", "reasons"}
nlohmann::json LineJson(const TLineStatistics& line);

// {"a", "b", "c", "d", "fixed", "code", "converged", "loop_count", "points", "dof",
//  "rss", "sigma", "spread", "r2", "se", "ci95", "correlation",
//  "derived": {"rate", "time_constant", "initial_slope",
//              "asymptote": {"intercept", "slope"}}, "reasons"}
// with each derived quantity {"value", "se"}, or null when its value is undefined.
nlohmann::json ModelJson(const TModelStatistics& model);

// {"f", "p", "df": {"numerator", "denominator"}, "aic": {"line", "model"},
//  "bic": {"line", "model"}, "verdict", "reasons"}
nlohmann::json ComparisonJson(const TComparison& comparison);

// The global least-squares fit: {"a", "b", "c", "d", "k", "time_constant",
//  "rss", "spread", "dof", "points", "sigma", "r2", "se", "ci95", "correlation",
//  "rate_ci95", "time_constant_ci95" (profile intervals, [low, high]),
//  "at_bound", "admissible_rates" ([low, high]), "evaluations", "fixed",
//  "reasons"}, or {"fitted": false, ...} with every key null and the reason.
nlohmann::json LeastSquaresJson(const TLeastSquaresFit& fit);

// The line's part of StatisticsLines alone, for a run where the model was not
// fitted.
std::vector<std::string> LineStatisticsLines(const TLineStatistics& line);

// A few lines per fit: the line, the model at the engine's point and the
// comparison.
std::vector<std::string> StatisticsLines(const TLineStatistics& line, const TModelStatistics& model,
                                         const TComparison& comparison);

// The global least-squares fit with its profile intervals and, when given, the
// line against it. Its first line begins with LeastSquaresHeading.
constexpr const char* LeastSquaresHeading = "Least squares, global over the rate d/c";
std::vector<std::string> LeastSquaresLines(const TLeastSquaresFit& fit, const TComparison* comparison);
