// RealFile and DownloadFile: files on disk, and a download that becomes visible only once it is verified.
#pragma once

#include <cstdint>
#include <string>

#include "mods/ftm/file_interface.h"
#include "mods/ftm/ftm_file_id.h"

// A file on disk. The read and the write descriptor open on first use, independently.
// Reads and writes go to the offset they name (pread/pwrite): a resumed download writes
// at its resume offset, never at the end of what a crash left behind. Files this client
// creates get mode 0600.
class RealFile : public FileInterface
{
public:
    explicit RealFile(const std::string& path);
    ~RealFile() override;

    int32_t Read(uint8_t* buffer, int32_t offset, uint32_t size) override;
    int32_t Write(const uint8_t* data, int32_t offset, uint32_t size) override;
    int32_t GetSize(int32_t& size) override;
    void Close() override;
    int32_t Truncate() override;

    const std::string& GetPath() const { return path_; }

protected:
    int32_t OpenForReading();
    int32_t OpenForWriting();
    // A descriptor of the path, or -1. A file of this user (the default) is opened as it
    // is; a file that a download writes (guarded) only as a regular file, never through a
    // symbolic link nor onto a device or pipe, and for writing only as a new file or one of
    // this user with one name.
    int OpenPath(bool forWriting);
    // Measures the size of an open descriptor; -3 when that fails, -7 above 1 GiB.
    int32_t MeasureSize(int fd);

    std::string path_;
    int readFd_ = -1;
    int writeFd_ = -1;
    int64_t size_ = 0;
    bool guarded_ = false;
    // Set when the name was refused: nothing is opened under it.
    bool refused_ = false;
};

// The file a download is written into: a temporary file in the target folder whose name
// is tied to the content id (so a restarted client resumes into it), renamed to the final
// name only after the content has been verified. The rename never replaces an existing
// file, unless the user chose to replace it (replaceExisting): then the verified content
// takes its place in one rename, so the old file stays whole until the new one is. Anybody who reads the
// offer can predict the temporary name, so it is opened guarded (see OpenPath); a final name that
// CheckReceivedFileName refuses is never opened.
class DownloadFile : public RealFile
{
public:
    DownloadFile(const std::string& finalPath, const FtmFileID& id, bool replaceExisting = false);

    int32_t Commit() override;
    // Removes the temporary file (a download that cannot go on, such as on a full disk).
    void Discard() override;

    const std::string& GetFinalPath() const { return finalPath_; }
    bool IsCommitted() const { return committed_; }

    // The temporary name in folder for the content id.
    static std::string TemporaryPath(const std::string& folder, const FtmFileID& id);

private:
    std::string finalPath_;
    bool replaceExisting_ = false;
    bool committed_ = false;
};

// A file name received from a peer, checked before anything is written under it: only a
// base name (no '/' or '\\', not "." or ".."), no control characters, valid UTF-8, at
// most 128 characters, not empty. Bidirectional formatting characters are dropped from
// it. Returns the name to write under, or an empty string when the name is refused and
// why in reason.
std::string CheckReceivedFileName(const std::string& name, std::string& reason);
