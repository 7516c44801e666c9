// The capture tool's command line: what its options chose, its usage text,
// and what is wrong with the options together. A fault is one line, without
// a line end, naming the option or file at fault; nothing is written here.
#pragma once
#include <stdint.h>

#include <optional>
#include <string>

#include "capture/video_writer.h"
#include "program/library/machine.h"

namespace Capture {

// What the options chose, each left at its default when not given.
struct Settings {
    Machine::TimeOfDay Time{};
    uint32_t Sweeps = 1;
    bool SweepsGiven = false;
    std::string LogPath;
    std::string PngPath;
    std::string FramesDir;
    std::string VideoPath;
    double Seconds = 0;
    uint32_t Fps = 0;  // 0: not given
    int Width = 1280, Height = 960;
    bool SizeGiven = false;
    std::optional<VideoCodec> Codec;
    int Crf = -1;  // -1: not given
    bool Gentle = false;
    bool Help = false, Version = false;
};

// What --help prints.
extern const char* const Usage;

// Reads argv[1..argc-1] into chosen, each option on its own: the first
// fault, or nothing.
std::optional<std::string> ReadCommandLine(int argc, char** argv, Settings& chosen);

// What is wrong with the frames' and the video's options together, or
// nothing. Sets the video's codec when none was asked for.
std::optional<std::string> VideoFault(Settings& chosen);

// A file named twice on the command line, under any of its names (a link,
// standard output, a file that --frames writes), or nothing.
std::optional<std::string> NamedTwice(const Settings& chosen);

}  // namespace Capture
