#include "capture/hidden_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "capture/placement.h"

namespace Capture {

namespace {

constexpr std::string_view Prefix = ".morventil-";

bool IsDigits(std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == s.npos; }

}  // namespace

bool IsToken(std::string_view s) {
    if (s.size() < 6 || s.size() > 32) return false;
    for (const char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

const std::string& RunToken() {
    static const std::string token = [] {
        constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        unsigned char bytes[12];
        if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
            // No randomness to be had yet: the process and the moment.
            timespec now;
            clock_gettime(CLOCK_REALTIME, &now);
            unsigned long long mix = static_cast<unsigned long long>(getpid()) * 0x9E3779B97F4A7C15ull ^
                                     static_cast<unsigned long long>(now.tv_nsec) ^
                                     static_cast<unsigned long long>(now.tv_sec) << 30;
            for (unsigned char& byte : bytes) {
                mix = mix * 6364136223846793005ull + 1442695040888963407ull;
                byte = static_cast<unsigned char>(mix >> 56);
            }
        }
        std::string text;
        for (const unsigned char byte : bytes) text += Letters[byte % 36];
        return text;
    }();
    return token;
}

std::string HiddenName(const std::string& folder, const char* kind, size_t n) {
    return folder + "/" + std::string(Prefix) + kind + "-" + RunToken() + "-" + std::to_string(n);
}

std::string TokenOf(std::string_view name, const char* kind) {
    const std::string head = std::string(Prefix) + kind + "-";
    if (!name.starts_with(head)) return "";
    name.remove_prefix(head.size());
    const size_t dash = name.rfind('-');
    if (dash == name.npos || !IsDigits(name.substr(dash + 1)) || !IsToken(name.substr(0, dash))) return "";
    return std::string(name.substr(0, dash));
}

std::string StagingFolderIn(const std::string& folder) {
    return folder + "/" + std::string(Prefix) + "frames-" + RunToken();
}

std::string StagingTokenOf(std::string_view name) {
    const std::string head = std::string(Prefix) + "frames-";
    if (!name.starts_with(head) || !IsToken(name.substr(head.size()))) return "";
    return std::string(name.substr(head.size()));
}

void RemoveLeftOutputs(const std::string& folder) {
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) return;
    while (const dirent* entry = readdir(listing)) {
        const std::string token = TokenOf(entry->d_name, "output");
        if (token.empty() || token == RunToken() || RecordLeftBy(token)) continue;
        const std::string path = folder + "/" + entry->d_name;
        struct stat named, opened;
        if (lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != geteuid()) continue;
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // No living run holds it, and it is still the file under that name.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
            unlink(path.c_str());
        close(fd);
    }
    closedir(listing);
}

}  // namespace Capture
