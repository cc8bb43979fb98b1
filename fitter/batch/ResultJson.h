// A Start run's result as JSON, beside today's batch fields: the fit's numbers
// by name, the warnings and the message that stopped the run.
#pragma once

#include <nlohmann/json.hpp>

#include "FitResult.h"

// {"stopped": bool, "result": {...} or null, "warnings": [...], "message": null or {...}}
nlohmann::json RunResultJson(const TRunResult& run);
