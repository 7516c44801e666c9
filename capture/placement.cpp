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
//   A record is trusted no further than its names: it may only have the
//   tool's own hidden names removed or moved, those that carry its token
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

#include <algorithm>
#include <cerrno>

#include "capture/failure.h"
#include "capture/hidden_names.h"
#include "capture/output.h"
#include "capture/quoted.h"

namespace Capture {

namespace {

using Step = Placement::Step;

constexpr std::string_view RecordHeader = "morventil-capture placement record 2\n";
constexpr std::string_view RecordPrefix = "placement-";
constexpr std::string_view SetAsidePrefix = "bad-";
constexpr size_t MostNameBytes = 4 * PATH_MAX;  // a name in a record, at most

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
// It is a file, folder/lock, that the last holder removes with the folder
// when nothing else is left there; so a lock is the one held only while the
// file locked is still the one under that name, and is taken again when it
// is not (its holder removed it meanwhile). With make, the folder is made
// where missing.
int LockRecords(const std::string& folder, bool make) {
    const std::string path = folder + "/lock";
    for (int tries = 0; tries < 100; ++tries) {
        if (make && !MakeFolders(folder)) return -1;
        if (!OwnFolder(folder)) {
            if (errno != ENOENT) errno = EPERM;
            return -1;
        }
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == ENOENT) continue;  // the folder went as it was looked at
            return -1;
        }
        int locked;
        while ((locked = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        struct stat held, named;
        if (locked == 0 && fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 && S_ISREG(held.st_mode) &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            return fd;
        const int fault = errno;
        close(fd);
        if (locked != 0) return errno = fault, -1;
    }
    errno = EAGAIN;
    return -1;
}

// With the lock held: the lock's file removed when no record is left, and
// the folder when nothing at all is (a record set aside stays for the user).
void Tidy(const std::string& folder) {
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) return;
    bool records = false;
    while (const dirent* entry = readdir(listing))
        records = records || std::string_view(entry->d_name).starts_with(RecordPrefix);
    closedir(listing);
    if (records) return;
    unlink((folder + "/lock").c_str());
    rmdir(folder.c_str());
}

// The record at path removed, under the folder's lock, so that no one
// looking for records left finds it unlocked on the way; the folder tidied.
void RemoveRecord(const std::string& path) {
    const std::string folder = FolderOf(path);
    const int lock = LockRecords(folder, false);
    unlink(path.c_str());
    if (lock >= 0) {
        Tidy(folder);
        close(lock);
    }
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

// Reads a record, telling a text that ends before it should (a record cut
// off while it was written) from one that holds what no record holds.
class Reader {
public:
    explicit Reader(const std::string& text) : Text(text) {}
    bool AtEnd() const { return At >= Text.size(); }
    // The text ended inside what was read last.
    bool RanOut() const { return Out; }
    bool Literal(std::string_view word) {
        const std::string_view rest = std::string_view(Text).substr(At);
        if (rest.starts_with(word)) {
            At += word.size();
            return true;
        }
        if (word.starts_with(rest)) Out = true;
        return false;
    }
    bool Number(unsigned long long& value) { return Digits(value) && Literal(" "); }
    bool Name(std::string& name) {
        unsigned long long length = 0;
        if (!Digits(length) || !Literal(":") || length > MostNameBytes) return false;
        if (length > Text.size() - At) {
            Out = true;
            return false;
        }
        name = Text.substr(At, length);
        At += length;
        return true;
    }

private:
    bool Digits(unsigned long long& value) {
        const size_t from = At;
        value = 0;
        for (; At < Text.size() && Text[At] >= '0' && Text[At] <= '9'; ++At) {
            const unsigned digit = static_cast<unsigned>(Text[At] - '0');
            if (value > (~0ull - digit) / 10) return false;
            value = value * 10 + digit;
        }
        if (At == from && AtEnd()) Out = true;
        return At > from;
    }

    const std::string& Text;
    size_t At = 0;
    bool Out = false;
};

struct Parsed {
    std::vector<Step> Steps;
    std::vector<std::string> Folders;
    bool Placed = false;  // every step was done
};

// What a record's text is: cut off before its end (so its steps never
// began), whole (they may have), or not a record at all.
enum class Form { Cut, Whole, Bad };

Form Parse(const std::string& text, Parsed& parsed) {
    Reader in(text);
    const auto broken = [&] { return in.RanOut() ? Form::Cut : Form::Bad; };
    if (!in.Literal(RecordHeader)) return broken();
    for (;;) {
        Step step;
        unsigned long long existed, device, inode, size, modified;
        std::string folder;
        if (in.Literal("put ")) {
            if (!in.Number(existed) || existed > 1 || !in.Number(device) || !in.Number(inode) || !in.Number(size) ||
                !in.Number(modified) || !in.Name(step.Staged) || !in.Literal(" ") || !in.Name(step.Destination) ||
                !in.Literal(" ") || !in.Name(step.Kept) || !in.Literal(" ") || !in.Name(step.Named) ||
                !in.Literal("\n"))
                return broken();
            step.Existed = existed != 0;
            step.Device = static_cast<dev_t>(device);
            step.Inode = static_cast<ino_t>(inode);
            step.Size = static_cast<off_t>(size);
            step.ModifiedNs = static_cast<long long>(modified);
            parsed.Steps.push_back(step);
        } else if (in.Literal("remove ")) {
            if (!in.Name(step.Destination) || !in.Literal(" ") || !in.Name(step.Kept) || !in.Literal(" ") ||
                !in.Name(step.Named) || !in.Literal("\n"))
                return broken();
            step.Removes = true;
            parsed.Steps.push_back(step);
        } else if (in.Literal("folder ")) {
            if (!in.Name(folder) || !in.Literal("\n")) return broken();
            parsed.Folders.push_back(folder);
        } else if (in.Literal("end\n")) {
            break;
        } else {
            return broken();
        }
    }
    // The mark that every step was done, written last: a mark cut off is none.
    if (in.AtEnd()) return Form::Whole;
    parsed.Placed = in.Literal("placed\n");
    if (parsed.Placed ? !in.AtEnd() : !in.RanOut()) return Form::Bad;
    return Form::Whole;
}

std::string LastPart(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool IsFrameName(const std::string& name) {
    if (!name.starts_with("frame-") || !name.ends_with(".png")) return false;
    const std::string digits = name.substr(6, name.size() - 10);
    return digits.size() >= 5 && digits.find_first_not_of("0123456789") == std::string::npos;
}

// The first name in the record that is not one the run of token gave, of
// those the record would have removed or moved: "" when there is none. The
// run's hidden names sit beside their destinations or in its frames' folder
// (a folder of the record's, named with the token), and the other folder a
// record may name is the one that holds that.
std::string NotItsOwn(const Parsed& parsed, const std::string& token) {
    std::vector<std::string> staging;
    for (const std::string& folder : parsed.Folders)
        if (folder.starts_with("/") && StagingTokenOf(LastPart(folder)) == token) staging.push_back(folder);
    const auto inStaging = [&](const std::string& folder) {
        return std::find(staging.begin(), staging.end(), folder) != staging.end();
    };
    for (const std::string& folder : parsed.Folders)
        if (!inStaging(folder) &&
            std::none_of(staging.begin(), staging.end(), [&](const std::string& s) { return FolderOf(s) == folder; }))
            return folder;
    for (const Step& step : parsed.Steps) {
        const std::string beside = FolderOf(step.Destination);
        const std::string keptIn = FolderOf(step.Kept);
        if (TokenOf(LastPart(step.Kept), "replaced") != token || (keptIn != beside && !inStaging(keptIn)))
            return step.Kept;
        const bool output = TokenOf(LastPart(step.Staged), "output") == token && FolderOf(step.Staged) == beside;
        const bool frame = inStaging(FolderOf(step.Staged)) && IsFrameName(LastPart(step.Staged));
        if (!step.Removes && !output && !frame) return step.Staged;
        if (!step.Destination.starts_with("/")) return step.Destination;
    }
    return "";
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

// What the user is told of a set: its first output, and how many more.
std::string Outputs(const std::vector<Step>& steps) {
    if (steps.empty()) return "no files";
    std::string text = Quoted(steps.front().Named);
    if (steps.size() > 1) text += " and " + std::to_string(steps.size() - 1) + " more";
    return text;
}

// A record the tool cannot use moved out of the way, under a name no start
// looks at again, with a line saying why.
void SetAside(const std::string& path, const std::string& why, std::vector<std::string>& lines) {
    const std::string aside = FolderOf(path) + "/" + std::string(SetAsidePrefix) + LastPart(path);
    if (rename(path.c_str(), aside.c_str()) != 0)
        lines.push_back("cannot set aside a placement record " + why + ": " + Quoted(path) + ": " + strerror(errno));
    else lines.push_back("set aside a placement record " + why + ": now " + Quoted(aside));
}

// What reading a record found: all of it, more than any record holds, or
// what no record holds (another header, or a NUL byte, which no name, number
// or word of a record has), which is not read further.
enum class Read { Whole, TooLarge, NotARecord };

Read ReadRecord(int fd, std::string& text) {
    char buffer[1 << 16];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            return Read::Whole;  // read as far as it can be: the form tells the rest
        }
        if (memchr(buffer, '\0', static_cast<size_t>(n)) != nullptr) return Read::NotARecord;
        text.append(buffer, static_cast<size_t>(n));
        if (text.size() > MostRecordBytes) return Read::TooLarge;
        if (text.size() < RecordHeader.size() ? !RecordHeader.starts_with(text) : !text.starts_with(RecordHeader))
            return Read::NotARecord;
    }
    return Read::Whole;
}

struct Left {
    std::string Path;
    int Fd;  // held, so that no one else takes it on
    Form Shape;
    Parsed Record;
};

// The records in folder that no living process holds, each locked, read and
// checked; those the tool cannot use set aside.
std::vector<Left> RecordsLeftIn(const std::string& folder, std::vector<std::string>& lines) {
    std::vector<Left> found;
    const int lock = LockRecords(folder, false);
    if (lock < 0) return found;  // no record was ever written there
    std::vector<std::string> names;
    if (DIR* listing = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(listing))
            if (std::string_view(entry->d_name).starts_with(RecordPrefix)) names.push_back(entry->d_name);
        closedir(listing);
    }
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        const std::string token = name.substr(RecordPrefix.size());
        struct stat named, opened;
        if (lstat(path.c_str(), &named) != 0) continue;
        // What is not a file of this user's is not opened at all: a FIFO
        // would wait for a writer, a device do whatever opening it does.
        if (!S_ISREG(named.st_mode)) {
            SetAside(path, "that is not a regular file", lines);
            continue;
        }
        if (named.st_uid != geteuid()) {
            SetAside(path, "that is not this user's", lines);
            continue;
        }
        if (!IsToken(token)) {
            SetAside(path, "under a name the tool does not give", lines);
            continue;
        }
        if (static_cast<unsigned long long>(named.st_size) > MostRecordBytes) {
            SetAside(path, "larger than any the tool writes (" + std::to_string(MostRecordBytes >> 20) + " MiB)",
                     lines);
            continue;
        }
        const int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // One a living process holds, or one already gone, is not ours.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &opened) != 0 || opened.st_nlink == 0 ||
            opened.st_ino != named.st_ino || opened.st_dev != named.st_dev) {
            close(fd);
            continue;
        }
        Left left{path, fd, Form::Bad, {}};
        std::string text;
        const Read read = ReadRecord(fd, text);
        if (read == Read::TooLarge) {
            SetAside(path, "larger than any the tool writes (" + std::to_string(MostRecordBytes >> 20) + " MiB)",
                     lines);
            close(fd);
            continue;
        }
        left.Shape = read == Read::NotARecord ? Form::Bad : Parse(text, left.Record);
        const std::string foreign = left.Shape == Form::Whole ? NotItsOwn(left.Record, token) : "";
        if (left.Shape == Form::Bad) {
            SetAside(path, "that is not in the form the tool writes", lines);
        } else if (!foreign.empty()) {
            SetAside(path, "that names " + Quoted(foreign) + ", which is no file of the run's own (left as it is)",
                     lines);
        } else {
            found.push_back(std::move(left));
            continue;
        }
        close(fd);
    }
    Tidy(folder);
    close(lock);
    return found;
}

