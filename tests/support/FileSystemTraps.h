// Places where writing fails, for the tests of failed writes: a folder this
// process may not write, and a small file system that is full. Root may write
// anywhere, so a test running as root gives up its rights over files for the
// time being (the file-system user id; the capabilities that override file
// permissions go with it).
#pragma once

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <string>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <unistd.h>

// While it lives, file permissions hold for this thread also when it runs as root.
class TWithoutRootRights {
public:
    TWithoutRootRights() : root_(::geteuid() == 0)
    {
        if (root_) ::setfsuid(NobodyId);
    }
    ~TWithoutRootRights()
    {
        if (root_) ::setfsuid(0);
    }
    TWithoutRootRights(const TWithoutRootRights&) = delete;
    TWithoutRootRights& operator=(const TWithoutRootRights&) = delete;

private:
    static constexpr uid_t NobodyId = 65534;
    bool root_;
};

// A file system of a few pages mounted at `folder`, in a mount namespace of
// this process's own so that nothing outside the test sees it. Usable() is
// false, with the reason in Problem(), where the process may not mount.
class TSmallFileSystem {
public:
    explicit TSmallFileSystem(const std::string& folder)
        : folder_(std::filesystem::absolute(folder).string())
    {
        std::filesystem::create_directory(folder_);
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("quel-test", folder_.c_str(), "tmpfs", 0, "size=16k") != 0) {
            problem_ = std::string("cannot mount a small file system: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~TSmallFileSystem()
    {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    TSmallFileSystem(const TSmallFileSystem&) = delete;
    TSmallFileSystem& operator=(const TSmallFileSystem&) = delete;

    bool Usable() const { return mounted_; }
    const std::string& Problem() const { return problem_; }

    // Writes a filler file until no byte is left.
    void Fill() const
    {
        std::ofstream filler(folder_ + "/filler", std::ios::binary);
        const std::string block(512, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) &&
               filler.flush()) {
        }
    }

private:
    std::string folder_;
    std::string problem_;
    bool mounted_ = false;
};
