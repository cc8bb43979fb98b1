// The texts of the strip below the fitter window's controls: how far a running
// fit has got, and after a run, a pointer to its details when it left any.
#pragma once

#include <optional>
#include <string>

#include "FitEngine.h"
#include "FitResult.h"

// "Phase 1   Loop 12000   best 3s 0.0343038   2.4 s"; before the search's first
// report "Running...   0.1 s". The best 3s is that of the best point so far,
// over the points taking part, as the report's 3s(n-4) measures it.
std::string ProgressText(const std::optional<TFitProgress>& progress, long long elapsedMs);

// "Least squares: 3s(n-4) 0.672996, time constant 6.163 (1 warning) — Details
// (Ctrl+D)", "Message F101 — Details (Ctrl+D)", ...; the other pattern's hint
// first once it is known. Empty when the run left no notes and no
// least-squares fit.
std::string NotesHint(const TRunResult& run);

// How every hint ends; a strip too narrow for the whole hint shortens what
// comes before it.
constexpr const char* DetailsLinkText = " \xE2\x80\x94 Details (Ctrl+D)";
