// How a set is placed:
//
// - Each file is staged on its destination's file system, with no name yet
//   (O_TMPFILE; it gets a hidden name beside its destination first) or under
//   a hidden name of its own, and takes the destination's place by a rename.
//   What was there is kept under a second hidden name until the whole set is
//   in place, and removed then.
// - Before the first step, a record naming every step (the hidden names it
//   uses, what was there) is written and flushed to disk in RecordFolders();
//   once every step is done, the record says so. A process killed on the way
//   (SIGKILL) leaves its record, and FinishInterrupted, called when the tool
//   next starts, takes the set back by it, or, where the record says the set
//   was in place, removes what was kept. Either way no hidden name is left.
// - The signals that end the run are held from the record to the end: one
//   that comes on the way takes the set back, and is let in once that is
//   done (or, if it came after the set was in place, once it is tidied).
// - A destination that cannot be replaced (a device, a FIFO) gets a copy of
//   its staged file first, before anything else is placed: such a copy cannot
//   be taken back, so a failing one leaves every other destination untouched.
#include "capture/placement.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "capture/failure.h"
#include "capture/output.h"
#include "capture/quoted.h"

namespace Capture {

namespace {

using Step = Placement::Step;

constexpr const char* RecordHeader = "morventil-capture placement record 1\n";
constexpr const char* RecordPrefix = "placement-";

// 1 when something is at path (a link is something), 0 when nothing is, -1
// when it cannot be told (errno says why).
int Probe(const std::string& path, struct stat* status = nullptr) {
    struct stat own;
    if (lstat(path.c_str(), status != nullptr ? status : &own) == 0) return 1;
    return errno == ENOENT ? 0 : -1;
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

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

bool SyncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool good = fsync(fd) == 0;
    close(fd);
    return good;
}

// The folder and those above it, made where missing, for this user alone.
bool MakeFolders(const std::string& folder) {
    if (mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) return true;
    if (errno != ENOENT || folder == "/" || folder == ".") return false;
    return MakeFolders(FolderOf(folder)) && (mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST);
}

// Whether folder is a folder of this user's that no one else may write: one
// under a shared folder may have been made by someone else.
bool OwnFolder(const std::string& folder) {
    struct stat status;
    return lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == geteuid() &&
           (status.st_mode & 022) == 0;
}

// The lock that makes writing a new record, and looking for records left,
// one at a time: a record found unlocked is then surely one no process holds.
int LockRecords(const std::string& folder, int create) {
    const int fd = open((folder + "/lock").c_str(), O_RDWR | O_CLOEXEC | create, 0600);
    if (fd >= 0 && flock(fd, LOCK_EX) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

long long ModifiedNs(const struct stat& status) {
    return static_cast<long long>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

// A step's way back: what it did undone, as far as it got. The record is
// written before the first step, and each system call either happened or not,
// so what is there tells how far: the staged name still there means the file
// was not placed; once it is gone, the kept name means it was. Every call is
// one that may be made again, so a process killed while taking a set back
// leaves a set the next one can take back. A destination that now holds
// neither its old file nor the new one (someone put something else there
// since) is left as it is, what it held kept under its hidden name, and a
// line in notes says where.
bool TakeBack(const Step& step, std::string& fault, std::vector<std::string>* notes) {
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
    // Placed, or its staged file never given a name.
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
bool Complete(const Step& step, std::string& fault) {
    if ((step.Existed || step.Removes) && unlink(step.Kept.c_str()) != 0 && errno != ENOENT) {
        if (fault.empty()) fault = Quoted(step.Kept) + ": " + strerror(errno);
        return false;
    }
    return true;
}

// The record's fields: a word, a number, or a name as its length and bytes
// (a name may hold any byte).
std::string Field(const std::string& text) { return std::to_string(text.size()) + ":" + text; }

class Reader {
public:
    explicit Reader(const std::string& text) : Text(text) {}
    bool AtEnd() const { return At >= Text.size(); }
    bool Literal(const char* word) {
        const size_t length = strlen(word);
        if (Text.compare(At, length, word) != 0) return false;
        At += length;
        return true;
    }
    bool Number(unsigned long long& value) {
        const size_t from = At;
        value = 0;
        while (At < Text.size() && Text[At] >= '0' && Text[At] <= '9') value = value * 10 + (Text[At++] - '0');
        return At > from && Literal(" ");
    }
    bool Name(std::string& name) {
        unsigned long long length = 0;
        const size_t from = At;
        while (At < Text.size() && Text[At] >= '0' && Text[At] <= '9') length = length * 10 + (Text[At++] - '0');
        if (At == from || !Literal(":") || length > Text.size() - At) return false;
        name = Text.substr(At, length);
        At += length;
        return true;
    }

private:
    const std::string& Text;
    size_t At = 0;
};

struct Parsed {
    std::vector<Step> Steps;
    std::vector<std::string> Folders;
    bool Whole = false;   // the record was written to its end: the steps may have begun
    bool Placed = false;  // every step was done
};

bool Parse(const std::string& text, Parsed& parsed) {
    Reader in(text);
    // A record cut off in its first line is one whose steps never began.
    if (!in.Literal(RecordHeader)) return std::string_view(RecordHeader).starts_with(text);
    while (!in.AtEnd() && !parsed.Whole) {
        Step step;
        unsigned long long existed, device, inode, size, modified;
        std::string folder;
        if (in.Literal("put ")) {
            if (!in.Number(existed) || !in.Number(device) || !in.Number(inode) || !in.Number(size) ||
                !in.Number(modified) || !in.Name(step.Staged) || !in.Literal(" ") || !in.Name(step.Destination) ||
                !in.Literal(" ") || !in.Name(step.Kept) || !in.Literal(" ") || !in.Name(step.Named) ||
                !in.Literal("\n"))
                return true;
            step.Existed = existed != 0;
            step.Device = static_cast<dev_t>(device);
            step.Inode = static_cast<ino_t>(inode);
            step.Size = static_cast<off_t>(size);
            step.ModifiedNs = static_cast<long long>(modified);
            parsed.Steps.push_back(step);
        } else if (in.Literal("remove ")) {
            if (!in.Name(step.Destination) || !in.Literal(" ") || !in.Name(step.Kept) || !in.Literal(" ") ||
                !in.Name(step.Named) || !in.Literal("\n"))
                return true;
            step.Removes = true;
            parsed.Steps.push_back(step);
        } else if (in.Literal("folder ")) {
            if (!in.Name(folder) || !in.Literal("\n")) return true;
            parsed.Folders.push_back(folder);
        } else if (in.Literal("end\n")) {
            parsed.Whole = true;
        } else {
            return true;  // cut off while it was written
        }
    }
    parsed.Placed = parsed.Whole && in.Literal("placed\n");
    return true;
}

bool SignalPending(const sigset_t& among) {
    sigset_t pending;
    if (sigpending(&pending) != 0) return false;
    for (int signal = 1; signal < NSIG; ++signal)
        if (sigismember(&among, signal) == 1 && sigismember(&pending, signal) == 1) return true;
    return false;
}

std::string Absolute(const std::string& path, const std::string& here) {
    return path.starts_with("/") ? path : here + "/" + path;
}

// What the user is told of a set: its first output, and how many more.
std::string Outputs(const std::vector<Step>& steps) {
    if (steps.empty()) return "no files";
    std::string text = Quoted(steps.front().Named);
    if (steps.size() > 1) text += " and " + std::to_string(steps.size() - 1) + " more";
    return text;
}

// Every record in folder that no living process holds, made good.
void FinishInterruptedIn(const std::string& folder, std::vector<std::string>& lines) {
    std::vector<std::string> records;
    if (DIR* listing = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(listing))
            if (std::string_view(entry->d_name).starts_with(RecordPrefix))
                records.push_back(folder + "/" + entry->d_name);
        closedir(listing);
    }
    for (const std::string& path : records) {
        const int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat status;
        // One a living process holds, or one already gone, is not ours.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &status) != 0 || status.st_nlink == 0) {
            close(fd);
            continue;
        }
        std::string text;
        char buffer[1 << 16];
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
        Parsed parsed;
        if (!Parse(text, parsed)) {
            lines.push_back("left alone a record it cannot read: " + Quoted(path));
            close(fd);
            continue;
        }
        bool tidy = true;
        std::string fault;
        std::vector<std::string> notes;
        if (parsed.Placed) {
            for (const Step& step : parsed.Steps) tidy = Complete(step, fault) && tidy;
        } else if (parsed.Whole) {
            for (size_t n = parsed.Steps.size(); n-- > 0;) tidy = TakeBack(parsed.Steps[n], fault, &notes) && tidy;
        }
        for (const std::string& staging : parsed.Folders) rmdir(staging.c_str());
        if (!parsed.Whole) {
            // Cut short while the record was written: nothing was done yet.
        } else if (!tidy) {
            lines.push_back("cannot yet finish what a run cut short left (tried again at the next start): " + fault);
        } else {
            lines.push_back((parsed.Placed ? "finished putting in place the outputs of a run cut short: "
                                           : "put back what a run cut short had begun to replace: ") +
                            Outputs(parsed.Steps));
        }
        if (tidy) unlink(path.c_str());
        lines.insert(lines.end(), notes.begin(), notes.end());
        close(fd);
    }
}

}  // namespace

std::vector<std::string> RecordFolders() {
    std::vector<std::string> folders;
    const char* state = getenv("XDG_STATE_HOME");
    const char* home = getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        const passwd* user = getpwuid(getuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    struct stat status;
    if (state != nullptr && state[0] == '/') {
        folders.push_back(std::string(state) + "/morventil-capture");
    } else if (home != nullptr && home[0] == '/' && stat(home, &status) == 0 && S_ISDIR(status.st_mode)) {
        // The folders below the home are made where missing, never the home.
        folders.push_back(std::string(home) + "/.local/state/morventil-capture");
    }
    const char* temporary = getenv("TMPDIR");
    if (temporary == nullptr || temporary[0] != '/') temporary = P_tmpdir;
    folders.push_back(std::string(temporary) + "/morventil-capture-" + std::to_string(geteuid()));
    return folders;
}

Placement::~Placement() {
    for (const Copying& copy : Copies) close(copy.To);
    if (RecordFd >= 0) close(RecordFd);
}

void Placement::Put(int staged, const std::string& destination, const std::string& named) {
    Step step;
    step.Fd = staged;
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
    // The first of the folders for records that can be made.
    std::string folder;
    int lock = -1;
    for (const std::string& candidate : RecordFolders()) {
        named = candidate;
        if (MakeFolders(candidate) && (OwnFolder(candidate) || FailWith(EPERM, error)) &&
            (lock = LockRecords(candidate, O_CREAT)) >= 0) {
            folder = candidate;
            break;
        }
        error = strerror(errno);
    }
    if (lock < 0) return false;
    std::string path = folder + "/" + RecordPrefix + "XXXXXX";
    RecordFd = mkostemp(path.data(), O_CLOEXEC);
    if (RecordFd >= 0) {
        RecordPath = path;
        flock(RecordFd, LOCK_EX);
    }
    const int fault = errno;
    close(lock);
    if (RecordFd < 0) return FailWith(fault, error);

    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return Fail(error);
    const std::string here = cwd;
    const std::string token = std::to_string(getpid()) + "-" + path.substr(path.size() - 6);
    const auto hidden = [&](const std::string& in, const char* what, size_t n) {
        return in + "/.morventil-" + what + "-" + token + "-" + std::to_string(n);
    };
    std::string text = RecordHeader;
    for (size_t n = 0; n < Steps.size(); ++n) {
        Step& step = Steps[n];
        named = step.Named;
        step.Destination = Absolute(step.Destination, here);
        step.Kept = hidden(Absolute(step.Kept.empty() ? FolderOf(step.Destination) : step.Kept, here), "replaced", n);
        struct stat status;
        const int there = Probe(step.Destination, &status);
        if (there < 0) return Fail(error);
        if (there == 1 && S_ISDIR(status.st_mode)) return FailWith(EISDIR, error);
        step.Existed = there == 1;
        if (step.Removes) {
            text += "remove " + Field(step.Destination) + " " + Field(step.Kept) + " " + Field(step.Named) + "\n";
            continue;
        }
        if (step.Fd >= 0) {
            step.Staged = hidden(FolderOf(step.Destination), "output", n);
            if (fstat(step.Fd, &status) != 0) return Fail(error);
        } else {
            step.Staged = Absolute(step.Staged, here);
            if (lstat(step.Staged.c_str(), &status) != 0) return Fail(error);
        }
        step.Device = status.st_dev;
        step.Inode = status.st_ino;
        step.Size = status.st_size;
        step.ModifiedNs = ModifiedNs(status);
        text += "put " + std::to_string(step.Existed) + " " + std::to_string(step.Device) + " " +
                std::to_string(step.Inode) + " " + std::to_string(step.Size) + " " + std::to_string(step.ModifiedNs) +
                " " + Field(step.Staged) + " " + Field(step.Destination) + " " + Field(step.Kept) + " " +
                Field(step.Named) + "\n";
    }
    for (std::string& staging : Folders) {
        staging = Absolute(staging, here);
        text += "folder " + Field(staging) + "\n";
    }
    text += "end\n";
    named = RecordPath;
    if (!WriteAll(RecordFd, text.data(), text.size()) || fsync(RecordFd) != 0) return Fail(error);
    if (!SyncFolder(folder)) return Fail(error);
    return true;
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

bool Placement::Mark(const char* line, std::string& error) {
    if (!WriteAll(RecordFd, line, strlen(line)) || fsync(RecordFd) != 0) return Fail(error);
    return true;
}

// The record removed, under the folder's lock, so that no one looking for
// records left finds it unlocked on the way.
void Placement::Forget() {
    const int lock = LockRecords(FolderOf(RecordPath), 0);
    unlink(RecordPath.c_str());
    if (lock >= 0) close(lock);
    close(RecordFd);
    RecordFd = -1;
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
    if (good && !Mark("placed\n", error)) {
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

std::vector<std::string> FinishInterrupted() {
    std::vector<std::string> lines;
    for (const std::string& folder : RecordFolders()) {
        const int lock = OwnFolder(folder) ? LockRecords(folder, 0) : -1;
        if (lock >= 0) FinishInterruptedIn(folder, lines);  // else no record was ever written there
        if (lock >= 0) close(lock);
    }
    return lines;
}

}  // namespace Capture
