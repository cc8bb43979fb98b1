// The curve-file reader on any file. The first byte sets the capacity; the
// rest is the file, written to c.tmp in the current folder.
#include <cstdint>
#include <fstream>
#include <string>

#include "CurveFile.h"
#include "FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    std::ofstream("c.tmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    const int capacity = data[0] < 128 ? TCurveData::MaxCapacity : data[0] - 127;

    const TCurveReadResult result = ReadCurveFile("c.tmp", capacity);
    switch (result.status) {
    case TCurveReadStatus::Read:
        FUZZ_CHECK(result.countRead && result.problem.empty());
        FUZZ_CHECK(result.data.count >= 1 && result.data.count <= capacity);
        break;
    case TCurveReadStatus::Malformed:
        FUZZ_CHECK(result.problem.rfind("Curve file line", 0) == 0);
        break;
    case TCurveReadStatus::OpenFailed:
        FUZZ_CHECK(false);  // the file is there and readable
    }
    return 0;
}
