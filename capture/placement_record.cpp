// A record is text: a header, then a line for each step ("put" or "remove")
// and each staging folder ("folder"), then "end", and "placed" once every
// step is done. A name in it is its length and its bytes, so that it may hold
// any byte but NUL. Writing one, and looking for those left, is done with the
// lock of its folder held.
#include "capture/placement_record.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "capture/failure.h"
#include "capture/file_calls.h"
#include "capture/hidden_names.h"
#include "capture/paths.h"
#include "capture/quoted.h"

namespace Capture {

namespace {

constexpr std::string_view RecordHeader = "morventil-capture placement record 2\n";
constexpr std::string_view PlacedMark = "placed\n";  // added once every step is done
constexpr std::string_view RecordPrefix = "placement-";
constexpr std::string_view SetAsidePrefix = "bad-";
constexpr size_t MostNameBytes = 4 * PATH_MAX;  // a name in a record, at most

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

// What a record's text is: cut off before its end (so its steps never
// began), whole (they may have), or not a record at all.
enum class Form { Cut, Whole, Bad };

Form Parse(const std::string& text, RecordContents& parsed) {
    Reader in(text);
    const auto broken = [&] { return in.RanOut() ? Form::Cut : Form::Bad; };
    if (!in.Literal(RecordHeader)) return broken();
    for (;;) {
        PlacementStep step;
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
    parsed.Placed = in.Literal(PlacedMark);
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
std::string NotItsOwn(const RecordContents& parsed, const std::string& token) {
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
    for (const PlacementStep& step : parsed.Steps) {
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

bool RecordLeftBy(const std::string& token) {
    struct stat status;
    for (const std::string& folder : RecordFolders())
        if (lstat((folder + "/" + std::string(RecordPrefix) + token).c_str(), &status) == 0) return true;
    return false;
}

int CreateRecord(std::string& path, std::string& named, std::string& error) {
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
    if (lock < 0) return -1;
    const std::string made = folder + "/" + std::string(RecordPrefix) + RunToken();
    const int fd = open(made.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        path = made;
        flock(fd, LOCK_EX);
    }
    const int fault = errno;
    if (fd < 0) Tidy(folder);
    close(lock);
    if (fd < 0) {
        FailWith(fault, error);
        return -1;
    }
    return fd;
}

bool WriteRecord(int fd, const std::string& path, const std::vector<PlacementStep>& steps,
                 const std::vector<std::string>& folders, std::string& error) {
    std::string text(RecordHeader);
    for (const PlacementStep& step : steps) {
        if (step.Removes) {
            text += "remove " + Field(step.Destination) + " " + Field(step.Kept) + " " + Field(step.Named) + "\n";
            continue;
        }
        text += "put " + std::to_string(step.Existed) + " " + std::to_string(step.Device) + " " +
                std::to_string(step.Inode) + " " + std::to_string(step.Size) + " " + std::to_string(step.ModifiedNs) +
                " " + Field(step.Staged) + " " + Field(step.Destination) + " " + Field(step.Kept) + " " +
                Field(step.Named) + "\n";
    }
    for (const std::string& staging : folders) text += "folder " + Field(staging) + "\n";
    text += "end\n";
    if (text.size() > MostRecordBytes) return FailWith(EFBIG, error);
    if (!WriteAll(fd, text.data(), text.size()) || fsync(fd) != 0) return Fail(error);
    if (!SyncFolder(FolderOf(path))) return Fail(error);
    return true;
}

bool MarkPlaced(int fd, std::string& error) {
    if (!WriteAll(fd, PlacedMark.data(), PlacedMark.size()) || fsync(fd) != 0) return Fail(error);
    return true;
}

// Under the folder's lock, so that no one looking for records left finds it
// unlocked on the way.
void RemoveRecord(const std::string& path) {
    const std::string folder = FolderOf(path);
    const int lock = LockRecords(folder, false);
    unlink(path.c_str());
    if (lock >= 0) {
        Tidy(folder);
        close(lock);
    }
}

std::vector<RecordLeft> RecordsLeftIn(const std::string& folder, std::vector<std::string>& lines) {
    std::vector<RecordLeft> found;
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
        RecordLeft left{path, fd, false, {}};
        std::string text;
        const Read read = ReadRecord(fd, text);
        if (read == Read::TooLarge) {
            SetAside(path, "larger than any the tool writes (" + std::to_string(MostRecordBytes >> 20) + " MiB)",
                     lines);
            close(fd);
            continue;
        }
        const Form shape = read == Read::NotARecord ? Form::Bad : Parse(text, left.Record);
        left.Cut = shape == Form::Cut;
        const std::string foreign = shape == Form::Whole ? NotItsOwn(left.Record, token) : "";
        if (shape == Form::Bad) {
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

}  // namespace Capture
