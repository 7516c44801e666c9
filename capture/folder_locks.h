// Exclusive locks (flock) on folders, taken in one order (by device and
// inode), so that two holders that want some of the same never wait for
// each other. A folder that cannot be opened or locked (its file system
// keeps no locks, as NFS keeps none on folders) is passed over.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace Capture {

class FolderLocks {
public:
    FolderLocks() = default;
    FolderLocks(const FolderLocks&) = delete;
    FolderLocks& operator=(const FolderLocks&) = delete;
    ~FolderLocks() { Release(); }

    // Locks every folder that this, or besides (when given), does not hold
    // yet. A folder another holds is waited for when wait is true (waiting
    // is told its name first); otherwise nothing is taken and the answer is
    // false.
    bool Take(const std::vector<std::string>& folders, bool wait, const FolderLocks* besides = nullptr,
              const std::function<void(const std::string&)>& waiting = {});
    bool Holds(dev_t device, ino_t inode) const;
    void Release();

private:
    struct Held {
        dev_t Device;
        ino_t Inode;
        int Fd;
        std::string Path;
    };
    std::vector<Held> Locks;
};

}  // namespace Capture
