// The capture's frames on worker threads: the animation made in pieces is the
// same file, byte for byte, as one encoder given every frame, whatever the
// frames do at the pieces' seams.
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture/frame_pipeline.h"
#include "capture/webp_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr int Width = 64, Height = 48;

using Frame = std::vector<uint32_t>;

// Flat bands of a few colours, like the beam's frames, and frames that change
// nowhere, that keep an edge, that change only inside; then a block that
// moves over a transparent ground.
std::vector<Frame> Frames(int count) {
    std::mt19937 random(7);
    const uint32_t colours[] = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF808080};
    std::vector<Frame> frames;
    Frame frame(Width * Height, colours[0]);
    const auto block = [&](int left, int top, uint32_t colour) {
        for (int y = top; y < top + 10; ++y)
            for (int x = left; x < left + 10; ++x) frame[y * Width + x] = colour;
    };
    for (int n = 0; n < count; ++n) {
        if (n >= count / 2) {
            std::fill(frame.begin(), frame.end(), 0x00FFFFFF);
            block(n % 5 * 10, n % 3 * 12, colours[1 + n % 5]);
        } else if (n % 7 == 3) {  // as the one before
        } else if (n % 7 == 4) {  // a change inside only
            block(20, 10, colours[random() % 6]);
        } else {
            for (int y = 0; y < Height; ++y) {
                const uint32_t band = colours[random() % 6];
                for (int x = 0; x < Width; ++x) frame[y * Width + x] = band;
            }
            if (n % 7 == 6)  // the top row stays as in the frame before
                for (int x = 0; x < Width; ++x) frame[x] = frames.back()[x];
        }
        frames.push_back(frame);
    }
    return frames;
}

// The beam's frame times: 449 lines of 800 dots at 25.175 MHz.
int Ms(int n) { return static_cast<int>(int64_t{n} * 1000 * 359200 / 25175000); }

TEST(FramePipeline, TheAnimationInPiecesIsTheOneEncodersFile) {
    const std::vector<Frame> frames = Frames(90);
    Capture::AnimatedWebp one(Width, Height);
    std::string error;
    for (size_t n = 0; n < frames.size(); ++n) ASSERT_TRUE(one.Add(frames[n].data(), Ms(static_cast<int>(n)), error));
    std::vector<uint8_t> expected;
    ASSERT_TRUE(one.Assemble(Ms(static_cast<int>(frames.size())), expected, error)) << error;

    for (const int pieceFrames : {2, 5, 16, 200}) {
        SCOPED_TRACE("pieces of " + std::to_string(pieceFrames) + " frames");
        std::string pattern = (fs::temp_directory_path() / "frames-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        const fs::path folder = pattern;
        FILE* const animationFile = tmpfile();
        ASSERT_NE(animationFile, nullptr);
        const int file = fileno(animationFile);
        std::string path;
        {
            Capture::FramePipeline pipeline(folder.string(), Width, Height, {2, 3, pieceFrames}, file);
            for (size_t n = 0; n < frames.size(); ++n) {
                uint32_t* buffer = pipeline.NextBuffer();
                ASSERT_NE(buffer, nullptr);
                std::copy(frames[n].begin(), frames[n].end(), buffer);
                pipeline.Submit(Ms(static_cast<int>(n)));
            }
            EXPECT_EQ(pipeline.Submitted(), frames.size());
            ASSERT_TRUE(pipeline.Finish(Ms(static_cast<int>(frames.size())), path, error)) << error;
        }
        std::vector<uint8_t> animation(static_cast<size_t>(lseek(file, 0, SEEK_END)));
        EXPECT_EQ(pread(file, animation.data(), animation.size(), 0), static_cast<ssize_t>(animation.size()));
        fclose(animationFile);
        EXPECT_TRUE(animation == expected) << animation.size() << " bytes against " << expected.size();
        EXPECT_TRUE(fs::exists(folder / "frame-00001.png"));
        EXPECT_TRUE(fs::exists(folder / "frame-00090.png"));
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 90);
        fs::remove_all(folder);
    }
}

TEST(FramePipeline, AFrameThatCannotBeWrittenIsReportedAndStopsTheRest) {
    // The folder is not there: the first frame cannot be written. The
    // animation's file is a good one, so the frame's is the only fault.
    const std::vector<Frame> frames = Frames(20);
    const std::string folder = (fs::temp_directory_path() / "no-such-folder-for-frames").string();
    FILE* const animationFile = tmpfile();
    ASSERT_NE(animationFile, nullptr);
    Capture::FramePipeline pipeline(folder, Width, Height, {2, 2, 4}, fileno(animationFile));
    for (size_t n = 0; n < frames.size(); ++n) {
        uint32_t* buffer = pipeline.NextBuffer();
        if (buffer == nullptr) break;  // a worker has failed
        std::copy(frames[n].begin(), frames[n].end(), buffer);
        pipeline.Submit(Ms(static_cast<int>(n)));
    }
    std::string path, error;
    EXPECT_FALSE(pipeline.Finish(1000, path, error));
    EXPECT_TRUE(path.starts_with(folder + "/frame-")) << path;
    EXPECT_EQ(error, strerror(ENOENT));
    fclose(animationFile);
}

}  // namespace
