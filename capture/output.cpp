#include "capture/output.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace Tools {

namespace {

int StandardOutput = 1;  // where the outputs naming descriptor 1 go
bool ClosedAtStart[3] = {false, false, false};

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool Fail(std::string& error) {
    error = strerror(errno);
    return false;
}

bool FailWith(int fault, std::string& error) {
    errno = fault;
    return Fail(error);
}

// Digits only, a number that fits an int.
int DescriptorNumber(const std::string& digits) {
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
    return atoi(digits.c_str());
}

// Whether this user may write the file at path, as the shell asks before it
// truncates one (root may write anything the permissions forbid; an
// immutable file is refused even to root).
bool MayWrite(const std::string& path, std::string& error) {
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return true;
    return Fail(error);
}

// A fresh hidden name in folder for a file the placement keeps or stages.
std::string HiddenName(const std::string& folder, const char* what) {
    static std::atomic<unsigned> counter = 0;
    return folder + "/.morventil-" + what + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

bool CopyAll(int from, int to, std::string& error) {
    char buffer[1 << 16];
    for (off_t at = 0;;) {
        const ssize_t n = pread(from, buffer, sizeof buffer, at);
        if (n < 0) return Fail(error);
        if (n == 0) return true;
        at += n;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(to, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return w < 0 ? Fail(error) : FailWith(EIO, error);
            done += w;
        }
    }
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

Placement::Placement(size_t mostSteps) { Steps.resize(mostSteps); }

Placement::Step* Placement::Begin(const std::string& staged, const std::string& destination,
                                  const std::string& keepIn) {
    const size_t n = Taken.load();
    if (n >= Steps.size()) return nullptr;
    Step& step = Steps[n];
    step.Staged = staged;
    step.Destination = destination;
    step.Kept = HiddenName(keepIn, "replaced");
    Taken.store(n + 1);
    return &step;
}

// What is at the step's destination, kept under a second name (or, on a
// file system without hard links, moved there).
bool Placement::KeepOld(Step& step, std::string& error) {
    struct stat status;
    if (lstat(step.Destination.c_str(), &status) != 0) return errno == ENOENT || Fail(error);
    if (S_ISDIR(status.st_mode)) return FailWith(EISDIR, error);
    // A name that a run killed on the way left behind is not taken again.
    for (int tries = 0;; ++tries) {
        if (linkat(AT_FDCWD, step.Destination.c_str(), AT_FDCWD, step.Kept.c_str(), 0) == 0) {
            step.KeptAs = 1;
            return true;
        }
        if (errno != EEXIST || tries == 100) break;
        step.Kept = HiddenName(FolderOf(step.Kept), "replaced");
    }
    if (errno != EPERM && errno != EMLINK && errno != EOPNOTSUPP) return Fail(error);
    if (rename(step.Destination.c_str(), step.Kept.c_str()) != 0) return Fail(error);
    step.KeptAs = 2;
    return true;
}

bool Placement::Finish(Step& step, std::string& error) {
    if (!KeepOld(step, error)) {
        Undo();
        return false;
    }
    if (rename(step.Staged.c_str(), step.Destination.c_str()) != 0) {
        Fail(error);
        Undo();
        return false;
    }
    step.Placed = 1;
    return true;
}

bool Placement::Replace(const std::string& staged, const std::string& destination, const std::string& keepIn,
                        std::string& error) {
    Step* step = Begin(staged, destination, keepIn);
    if (step == nullptr) return FailWith(ENOSPC, error);
    return Finish(*step, error);
}

bool Placement::ReplaceWith(int fd, const std::string& destination, const std::string& keepIn, std::string& error) {
    Step* step = Begin(HiddenName(FolderOf(destination), "output"), destination, keepIn);
    if (step == nullptr) return FailWith(ENOSPC, error);
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int tries = 0;; ++tries) {
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, step->Staged.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            linkat(fd, "", AT_FDCWD, step->Staged.c_str(), AT_EMPTY_PATH) == 0)
            break;
        if (errno != EEXIST || tries == 100) {
            Fail(error);
            Undo();
            return false;
        }
        step->Staged = HiddenName(FolderOf(destination), "output");
    }
    step->Linked = 1;
    return Finish(*step, error);
}

bool Placement::Remove(const std::string& destination, const std::string& keepIn, std::string& error) {
    Step* step = Begin("", destination, keepIn);
    if (step == nullptr) return FailWith(ENOSPC, error);
    if (rename(destination.c_str(), step->Kept.c_str()) != 0) {
        Fail(error);
        Undo();
        return false;
    }
    step->KeptAs = 2;
    step->Placed = 1;
    return true;
}

void Placement::Undo() {
    if (Kept.load()) return;
    for (size_t n = Taken.exchange(0); n-- > 0;) {
        Step& step = Steps[n];
        const char* destination = step.Destination.c_str();
        const char* kept = step.Kept.c_str();
        if (step.KeptAs != 0) {
            // The old file back at its name: renamed over the new one, or, if
            // it never left, its second name dropped.
            if (step.KeptAs == 2 || step.Placed) rename(kept, destination);
            else unlink(kept);
        } else if (step.Placed) {
            unlink(destination);  // there was nothing before
        }
        if (step.Linked && !step.Placed) unlink(step.Staged.c_str());
        step.Linked = 0;
        step.KeptAs = 0;
        step.Placed = 0;
    }
}

void Placement::Keep() {
    Kept.store(true);
    for (size_t n = 0; n < Taken.load(); ++n)
        if (Steps[n].KeptAs != 0) unlink(Steps[n].Kept.c_str());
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
        // The file has no name until it is put in place, so a process killed
        // on the way leaves nothing; linking it needs /proc (or privilege).
        if (access("/proc/self/fd", X_OK) == 0) written = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        if (written >= 0) {
            Nameless = written;
        } else {
            std::string name = folder + "/.morventil-output-XXXXXX";
            written = mkostemp(name.data(), O_CLOEXEC);
            if (written < 0) {
                const int fault = errno;
                Discard();
                return FailWith(fault, error);
            }
            Temporary = name;
        }
        // As the replaced file was, as far as this user may make it so: its
        // owner and group (root may give both; others their own group at
        // most), then its permissions, which a change of owner may clear.
        if (exists && fchown(written, status.st_uid, status.st_gid) != 0)
            (void)fchown(written, static_cast<uid_t>(-1), status.st_gid);
        if (fchmod(written, mode) != 0) {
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

int OutputFile::Descriptor() const { return File != nullptr ? fileno(File) : -1; }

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

bool OutputFile::PutInPlace(Placement& placement, std::string& error) {
    if (Direct >= 0) return true;  // CopyToDestination's
    const std::string keepIn = FolderOf(Target);
    if (Nameless >= 0) return placement.ReplaceWith(Nameless, Target, keepIn, error);
    if (!Temporary.empty()) return placement.Replace(Temporary, Target, keepIn, error);
    return true;
}

bool OutputFile::CopyToDestination(std::string& error) {
    if (Direct < 0) return true;
    const int from = Nameless >= 0 ? Nameless : open(Temporary.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) return Fail(error);
    bool good = CopyAll(from, Direct, error);
    if (from != Nameless) close(from);
    if (close(Direct) != 0 && good) good = Fail(error);
    Direct = -1;
    return good;
}

void OutputFile::Discard() {
    if (!Temporary.empty()) unlink(Temporary.c_str());
}

}  // namespace Tools
