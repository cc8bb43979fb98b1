// The details of a Start run in plain English, beside its report: what won and
// why, the warnings and the explanation of the message that stopped the run.
// The window's details view and batch mode's standard error show these lines.
#pragma once

#include <string>
#include <vector>

#include "FitResult.h"

std::vector<std::string> DetailsLines(const TRunResult& run);

// True when the run left something the user should look at beside the report
// (a warning, or a message with an explanation).
bool HasNotes(const TRunResult& run);
