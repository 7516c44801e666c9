// One file of a set put in place, or taken away (Placement::Step), and the
// two ways it ends: completed once the whole set is in place, or taken back,
// as far as it got, from what the file system holds, by its own run or by
// the start after a run that was killed.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace Capture {

// The names a step uses, all absolute.
struct PlacementStep {
    bool Removes = false;  // Destination goes (to Kept); nothing is staged
    int Fd = -1;           // the staged file, while it has no name
    std::string Staged;    // the staged file's (hidden) name
    std::string Destination;
    std::string Kept;      // where what Destination held is kept
    std::string Named;     // as the user named it
    bool Existed = false;  // Destination held something
    dev_t Device = 0;      // the staged file, to know it again (and that
    ino_t Inode = 0;       // it is as it was made)
    off_t Size = 0;
    long long ModifiedNs = 0;
};

// What the step did, undone as far as it got, by calls that may each be made
// again. A destination that holds neither what it held nor the step's own
// file, unchanged, is left as it is, what it held kept, and a line in notes
// (when given) says where. False, with the first fault in fault (when it is
// empty), when a call fails.
bool TakeBack(const PlacementStep& step, std::string& fault, std::vector<std::string>* notes);

// For a set that is in place: what the step replaced or removed, gone. False,
// with the first fault in fault (when it is empty), when it cannot be.
bool Complete(const PlacementStep& step, std::string& fault);

}  // namespace Capture