// Every record in folder that no living process holds, made good.
void FinishInterruptedIn(const std::string& folder, const Placement* holding,
                         const std::function<void(const std::string&)>& waiting, std::vector<std::string>& lines) {
    for (Left& left : RecordsLeftIn(folder, lines)) {
        const Parsed& parsed = left.Record;
        // Cut short while the record was written: nothing was done yet.
        if (left.Shape == Form::Cut) {
            RemoveRecord(left.Path);
            close(left.Fd);
            continue;
        }
        // No run of the tool puts files in those folders meanwhile.
        std::vector<std::string> folders;
        for (const Step& step : parsed.Steps) folders.push_back(FolderOf(step.Destination));
        FolderLocks locks;
        if (!locks.Take(folders, holding == nullptr, holding != nullptr ? &holding->KeptOut() : nullptr, waiting)) {
            close(left.Fd);  // another run is busy there: the record waits for a later start
            continue;
        }
        bool tidy = true;
        std::string fault;
        std::vector<std::string> notes;
        if (parsed.Placed) {
            for (const Step& step : parsed.Steps) tidy = Complete(step, fault) && tidy;
        } else {
            for (size_t n = parsed.Steps.size(); n-- > 0;) tidy = TakeBack(parsed.Steps[n], fault, &notes) && tidy;
        }
        for (const std::string& staging : parsed.Folders) rmdir(staging.c_str());
        if (!tidy) {
            lines.push_back("cannot yet finish what a run cut short left (tried again at the next start): " + fault);
        } else {
            lines.push_back((parsed.Placed ? "finished putting in place the outputs of a run cut short: "
                                           : "put back what a run cut short had begun to replace: ") +
                            Outputs(parsed.Steps));
            RemoveRecord(left.Path);
        }
        lines.insert(lines.end(), notes.begin(), notes.end());
        close(left.Fd);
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
    // The first of the folders for records that can be made.
    std::string folder;
    int lock = -1;
    for (const std::string& candidate : RecordFolders()) {
        named = candidate;
        if ((lock = LockRecords(candidate, true)) >= 0) {
            folder = candidate;
            break;
        }
        error = strerror(errno);
    }
    if (lock < 0) return false;
    const std::string path = folder + "/" + std::string(RecordPrefix) + RunToken();
    RecordFd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (RecordFd >= 0) {
        RecordPath = path;
        flock(RecordFd, LOCK_EX);
    }
    const int fault = errno;
    if (RecordFd < 0) Tidy(folder);
    close(lock);
    if (RecordFd < 0) return FailWith(fault, error);

    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return Fail(error);
    const std::string here = cwd;
    std::string text(RecordHeader);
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
        if (step.Removes) {
            text += "remove " + Field(step.Destination) + " " + Field(step.Kept) + " " + Field(step.Named) + "\n";
            continue;
        }
        step.Staged = Absolute(step.Staged, here);
        if (step.Fd >= 0 ? fstat(step.Fd, &status) != 0 : lstat(step.Staged.c_str(), &status) != 0) return Fail(error);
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
    if (text.size() > MostRecordBytes) return FailWith(EFBIG, error);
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

std::vector<std::string> FinishInterrupted(const Placement* holding,
                                           const std::function<void(const std::string&)>& waiting) {
    std::vector<std::string> lines;
    for (const std::string& folder : RecordFolders()) FinishInterruptedIn(folder, holding, waiting, lines);
    return lines;
}

bool RecordLeftBy(const std::string& token) {
    struct stat status;
    for (const std::string& folder : RecordFolders())
        if (lstat((folder + "/" + std::string(RecordPrefix) + token).c_str(), &status) == 0) return true;
    return false;
}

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
