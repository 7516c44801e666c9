// How a set is placed:
//
// - Each file is staged on its destination's file system, with no name yet
//   (O_TMPFILE; it gets a hidden name beside its destination first) or under
//   a hidden name of its own, and takes the destination's place by a rename.
//   What was there is kept under a second hidden name until the whole set is
//   in place, and removed then.
// - Before the first step, a record naming every step (the hidden names it
//   uses, what was there) is written and flushed to disk in RecordFolders()
//   (capture/placement_record.h); once every step is done, the record says
//   so. A process killed on the way (SIGKILL) leaves its record, and
//   FinishInterrupted, called when the tool next starts, takes the set back
//   by it, or, where the record says the set was in place, removes what was
//   kept (capture/recovery.h). Either way no hidden name is left. A record is
//   trusted no further than its names: it may only have the tool's own
//   hidden names removed or moved, those that carry its token
//   (capture/hidden_names.h); one that names anything else, or cannot be
//   read, is set aside whole, untouched.
// - The signals that end the run are held from the record to the end: one
//   that comes on the way takes the set back, and is let in once that is
//   done (or, if it came after the set was in place, once it is tidied).
// - A destination that cannot be replaced (a device, a FIFO) gets a copy of
//   its staged file first, before anything else is placed: such a copy cannot
//   be taken back, so a failing one leaves every other destination untouched.
// - Two runs into the same folders take turns: each holds a lock on every
//   folder it puts files in (KeepOthersOut) from before it looks at what the
//   destinations hold until it ends, so whatever the two write, the folders
//   hold one run's whole set afterwards, the later one's.
#include "capture/placement.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "capture/failure.h"
#include "capture/file_calls.h"
#include "capture/hidden_names.h"
#include "capture/paths.h"
#include "capture/placement_record.h"
#include "capture/recovery.h"

namespace Capture {

namespace {

bool CopyAll(int from, int to, std::string& error) {
    char buffer[1 << 16];
    for (off_t at = 0;;) {
        const ssize_t n = pread(from, buffer, sizeof buffer, at);
        if (n < 0) return Fail(error);
        if (n == 0) return true;
        at += n;
        if (!WriteAll(to, buffer, static_cast<size_t>(n))) return Fail(error);
    }
}

bool SignalPending(const sigset_t& among) {
    sigset_t pending;
    if (sigpending(&pending) != 0) return false;
    for (int signal = 1; signal < NSIG; ++signal)
        if (sigismember(&among, signal) == 1 && sigismember(&pending, signal) == 1) return true;
    return false;
}

// The path from the folder here, as one string for each file however it was
// named ("x" and "./x" alike).
std::string Absolute(std::string path, const std::string& here) {
    if (path.starts_with("/")) return path;
    while (path.starts_with("./")) path.erase(0, 2);
    return path == "." || path.empty() ? here : here + "/" + path;
}

}  // namespace

Placement::~Placement() {
    for (const Copying& copy : Copies) close(copy.To);
    if (RecordFd >= 0) close(RecordFd);
}

void Placement::Put(int staged, const std::string& hidden, const std::string& destination, const std::string& named) {
    Step step;
    step.Fd = staged;
    step.Staged = hidden;
    step.Destination = destination;
    step.Named = named;
    Steps.push_back(step);
}

void Placement::Put(const std::string& staged, const std::string& destination, const std::string& named,
                    const std::string& keepIn) {
    Step step;
    step.Staged = staged;
    step.Destination = destination;
    step.Named = named;
    step.Kept = keepIn;  // the folder, until the record names the file
    Steps.push_back(step);
}

void Placement::Remove(const std::string& destination, const std::string& named, const std::string& keepIn) {
    Step step;
    step.Removes = true;
    step.Destination = destination;
    step.Named = named;
    step.Kept = keepIn;
    Steps.push_back(step);
}

void Placement::Copy(int from, int to, const std::string& named) { Copies.push_back({from, to, named}); }

void Placement::RemoveFolder(const std::string& folder) { Folders.push_back(folder); }

// Every name the set uses, chosen, and the record of it written to its end
// and flushed to disk, together with the folder's entry for it.
bool Placement::Record(std::string& named, std::string& error) {
    RecordFd = CreateRecord(RecordPath, named, error);
    if (RecordFd < 0) return false;

    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return Fail(error);
    const std::string here = cwd;
    for (size_t n = 0; n < Steps.size(); ++n) {
        Step& step = Steps[n];
        named = step.Named;
        step.Destination = Absolute(step.Destination, here);
        step.Kept = HiddenName(Absolute(step.Kept.empty() ? FolderOf(step.Destination) : step.Kept, here), "replaced",
                               n);
        struct stat status;
        const int there = Probe(step.Destination, &status);
        if (there < 0) return Fail(error);
        if (there == 1 && S_ISDIR(status.st_mode)) return FailWith(EISDIR, error);
        step.Existed = there == 1;
        if (step.Removes) continue;
        step.Staged = Absolute(step.Staged, here);
        if (step.Fd >= 0 ? fstat(step.Fd, &status) != 0 : lstat(step.Staged.c_str(), &status) != 0) return Fail(error);
        step.Device = status.st_dev;
        step.Inode = status.st_ino;
        step.Size = status.st_size;
        step.ModifiedNs = ModifiedNs(status);
    }
    for (std::string& staging : Folders) staging = Absolute(staging, here);
    named = RecordPath;
    return WriteRecord(RecordFd, RecordPath, Steps, Folders, error);
}

// Each step in turn, until one fails or a signal held comes (so that a long
// set is taken back soon after it).
bool Placement::TakeSteps(const sigset_t& ending, std::string& named, std::string& error) {
    for (Step& step : Steps) {
        named = step.Named;
        if (SignalPending(ending)) {
            error = "cut short by a signal";
            return false;
        }
        const char* destination = step.Destination.c_str();
        const char* kept = step.Kept.c_str();
        if (step.Removes) {
            if (step.Existed && rename(destination, kept) != 0) return Fail(error);
            continue;
        }
        if (step.Fd >= 0) {
            // The nameless file gets its hidden name: through /proc, or, where
            // that is not mounted, by its descriptor (which needs privilege).
            const std::string self = "/proc/self/fd/" + std::to_string(step.Fd);
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, step.Staged.c_str(), AT_SYMLINK_FOLLOW) != 0 &&
                linkat(step.Fd, "", AT_FDCWD, step.Staged.c_str(), AT_EMPTY_PATH) != 0)
                return Fail(error);
        }
        // What is there kept under a second name, or, on a file system
        // without hard links, moved there.
        if (step.Existed && linkat(AT_FDCWD, destination, AT_FDCWD, kept, 0) != 0) {
            if (errno != EPERM && errno != EMLINK && errno != EOPNOTSUPP) return Fail(error);
            if (rename(destination, kept) != 0) return Fail(error);
        }
        if (rename(step.Staged.c_str(), destination) != 0) return Fail(error);
    }
    return true;
}

