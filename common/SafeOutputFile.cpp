#include "SafeOutputFile.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

EFileWriteError::EFileWriteError(const std::string& path, int error)
    : std::runtime_error(path + " could not be written: " + std::generic_category().message(error)),
      path_(path),
      error_(error)
{
}

namespace {

// Tries before giving up on finding a free temporary name; each collides only
// with another writer's temporary file of the same moment.
constexpr int TemporaryNameTries = 100;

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
    return path.substr(0, nameStart) + "." + path.substr(nameStart) + "." + RandomSuffix();
}

// Creates a temporary file exclusively; O_EXCL also refuses a symbolic link
// under the name, dangling or not. The mode is what fopen("w") would give a new
// file, or the permissions of the file it replaces.
int CreateTemporary(const std::string& path, const struct stat* replaced, std::string& temporary)
{
    for (int tries = 0; tries < TemporaryNameTries; ++tries) {
        temporary = TemporaryNameFor(path);
        const int fd = ::open(temporary.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (replaced != nullptr) ::fchmod(fd, replaced->st_mode & 07777);
            return fd;
        }
        if (errno != EEXIST) break;
    }
    temporary.clear();
    return -1;
}

// A device or FIFO, opened for writing as it is. O_NOFOLLOW and the type check
// after the open keep a link or a regular file swapped in meanwhile from being
// written through or truncated.
int OpenExisting(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || S_ISREG(opened.st_mode)) {
        ::close(fd);
        errno = EBUSY;
        return -1;
    }
    return fd;
}

}  // namespace

TOutputFile::~TOutputFile()
{
    Discard();
}

bool TOutputFile::Open(const std::string& path)
{
    Discard();
    path_ = path;
    openError_ = 0;
    writeError_ = 0;

    struct stat target;
    const bool exists = ::lstat(path.c_str(), &target) == 0;
    if (!exists && errno != ENOENT) {
        openError_ = errno;
        return false;
    }
    const bool regular = exists && S_ISREG(target.st_mode);
    const bool replaceable = !exists || regular || S_ISLNK(target.st_mode);
    if (regular && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        openError_ = errno;
        return false;
    }
    const int fd = replaceable ? CreateTemporary(path, regular ? &target : nullptr, temporaryPath_)
                               : OpenExisting(path);
    if (fd < 0) {
        openError_ = errno;
        return false;
    }
    stream_ = ::fdopen(fd, "w");
    if (stream_ == nullptr) {
        openError_ = errno;
        ::close(fd);
        Discard();
        return false;
    }
    return true;
}

void TOutputFile::Write(std::string_view text)
{
    if (std::fwrite(text.data(), 1, text.size(), stream_) != text.size() && writeError_ == 0) {
        writeError_ = errno != 0 ? errno : EIO;
    }
}

void TOutputFile::Commit()
{
    std::FILE* stream = stream_;
    stream_ = nullptr;
    int error = writeError_;
    if (std::fflush(stream) != 0 && error == 0) error = errno;
    if (std::ferror(stream) && error == 0) error = EIO;
    if (std::fclose(stream) != 0 && error == 0) error = errno;
    if (error == 0 && !temporaryPath_.empty() &&
        std::rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        Discard();
        throw EFileWriteError(path_, error);
    }
    temporaryPath_.clear();
}

void TOutputFile::Discard()
{
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temporaryPath_.empty()) {
        ::unlink(temporaryPath_.c_str());
        temporaryPath_.clear();
    }
}
