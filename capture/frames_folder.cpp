#include "capture/frames_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "capture/frame_pipeline.h"
#include "capture/hidden_names.h"
#include "capture/placement_record.h"

namespace Capture {

namespace {

// A staging folder in DIR that no living run holds: one left by a run that
// was killed. Its frames go, and then the folder; anything else in it (what
// a placement cut short kept there, when its record was not found) is left,
// and so the folder too.
void RemoveIfLeftBehind(const std::string& staging) {
    // The record of a run killed while it put its frames in place names
    // them, and they are its to put back.
    const std::string token = StagingTokenOf(staging.substr(staging.rfind('/') + 1));
    if (token.empty() || token == RunToken() || RecordLeftBy(token)) return;
    const int fd = open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        if (DIR* listing = fdopendir(dup(fd))) {
            while (const dirent* entry = readdir(listing)) {
                struct stat status;
                if (FrameNumber(entry->d_name) > 0 && fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISREG(status.st_mode))
                    unlinkat(fd, entry->d_name, 0);
            }
            closedir(listing);
        }
        rmdir(staging.c_str());
    }
    close(fd);
}

}  // namespace

bool FramesWriteThis(const std::string& name) {
    if (name == AnimationName) return true;
    if (!name.starts_with("frame-") || !name.ends_with(".png")) return false;
    const std::string digits = name.substr(6, name.size() - 10);
    return digits.size() >= 5 && digits.find_first_not_of("0123456789") == std::string::npos;
}

uint64_t FrameNumber(const std::string& name) {
    if (name == AnimationName || !FramesWriteThis(name)) return 0;
    const uint64_t number = strtoull(name.c_str() + 6, nullptr, 10);
    return FramePipeline::FrameName(number) == name ? number : 0;
}

void FramePath(char* out, size_t room, const char* folder, uint64_t number) {
    char digits[24];
    int n = 0;
    for (uint64_t v = number; v > 0 || n < 5; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
    size_t at = 0;
    const auto put = [&](char c) {
        if (at + 1 < room) out[at++] = c;
    };
    for (const char* c = folder; *c != '\0'; ++c) put(*c);
    for (const char* c = "/frame-"; *c != '\0'; ++c) put(*c);
    while (n > 0) put(digits[--n]);
    for (const char* c = ".png"; *c != '\0'; ++c) put(*c);
    out[at] = '\0';
}

bool FrameMayGo(const std::string& destination, std::string& error) {
    struct stat status;
    if (lstat(destination.c_str(), &status) != 0) {
        if (errno == ENOENT) return true;
        error = strerror(errno);
        return false;
    }
    if (S_ISLNK(status.st_mode)) return true;
    if (S_ISDIR(status.st_mode) || !S_ISREG(status.st_mode)) {
        error = S_ISDIR(status.st_mode) ? strerror(EISDIR) : "not a regular file";
        return false;
    }
    if (faccessat(AT_FDCWD, destination.c_str(), W_OK, AT_EACCESS) == 0) return true;
    error = strerror(errno);
    return false;
}

std::vector<std::string> EarlierFrames(const std::string& folder, uint64_t frames) {
    std::vector<std::string> earlier;
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) return earlier;
    while (const dirent* entry = readdir(listing)) {
        struct stat status;
        if (FrameNumber(entry->d_name) > frames && lstat((folder + "/" + entry->d_name).c_str(), &status) == 0 &&
            S_ISREG(status.st_mode))
            earlier.push_back(entry->d_name);
    }
    closedir(listing);
    return earlier;
}

bool PrepareFramesFolder(const std::string& folder, bool& made, std::string& staging, int& lock, std::string& named,
                         std::string& error) {
    named = folder;
    // Each folder made and noted with every signal held, so that a handler
    // that ends the run knows to remove it.
    sigset_t all, before;
    sigfillset(&all);
    const auto make = [&](const std::string& path, mode_t mode, bool& noted, std::string* name) {
        pthread_sigmask(SIG_BLOCK, &all, &before);
        const bool done = mkdir(path.c_str(), mode) == 0;
        const int fault = errno;
        if (done) noted = true;
        if (done && name != nullptr) *name = path;
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        errno = fault;
        return done;
    };
    bool stagingMade = false;
    if (!make(folder, 0777, made, nullptr) && errno != EEXIST) {
        error = strerror(errno);
        return false;
    }
    struct stat status;
    if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        error = strerror(ENOTDIR);
        return false;
    }
    if (DIR* listing = opendir(folder.c_str())) {
        std::vector<std::string> left;
        while (const dirent* entry = readdir(listing)) {
            const std::string name = folder + "/" + entry->d_name;
            if (!StagingTokenOf(entry->d_name).empty()) left.push_back(name);
            if (FrameNumber(entry->d_name) == 0 || lstat(name.c_str(), &status) != 0) continue;
            if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode) && !S_ISDIR(status.st_mode)) {
                closedir(listing);
                named = name;
                error = "not a regular file";
                return false;
            }
        }
        closedir(listing);
        for (const std::string& leftBehind : left) RemoveIfLeftBehind(leftBehind);
    }
    const std::string name = StagingFolderIn(folder);
    if (!make(name, 0700, stagingMade, &staging)) {
        error = strerror(errno);
        return false;
    }
    lock = open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) {
        error = strerror(errno);
        return false;
    }
    return true;
}

}  // namespace Capture
