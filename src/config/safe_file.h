// Safe file access for settings and data files: whole-file reads that never follow a link nor
// wait on a pipe, atomic replacement through a temporary file, damaged files kept aside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/file/unique_fd.h"

// What a whole-file read found.
struct FileRead
{
    enum class Status
    {
        Read,    // bytes hold the file
        Missing, // nothing at the path (lstat or open: ENOENT)
        Failed,  // something is there that cannot be read: problem says what
    };
    enum class Problem
    {
        None,
        Link,       // a symbolic link, which is not followed
        Folder,     // a folder
        NotRegular, // a pipe, a device, a socket ...
        TooLarge,   // more than the caller's bound
        System,     // a system call failed: error holds its errno
    };
    Status status = Status::Missing;
    Problem problem = Problem::None;
    int error = 0;
    std::string bytes;
};

// Reads a whole regular file of at most maxBytes. The kind is checked before the file is
// opened, and it is opened without following a link and without blocking, so that a link, a
// pipe or a device at the path is refused instead of read or waited on; the opened file is
// checked again, and its size bounds the read before anything is allocated.
FileRead ReadRegularFile(const std::string& path, uint64_t maxBytes);

// Writes a file that replaces path as a whole once Commit succeeds: the bytes go to a
// temporary file ".<name>.XXXXXX" in the same folder (mode 0600, locked while it is written,
// so that RemoveInterruptedSaves leaves it alone), which Commit syncs and renames into place.
// A writer that is not committed removes its temporary file; the old file stays unchanged.
// Each failing step is logged once ("cannot write <path> (<step>): <reason>").
class AtomicFileWriter
{
public:
    explicit AtomicFileWriter(const std::string& path);
    ~AtomicFileWriter();

    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // False once any step failed (the writer then takes nothing more).
    bool IsGood() const { return fd_.IsValid(); }
    // Appends bytes; false (logged) when they could not be written.
    bool Write(const void* data, size_t size);
    // Syncs the file and renames it into place; false (logged) when a step failed.
    bool Commit();

private:
    bool Fail(const char* step);

    std::string path_;
    std::string folder_;
    std::string temporary_;
    UniqueFd fd_;
};

// Writes bytes to path through an AtomicFileWriter. False, with a log line, when any step
// fails; the old file is then unchanged.
bool WriteFileAtomically(const std::string& path, const std::string& bytes);

// Why the file at path may not be replaced by a new one, or empty when it may (or does not
// exist): a symbolic link or anything but a regular file is never replaced, and neither
// is a file the user may not write.
std::string WhyNotReplaceable(const std::string& path);

// Takes the rights of group and others from a settings file (it may hold a password);
// a symbolic link is not followed.
void RestrictFileMode(const std::string& path);

// Removes the temporary files that a save of path left when it was interrupted (files
// ".<name>.XXXXXX" in the same folder that no running save holds).
void RemoveInterruptedSaves(const std::string& path);

// Moves an unreadable regular file aside to "<path>.bad" (or "<path>.bad2", "<path>.bad3"
// ... when that exists). Returns the new path, or empty when the file could not be moved
// (anything but a regular file is never moved). With linksToo a symbolic link at the path is
// moved as well: the link itself is renamed, what it points to is neither followed nor changed.
std::string MoveFileAside(const std::string& path, bool linksToo = false);

// Whether a path read from a settings file, relative to the data directory, stays inside
// it: it starts with "/", has no empty, "." or ".." parts, no control characters and is
// valid UTF-8 of at most 1024 bytes.
bool IsConfinedRelativePath(const std::string& path);
