#include "capture/recovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "capture/hidden_names.h"
#include "capture/paths.h"
#include "capture/placement_record.h"
#include "capture/placement_step.h"
#include "capture/quoted.h"

namespace Capture {

namespace {

// What the user is told of a set: its first output, and how many more.
std::string Outputs(const std::vector<PlacementStep>& steps) {
    if (steps.empty()) return "no files";
    std::string text = Quoted(steps.front().Named);
    if (steps.size() > 1) text += " and " + std::to_string(steps.size() - 1) + " more";
    return text;
}

// Every record in folder that no living process holds, made good.
void FinishInterruptedIn(const std::string& folder, const FolderLocks* besides,
                         const std::function<void(const std::string&)>& waiting, std::vector<std::string>& lines) {
    for (RecordLeft& left : RecordsLeftIn(folder, lines)) {
        const RecordContents& parsed = left.Record;
        // Cut short while the record was written: nothing was done yet.
        if (left.Cut) {
            RemoveRecord(left.Path);
            close(left.Fd);
            continue;
        }
        // No run of the tool puts files in those folders meanwhile.
        std::vector<std::string> folders;
        for (const PlacementStep& step : parsed.Steps) folders.push_back(FolderOf(step.Destination));
        FolderLocks locks;
        if (!locks.Take(folders, besides == nullptr, besides, waiting)) {
            close(left.Fd);  // another run is busy there: the record waits for a later start
            continue;
        }
        bool tidy = true;
        std::string fault;
        std::vector<std::string> notes;
        if (parsed.Placed) {
            for (const PlacementStep& step : parsed.Steps) tidy = Complete(step, fault) && tidy;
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

std::vector<std::string> FinishRecordsLeft(const FolderLocks* besides,
                                           const std::function<void(const std::string&)>& waiting) {
    std::vector<std::string> lines;
    for (const std::string& folder : RecordFolders()) FinishInterruptedIn(folder, besides, waiting, lines);
    return lines;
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
