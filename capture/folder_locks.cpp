#include "capture/folder_locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace Capture {

bool FolderLocks::Holds(dev_t device, ino_t inode) const {
    return std::any_of(Locks.begin(), Locks.end(),
                       [&](const Held& held) { return held.Device == device && held.Inode == inode; });
}

bool FolderLocks::Take(const std::vector<std::string>& folders, bool wait, const FolderLocks* besides,
                       const std::function<void(const std::string&)>& waiting) {
    std::vector<Held> wanted;
    for (const std::string& folder : folders) {
        const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat status;
        if (fd < 0) continue;
        const auto same = [&](const Held& held) { return held.Device == status.st_dev && held.Inode == status.st_ino; };
        if (fstat(fd, &status) != 0 || Holds(status.st_dev, status.st_ino) ||
            (besides != nullptr && besides->Holds(status.st_dev, status.st_ino)) ||
            std::any_of(wanted.begin(), wanted.end(), same)) {
            close(fd);
            continue;
        }
        wanted.push_back({status.st_dev, status.st_ino, fd, folder});
    }
    std::sort(wanted.begin(), wanted.end(), [](const Held& a, const Held& b) {
        return a.Device != b.Device ? a.Device < b.Device : a.Inode < b.Inode;
    });
    bool good = true, told = false;
    for (Held& held : wanted) {
        if (!good) {
            close(held.Fd);
            continue;
        }
        int locked = flock(held.Fd, LOCK_EX | LOCK_NB);
        if (locked != 0 && errno == EWOULDBLOCK) {
            if (!wait) {
                good = false;
                close(held.Fd);
                continue;
            }
            if (waiting && !told) waiting(held.Path);
            told = true;
            while ((locked = flock(held.Fd, LOCK_EX)) != 0 && errno == EINTR) {
            }
        }
        if (locked != 0) {
            close(held.Fd);  // a file system that keeps no locks there
            continue;
        }
        Locks.push_back(held);
    }
    if (!good) Release();
    return good;
}

void FolderLocks::Release() {
    for (const Held& held : Locks) close(held.Fd);
    Locks.clear();
}

}  // namespace Capture
