// The frames folder as the capture tool writes it: the names of the files it
// gets, the run's own hidden staging folder in it, and what earlier runs left
// there. Paths are as the user gave them; failures come back as the reason,
// for a message naming the file.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace Capture {

constexpr const char* AnimationName = "morventil.webp";

// Whether the run writes a file of this name into the frames folder: the
// animation, or a frame under any number.
bool FramesWriteThis(const std::string& name);

// The number of a frame's name as the tool gives it ("frame-00042.png": 42),
// or 0.
uint64_t FrameNumber(const std::string& name);

// folder + "/" + frame's name into out (room bytes, cut short to fit),
// without the library: safe in a signal handler.
void FramePath(char* out, size_t room, const char* folder, uint64_t number);

// Whether a frame may go at destination: nothing is there, a link (which is
// replaced), or a file this user may replace. Never a FIFO or a device,
// which would take the frame as a stream (and a FIFO wait for a reader).
bool FrameMayGo(const std::string& destination, std::string& error);

// The tool's own frames in folder from an earlier run, numbered beyond this
// run's: regular files under the names it gives frames.
std::vector<std::string> EarlierFrames(const std::string& folder, uint64_t frames);

// Makes folder (unless it is there; made tells) and the run's own staging
// folder in it (staging, DIR/.morventil-frames-TOKEN, open and locked as lock
// while the run lives), after clearing away the staging folders that runs
// that were killed left there (capture/hidden_names.h);
// false, with the name at fault and the reason, when it cannot. A FIFO, a
// device or a socket under a frame's name is refused now, before anything
// is written. made, staging and lock are set as each step is done, and each
// folder is made and noted with every signal held, so what was made can be
// taken away after a failure, or by a signal's handler.
bool PrepareFramesFolder(const std::string& folder, bool& made, std::string& staging, int& lock, std::string& named,
                         std::string& error);

}  // namespace Capture
