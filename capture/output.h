// The files the tools write, written so that a run that fails or is cut
// short leaves every destination as it found it:
//
// - a destination that is a regular file, or does not exist yet, is written
//   to a temporary file beside it (in the same folder, so on the same file
//   system), which is renamed into place only once the whole run has
//   succeeded (Commit); otherwise it is removed (Discard). A symbolic link is
//   followed: the file it names is replaced, the link stays;
// - a destination that exists and is not a regular file (a device such as
//   /dev/null, a FIFO) is written directly and never removed or replaced;
// - "-" is standard output, written directly.
#pragma once
#include <stdio.h>
#include <sys/types.h>

#include <string>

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
std::string FollowLinks(const std::string& path);
// The absolute path, with symbolic links followed and "." and ".." resolved
// as far as the folders exist.
std::string CanonicalPath(const std::string& path);

// Standard output, kept for the outputs named "-": from now on the process's
// own descriptor 1 goes to standard error, so that nothing else (a run-time
// error line, say) can reach the output. Call once, before any output opens.
void SetStandardOutputAside();

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Makes the file ready to be written; false, with the reason, when it
    // cannot be. Nothing is left behind on failure.
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const { return File != nullptr; }
    const std::string& Path() const { return Destination; }

    // Buffered output.
    FILE* Stream() { return File; }
    bool Write(const void* data, size_t size) { return fwrite(data, 1, size, File) == size; }

    // Flushes and closes; false, with the reason, on any write error so far.
    bool Close(std::string& error);
    // Puts the closed temporary file in place of the destination.
    bool Commit(std::string& error);
    // Removes the temporary file, if there is one. Safe in a signal handler.
    void Discard();

private:
    std::string Destination;  // as given
    std::string Target;       // the file that is replaced: Destination, links followed
    std::string Temporary;    // beside Target; empty when written directly
    FILE* File = nullptr;
    bool Closed = false;
};

// Puts a finished temporary file at destination: renamed onto it, or, when
// the destination exists and is not a regular file, copied into it and then
// removed. A destination that is a folder is an error.
bool PutInPlace(const std::string& temporary, const std::string& destination, std::string& error);

}  // namespace Tools
