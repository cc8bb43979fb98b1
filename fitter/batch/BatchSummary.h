// The summary table of a many-file batch: one row per input, in input order,
// as CSV or as JSON Lines.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "BatchRun.h"

// The row's status: ok, warnings, stopped-short, no-fit, stopped, or the code
// of the message that stopped the run (docs/json.md).
std::string OutcomeStatus(const TFileOutcome& outcome);

// A row's fields by column, in column order; JSON null where a value is
// undefined or the run did not get that far.
nlohmann::ordered_json SummaryRow(const TFileOutcome& outcome);

// The rows as CSV (a header row, then one row per input; numbers in shortest
// round-trip form with a decimal point, empty where null), or as JSON Lines
// when the path ends in ".jsonl".
std::string SummaryText(const std::vector<nlohmann::ordered_json>& rows, const std::string& path);

// Shortest text that reads back as the same double, always with a decimal
// point or an exponent's mantissa point ("1.0", "2.5e-07"); never locale-bound.
std::string ShortestNumberText(double value);
