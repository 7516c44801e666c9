#include "capture/placement_step.h"

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "capture/file_calls.h"
#include "capture/quoted.h"

namespace Capture {

// A step's way back: what it did undone, as far as it got. The record is
// written before the first step, and each system call either happened or not,
// so what is there tells how far: the staged name still there means the file
// was not placed; once it is gone, the kept name means it was. Every call is
// one that may be made again, so a process killed while taking a set back
// leaves a set the next one can take back. A destination that now holds
// neither its old file nor the new one (someone put something else there
// since) is left as it is, what it held kept under its hidden name, and a
// line in notes says where.
bool TakeBack(const PlacementStep& step, std::string& fault, std::vector<std::string>* notes) {
    const auto failed = [&](const std::string& path) {
        if (fault.empty()) fault = Quoted(path) + ": " + strerror(errno);
        return false;
    };
    const auto changed = [&] {
        if (notes != nullptr)
            notes->push_back(Quoted(step.Destination) +
                             " was changed after the run was cut short; what it held before is kept as " +
                             Quoted(step.Kept));
        return true;
    };
    struct stat at;
    const int kept = Probe(step.Kept);
    const int destination = Probe(step.Destination, &at);
    if (kept < 0) return failed(step.Kept);
    if (destination < 0) return failed(step.Destination);
    if (step.Removes) {
        if (kept == 0) return true;  // never moved
        if (destination == 1) return changed();
        return rename(step.Kept.c_str(), step.Destination.c_str()) == 0 || failed(step.Destination);
    }
    const int staged = Probe(step.Staged);
    if (staged < 0) return failed(step.Staged);
    if (staged == 1) {
        // Not placed: the old file still at its name and a second name, or
        // (where there are no hard links) only at the second.
        if (kept == 1 && destination == 1 && unlink(step.Kept.c_str()) != 0 && errno != ENOENT)
            return failed(step.Kept);
        if (kept == 1 && destination == 0 && rename(step.Kept.c_str(), step.Destination.c_str()) != 0)
            return failed(step.Destination);
        return unlink(step.Staged.c_str()) == 0 || errno == ENOENT || failed(step.Staged);
    }
    // Placed, or its staged file never given a name. The destination is the
    // run's own file when it is the very file staged, unchanged since: the
    // same device and inode, size and time of last change, to the
    // nanosecond (a file rewritten in place keeps its inode, and may keep
    // its size).
    const bool ours = destination == 1 && at.st_dev == step.Device && at.st_ino == step.Inode &&
                      at.st_size == step.Size && ModifiedNs(at) == step.ModifiedNs;
    if (step.Existed) {
        if (kept == 0) return true;  // the old file never left
        if (destination == 1 && !ours) return changed();
        return rename(step.Kept.c_str(), step.Destination.c_str()) == 0 || failed(step.Destination);
    }
    if (ours && unlink(step.Destination.c_str()) != 0 && errno != ENOENT) return failed(step.Destination);
    return true;
}

// A step of a set that is in place: what it replaced goes.
bool Complete(const PlacementStep& step, std::string& fault) {
    if ((step.Existed || step.Removes) && unlink(step.Kept.c_str()) != 0 && errno != ENOENT) {
        if (fault.empty()) fault = Quoted(step.Kept) + ": " + strerror(errno);
        return false;
    }
    return true;
}

}  // namespace Capture
