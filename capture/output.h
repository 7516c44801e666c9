// The files the tools write, so that a run that fails or is cut short leaves
// every destination as it found it. A regular file, or one not there yet, is
// written to a file with no name (O_TMPFILE) beside it, else to a hidden one
// (hidden_names.h) that the next run into that folder removes if this one is
// killed; a Placement (placement.h) puts every output in place once the whole
// run has succeeded. A symbolic link is followed and stays. A device or a
// FIFO is written as it is and never removed. "-", /dev/stdout, /dev/stderr,
// /dev/fd/N and /proc/self/fd/N write the open descriptor as it is
// (appending where it was opened so; a pipe works). Refused, as the shell
// refuses them: a file this user may not write, a folder, a loop of links.
#pragma once
#include <stdio.h>
#include <sys/types.h>

#include <string>

namespace Capture {

class Placement;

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
    // The folder the file is put in place in, for a destination that is
    // replaced ("" for one written as it is).
    std::string PlacedIn() const;

    // Flushes and closes; false, with the reason, on any write error so far.
    bool Close(std::string& error);
    // Whether the destination may still be replaced as it could be at Open
    // (the user may have taken the permission away since): the check before
    // anything is put in place.
    bool StillWritable(std::string& error) const;
    // Hands the closed file to placement: the staged file and its
    // destination, or, for a seekable file with a destination written
    // directly, what it holds, to be copied there.
    void StageInto(Placement& placement);
    // Removes the temporary file, if there is one. Safe in a signal handler.
    void Discard();

private:
    bool Create(const std::string& folder, mode_t mode, int& written, std::string& error);

    std::string Destination;  // as given
    std::string Target;       // the file that is replaced: Destination, links followed
    std::string Temporary;    // a named temporary file beside Target, if one was needed
    std::string Hidden;       // the temporary file's name, or the one the nameless file gets
    int Nameless = -1;        // the file with no name, if that is how it is written
    int Held = -1;            // the temporary file, locked while the process lives
    int Direct = -1;          // the destination itself, for one that is written directly
    FILE* File = nullptr;
    bool Closed = false;
};

}  // namespace Capture
