#include "SafeOutputFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

EFileWriteError::EFileWriteError(const std::string& path, int error)
    : EFileWriteError(path, error, std::generic_category().message(error))
{
}

EFileWriteError::EFileWriteError(const std::string& path, int error, const std::string& reason)
    : std::runtime_error("Cannot write " + path + ": " + reason), path_(path), error_(error), reason_(reason)
{
}

namespace {

// Tries before giving up on finding a free temporary name; each collides only
// with another writer's temporary file of the same moment.
constexpr int TemporaryNameTries = 100;

// How much of the target's name goes into the temporary name: with the dot and
// the suffix it stays within the 255 bytes a name may have.
constexpr std::size_t TemporaryNameStem = 200;

// Bytes gathered before they go to the file: the echo and curve files arrive a
// line at a time.
constexpr std::size_t BufferSize = 64 * 1024;

// As many links as the system itself follows in one path.
constexpr int MostLinksFollowed = 40;

const char* const UnwritableKind = "not a regular file, a character device or a pipe";

[[noreturn]] void Fail(const std::string& path, int error)
{
    throw EFileWriteError(path, error);
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string RandomSuffix()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // One generator per thread: batch mode writes files on several at once.
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof letters) - 2);
    std::string suffix;
    for (int i = 0; i < 8; ++i) suffix += letters[pick(generator)];
    return suffix;
}

// "dir/name" -> "dir/.name.XXXXXXXX": hidden, and in the target's own folder so
// that the rename never crosses a file system.
std::string TemporaryNameFor(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, nameStart) + "." + path.substr(nameStart, TemporaryNameStem) + "." + RandomSuffix();
}

// Creates a temporary file exclusively; O_EXCL also refuses a symbolic link
// under the name, dangling or not. The mode is what fopen("w") would give a new
// file; the caller carries over that of a file it replaces.
int CreateTemporary(const std::string& path, std::string& temporary)
{
    for (int tries = 0; tries < TemporaryNameTries; ++tries) {
        temporary = TemporaryNameFor(path);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    temporary.clear();
    return -1;
}

bool IsStream(mode_t mode)
{
    return S_ISCHR(mode) || S_ISFIFO(mode);
}

// A link in /proc stands for a file a process already holds open: /dev/stdout
// and /dev/fd/N lead there, whatever that file is.
bool LeadsToOpenDescriptor(std::string path)
{
    for (int hop = 0; hop < MostLinksFollowed; ++hop) {
        struct stat link;
        if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return false;
        const std::string folder = FolderOf(path);
        struct statfs filesystem;
        if (::statfs(folder.c_str(), &filesystem) == 0 && filesystem.f_type == PROC_SUPER_MAGIC) return true;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
        if (length < 0) return false;
        target[length] = '\0';
        path = target[0] == '/' ? std::string(target) : folder + "/" + target;
    }
    return false;
}

bool IsSameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// This process's own standard output or error: what /dev/stdout and
// /dev/stderr stand for, whatever kind of file it is.
bool IsOwnStandardStream(const struct stat& file)
{
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat stream;
        if (::fstat(fd, &stream) == 0 && IsSameFile(stream, file)) return true;
    }
    return false;
}

// How the target is written.
enum class TPlacement { Replace, ReplaceKeepingMode, Direct, DirectThroughLink, DirectToOpenFile };

TPlacement LinkPlacement(const std::string& path)
{
    struct stat target;
    if (::stat(path.c_str(), &target) != 0) return TPlacement::Replace;  // dangling
    if (IsStream(target.st_mode)) return TPlacement::DirectThroughLink;
    if (S_ISDIR(target.st_mode)) Fail(path, EISDIR);
    if (IsOwnStandardStream(target) && LeadsToOpenDescriptor(path)) return TPlacement::DirectToOpenFile;
    return TPlacement::Replace;
}

TPlacement PlacementOf(const std::string& path, struct stat& existing)
{
    if (path.empty()) Fail(path, ENOENT);
    if (::lstat(path.c_str(), &existing) != 0) {
        if (errno == ENOENT) return TPlacement::Replace;
        Fail(path, errno);
    }
    if (S_ISREG(existing.st_mode)) {
        if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) Fail(path, errno);
        return TPlacement::ReplaceKeepingMode;
    }
    if (S_ISLNK(existing.st_mode)) return LinkPlacement(path);
    if (IsStream(existing.st_mode)) return TPlacement::Direct;
    if (S_ISDIR(existing.st_mode)) Fail(path, EISDIR);
    throw EFileWriteError(path, EINVAL, UnwritableKind);
}

