#include "capture/frame_pipeline.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "capture/png_writer.h"

namespace Capture {

namespace {

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    // The folder is the run's own, so the name cannot be taken already.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    bool good = fd >= 0;
    for (size_t done = 0; good && done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        good = n > 0;
        done += n > 0 ? static_cast<size_t>(n) : 0;
    }
    int fault = errno;
    if (fd >= 0 && close(fd) != 0 && good) {
        good = false;
        fault = errno;
    }
    if (!good) error = strerror(fault != 0 ? fault : EIO);
    return good;
}

}  // namespace

std::string FramePipeline::FrameName(uint64_t number) {
    char name[32];
    snprintf(name, sizeof name, "frame-%05llu.png", static_cast<unsigned long long>(number));
    return name;
}

FramePipeline::FramePipeline(std::string folder, int width, int height, Workers workers, int animationFd)
    : Folder(std::move(folder)), Width(width), Height(height), Counts(workers), Joined(animationFd) {
    Counts.Pngs = std::max(1, Counts.Pngs);
    Counts.Animation = std::max(1, Counts.Animation);
    Counts.PieceFrames = std::max(2, Counts.PieceFrames);
    // Enough frames in flight for a piece's worth to wait while the pieces
    // before it are made, and for every worker to have the next at hand.
    Slots.resize(static_cast<size_t>(Counts.PieceFrames + 2 * (Counts.Pngs + Counts.Animation)));
    for (size_t i = 0; i < Slots.size(); ++i) {
        Slots[i].Pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        Free.push_back(static_cast<int>(i));
    }
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    for (int i = 0; i < Counts.Animation; ++i) Threads.emplace_back(&FramePipeline::MakePieces, this);
    for (int i = 0; i < Counts.Pngs; ++i) Threads.emplace_back(&FramePipeline::MakePngs, this);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

FramePipeline::~FramePipeline() {
    std::string path, error;
    Finish(0, path, error);
}

uint32_t* FramePipeline::NextBuffer() {
    std::unique_lock<std::mutex> hold(Lock);
    Freed.wait(hold, [this] { return Failed || !Free.empty(); });
    if (Failed) return nullptr;
    Filling = Free.front();
    Free.pop_front();
    return Slots[static_cast<size_t>(Filling)].Pixels.data();
}

void FramePipeline::Submit(int ms) {
    const int slot = Filling;
    Filling = -1;
    Slot& frame = Slots[static_cast<size_t>(slot)];
    // Compared with the frame before, which the hand-over still holds.
    bool changedOnEveryEdge = true, differs = true;  // the first: everything is new
    if (Previous >= 0) {
        const uint32_t* before = Slots[static_cast<size_t>(Previous)].Pixels.data();
        changedOnEveryEdge = ChangedOnEveryEdge(before, frame.Pixels.data(), Width, Height);
        differs = changedOnEveryEdge || Differs(before, frame.Pixels.data(), Width, Height);
    }
    int released = -1;
    {
        std::lock_guard<std::mutex> hold(Lock);
        frame.Number = Count.load() + 1;
        Count.store(frame.Number);
        frame.Ms = ms;
        frame.Holds = 3;
        ForPngs.push_back(slot);
        const bool newPiece = Previous >= 0 && InPiece >= Counts.PieceFrames && PieceChanges &&
                              PreviousChangedOnEveryEdge && differs;
        if (Pieces.empty() || newPiece) {
            if (newPiece) {
                Pieces.back()->Closed = true;
                Pieces.back()->EndMs = ms;
            }
            Pieces.push_back(std::make_unique<Piece>());
            // The run-in: the frame before, whose hold passes to the piece.
            if (newPiece) Pieces.back()->Frames.push_back(Previous);
            InPiece = 0;
            PieceChanges = newPiece;
        } else {
            released = Previous;
            PieceChanges = PieceChanges || differs;
        }
        Pieces.back()->Frames.push_back(slot);
        ++InPiece;
        Previous = slot;
        PreviousChangedOnEveryEdge = changedOnEveryEdge;
    }
    PngWork.notify_one();
    PieceWork.notify_all();
    if (released >= 0) Release(released);
}

void FramePipeline::MakePngs() {
    std::vector<uint8_t> png;
    for (;;) {
        int taken;
        bool skip;
        {
            std::unique_lock<std::mutex> hold(Lock);
            PngWork.wait(hold, [this] { return Stopping || !ForPngs.empty(); });
            if (ForPngs.empty()) return;
            taken = ForPngs.front();
            ForPngs.pop_front();
            skip = Failed;
        }
        if (!skip && !Abandoned.load()) {
            const Slot& frame = Slots[static_cast<size_t>(taken)];
            const std::string path = Folder + "/" + FrameName(frame.Number);
            std::string error;
            if (!EncodePng(Width, Height, frame.Pixels.data(), png, error) || !WriteFile(path, png, error))
                Fault(path, error);
        }
        Release(taken);
    }
}

void FramePipeline::MakePieces() {
    for (;;) {
        Piece* piece = nullptr;
        {
            std::unique_lock<std::mutex> hold(Lock);
            PieceWork.wait(hold, [&] {
                for (const auto& p : Pieces)
                    if (!p->Taken) return true;
                return Stopping;
            });
            for (const auto& p : Pieces)
                if (!p->Taken) {
                    piece = p.get();
                    break;
                }
            if (piece == nullptr) return;
            piece->Taken = true;
        }
        AnimatedWebp encoder(Width, Height);
        for (;;) {
            int taken;
            bool skip;
            {
                std::unique_lock<std::mutex> hold(Lock);
                PieceWork.wait(hold, [&] { return !piece->Frames.empty() || piece->Closed; });
                if (piece->Frames.empty()) break;
                taken = piece->Frames.front();
                piece->Frames.pop_front();
                skip = Failed;
            }
            std::string error;
            if (!skip && !encoder.Add(Slots[static_cast<size_t>(taken)].Pixels.data(),
                                      Slots[static_cast<size_t>(taken)].Ms, error))
                Fault("", error);
            Release(taken);
        }
        std::vector<uint8_t> bytes;
        std::string error;
        bool skip;
        {
            std::lock_guard<std::mutex> hold(Lock);
            skip = Failed;
        }
        if (!skip && !encoder.Assemble(piece->EndMs, bytes, error)) Fault("", error);
        {
            std::lock_guard<std::mutex> hold(Lock);
            piece->Bytes = std::move(bytes);
            piece->Assembled = true;
        }
        JoinReady();
    }
}

// The pieces that are ready, from the next in order on, into the file. A
// worker that finds another joining leaves it to that one, which looks again
// once it is done.
void FramePipeline::JoinReady() {
    std::lock_guard<std::mutex> joining(Joining);
    for (;;) {
        std::vector<uint8_t> bytes;
        {
            std::lock_guard<std::mutex> hold(Lock);
            if (Failed || NextToJoin >= Pieces.size() || !Pieces[NextToJoin]->Assembled) return;
            bytes = std::move(Pieces[NextToJoin]->Bytes);
            Pieces[NextToJoin]->Bytes = {};
            ++NextToJoin;
        }
        std::string error;
        if (!Joined.Add(std::move(bytes), error)) Fault("", error);
    }
}

void FramePipeline::Release(int slot) {
    {
        std::lock_guard<std::mutex> hold(Lock);
        if (--Slots[static_cast<size_t>(slot)].Holds > 0) return;
        Free.push_back(slot);
    }
    Freed.notify_one();
}

void FramePipeline::Fault(const std::string& path, const std::string& error) {
    {
        std::lock_guard<std::mutex> hold(Lock);
        if (Failed) return;
        Failed = true;
        FailedPath = path;
        FailedError = error;
    }
    Freed.notify_all();
}

bool FramePipeline::Finish(int endMs, std::string& path, std::string& error) {
    if (!Threads.empty()) {
        int released = -1;
        {
            std::lock_guard<std::mutex> hold(Lock);
            released = Previous;
            Previous = -1;
            if (!Pieces.empty()) {
                Pieces.back()->Closed = true;
                Pieces.back()->EndMs = endMs;
            }
            Stopping = true;
        }
        if (released >= 0) Release(released);
        PngWork.notify_all();
        PieceWork.notify_all();
        for (std::thread& thread : Threads) thread.join();
        Threads.clear();
        JoinReady();
        std::string reason;
        if (!Failed && !Joined.Finish(reason)) Fault("", reason);
    }
    path = FailedPath;
    error = FailedError;
    return !Failed;
}

}  // namespace Capture
