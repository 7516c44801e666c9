#include "capture/output.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "capture/failure.h"
#include "capture/hidden_names.h"
#include "capture/paths.h"
#include "capture/placement.h"
#include "capture/recovery.h"

namespace Capture {

namespace {

int StandardOutput = 1;  // where the outputs naming descriptor 1 go
size_t NextHidden = 0;   // the number of the next output's hidden name
bool ClosedAtStart[3] = {false, false, false};

// Digits only, a number that fits an int.
int DescriptorNumber(const std::string& digits) {
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
    return atoi(digits.c_str());
}

// The owner and group of status to the file, or the group alone, as far as
// this user may; false when neither could be given.
bool GiveOwner(int fd, const struct stat& status) {
    return fchown(fd, status.st_uid, status.st_gid) == 0 || fchown(fd, static_cast<uid_t>(-1), status.st_gid) == 0;
}

// Whether this user may write the file at path, as the shell asks before it
// truncates one (root may write anything the permissions forbid; an
// immutable file is refused even to root).
bool MayWrite(const std::string& path, std::string& error) {
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return true;
    return Fail(error);
}

}  // namespace

int DescriptorNamed(const std::string& path) {
    if (path == "-" || path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    if (path == "/dev/stdin") return 0;
    for (const std::string& prefix :
         {std::string("/dev/fd/"), std::string("/proc/self/fd/"), "/proc/" + std::to_string(getpid()) + "/fd/"})
        if (path.starts_with(prefix)) return DescriptorNumber(path.substr(prefix.size()));
    return -1;
}

std::string FollowLinks(const std::string& path) {
    std::string at = path;
    for (int hops = 0; hops < 40 && DescriptorNamed(at) < 0; ++hops) {
        struct stat status;
        if (lstat(at.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) break;
        std::vector<char> target(static_cast<size_t>(status.st_size > 0 ? status.st_size : PATH_MAX) + 1);
        const ssize_t length = readlink(at.c_str(), target.data(), target.size() - 1);
        if (length < 0) break;
        const std::string next(target.data(), static_cast<size_t>(length));
        at = next.starts_with("/") ? next : FolderOf(at) + "/" + next;
    }
    return at;
}

std::string CanonicalPath(const std::string& path) {
    std::string absolute = path;
    if (!path.starts_with("/")) {
        char here[PATH_MAX];
        absolute = std::string(getcwd(here, sizeof here) != nullptr ? here : ".") + "/" + path;
    }
    std::vector<std::string> parts;
    for (size_t start = 0; start <= absolute.size();) {
        const size_t end = std::min(absolute.find('/', start), absolute.size());
        if (end > start) parts.push_back(absolute.substr(start, end - start));
        start = end + 1;
    }
    // The longest leading part that exists, as the system resolves it; the
    // rest as written.
    for (size_t keep = parts.size() + 1; keep-- > 0;) {
        std::string prefix;
        for (size_t i = 0; i < keep; ++i) prefix += "/" + parts[i];
        char resolved[PATH_MAX];
        if (realpath(prefix.empty() ? "/" : prefix.c_str(), resolved) == nullptr) continue;
        std::string result = resolved;
        for (size_t i = keep; i < parts.size(); ++i) {
            if (parts[i] == ".") continue;
            if (parts[i] == "..") {
                result = FolderOf(result);
                continue;
            }
            result += (result.ends_with("/") ? "" : "/") + parts[i];
        }
        return result;
    }
    return absolute;
}

FileIdentity IdentityOf(const std::string& path) {
    FileIdentity identity;
    struct stat status;
    const int fd = DescriptorNamed(FollowLinks(path));
    const bool exists = fd >= 0 ? fstat(fd == 1 ? StandardOutput : fd, &status) == 0 : stat(path.c_str(), &status) == 0;
    if (exists) {
        identity.Exists = true;
        identity.Device = status.st_dev;
        identity.Inode = status.st_ino;
    } else {
        identity.Path = CanonicalPath(FollowLinks(path));
    }
    return identity;
}

void NoteClosedDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) ClosedAtStart[fd] = fcntl(fd, F_GETFD) == -1 && errno == EBADF;
}

void SetStandardOutputAside() {
    if (StandardOutput != 1) return;
    const int kept = fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (kept < 0) return;  // no standard output: opening "-" will say so
    StandardOutput = kept;
    dup2(2, 1);
}

OutputFile::~OutputFile() {
    if (File != nullptr) fclose(File);
}

bool OutputFile::Open(const std::string& path, std::string& error, bool seekable) {
    Destination = path;
    Target = FollowLinks(path);
    int written = -1;  // the descriptor the stream writes
    const int named = DescriptorNamed(Target);
    if (named >= 0) {
        if (named <= 2 && ClosedAtStart[named]) return FailWith(EBADF, error);
        Direct = fcntl(named == 1 ? StandardOutput : named, F_DUPFD_CLOEXEC, 3);
        if (Direct < 0) return Fail(error);
        const int flags = fcntl(Direct, F_GETFL);
        if ((flags & O_ACCMODE) == O_RDONLY) {
            close(Direct);
            Direct = -1;
            return FailWith(EBADF, error);
        }
    } else {
        struct stat status;
        const bool exists = stat(Target.c_str(), &status) == 0;
        if (!exists && errno != ENOENT) return Fail(error);  // a loop of links, a file for a folder
        if (exists && S_ISDIR(status.st_mode)) return FailWith(EISDIR, error);
        if (exists && !S_ISREG(status.st_mode)) {
            // A device or a FIFO: written as it is, never replaced. A FIFO
            // waits here for its reader, as the shell's redirection does.
            Direct = open(Target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            if (Direct < 0) return Fail(error);
        } else if (exists && !MayWrite(Target, error)) {
            return false;
        }
    }
    if (Direct >= 0 && !seekable) {
        written = Direct;
        Direct = -1;
    } else {
        // The permissions the file would get if written in place: those it
        // has, or the usual ones for a new file.
        struct stat status;
        const bool exists = Direct < 0 && stat(Target.c_str(), &status) == 0;
        mode_t mode;
        if (exists) {
            mode = status.st_mode & 07777;
        } else {
            const mode_t mask = umask(0);
            umask(mask);
            mode = 0666 & ~mask;
        }
        // Beside the destination, so on its file system; a seekable file for
        // a direct destination in the usual place for temporary files.
        const std::string folder = Direct >= 0 ? P_tmpdir : FolderOf(Target);
        if (Direct < 0) RemoveLeftOutputs(folder);
        if (!Create(folder, mode, written, error)) return false;
        // As the replaced file was, as far as this user may make it so: its
        // owner and group (root may give both; others their own group at
        // most), then its permissions, which a change of owner may clear.
        // A file system that keeps neither (FAT, through the kernel or FUSE)
        // says so, and the file stays as it was made.
        if (exists) GiveOwner(written, status);
        if (fchmod(written, mode) != 0 && errno != ENOSYS && errno != EPERM && errno != EOPNOTSUPP) {
            const int fault = errno;
            close(written);
            Nameless = -1;
            Discard();
            return FailWith(fault, error);
        }
        // The stream gets a descriptor of its own: the nameless file's stays
        // open after Close, to be given its name.
        if (Nameless >= 0) {
            written = fcntl(Nameless, F_DUPFD_CLOEXEC, 3);
            if (written < 0) {
                const int fault = errno;
                Discard();
                return FailWith(fault, error);
            }
        }
    }
    File = fdopen(written, "wb");
    if (File == nullptr) {
        const int fault = errno;
        close(written);
        Discard();
        return FailWith(fault, error);
    }
    setvbuf(File, nullptr, _IOFBF, 1 << 16);
    return true;
}

bool OutputFile::Create(const std::string& folder, mode_t mode, int& written, std::string& error) {
    // Made and noted with every signal held, so that a handler that ends the
    // run knows of any file it must remove.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    const auto failed = [&] {
        const int fault = errno;
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        Discard();
        return FailWith(fault, error);
    };
    // The file has no name until it is put in place, so a process killed on
    // the way leaves nothing; linking it needs /proc (or privilege). Where
    // the file system cannot make one (FAT, exFAT through FUSE, NFS), it is
    // made under its hidden name. Either way it is locked while the process
    // lives: a run that finds it under that name, unlocked, removes it.
    for (int tries = 0; tries < 8; ++tries) {
        Hidden = HiddenName(folder, "output", NextHidden++);
        written = -1;
        if (access("/proc/self/fd", X_OK) == 0) written = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        if (written >= 0) {
            Nameless = written;
            flock(written, LOCK_EX);
            break;
        }
        written = open(Hidden.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (written < 0) return failed();
        // A direct destination's copy never needs its name.
        if (Direct >= 0) {
            unlink(Hidden.c_str());
            Nameless = written;
            break;
        }
        Temporary = Hidden;
        // The lock goes with this descriptor, which stays open until the
        // process ends, after the stream's is closed. Another run may have
        // removed the file before it was locked: then it is made again.
        Held = fcntl(written, F_DUPFD_CLOEXEC, 3);
        struct stat status;
        if (Held < 0) {
            close(written);
            return failed();
        }
        if (flock(Held, LOCK_EX) == 0 && fstat(Held, &status) == 0 && status.st_nlink > 0) break;
        close(written);
        close(Held);
        Held = -1;
        written = -1;
        Temporary.clear();
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (written < 0) return FailWith(EEXIST, error);
    return true;
}

int OutputFile::Descriptor() const { return File != nullptr ? fileno(File) : -1; }

std::string OutputFile::PlacedIn() const {
    if (Direct >= 0 || (Nameless < 0 && Temporary.empty())) return "";
    return FolderOf(Target);
}

bool OutputFile::Close(std::string& error) {
    if (File == nullptr) return true;
    errno = 0;
    bool good = fflush(File) == 0 && ferror(File) == 0;
    int fault = errno;
    if (fclose(File) != 0 && good) {
        good = false;
        fault = errno;
    }
    File = nullptr;
    if (!good) return FailWith(fault != 0 ? fault : EIO, error);
    return true;
}

bool OutputFile::StillWritable(std::string& error) const {
    if (Nameless < 0 && Temporary.empty()) return true;
    if (Direct >= 0) return true;
    struct stat status;
    if (stat(Target.c_str(), &status) != 0) return errno == ENOENT || Fail(error);
    if (S_ISDIR(status.st_mode)) return FailWith(EISDIR, error);
    return MayWrite(Target, error);
}

void OutputFile::StageInto(Placement& placement) {
    if (Direct >= 0) {
        placement.Copy(Nameless, Direct, Destination);
        Direct = -1;  // the placement's to close
    } else if (Nameless >= 0) {
        placement.Put(Nameless, Hidden, Target, Destination);
    } else if (!Temporary.empty()) {
        placement.Put(Temporary, Target, Destination);
    }
}

void OutputFile::Discard() {
    if (!Temporary.empty()) unlink(Temporary.c_str());
}

}  // namespace Capture