void Placement::Forget() {
    RemoveRecord(RecordPath);
    close(RecordFd);
    RecordFd = -1;
}

void Placement::KeepOthersOut(const std::vector<std::string>& folders,
                              const std::function<void(const std::string&)>& waiting) {
    Out.Take(folders, true, nullptr, waiting);
}

bool Placement::Place(const sigset_t& ending, std::string& named, std::string& error) {
    // What cannot be taken back comes first, before anything is replaced,
    // and with the signals let in: a FIFO's reader may take its time.
    for (Copying& copy : Copies) {
        bool good = CopyAll(copy.From, copy.To, error);
        if (close(copy.To) != 0 && good) good = Fail(error);
        copy.To = -1;
        if (!good) {
            named = copy.Named;
            return false;
        }
    }
    Copies.clear();
    if (Steps.empty()) {
        for (const std::string& folder : Folders) rmdir(folder.c_str());
        Done.store(true);
        return true;
    }

    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &ending, &before);
    const bool recorded = Record(named, error);
    bool good = recorded && TakeSteps(ending, named, error);
    if (good && SignalPending(ending)) {
        error = "cut short by a signal";
        good = false;
    }
    if (good && !MarkPlaced(RecordFd, error)) {
        named = RecordPath;
        good = false;
    }
    if (good) Done.store(true);
    if (recorded) {
        bool tidy = true;
        std::string fault;
        if (good) {
            for (const Step& step : Steps) tidy = Complete(step, fault) && tidy;
        } else {
            for (size_t n = Steps.size(); n-- > 0;) tidy = TakeBack(Steps[n], fault, nullptr) && tidy;
        }
        for (const std::string& folder : Folders) rmdir(folder.c_str());
        // Anything that could not be tidied is left to the next start, by the record.
        if (tidy) Forget();
    } else if (RecordFd >= 0) {
        Forget();
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return good;
}

std::vector<std::string> FinishInterrupted(const Placement* holding,
                                           const std::function<void(const std::string&)>& waiting) {
    return FinishRecordsLeft(holding != nullptr ? &holding->KeptOut() : nullptr, waiting);
}

}  // namespace Capture
