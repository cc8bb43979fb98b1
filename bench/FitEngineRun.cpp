// One whole fit of a measurement file, from the start values the driver
// would take, by the engine or by the plain twin, so that a whole-process
// timer (hyperfine) can compare the two:
//   quelfitrun [--plain-engine] FILE
// Prints the return code, the loop count, the passes and a ... d.
#include <cstdio>
#include <cstring>

#include "FitEngineCases.h"
#include "PlainFitEngine.h"

int main(int argc, char** argv)
{
    using namespace engine_cases;
    const bool plain = argc > 2 && std::strcmp(argv[1], "--plain-engine") == 0;
    if (argc < 2 || (argc > 2 && !plain)) {
        std::fprintf(stderr, "usage: quelfitrun [--plain-engine] FILE\n");
        return 2;
    }
    const TRun run = DriverRun(FileSeries(argv[argc - 1]), 0);
    TFitEngineState engine;
    const TOutcome outcome =
        Outcome(plain ? PlainFitExpModel : FitExpModel, run.series, run.start, run.line.ThreeSN2, engine, 0);
    const TFitOutcome& r = outcome.result;
    std::printf("%s %d %lld %a %a %a %a\n", outcome.ending.c_str(), outcome.engine.LoopCount, r.Passes, r.a, r.b, r.c,
                r.d);
    return 0;
}
