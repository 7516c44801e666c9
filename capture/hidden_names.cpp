// The names beside the user's files, each with the run's token (TOKEN) and,
// where a run has more than one, a number (N); the run's record of its
// placement, while there is one, is placement-TOKEN in the state folder
// (capture/placement_record.h):
//
//   .morventil-output-TOKEN-N    an output written under this name, where its
//                                file system cannot make a file with none
//                                (O_TMPFILE), or the name a nameless one gets
//                                to be put in place
//   .morventil-replaced-TOKEN-N  what a destination held, kept until the
//                                run's whole set of outputs is in place
//   .morventil-frames-TOKEN      the folder the run writes its frames in
//
// A run holds a lock (flock) on each of its outputs' files and on its frames'
// folder while it lives, so that a run that finds one that no process holds
// and that no record names knows it was left by a run that was killed
// (capture/recovery.h, capture/frames_folder.h).
#include "capture/hidden_names.h"

#include <sys/random.h>
#include <time.h>
#include <unistd.h>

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

}  // namespace Capture
