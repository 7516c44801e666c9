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

int StandardOutput = 1;  // where the outputs named "-" go

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}


bool Fail(std::string& error) {
    error = strerror(errno);
    return false;
}

}  // namespace

std::string FollowLinks(const std::string& path) {
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {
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
    const bool exists = path == "-" ? fstat(StandardOutput, &status) == 0 : stat(path.c_str(), &status) == 0;
    if (exists) {
        identity.Exists = true;
        identity.Device = status.st_dev;
        identity.Inode = status.st_ino;
    } else {
        identity.Path = CanonicalPath(FollowLinks(path));
    }
    return identity;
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

bool OutputFile::Open(const std::string& path, std::string& error) {
    Destination = path;
    int fd = -1;
    if (path == "-") {
        Target = path;
        fd = fcntl(StandardOutput, F_DUPFD_CLOEXEC, 3);
        if (fd < 0) return Fail(error);
    } else {
        Target = FollowLinks(path);
        struct stat status;
        const bool exists = stat(Target.c_str(), &status) == 0;
        if (exists && S_ISDIR(status.st_mode)) {
            errno = EISDIR;
            return Fail(error);
        }
        if (exists && !S_ISREG(status.st_mode)) {
            // A device or a FIFO: written as it is, never replaced.
            fd = open(Target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            if (fd < 0) return Fail(error);
        } else {
            std::string name = FolderOf(Target) + "/.morventil-output-XXXXXX";
            fd = mkostemp(name.data(), O_CLOEXEC);
            if (fd < 0) return Fail(error);
            Temporary = name;
            // The permissions the file would get if written in place: those it
            // has, or the usual ones for a new file.
            mode_t mode;
            if (exists) {
                mode = status.st_mode & 07777;
            } else {
                const mode_t mask = umask(0);
                umask(mask);
                mode = 0666 & ~mask;
            }
            if (fchmod(fd, mode) != 0) {
                const int fault = errno;
                close(fd);
                Discard();
                errno = fault;
                return Fail(error);
            }
        }
    }
    File = fdopen(fd, "wb");
    if (File == nullptr) {
        const int fault = errno;
        close(fd);
        Discard();
        errno = fault;
        return Fail(error);
    }
    setvbuf(File, nullptr, _IOFBF, 1 << 16);
    return true;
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
    if (!good) {
        errno = fault != 0 ? fault : EIO;
        return Fail(error);
    }
    return true;
}

bool OutputFile::Commit(std::string& error) {
    if (Temporary.empty()) return true;
    if (!PutInPlace(Temporary, Target, error)) return false;
    Temporary.clear();
    return true;
}

void OutputFile::Discard() {
    if (!Temporary.empty()) unlink(Temporary.c_str());
}

bool PutInPlace(const std::string& temporary, const std::string& destination, std::string& error) {
    struct stat status;
    if (lstat(destination.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            errno = EISDIR;
            return Fail(error);
        }
        if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) {
            // Not a file that can be replaced: what was written goes into it.
            const int from = open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
            const int to = open(destination.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            bool good = from >= 0 && to >= 0;
            char buffer[1 << 16];
            while (good) {
                const ssize_t n = read(from, buffer, sizeof buffer);
                if (n <= 0) {
                    good = n == 0;
                    break;
                }
                for (ssize_t done = 0; good && done < n;) {
                    const ssize_t w = write(to, buffer + done, static_cast<size_t>(n - done));
                    good = w > 0;
                    done += w > 0 ? w : 0;
                }
            }
            const int fault = errno;
            if (from >= 0) close(from);
            if (to >= 0 && close(to) != 0 && good) good = false;
            if (!good) {
                errno = fault;
                return Fail(error);
            }
            unlink(temporary.c_str());
            return true;
        }
    }
    if (rename(temporary.c_str(), destination.c_str()) != 0) return Fail(error);
    return true;
}

}  // namespace Tools
