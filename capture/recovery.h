// What a run that was killed left, made good by a later one: its placement
// finished or taken back as its record says, and the outputs it was writing
// under hidden names removed. Only what no living process holds is touched.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "capture/folder_locks.h"

namespace Capture {

// FinishInterrupted's work (placement.h): every record left, in every one of
// RecordFolders(), made good with the folders it is in locked. A caller that
// holds locks of its own passes them as besides, and a record whose folders
// another holds is then left to a later start; with none, it is waited for.
std::vector<std::string> FinishRecordsLeft(const FolderLocks* besides,
                                           const std::function<void(const std::string&)>& waiting);

// The files named .morventil-output-TOKEN-N in folder that were left by a
// run that was killed (one that no process holds and no record names),
// removed. Any other name is left as it is.
void RemoveLeftOutputs(const std::string& folder);

}  // namespace Capture
