// Writing an output file so that a failure never passes for success and never
// costs the previous file. Both programs write every output file through here:
// the fitter's echo and curve files as they are produced, the viewer's images,
// drawings, documents and tables as finished bytes.
//
// What is in the target's place decides how it is written:
// - nothing, or a regular file: a new temporary file in the same folder,
//   created exclusively so that nothing planted under its name is followed,
//   is renamed over the target only once every byte was written and the file
//   closed without error. Readers therefore see the previous file or the new
//   one, never a part. A replaced file keeps its permission bits; a regular
//   file this process may not write is refused as fopen("w") would refuse it,
//   although the folder would allow the rename.
// - a symbolic link: replaced by the new file, never written through, unless
//   it leads to a character device or a FIFO, or through /proc to a file a
//   process holds open (/dev/stdout, /dev/fd/N). Those are what the user asked
//   to write, and replacing /dev/stdout would be impossible or, as root,
//   harmful. A link to a folder is refused and kept.
//   A link through /proc is written through only to a character device, a
//   FIFO or this process's own standard output or error: one planted to lead
//   to another open regular file (/proc/PID/fd/N, /dev/fd/N) is replaced like
//   any other link, so that no file is appended to behind the user's back.
// - a character device or a FIFO (/dev/full, a named pipe): written directly.
// - anything else (a folder, a block device, a socket): refused.
// Whatever is written directly has every write and the close checked.
//
// There is no fsync before the rename: the failures that matter here (a full
// disk, a read-only folder, a device that refuses data) are reported by the
// writes and the close, and the rename already keeps readers from a half file.
// A flush to the disk would only add its latency to every run, which the fitter
// reports as the run's time.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A file that could not be written; what() names it and gives the reason,
// e.g. "Cannot write TESTout.tmp: No space left on device".
class EFileWriteError : public std::runtime_error {
public:
    // The reason is the system's text for the errno value `error`.
    EFileWriteError(const std::string& path, int error);
    EFileWriteError(const std::string& path, int error, const std::string& reason);
    const std::string& Path() const { return path_; }
    int Error() const { return error_; }  // the errno value
    const std::string& Reason() const { return reason_; }

private:
    std::string path_;
    int error_;
    std::string reason_;
};

// An output that names a file the same run reads, e.g.
// "Cannot write a.csv: it is the input a.csv of this run; give the output another name".
class EOutputIsInput : public EFileWriteError {
public:
    EOutputIsInput(const std::string& output, const std::string& input);
    const std::string& Input() const { return input_; }

private:
    std::string input_;
};

// Throws EOutputIsInput for the first output that is one of the inputs: the
// same name or link, or the same file by device and inode once every link is
// followed. Called before anything is written, so that no input is lost to an
// output of the run that reads it. Devices and pipes, which are written
// through rather than replaced, are never at risk and never refused.
void RefuseOutputsOverInputs(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs);

// Throws EFileWriteError when writing `path` could not even start (a missing
// or read-only folder, a folder in its place); changes nothing. For a run to
// check its outputs before the work whose results they hold.
void CheckOutputCanStart(const std::string& path);

class TOutputFile {
public:
    TOutputFile() = default;
    // An uncommitted temporary file is removed; the target stays as it was.
    ~TOutputFile();
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    // Starts writing `path`. False when the file cannot be started; nothing
    // has been changed then, and OpenFailure() says why until the next Open.
    bool Open(const std::string& path);
    const EFileWriteError& OpenFailure() const { return *openFailure_; }

    // Appends bytes. A failure is remembered and reported by Commit.
    void Write(std::string_view bytes);

    // Puts what was written in place: flushes, closes and renames (or, for what
    // is written directly, flushes and closes). Throws EFileWriteError on the
    // first failure of any write, the close or the rename, and when the file
    // was never opened; the temporary file is then removed and the previous
    // file left untouched.
    void Commit();

private:
    void Flush();
    void Discard();

    std::string path_;
    std::string temporaryPath_;  // empty when writing the target directly
    int fd_ = -1;
    std::string buffer_;
    int writeError_ = 0;
    std::optional<EFileWriteError> openFailure_;
};

// Writes `bytes` as the file `path` in one go; throws EFileWriteError.
void WriteOutputFile(const std::string& path, std::string_view bytes);
