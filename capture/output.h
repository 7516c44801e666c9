// The files the tools write, written so that a run that fails or is cut
// short leaves every destination as it found it:
//
// - a destination that is a regular file, or does not exist yet, is written
//   to a file of its own with no name (O_TMPFILE) in the same folder, so
//   that nothing is left behind even if the process is killed; where the
//   file system cannot do that, to a hidden temporary file beside it. Once
//   the whole run has succeeded, a Placement puts every output in place as
//   one change: each step keeps what it replaces until the whole set is in
//   place, and a step that fails undoes the steps before it. A symbolic link
//   is followed: the file it names is replaced, the link stays;
// - a destination that exists and is not a regular file (a device such as
//   /dev/null, a FIFO) is written directly and never removed or replaced;
// - "-", /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N name an
//   open descriptor, which is written as it is: appending where it was
//   opened to append, and a pipe works;
// - a destination is refused, as the shell refuses it, when this user may
//   not write it, when it is a folder, and when its name is a loop of
//   symbolic links.
#pragma once
#include <signal.h>
#include <stdio.h>
#include <sys/types.h>

#include <atomic>
#include <string>
#include <vector>

namespace Tools {

// Which file a destination names, to find one named twice: "x", "./x", a
// symbolic link to x and a hard link to x are the same file.
struct FileIdentity {
    bool Exists = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    std::string Path;  // where it would be created, when it does not exist yet
    bool operator==(const FileIdentity& other) const {
        return Exists == other.Exists && (Exists ? Device == other.Device && Inode == other.Inode : Path == other.Path);
    }
};
// "-" is standard output.
FileIdentity IdentityOf(const std::string& path);

// The path a symbolic link chain ends at (path itself when it is no link).
// A name of an open descriptor (/dev/stdout, /proc/self/fd/1) ends it: the
// link behind it names the descriptor's file, which is not what is meant.
std::string FollowLinks(const std::string& path);
// The absolute path, with symbolic links followed and "." and ".." resolved
// as far as the folders exist.
std::string CanonicalPath(const std::string& path);

// The descriptor a destination names: 1 for "-" and /dev/stdout, 2 for
// /dev/stderr, N for /dev/fd/N and /proc/self/fd/N; -1 for any other path.
int DescriptorNamed(const std::string& path);

// Which of the standard descriptors the process was started with closed.
// Call first thing in main, before they are filled with /dev/null: an output
// named for one of them then fails as a write to a closed descriptor does.
void NoteClosedDescriptors();

// Standard output, kept for the outputs that name it: from now on the
// process's own descriptor 1 goes to standard error, so that nothing else (a
// run-time error line, say) can reach the output. Call once.
void SetStandardOutputAside();

// Puts finished files in place of their destinations as one change. Each
// step records what it did as it does it, so that Undo, which may run in a
// signal handler at any moment, takes back exactly that.
class Placement {
public:
    // Room for this many steps, made now: adding one never allocates the
    // list anew under a signal handler's feet.
    explicit Placement(size_t mostSteps);
    Placement(const Placement&) = delete;
    Placement& operator=(const Placement&) = delete;

    // The file staged at staged takes destination's place (or is created
    // there); what was there is kept as a hidden file in keepIn (a folder on
    // the same file system) until Keep. False, with the reason, when the step
    // could not be done; it has then undone itself.
    bool Replace(const std::string& staged, const std::string& destination, const std::string& keepIn,
                 std::string& error);
    // The same for a file with no name yet (O_TMPFILE), open as fd.
    bool ReplaceWith(int fd, const std::string& destination, const std::string& keepIn, std::string& error);
    // Takes destination away, keeping it in keepIn until Keep.
    bool Remove(const std::string& destination, const std::string& keepIn, std::string& error);

    // Every step so far taken back, the newest first. Safe in a signal
    // handler; does nothing after Keep.
    void Undo();
    // The whole set is in place: what the steps replaced is removed.
    void Keep();

private:
    struct Step {
        std::string Staged, Destination, Kept;
        // How far the step got.
        volatile sig_atomic_t Linked = 0;  // the nameless file got the name Staged
        volatile sig_atomic_t KeptAs = 0;  // 1: Kept is a second name of the old file; 2: the old file moved there
        volatile sig_atomic_t Placed = 0;  // Staged renamed onto Destination (or Destination moved away)
    };
    Step* Begin(const std::string& staged, const std::string& destination, const std::string& keepIn);
    bool KeepOld(Step& step, std::string& error);
    bool Finish(Step& step, std::string& error);

    std::vector<Step> Steps;
    std::atomic<size_t> Taken = 0;  // steps begun
    std::atomic<bool> Kept = false;
};

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Makes the file ready to be written; false, with the reason, when it
    // cannot be. Nothing is left behind on failure. A seekable file is
    // always written to a file of its own first, even for a destination that
    // is written directly (its contents go there once complete).
    bool Open(const std::string& path, std::string& error, bool seekable = false);
    bool IsOpen() const { return File != nullptr; }
    const std::string& Path() const { return Destination; }

    // Buffered output.
    FILE* Stream() { return File; }
    bool Write(const void* data, size_t size) { return fwrite(data, 1, size, File) == size; }
    // The file's descriptor, for a seekable file written with pwrite (and
    // not through Stream).
    int Descriptor() const;

    // Flushes and closes; false, with the reason, on any write error so far.
    bool Close(std::string& error);
    // Whether the destination may still be replaced as it could be at Open
    // (the user may have taken the permission away since): the check before
    // anything is put in place.
    bool StillWritable(std::string& error) const;
    // Adds the step that puts the closed file in place to placement (nothing
    // for a destination written directly).
    bool PutInPlace(Placement& placement, std::string& error);
    // What a seekable file with a direct destination holds, written there.
    // It cannot be taken back, so it comes after every other step.
    bool CopyToDestination(std::string& error);
    // Removes the temporary file, if there is one. Safe in a signal handler.
    void Discard();

private:
    std::string Destination;  // as given
    std::string Target;       // the file that is replaced: Destination, links followed
    std::string Temporary;    // a named temporary file beside Target, if one was needed
    int Nameless = -1;        // the file with no name, if that is how it is written
    int Direct = -1;          // the destination itself, for one that is written directly
    FILE* File = nullptr;
    bool Closed = false;
};

}  // namespace Tools
