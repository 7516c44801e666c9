// The frames of a capture, encoded on worker threads: each as a PNG file in a
// folder (a pool of workers, in any order) and all of them into one animation
// (in pieces, one worker each: webp_writer.h). The program's thread only
// fills a free buffer with the next frame and hands it over, and waits when
// every buffer is taken, so memory stays bounded however long the capture;
// the animation goes to its file as its pieces are done. The workers block
// every signal, so that the program's handlers run on its own thread.
#pragma once
#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "capture/webp_writer.h"

namespace Capture {

class FramePipeline {
public:
    struct Workers {
        int Pngs = 1;          // workers making PNGs
        int Animation = 1;     // workers making pieces of the animation
        int PieceFrames = 64;  // frames a piece has at least, the run-in aside
    };

    // Frames of width x height pixels (0xFFRRGGBB), written as
    // folder/frame-00001.png and on, and the animation into animationFd (an
    // empty file, written with pwrite: JoinedWebp in webp_writer.h).
    FramePipeline(std::string folder, int width, int height, Workers workers, int animationFd);
    ~FramePipeline();
    FramePipeline(const FramePipeline&) = delete;
    FramePipeline& operator=(const FramePipeline&) = delete;

    // A buffer for the next frame (width x height pixels), once one is free;
    // null once anything has failed.
    uint32_t* NextBuffer();
    // Hands over the buffer NextBuffer gave, filled, as the next frame,
    // shown from ms milliseconds after the start.
    void Submit(int ms);
    // Frames handed over so far: their files are frame-00001.png up to this.
    // Safe in a signal handler.
    uint64_t Submitted() const { return Count.load(); }

    // Waits until every frame handed over is written and in the animation,
    // whose last frame lasts until endMs, and ends the workers; false, with
    // the frame's file (empty for the animation) and the reason, if anything
    // failed.
    bool Finish(int endMs, std::string& path, std::string& error);

    // From now on no worker starts another file. Safe in a signal handler.
    void Abandon() { Abandoned.store(true); }

    // "frame-00042.png"
    static std::string FrameName(uint64_t number);

private:
    struct Slot {
        std::vector<uint32_t> Pixels;
        uint64_t Number = 0;
        int Ms = 0;
        int Holds = 0;  // the PNG's, the pieces' and the hand-over's
    };
    struct Piece {
        std::deque<int> Frames;  // slots still to add, in order
        bool Closed = false;     // no more frames come
        int EndMs = 0;
        bool Taken = false;      // a worker has it
        bool Assembled = false;  // its bytes are ready to join
        std::vector<uint8_t> Bytes;
    };
    void MakePngs();
    void MakePieces();
    void JoinReady();
    void Release(int slot);
    void Fault(const std::string& path, const std::string& error);

    std::string Folder;
    int Width, Height;
    Workers Counts;

    std::vector<Slot> Slots;
    std::mutex Lock;
    std::condition_variable PngWork, PieceWork, Freed;
    std::deque<int> Free, ForPngs;
    std::vector<std::unique_ptr<Piece>> Pieces;
    int Filling = -1;
    int Previous = -1;  // the last frame handed over, kept to compare the next with
    bool PreviousChangedOnEveryEdge = false;
    int InPiece = 0;            // frames of the newest piece, the run-in aside
    bool PieceChanges = false;  // the newest piece holds two frames that differ
    std::atomic<uint64_t> Count = 0;
    std::atomic<bool> Abandoned = false;
    bool Stopping = false;
    bool Failed = false;
    std::string FailedPath, FailedError;
    std::mutex Joining;  // held while the pieces ready are joined, in order
    JoinedWebp Joined;
    size_t NextToJoin = 0;
    std::vector<std::thread> Threads;
};

}  // namespace Capture
