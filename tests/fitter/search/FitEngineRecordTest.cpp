// Whole and partial runs recorded from the engine as it ran before overflow
// within a residual sum became a losing trial: every run that did not overflow
// then must stay the same to the last bit, in the engine with its fast sums,
// with its plain sums and in the plain twin.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FitEngine.h"
#include "FitEngineCases.h"
#include "FitEngineSpeed.h"
#include "FloatTraps.h"
#include "PlainFitEngine.h"

namespace {

using namespace engine_cases;

// One recorded run: the series and start values handed to the engine, the ThreeSN2 it is given,
// the engine state it starts from, and how far it may go. Cases builds these in a fixed order, and
// that order is what ties each one to its row in Recorded.
struct TCase {
    std::string name;
    TMeasurementSeries series;
    TFitStart start;
    double ThreeSN2;
    TFitEngineState engine;
    // When non-zero, Outcome hands the engine a TStopAfter that throws after this many OnProgress
    // calls, so the run's ending becomes "stopped" and its record keeps the engine state from that
    // moment.
    int progressCalls;  // 0: the whole run
};

// Builds a case as the driver would start it, through DriverRun. Bits 1, 2, 4 and 8 of fixed fix
// a, b, c and d in that order, so 2 fixes b alone and 11 fixes a, b and d. The engine state is
// value-initialized with {}, unlike random cases, which start from a seeded, non-zero state.
TCase DriverCase(const std::string& name, const TMeasurementSeries& series, int fixed, int progressCalls)
{
    // DriverRun calls FitLine but does not check its result, so ThreeSN2 and the start of d are
    // whatever FitLine left in run.line.
    const TRun run = DriverRun(series, fixed);
    return {name, run.series, run.start, run.line.ThreeSN2, {}, progressCalls};
}

// Returns the cases in a fixed order. The test pairs case i with Recorded[i] by position only, so
// inserting, removing or moving a case shifts every later pairing. Because Row includes the name,
// such a shift shows up as a mismatch on every shifted row.
std::vector<TCase> Cases()
{
    // Example files, model curves and hand-made series. The rise file is read with sign -1, which
    // negates every present value while leaving NA points missing. A non-zero last argument stops
    // those runs early.
    std::vector<TCase> cases = {
        DriverCase("decay", FileSeries(QUEL_EXAMPLES "/decay.txt", 1), 0, 0),
        DriverCase("rise, hole", FileSeries(QUEL_EXAMPLES "/rise.txt", -1), 0, 0),
        DriverCase("straight", FileSeries(QUEL_EXAMPLES "/straight.txt", 1), 0, 10),
        DriverCase("growth 300", ModelSeries(300, 1, 0.05, 30, 0.02, 0.1, 1), 0, 3),
        DriverCase("growth 100", ModelSeries(100, 2, 0.1, 10, 0.05, 0.2, 2), 0, 5),
        DriverCase("decay 200", ModelSeries(200, 5, 0, -20, 0.1, 0.3, 3), 0, 0),
        DriverCase("five points", SeriesOf({1, 2, 4, 7, 11}), 0, 20),
        DriverCase("squares, b fixed", SeriesOf({1, 3, 7, 13, 21, 31, 43}), 2, 0),
        DriverCase("flat noise", FileSeries(QUEL_ENGINE_DATA "/flat_noise_n400.txt"), 0, 1),
    };
    // The Concave series with a, b or d fixed alone.
    for (const int fixed : {1, 2, 8}) cases.push_back(DriverCase("concave " + std::to_string(fixed), Concave(), fixed, 0));
    // The NoisyLine series with nothing fixed (0), a and b (3), a and d (9), b and d (10), and a,
    // b and d (11).
    for (const int fixed : {0, 3, 9, 10, 11})
        cases.push_back(DriverCase("noisy line " + std::to_string(fixed), NoisyLine(), fixed, 0));
    // Bit 4 fixes c, but the next line replaces DriverRun's start values completely.
    TCase cFixed = DriverCase("c fixed at 250", ModelSeries(20, 3, 0.2, 5, 0.4, 0.05, 1), 4, 0);
    // Assigning a braced list replaces every member of start, the fixed flags set from bit 4
    // included. That is why FixedC has to be set again afterwards.
    cFixed.start = {1, 2, 250, 3};
    cFixed.start.FixedC = true;
    cases.push_back(cFixed);
    // The fixed seed makes the random cases the same on every run. RandomCase draws from this one
    // generator in sequence, so any change to its draws, or to the count or order of calls,
    // changes every case after it and no longer matches Recorded.
    std::mt19937_64 random(2024);
    for (int i = 0; i < 40; ++i) {
        // Every fourth case may have up to 300 points and the rest up to 60. RandomCase also gives
        // each case its own start state: random direction flags, LoopCount 7 and a non-zero best
        // record.
        const TRandomCase c = RandomCase(random, i % 4 == 0 ? 300 : 60);
        // Each random run is limited to three progress calls, so long runs end as "stopped" with
        // their intermediate state recorded, while short ones reach their own return code or trap.
        cases.push_back({"random " + std::to_string(i), c.series, c.params, c.ThreeSN2, c.engine, 3});
    }
    return cases;
}

// Copies the double's representation into an integer so that records compare to the last bit.
// Unlike ==, this tells 0 apart from -0 and a NaN from itself. It also gives the hex form the
// table stores.
uint64_t Bits(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// What a run left: its ending, LoopCount and passes, the outcome's a, b, c, d,
// spread and best sum, the engine's best record and its direction flags for
// a, b, c and d.
struct TRecord {
    // ending is the return code as digits, "stopped", or a trap's short name from EndingName.
    std::string name, ending;
    // Taken from the engine state rather than from the outcome, so it is filled in even when the
    // run was stopped or trapped.
    int LoopCount;
    // Taken from the outcome, so it stays at its initial value for stopped or trapped runs; those
    // rows in the table show 0.
    long long Passes;
    uint64_t a, b, c, d, ThreeSN4, BestSum;
    // The engine's own best record, kept apart from the outcome's BestSum because the two are
    // filled by different paths and both are checked.
    uint64_t engineBestSum, BestA, BestB, BestC, BestD;
    // Four characters, '1' or '0', for UpFirstA, UpFirstB, UpFirstC and UpFirstD in that order;
    // "1001", for example, means A and D go up first.
    std::string flags;
};

// A trap's text as the table writes it.
std::string EndingName(const std::string& ending)
{
    // Maps each known trap message to a fixed short name so the table does not depend on the
    // message text. Every other ending, return-code digits and "stopped" alike, passes through
    // unchanged.
    if (ending == TrapOverflowText) return "overflow";
    if (ending == TrapZeroDivideText) return "zero divide";
    if (ending == TrapInvalidText) return "invalid";
    return ending;
}

// Flattens an outcome into a record. For a stopped or trapped run, result still holds what Outcome
// created it with, so its fields come out as in the table's zero rows, while the engine fields
// show the state at the moment the run ended.
TRecord RecordOf(const std::string& name, const TOutcome& o)
{
    const TFitOutcome& r = o.result;
    const TFitEngineState& e = o.engine;
    std::string flags;
    // Reads the flags in A, B, C, D order; the character positions in the recorded strings rely on
    // this order.
    for (const bool up : {e.UpFirstA, e.UpFirstB, e.UpFirstC, e.UpFirstD}) flags += up ? '1' : '0';
    // The values follow TRecord's member order, because the braces initialize the members by
    // position.
    return {name,           EndingName(o.ending),      e.LoopCount,    r.Passes,       Bits(r.a),      Bits(r.b),
            Bits(r.c),      Bits(r.d),     Bits(r.ThreeSN4), Bits(r.BestSum), Bits(e.BestSum), Bits(e.BestA),
            Bits(e.BestB), Bits(e.BestC), Bits(e.BestD),  flags};
}

// The record as a line of the table below.
std::string Row(const TRecord& r)
{
    // snprintf cuts any row longer than 511 characters. A recorded row with a long name stays well
    // within that limit.
    char text[512];
    // Writes the record as a C++ initializer: quoted strings, integers, and every double's bits in
    // hex through PRIx64. A printed row can therefore be pasted into Recorded unchanged.
    std::snprintf(text, sizeof text,
                  "{\"%s\", \"%s\", %d, %lld, 0x%" PRIx64 ", 0x%" PRIx64 ", 0x%" PRIx64 ", 0x%" PRIx64 ", 0x%" PRIx64
                  ", 0x%" PRIx64 ", 0x%" PRIx64 ", 0x%" PRIx64 ", 0x%" PRIx64 ", 0x%" PRIx64 ", 0x%" PRIx64 ", \"%s\"},",
                  r.name.c_str(), r.ending.c_str(), r.LoopCount, r.Passes, r.a, r.b, r.c, r.d, r.ThreeSN4, r.BestSum,
                  r.engineBestSum, r.BestA, r.BestB, r.BestC, r.BestD, r.flags.c_str());
    // Copies the text out of the local buffer into the returned string.
    return text;
}

// Recorded before the change, with the fast sums, the plain sums and the plain
// twin alike.
const std::vector<TRecord> Recorded = {
    {"decay", "1", 1530, 1530, 0x4044de936e1b8767, 0x3f94271b91f85da8, 0x403e473db46af817, 0xc013a6f9d6f2c452, 0x3fe5892f31a15495, 0x3ff4ef65a1bc387e, 0x3ff4ef65a1bc387e, 0x4044de936e1b8767, 0x3f94271b91f85da8, 0x403e473db46af817, 0xc013a6f9d6f2c452, "1000"},
    {"rise, hole", "1", 4014, 4014, 0xc0335fa20540f600, 0xbfca985885abf911, 0x404b08a5c7841da3, 0xc01b5ec36dd91cb2, 0x3ff7b4b23b26bb78, 0x401864141a90c27d, 0x401864141a90c27d, 0xc0335fa20540f600, 0xbfca985885abf911, 0x404b08a5c7841da3, 0xc01b5ec36dd91cb2, "1001"},
    {"straight", "stopped", 10000, 0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x40012d80540be360, 0x401412767fad9f46, 0x3fe473b64e3a4b2f, 0x400b1a359e7567cf, 0x3fbdcc532017a515, "0100"},
    {"growth 300", "stopped", 3000, 0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x400a8d28e260e261, 0x3ff0684ee7256f7c, 0x3fb4816946ee0f38, 0x4016111175fe8d88, 0xbf85c885323976c8, "0110"},
    {"growth 100", "stopped", 5000, 0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x4011f261001d3b8c, 0x3ffe063a7b7e4925, 0x3fb924505640e705, 0x4029e347ec0ec7f8, 0x3fabea2bef0b1ad6, "1011"},
    {"decay 200", "8", 36, 64, 0x40187029b56c1890, 0x3fac24721369d4d0, 0x406667f342d43e4c, 0x3f7dcb5b692061ab, 0x3ffbc31fd72f2319, 0x405064404a4dd2f8, 0x405064404a4dd2f8, 0x40187029b56c1890, 0x3fac24721369d4d0, 0x406667f342d43e4c, 0x3f7dcb5b692061ab, "0111"},
    {"five points", "stopped", 20000, 0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x3f96073b20aee182, 0x3fda3348332ff96b, 0xbffc9076f8316b13, 0x4021a2151f906baf, 0x40007ca693b319ed, "0111"},
    {"squares, b fixed", "1", 10788, 10788, 0xc001f4c30f75c79a, 0x3fd0000000000000, 0x401a5291a291b5e1, 0x3ffea38ee4df98f0, 0x4003848e93b552eb, 0x3fffbed11b0dca90, 0x3fffbed11b0dca90, 0xc001f4c30f75c79a, 0x3fd0000000000000, 0x401a5291a291b5e1, 0x3ffea38ee4df98f0, "0011"},
    {"flat noise", "overflow", 15, 0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x40a10213343f4989, 0x404cc55663d1f37d, 0xbf819499ba6df228, 0x4014fae903bff052, 0xc030fc7bffec44da, "0111"},
    {"concave 1", "8", 31091, 64291, 0x400c000000000000, 0xbfe47f25c2fcba96, 0x4068ffffa3bfc200, 0x3fee11fd32603d27, 0x4006e1f8aa88cf91, 0x4044e88a174317bb, 0x4044e88a174317bb, 0x400c000000000000, 0xbfe47f25c2fcba96, 0x4068ffffa3bfc200, 0x3fee11fd32603d27, "0011"},
    {"concave 2", "8", 54, 492, 0x3ff69c52971eae6e, 0x3fd0000000000000, 0x4067d46c2429c37d, 0x3fc921dad3613174, 0x3ff77d13665e8c07, 0x402607bc4e329bc7, 0x402607bc4e329bc7, 0x3ff69c52971eae6e, 0x3fd0000000000000, 0x4067d46c2429c37d, 0x3fc921dad3613174, "0011"},
    {"concave 8", "8", 70, 186, 0x3ff614d0dd889265, 0x3fd66a34728dbe66, 0x4066c1066a331220, 0x3fb999999999999a, 0x3ff745f217128786, 0x4025a0cb9589da5c, 0x4025a0cb9589da5c, 0x3ff614d0dd889265, 0x3fd66a34728dbe66, 0x4066c1066a331220, 0x3fb999999999999a, "0110"},
    {"noisy line 0", "1", 30084, 30084, 0x40240c1c2d885245, 0xbfb8bb09cb3b5d80, 0x4032594a16bc82f7, 0x3fb89b8e12de3ef8, 0x3ff6470a5422f699, 0x4023d1281c2ec122, 0x4023d1281c2ec122, 0x40240c1c2d885245, 0xbfb8bb09cb3b5d80, 0x4032594a16bc82f7, 0x3fb89b8e12de3ef8, "1011"},
    {"noisy line 3", "8", 36, 64, 0x400c000000000000, 0x3fd0000000000000, 0x406718cb4ab73fe1, 0xbfa7ccd5317aa823, 0x4023ec6dfb9d08ac, 0x407fb36179fb71e5, 0x407fb36179fb71e5, 0x400c000000000000, 0x3fd0000000000000, 0x406718cb4ab73fe1, 0xbfa7ccd5317aa823, "0011"},
    {"noisy line 9", "8", 29, 64, 0x400c000000000000, 0x3fba4bc29fc31bc0, 0x406867f28be70073, 0x3fb999999999999a, 0x4023f33f9ac3c19e, 0x407fc9182ab148d4, 0x407fc9182ab148d4, 0x400c000000000000, 0x3fba4bc29fc31bc0, 0x406867f28be70073, 0x3fb999999999999a, "0110"},
    {"noisy line 10", "8", 29, 57, 0x3ff4aba965df62c5, 0x3fd0000000000000, 0x406667f342d43e4c, 0x3fb999999999999a, 0x402ea39b0566efaf, 0x4092be12c6707cfc, 0x4092be12c6707cfc, 0x3ff4aba965df62c5, 0x3fd0000000000000, 0x406667f342d43e4c, 0x3fb999999999999a, "1010"},
    {"noisy line 11", "8", 29, 57, 0x400c000000000000, 0x3fd0000000000000, 0x406667f342d43e4c, 0x3fb999999999999a, 0x4030cd5f99296db6, 0x40968bc760000bc2, 0x40968bc760000bc2, 0x400c000000000000, 0x3fd0000000000000, 0x406667f342d43e4c, 0x3fb999999999999a, "0010"},
    {"c fixed at 250", "8", 1, 1, 0x4006e4df5315fe20, 0x0, 0x406f400000000000, 0x0, 0x4044869c22c0ed98, 0x40a767f44ac3a322, 0x40a767f44ac3a322, 0x4006e4df5315fe20, 0x0, 0x406f400000000000, 0x0, "1111"},
    {"random 0", "8", 199, 232, 0x402f8b769a97d944, 0xbfd46e92e38fc002, 0x4068fe8e6f8d98fe, 0x3fe90c1830f9b88b, 0x40652c33610b531b, 0x411ccbbd72b12354, 0x411ccbbd72b12354, 0x402f8b769a97d944, 0xbfd46e92e38fc002, 0x4068fe8e6f8d98fe, 0x3fe90c1830f9b88b, "0111"},
    {"random 1", "1", 94, 94, 0x40045898b429c4a8, 0x3fe77c441155a102, 0x3ff0000000000000, 0xbfba01f624895fae, 0x4045af97db2168ca, 0x40b05441610dcd65, 0x40b05441610dcd65, 0x40045898b429c4a8, 0x3fe77c441155a102, 0x3ff0000000000000, 0xbfba01f624895fae, "1001"},
    {"random 2", "8", 36, 64, 0x4015138113e64920, 0x3fe331345161a4ec, 0x40670d10fe62d378, 0x3fc36275428eb20f, 0x404ee185ffd96185, 0x40c801a2bed54e92, 0x40c801a2bed54e92, 0x4015138113e64920, 0x3fe331345161a4ec, 0x40670d10fe62d378, 0x3fc36275428eb20f, "0110"},
    {"random 3", "1", 65, 65, 0xc00e40ff0c41493d, 0x0, 0x4058f20ca1bbb4e3, 0x3fa30537b14f0367, 0x3fb8799fd615a921, 0x3fa97ac6317b6eee, 0x3fa97ac6317b6eee, 0xc00e40ff0c41493d, 0x0, 0x4058f20ca1bbb4e3, 0x3fa30537b14f0367, "1010"},
    {"random 4", "stopped", 3000, 0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x4136c5aef596e271, 0x401310a6f3401ee6, 0x3fe5fc7571b1148a, 0x401f15bffafe5d08, 0x3fb7395abdb34fae, "1100"},
    {"random 5", "stopped", 3000, 0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x40d251495399e820, 0x4021ebef36bd80df, 0x3fb6b446d3b378b6, 0x3ff13291d1a45c4d, 0x3fb7ae341a1d2ccc, "1100"},
    {"random 6", "stopped", 3000, 0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x3ff2771961cb3e8f, 0xbfeff8010219840c, 0x3f621dbb11ce4dfc, 0x40154ecedb7ae730, 0xbfd2a017f594b1c7, "0111"},
    {"random 7", "stopped", 3000, 0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x4041dcce2d2a9035, 0x4005db4779130038, 0x3f8b941ad801a0c9, 0x40067ac00164c2ae, 0xc004455fd439c716, "1110"},
    {"random 8", "8", 29, 57, 0xbfa99999999999a0, 0x0, 0x406667f342d43e4c, 0x3fee2b4050d09b87, 0x4079ca223e114931, 0x414ee3550021c7a6, 0x414ee3550021c7a6, 0xbfa99999999999a0, 0x0, 0x406667f342d43e4c, 0x3fee2b4050d09b87, "0011"},
    {"random 9", "1", 106, 106, 0xc00fde12a44c2193, 0xbfbcf39181ddcd9d, 0xc0255de9cfd2446c, 0xbfdaae89aa3fed20, 0x3fd97564150a959b, 0x3fd6813a7863cbe9, 0x3fd6813a7863cbe9, 0xc00fde12a44c2193, 0xbfbcf39181ddcd9d, 0xc0255de9cfd2446c, 0xbfdaae89aa3fed20, "1010"},
    {"random 10", "1", 55, 55, 0xc02301ae5d419127, 0x3ff3a779a2bb60a9, 0x0, 0xbfe4a8d898818764, 0x4052074b0bc26b00, 0x40dba65a5a5f9f8e, 0x40dba65a5a5f9f8e, 0xc02301ae5d419127, 0x3ff3a779a2bb60a9, 0x0, 0xbfe4a8d898818764, "1001"},
    {"random 11", "1", 97, 97, 0x3ff73d4bf10b8080, 0xbfc47328d763e8ca, 0xc00c89af41cab68d, 0xbfd2368d5a2d5ada, 0x3fa0ebcdeb575d17, 0x3f65df3987ac4852, 0x3f65df3987ac4852, 0x3ff73d4bf10b8080, 0xbfc47328d763e8ca, 0xc00c89af41cab68d, 0xbfd2368d5a2d5ada, "0111"},
    {"random 12", "stopped", 3000, 0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x415dc9d221452293, 0x40729c7d93d00fe0, 0xc01d6513911fe73e, 0x405146133c132ce8, 0x400155c04163d8ca, "1000"},
    {"random 13", "8", 29, 58, 0x3ff0827d7688f854, 0x0, 0x40681e2b7358d0d8, 0x3fd2d0172ea059a5, 0x3ffadd80a19b2791, 0x402eb2f611d61732, 0x402eb2f611d61732, 0x3ff0827d7688f854, 0x0, 0x40681e2b7358d0d8, 0x3fd2d0172ea059a5, "1111"},
    {"random 14", "1", 1696, 1696, 0xc0059b798fd5c7ad, 0x3fa72804dd7437e0, 0x3ff0000000000000, 0xbefcb15d06b18a01, 0x3ff0467090c7c757, 0x4012dab6e9b6de48, 0x4012dab6e9b6de48, 0xc0059b798fd5c7ad, 0x3fa72804dd7437e0, 0x3ff0000000000000, 0xbefcb15d06b18a01, "0011"},
    {"random 15", "1", 29, 29, 0x400db0443f451dc7, 0x0, 0x3ff0000000000000, 0x3f9ff74948b28bfa, 0x3fea7b6d6a17435b, 0x3ff2435b8f26e7ac, 0x3ff2435b8f26e7ac, 0x400db0443f451dc7, 0x0, 0x3ff0000000000000, 0x3f9ff74948b28bfa, "0111"},
    {"random 16", "8", 29, 57, 0x4000000000000000, 0x0, 0x406667f342d43e4c, 0x3ff131d94db10cbc, 0x4057f8efd8b705f2, 0x40efed2d076a7258, 0x40efed2d076a7258, 0x4000000000000000, 0x0, 0x406667f342d43e4c, 0x3ff131d94db10cbc, "0010"},
    {"random 17", "stopped", 3000, 0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x404052d5299dfda2, 0x4006741b946300e1, 0x40094e650cc9c2ab, 0x4062463ac73dd01f, 0xc00667c9d92907c6, "0110"},
    {"random 18", "1", 1453, 1453, 0x3ff7efd8f13a6ac5, 0xbf83fa25e5d7e49e, 0x40261860bd0f8b8e, 0xbfb9bc1e32f37fe5, 0x3fa003e4da584ef4, 0x3f1c7fa1296a6634, 0x3f1c7fa1296a6634, 0x3ff7efd8f13a6ac5, 0xbf83fa25e5d7e49e, 0x40261860bd0f8b8e, 0xbfb9bc1e32f37fe5, "1011"},
    {"random 19", "1", 39, 39, 0x4016695bf06b9150, 0xbfe5766db8576b0e, 0x3fdfa000c233e13e, 0xc038285493dc0b84, 0x40379c7aee6c3891, 0x40992a1ebfac31fe, 0x40992a1ebfac31fe, 0x4016695bf06b9150, 0xbfe5766db8576b0e, 0x3fdfa000c233e13e, 0xc038285493dc0b84, "0110"},
    {"random 20", "stopped", 3000, 0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x403848d757e9b78f, 0x4006451813931fa9, 0x3f97bdbf56e7021e, 0x400853afaacf261e, 0xc0186f89b7f24568, "1010"},
    {"random 21", "1", 69, 69, 0xc012ac71fbb3b7ce, 0xbfc8cd0853bac272, 0xc04ba5027563a4d0, 0x3fe52177b531da56, 0x4003a21e23034e8c, 0x403ec8a0281abfa3, 0x403ec8a0281abfa3, 0xc012ac71fbb3b7ce, 0xbfc8cd0853bac272, 0xc04ba5027563a4d0, 0x3fe52177b531da56, "1000"},
    {"random 22", "1", 18, 18, 0x3ff0000000000000, 0x4000000000000000, 0x4008000000000000, 0x4010000000000000, 0x4a232430da81154c, 0x547d42aea2879f2e, 0x547d42aea2879f2e, 0x3ff0000000000000, 0x4000000000000000, 0x4008000000000000, 0x4010000000000000, "0111"},
    {"random 23", "zero divide", 37, 0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x3f9841450cde6fb9, 0xbff552841f6feb21, 0x0, 0x3ff0000000000000, 0x3fc2c9fbd92a69c6, "0011"},
    {"random 24", "stopped", 3000, 0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x402726dd29897fc4, 0xc00d56d15b907dd3, 0x3fdf2b5bddf46b02, 0x4029a5f771d57187, 0x3fd2adcb9c4cea98, "1011"},
    {"random 25", "1", 72, 72, 0x3ffef7bc45a507a3, 0x3fc509e3bd089e5c, 0x3fc43042cf7c0ce7, 0xc022324a77a1e5c5, 0x3f8335987076b01b, 0x3f370ffd92af5074, 0x3f370ffd92af5074, 0x3ffef7bc45a507a3, 0x3fc509e3bd089e5c, 0x3fc43042cf7c0ce7, 0xc022324a77a1e5c5, "0100"},
    {"random 26", "1", 972, 972, 0xbff185e80a396c1d, 0x0, 0x404b22bff1c80a34, 0x3ff7216007136fe9, 0x3fc36fa3f20c4068, 0x3fae2b21543772ce, 0x3fae2b21543772ce, 0xbff185e80a396c1d, 0x0, 0x404b22bff1c80a34, 0x3ff7216007136fe9, "0000"},
    {"random 27", "8", 29, 57, 0x4000ab141673911c, 0x0, 0x406667f342d43e4c, 0xbfd250d6aceb4a6a, 0x3ff3ac3a2d6b3610, 0x401830480f82ab3b, 0x401830480f82ab3b, 0x4000ab141673911c, 0x0, 0x406667f342d43e4c, 0xbfd250d6aceb4a6a, "0111"},
    {"random 28", "1", 89, 89, 0xc013c3a5ac38f3c1, 0xbfd185e66e76e619, 0xc0559b5f7cbf9258, 0x40619aeb6985c4e0, 0x3ff5bb761a890de4, 0x40344b3523311ec7, 0x40344b3523311ec7, 0xc013c3a5ac38f3c1, 0xbfd185e66e76e619, 0xc0559b5f7cbf9258, 0x40619aeb6985c4e0, "0110"},
    {"random 29", "1", 108, 108, 0xc188b25fce83c1ac, 0x0, 0x3ff0000000000000, 0x3ff701b01b01b01b, 0x41be43ad8a5470d8, 0x438fcd9de9f059c8, 0x438fcd9de9f059c8, 0xc188b25fce83c1ac, 0x0, 0x3ff0000000000000, 0x3ff701b01b01b01b, "1000"},
    {"random 30", "1", 83, 83, 0x3ff397a988839472, 0x3fd327b5786e1575, 0xbfef87507336ecc2, 0x406d5555158b5a39, 0x3fea88e598494379, 0x3ff739ace46d0ef8, 0x3ff739ace46d0ef8, 0x3ff397a988839472, 0x3fd327b5786e1575, 0xbfef87507336ecc2, 0x406d5555158b5a39, "1000"},
    {"random 31", "1", 18, 18, 0x3ff0000000000000, 0x4000000000000000, 0x4008000000000000, 0x4010000000000000, 0x4a24083a2ebfdabc, 0x547d42aea2879f2e, 0x547d42aea2879f2e, 0x3ff0000000000000, 0x4000000000000000, 0x4008000000000000, 0x4010000000000000, "1000"},
    {"random 32", "8", 29, 57, 0xc018bc9d6468665c, 0x0, 0x406667f342d43e4c, 0x3ffd13fb0c8de160, 0x403dc351f85e8d34, 0x409274732c003b74, 0x409274732c003b74, 0xc018bc9d6468665c, 0x0, 0x406667f342d43e4c, 0x3ffd13fb0c8de160, "1011"},
    {"random 33", "1", 97, 97, 0x3ffe8e4c70772b70, 0xbfeb016b4f76912a, 0x4052523bf8b3042e, 0x3ff082fd8509df12, 0x402a6910992e7634, 0x40336011b7013640, 0x40336011b7013640, 0x3ffe8e4c70772b70, 0xbfeb016b4f76912a, 0x4052523bf8b3042e, 0x3ff082fd8509df12, "1000"},
    {"random 34", "1", 56, 56, 0x3fc7a7f75b04fc19, 0x0, 0x3ff0000000000000, 0xbf934a9f26430734, 0x400e915cc685a7aa, 0x403d3322460eafee, 0x403d3322460eafee, 0x3fc7a7f75b04fc19, 0x0, 0x3ff0000000000000, 0xbf934a9f26430734, "0011"},
    {"random 35", "1", 86, 86, 0xbfc6b5ae4daabc04, 0x3ff0e739d2416d8e, 0xc046fad7b45d79ae, 0xbfed5f589fbccb21, 0x402fa799b7d756f9, 0x4061656b5ad6b5ae, 0x4061656b5ad6b5ae, 0xbfc6b5ae4daabc04, 0x3ff0e739d2416d8e, 0xc046fad7b45d79ae, 0xbfed5f589fbccb21, "0111"},
    {"random 36", "overflow", 7, 0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x3ff0000000000000, 0x4000000000000000, 0x4008000000000000, 0x4010000000000000, "0100"},
    {"random 37", "1", 1856, 1964, 0xc008fcce0dcba51f, 0xbf54ce25c70e4daa, 0x401c35b467aaea7f, 0x3fa8359900282d2e, 0x3f97fae0528dae19, 0x3f41f8514dda1499, 0x3f41f8514dda1499, 0xc008fcce0dcba51f, 0xbf54ce25c70e4daa, 0x401c35b467aaea7f, 0x3fa8359900282d2e, "1011"},
    {"random 38", "1", 117, 117, 0x402210caba5b0111, 0x3fe62fe6370008fc, 0x3da2495da82e1983, 0xbfb68abf47d194a8, 0x4052edb8a0c1afe2, 0x40de7accd061cf9a, 0x40de7accd061cf9a, 0x402210caba5b0111, 0x3fe62fe6370008fc, 0x3da2495da82e1983, 0xbfb68abf47d194a8, "0101"},
    {"random 39", "stopped", 3000, 0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x3fe224f3ea89e110, 0x3fe9e4d55c02689a, 0xbfaf0211e141d613, 0x40107980f250fcd4, 0xbf9754c7debab1f4, "1001"},
};

}  // namespace

// UseFastResidualSums is a setting shared beyond any one call. TearDown restores fast sums even
// when an assertion ends the test early, so a later test never inherits plain sums.
class RecordedRuns : public ::testing::Test {
protected:
    void TearDown() override { UseFastResidualSums(true); }
};

// Each run in the engine with its fast sums, with its plain sums and in the
// plain twin.
std::vector<std::vector<TRecord>> RecordsOfEachEngine(const std::vector<TCase>& cases)
{
    // Index 0 holds the fast-sums runs, 1 the plain-sums runs and 2 the plain twin. Each list has
    // one record per case, in case order, which is how the test indexes them.
    std::vector<std::vector<TRecord>> records(3);
    for (const TCase& c : cases) {
        // The same case runs in the engine with fast sums, then with plain sums. Outcome copies
        // c.engine into its own state, so both runs start from the same engine state and do not
        // see each other's changes.
        for (const bool fast : {true, false}) {
            UseFastResidualSums(fast);
            records[fast ? 0 : 1].push_back(
                RecordOf(c.name, Outcome(FitExpModel, c.series, c.start, c.ThreeSN2, c.engine, c.progressCalls)));
        }
        // The plain twin gets exactly the same series, start, ThreeSN2, engine state and progress
        // limit as the two engine runs.
        records[2].push_back(
            RecordOf(c.name, Outcome(PlainFitExpModel, c.series, c.start, c.ThreeSN2, c.engine, c.progressCalls)));
    }
    // The loop leaves plain sums selected, so fast sums are restored before returning, just as the
    // fixture does on TearDown.
    UseFastResidualSums(true);
    return records;
}

// Checks every case in all three engines against the table, or, for rows recorded as overflow,
// against each other.
TEST_F(RecordedRuns, EveryRunThatDidNotOverflowIsUnchanged)
{
    const std::vector<TCase> cases = Cases();
    // Records are paired with cases only by index. A length mismatch would pair the wrong rows or
    // read past the table, so the test stops here.
    ASSERT_EQ(cases.size(), Recorded.size());
    const auto records = RecordsOfEachEngine(cases);
    // Labels in the same order as RecordsOfEachEngine's lists, so a failure names the engine that
    // produced the row.
    const char* const engines[] = {"fast sums", "plain sums", "plain twin"};
    for (size_t i = 0; i < cases.size(); ++i) {
        for (int k = 0; k < 3; ++k) {
            // For a row recorded as overflow, the table is not the reference. Each engine must
            // instead match the fast-sums run row for row, which is trivially true for k = 0, and
            // must not end in overflow.
            if (Recorded[i].ending == "overflow") {
                EXPECT_EQ(Row(records[k][i]), Row(records[0][i])) << engines[k];
                EXPECT_NE(records[k][i].ending, "overflow") << engines[k] << " " << cases[i].name;
            } else {
                // Every other row must equal the recorded one exactly. Comparing Row text makes
                // gtest print both rows in table form, including the name, which also shows a case
                // that has moved out of its position.
                EXPECT_EQ(Row(records[k][i]), Row(Recorded[i])) << engines[k];
            }
        }
    }
}
