// Output files that are written completely or not at all: images, drawings,
// documents and data tables alike. Toolkit-free; the Qt front end hands over
// the finished bytes.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// An output that could not be written. what() names the file and the system's
// reason: "Cannot write graph.png: No space left on device".
class EOutputFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes `bytes` as the file `path`.
// - No file there, a regular file, or a symbolic link (to a regular file or to
//   nothing): the bytes go into a new temporary file in the same folder,
//   created exclusively; it is synced, closed and renamed over `path` only when
//   all of that succeeded. A link is replaced, never written through; a
//   replaced regular file keeps its permissions.
// - A character device or a pipe (also behind a link, such as /dev/stdout):
//   written directly, every write and the close checked.
// - Anything else (a folder, a block device, a socket) is refused.
// On failure the temporary file is removed, whatever was at `path` stays as it
// was, and EOutputFileError is thrown.
void WriteOutputFile(const std::string& path, std::string_view bytes);

// "Cannot write <path>: <reason>" for the error number `error`.
std::string CannotWriteText(const std::string& path, int error);
