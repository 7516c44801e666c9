// The record of a placement, in the state folder (RecordFolders): written and
// flushed to disk before the first step, marked once every step is done, and
// removed when the set is placed or taken back. One that a killed process
// left is found by RecordsLeftIn and trusted no further than its names: it
// may have only its own run's hidden names removed or moved; one that names
// anything else, or is not in a record's form, is set aside untouched.
#pragma once
#include <stddef.h>

#include <string>
#include <vector>

#include "capture/placement_step.h"

namespace Capture {

// A record's size at most: a larger one is not the tool's, and one the tool
// would write larger fails the placement before anything is replaced.
constexpr size_t MostRecordBytes = size_t{256} << 20;

// Where the records are, the first that can be made: $XDG_STATE_HOME/
// morventil-capture (by default ~/.local/state/morventil-capture), then
// $TMPDIR (or /tmp)/morventil-capture-UID, for a user with no home.
std::vector<std::string> RecordFolders();

// Whether the run whose hidden names carry token has a record still
// (living, or left to be finished): its names are the record's.
bool RecordLeftBy(const std::string& token);

// This run's record, made empty and locked (so that no other start takes it
// for one left) in the first of RecordFolders() that can be made: its
// descriptor, and its path in path. -1 when none can be, with the folder in
// named and the reason in error.
int CreateRecord(std::string& path, std::string& named, std::string& error);
// The steps and the staging folders (their names all absolute) written to
// the record open as fd at path, and flushed to disk with the folder's entry
// for it. False, with the reason, when that fails or the record would be
// larger than MostRecordBytes.
bool WriteRecord(int fd, const std::string& path, const std::vector<PlacementStep>& steps,
                 const std::vector<std::string>& folders, std::string& error);
// The mark that every step is done, added to the record and flushed.
bool MarkPlaced(int fd, std::string& error);
// The record at path removed, so that no start looking for records left
// finds it unlocked on the way; its folder goes too when nothing else is
// left there.
void RemoveRecord(const std::string& path);

// What a record says.
struct RecordContents {
    std::vector<PlacementStep> Steps;
    std::vector<std::string> Folders;  // the staging folders, removed once emptied
    bool Placed = false;               // every step was done
};

// A record that no living process holds, as it was found.
struct RecordLeft {
    std::string Path;
    int Fd;    // held (locked), so that no one else takes it on; the caller closes it
    bool Cut;  // cut off while it was written: its steps never began
    RecordContents Record;
};

// The records in folder that no living process holds, each locked, read and
// checked. Those the tool cannot use are set aside (bad-placement-TOKEN),
// each with a line in lines naming it.
std::vector<RecordLeft> RecordsLeftIn(const std::string& folder, std::vector<std::string>& lines);

}  // namespace Capture
