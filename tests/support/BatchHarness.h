// Runs the fitter's batch front end in process, as "quelfit ARGS…" would from a
// shell, and keeps its exit code and both output streams.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "Batch.h"

struct TBatchRun {
    int exitCode;
    std::string out, err;
};

inline TBatchRun RunBatch(std::vector<const char*> args, TFigureRenderer* figureRenderer = nullptr)
{
    args.insert(args.begin(), "quelfit");
    std::ostringstream out, err;
    const int code = RunFitterBatch(static_cast<int>(args.size()), args.data(), out, err, figureRenderer);
    return {code, out.str(), err.str()};
}
