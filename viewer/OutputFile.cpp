#include "OutputFile.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

std::string CannotWriteText(const std::string& path, int error)
{
    return "Cannot write " + path + ": " + std::strerror(error);
}

namespace {

[[noreturn]] void Fail(const std::string& path, int error)
{
    throw EOutputFileError(CannotWriteText(path, error));
}

[[noreturn]] void Refuse(const std::string& path, const char* reason)
{
    throw EOutputFileError("Cannot write " + path + ": " + reason);
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// 0 when every byte went out, else the error number.
int WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// A link in /proc stands for a file a process already holds open: /dev/stdout
// and /dev/fd/N lead there. Replacing such a link is impossible or, in /dev,
// harmful; writing through it is what the user asked for.
bool LeadsToOpenDescriptor(std::string path)
{
    for (int hop = 0; hop < 40; ++hop) {
        struct stat link;
        if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return false;
        const std::string folder = FolderOf(path);
        struct statfs filesystem;
        if (::statfs(folder.c_str(), &filesystem) == 0 && filesystem.f_type == PROC_SUPER_MAGIC) {
            return true;
        }
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
        if (length < 0) return false;
        target[length] = '\0';
        path = target[0] == '/' ? std::string(target) : folder + "/" + target;
    }
    return false;
}

enum class TWriteWay { Replace, Direct };

struct TTarget {
    TWriteWay way = TWriteWay::Replace;
    bool keepMode = false;  // a regular file is replaced: its permissions carry over
    mode_t mode = 0;
};

bool IsStream(mode_t mode)
{
    return S_ISCHR(mode) || S_ISFIFO(mode);
}

TTarget ClassifyLink(const std::string& path)
{
    if (LeadsToOpenDescriptor(path)) return {TWriteWay::Direct};
    struct stat target;
    if (::stat(path.c_str(), &target) != 0) return {TWriteWay::Replace};  // dangling
    if (IsStream(target.st_mode)) return {TWriteWay::Direct};
    if (S_ISDIR(target.st_mode)) Fail(path, EISDIR);
    return {TWriteWay::Replace};
}

TTarget ClassifyTarget(const std::string& path)
{
    struct stat existing;
    if (::lstat(path.c_str(), &existing) != 0) {
        if (errno == ENOENT) return {TWriteWay::Replace};
        Fail(path, errno);
    }
    if (S_ISREG(existing.st_mode)) return {TWriteWay::Replace, true, existing.st_mode & 07777};
    if (S_ISLNK(existing.st_mode)) return ClassifyLink(path);
    if (IsStream(existing.st_mode)) return {TWriteWay::Direct};
    if (S_ISDIR(existing.st_mode)) Fail(path, EISDIR);
    Refuse(path, "not a regular file, a character device or a pipe");
}

void WriteDirectly(const std::string& path, std::string_view bytes)
{
    // Appending keeps what a shell redirection already holds; a device or a
    // pipe ignores it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) Fail(path, errno);
    const int writeError = WriteAll(fd, bytes);
    const int closeError = ::close(fd) == 0 ? 0 : errno;
    if (writeError != 0) Fail(path, writeError);
    if (closeError != 0) Fail(path, closeError);
}

// A new file beside `path`, created exclusively and never through a link. The
// name is shortened so that it stays within the folder's name length.
int CreateTemporary(const std::string& path, std::string& temporary)
{
    const std::string folder = FolderOf(path);
    const std::string name = NameOf(path).substr(0, 180);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = folder + "/." + name + ".tmp" + std::to_string(::getpid()) + "-" +
                    std::to_string(attempt);
        const int fd = ::open(temporary.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Fills, syncs and closes the temporary file: 0 when all of it succeeded.
int FillTemporary(int fd, const TTarget& target, std::string_view bytes)
{
    int error = WriteAll(fd, bytes);
    if (error == 0 && target.keepMode && ::fchmod(fd, target.mode) != 0) error = errno;
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

void ReplaceFile(const std::string& path, const TTarget& target, std::string_view bytes)
{
    std::string temporary;
    const int fd = CreateTemporary(path, temporary);
    if (fd < 0) Fail(path, errno);
    int error = FillTemporary(fd, target, bytes);
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        Fail(path, error);
    }
}

}  // namespace

void WriteOutputFile(const std::string& path, std::string_view bytes)
{
    if (path.empty()) Fail(path, ENOENT);
    const TTarget target = ClassifyTarget(path);
    if (target.way == TWriteWay::Direct) {
        WriteDirectly(path, bytes);
    } else {
        ReplaceFile(path, target, bytes);
    }
}