// Opens what is written directly. Appending keeps what a shell redirection
// already put in a file behind /dev/stdout; a device or a FIFO ignores it.
// Only an open file's link is followed to anything but a device or a FIFO: a
// link or a regular file swapped in meanwhile is neither written through nor
// written into.
int OpenDirectly(const std::string& path, TPlacement placement)
{
    const int follow = placement == TPlacement::Direct ? O_NOFOLLOW : 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | follow);
    if (fd < 0) Fail(path, errno);
    struct stat opened;
    const bool expected = ::fstat(fd, &opened) == 0 &&
                          (IsStream(opened.st_mode) ||
                           (placement == TPlacement::DirectToOpenFile && IsOwnStandardStream(opened)));
    if (!expected) {
        ::close(fd);
        Fail(path, EBUSY);
    }
    return fd;
}

// 0 when every byte went out, else the errno value.
int WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (written == 0) return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// The files a path stands for: the name's own entry and, where it differs, the
// file every link leads to.
std::vector<struct stat> IdentitiesOf(const std::string& path)
{
    std::vector<struct stat> files;
    struct stat file;
    if (::lstat(path.c_str(), &file) == 0) files.push_back(file);
    if (::stat(path.c_str(), &file) == 0 && (files.empty() || !IsSameFile(files.front(), file))) files.push_back(file);
    return files;
}

bool IsAtRisk(const std::string& output)
{
    struct stat target;
    return ::stat(output.c_str(), &target) != 0 || !IsStream(target.st_mode);
}

bool StandsForTheSameFile(const std::string& output, const std::string& input)
{
    for (const struct stat& written : IdentitiesOf(output)) {
        for (const struct stat& read : IdentitiesOf(input)) {
            if (IsSameFile(written, read)) return true;
        }
    }
    return false;
}

}  // namespace

EOutputIsInput::EOutputIsInput(const std::string& output, const std::string& input)
    : EFileWriteError(output, EEXIST, "it is the input " + input + " of this run; give the output another name"),
      input_(input)
{
}

void RefuseOutputsOverInputs(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs)
{
    for (const std::string& output : outputs) {
        if (output.empty() || !IsAtRisk(output)) continue;
        for (const std::string& input : inputs) {
            if (StandsForTheSameFile(output, input)) throw EOutputIsInput(output, input);
        }
    }
}

void CheckOutputCanStart(const std::string& path)
{
    struct stat existing;
    const TPlacement placement = PlacementOf(path, existing);
    if (placement != TPlacement::Replace && placement != TPlacement::ReplaceKeepingMode) return;
    // Opening a device or a pipe could block or end a reader's stream; a file
    // is replaced, and the exclusive creation of its temporary file is the test.
    std::string temporary;
    const int fd = CreateTemporary(path, temporary);
    if (fd < 0) Fail(path, errno);
    ::close(fd);
    ::unlink(temporary.c_str());
}

TOutputFile::~TOutputFile()
{
    Discard();
}

bool TOutputFile::Open(const std::string& path)
{
    Discard();
    path_ = path;
    writeError_ = 0;
    openFailure_.reset();
    try {
        struct stat existing;
        const TPlacement placement = PlacementOf(path, existing);
        if (placement != TPlacement::Replace && placement != TPlacement::ReplaceKeepingMode) {
            fd_ = OpenDirectly(path, placement);
            return true;
        }
        fd_ = CreateTemporary(path, temporaryPath_);
        if (fd_ < 0) Fail(path, errno);
        // Before any byte arrives, so a private file's content is never
        // readable by others on its way.
        if (placement == TPlacement::ReplaceKeepingMode && ::fchmod(fd_, existing.st_mode & 07777) != 0) {
            Fail(path, errno);
        }
        return true;
    } catch (const EFileWriteError& failure) {
        openFailure_ = failure;
        Discard();
        return false;
    }
}

void TOutputFile::Write(std::string_view bytes)
{
    if (buffer_.size() + bytes.size() > BufferSize) Flush();
    if (bytes.size() < BufferSize) {
        buffer_.append(bytes);
    } else if (writeError_ == 0) {
        writeError_ = WriteAll(fd_, bytes);
    }
}

void TOutputFile::Flush()
{
    if (writeError_ == 0 && !buffer_.empty()) writeError_ = WriteAll(fd_, buffer_);
    buffer_.clear();
}

void TOutputFile::Commit()
{
    if (fd_ < 0) Fail(path_, EBADF);  // never opened, or committed already
    Flush();
    int error = writeError_;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && !temporaryPath_.empty() && std::rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        Discard();
        Fail(path_, error);
    }
    temporaryPath_.clear();
}

void TOutputFile::Discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporaryPath_.empty()) {
        ::unlink(temporaryPath_.c_str());
        temporaryPath_.clear();
    }
    buffer_.clear();
}

void WriteOutputFile(const std::string& path, std::string_view bytes)
{
    TOutputFile file;
    if (!file.Open(path)) throw file.OpenFailure();
    file.Write(bytes);
    file.Commit();
}
