// Writing an output file so that a failure never passes for success and never
// costs the previous file.
//
// A regular file (or a name not yet taken) is written to a new temporary file in
// the same folder, created exclusively so that nothing planted under its name is
// followed, and renamed over the target only once every byte was written and the
// file closed without error. Readers therefore see the previous file or the new
// one, never a part. A symbolic link in the target's place is replaced by the new
// file, never written through. A target that is neither (a device such as
// /dev/full, a FIFO) cannot be replaced; it is written directly, every write and
// the close checked.
//
// There is no fsync before the rename: the failures that matter here (a full
// disk, a read-only folder, a device that refuses data) are reported by the
// writes and the close, and the rename already keeps readers from a half file.
// A flush to the disk would only add its latency to every run, which the fitter
// reports as the run's time.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

// A file that could not be written; what() names it and gives the system's
// reason, e.g. "TESTout.tmp could not be written: No space left on device".
class EFileWriteError : public std::runtime_error {
public:
    EFileWriteError(const std::string& path, int error);
    const std::string& Path() const { return path_; }
    int Error() const { return error_; }  // the errno value

private:
    std::string path_;
    int error_;
};

class TOutputFile {
public:
    TOutputFile() = default;
    // An uncommitted temporary file is removed; the target stays as it was.
    ~TOutputFile();
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    // Starts writing `path`. False when the file cannot be started, with the
    // system's reason in OpenError(). A regular file that this process may not
    // write is refused as fopen("w") would refuse it, although the folder would
    // allow the rename.
    bool Open(const std::string& path);
    int OpenError() const { return openError_; }

    // Appends text. A failure is remembered and reported by Commit.
    void Write(std::string_view text);

    // Puts what was written in place: flushes, closes and renames (or, for a
    // device or FIFO, flushes and closes). Throws EFileWriteError on the first
    // failure of any write, the flush, the close or the rename; the temporary
    // file is then removed and the previous file left untouched.
    void Commit();

private:
    void Discard();

    std::string path_;
    std::string temporaryPath_;  // empty when writing the target directly
    std::FILE* stream_ = nullptr;
    int openError_ = 0;
    int writeError_ = 0;
};
