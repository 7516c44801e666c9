// A set of finished files put in place of their destinations as one change:
// afterwards every destination holds its new file, or every one holds what it
// held before, whatever ends the process on the way (after a SIGKILL, once
// FinishInterrupted has run at the tool's next start). The signals that end
// the run are held while the set is placed, and two runs into the same
// folders take turns (KeepOthersOut). A destination that cannot be replaced
// (a device, a FIFO) gets its copy first, which cannot be taken back. Nothing
// here knows what the files hold; placement.cpp says how.
#pragma once
#include <signal.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "capture/folder_locks.h"
#include "capture/placement_step.h"

namespace Capture {

class Placement {
public:
    Placement() = default;
    Placement(const Placement&) = delete;
    Placement& operator=(const Placement&) = delete;
    ~Placement();

    // Other runs of the tool kept out of these folders (those the
    // destinations are in) from now until the process ends: a run that wants
    // one of them waits, and waiting is told which. Call before looking at
    // what the destinations hold.
    void KeepOthersOut(const std::vector<std::string>& folders, const std::function<void(const std::string&)>& waiting);
    const FolderLocks& KeptOut() const { return Out; }

    // The finished file open as staged, with no name, takes destination's
    // place (destination: a regular file, or nothing yet), by way of the
    // hidden name hidden beside it. named is the output as the user named
    // it, for the message if it fails.
    void Put(int staged, const std::string& hidden, const std::string& destination, const std::string& named);
    // The same for a file staged under a hidden name on destination's file
    // system. What destination held is kept in keepIn (a folder on that file
    // system; destination's own by default).
    void Put(const std::string& staged, const std::string& destination, const std::string& named,
             const std::string& keepIn = "");
    // Destination goes (it is kept in keepIn until the set is in place).
    void Remove(const std::string& destination, const std::string& named, const std::string& keepIn = "");
    // The destination open as to (a device or FIFO) gets the bytes of the
    // file open as from, and is closed.
    void Copy(int from, int to, const std::string& named);
    // An emptied staging folder, removed with the rest once the set is placed
    // or taken back.
    void RemoveFolder(const std::string& folder);

    // Does it all. The signals in ending are held on the calling thread
    // (every other thread must hold them already) from the record to the end.
    // False, with the output at fault as named and the reason, when any part
    // failed or a signal came: every destination (the copies aside) is then
    // as it was, and no name the placement gave is left (a staged file may
    // be; it is the caller's to remove). A signal held is let in as Place
    // returns: its handler runs then, and may ask Kept() how it ended.
    bool Place(const sigset_t& ending, std::string& named, std::string& error);
    // The whole set is in place: true from the moment the record says so.
    // Safe in a signal handler.
    bool Kept() const { return Done.load(); }

    // One file put in place, or taken away (placement_step.h).
    using Step = PlacementStep;

private:
    bool Record(std::string& named, std::string& error);
    bool TakeSteps(const sigset_t& ending, std::string& named, std::string& error);
    void Forget();

    struct Copying {
        int From, To;
        std::string Named;
    };
    std::vector<Step> Steps;
    std::vector<Copying> Copies;
    std::vector<std::string> Folders;
    FolderLocks Out;
    std::string RecordPath;
    int RecordFd = -1;
    std::atomic<bool> Done = false;
};

// Finishes or takes back, as its record says, every placement that a process
// killed on the way left (a record that no living process holds), each with
// the folders it is in locked (waiting for them, or, for a caller holding
// locks of its own in holding, leaving a record whose folders another holds
// to a later start). Returns a line for the user about each, and about
// anything it could not do (that record is then kept, to be tried again). A
// record that cannot be read, or that names a file not of its own, is set
// aside as bad-placement-TOKEN, one line naming it (and the file).
std::vector<std::string> FinishInterrupted(const Placement* holding = nullptr,
                                           const std::function<void(const std::string&)>& waiting = {});

}  // namespace Capture
