// Files on disk through positioned reads and writes, the verified download's rename and the received-name
// check.
#include "mods/ftm/real_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/debug/debug.h"
#include "base/debug/utf8.h"

// Reads and writes local files at given offsets and turns a finished download into a file under
// its final name. Descriptors open on the first Read, Write, GetSize or Truncate and go through
// OpenPath, which applies stricter checks when guarded_ is set and opens nothing when refused_ is.
// A DownloadFile sets both flags in its constructor, collects the data under a temporary name and
// moves it in Commit, after which path_ is the final name and reads go there. The caller verifies
// the content before Commit. size_ is measured when the first descriptor opens and then kept up to
// date by Write and Truncate.
RealFile::RealFile(const std::string& path) : path_(path) {}

RealFile::~RealFile()
{
    Close();
}

int32_t RealFile::MeasureSize(int fd)
{
    struct stat info;
    if (fstat(fd, &info) != 0)
        return FtmError::kReadFailed;
    // Larger files are refused because offsets and the size from GetSize are 32-bit values.
    if (info.st_size > FtmLimits::kMaxFileBytes)
    {
        size_ = 0;
        return FtmError::kTooLarge;
    }
    size_ = info.st_size;
    return 0;
}

int RealFile::OpenPath(bool forWriting)
{
    if (refused_)
        return -1;
    // A file the user chose is opened as it is, symbolic links included. Mode 0600 applies only
    // when the open creates it.
    if (!guarded_)
    {
        return forWriting ? open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600)
                          : open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    }
    constexpr int kGuard = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    if (forWriting)
    {
        // O_EXCL makes the open succeed only when it creates the file itself, and it does not
        // follow a link that has the name. Only EEXIST leads on to the checks for an existing
        // file, such as the partial file of an earlier run.
        const int created = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | kGuard, 0600);
        if (created >= 0 || errno != EEXIST)
        {
            if (created < 0)
            {
                DEBUG_ERROR("cannot create %s: %s", LogSafeText(path_).c_str(), strerror(errno));
            }
            return created;
        }
    }
    // O_NONBLOCK: a pipe planted under the name does not block the open.
    const int fd = open(path_.c_str(), (forWriting ? O_WRONLY : O_RDONLY) | O_NONBLOCK | kGuard);
    if (fd < 0)
    {
        if (errno == ELOOP)
        {
            DEBUG_ERROR("%s is a symbolic link, which is not followed", LogSafeText(path_).c_str());
        }
        return -1;
    }
    struct stat info;
    const char* refusal = nullptr;
    // Checked on the open descriptor, not on the path, so the file examined is the one used even
    // if the name is replaced meanwhile.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        refusal = "not a regular file";
    }
    else if (forWriting && (info.st_nlink != 1 || info.st_uid != geteuid()))
    {
        refusal = "a file with further names or of another user";
    }
    if (refusal != nullptr)
    {
        DEBUG_ERROR("%s is %s: it is not opened", LogSafeText(path_).c_str(), refusal);
        close(fd);
        return -1;
    }
    return fd;
}

int32_t RealFile::OpenForReading()
{
    if (readFd_ >= 0)
        return 0;
    readFd_ = OpenPath(false);
    if (readFd_ < 0)
        return FtmError::kOpenReadFailed;
    // With the write descriptor open, size_ is already known and Write keeps it current.
    if (writeFd_ >= 0)
        return 0;
    const int32_t result = MeasureSize(readFd_);
    if (result != 0)
    {
        // Closed again so that readFd_ is valid only together with a measured size; the next call
        // tries afresh.
        close(readFd_);
        readFd_ = -1;
    }
    return result;
}

int32_t RealFile::OpenForWriting()
{
    if (writeFd_ >= 0)
        return 0;
    writeFd_ = OpenPath(true);
    if (writeFd_ < 0)
        return FtmError::kOpenWriteFailed;
    // The size was measured when the read descriptor was opened.
    if (readFd_ >= 0)
        return 0;
    const int32_t result = MeasureSize(writeFd_);
    if (result != 0)
    {
        close(writeFd_);
        writeFd_ = -1;
    }
    return result;
}

// All or nothing: 0 means that size bytes were read. After an error the buffer may be partly
// filled.
int32_t RealFile::Read(uint8_t* buffer, int32_t offset, uint32_t size)
{
    if (int32_t result = OpenForReading(); result != 0)
        return result;
    if (offset < 0)
        return FtmError::kReadFailed;
    size_t done = 0;
    while (done < size)
    {
        const ssize_t n = pread(readFd_, buffer + done, size - done, static_cast<off_t>(offset) + done);
        // A signal interrupted the call before it read anything, so it is repeated.
        if (n < 0 && errno == EINTR)
            continue;
        // 0 is the end of the file. Reading 50 bytes at offset 80 of a 100-byte file gets 20, then
        // 0, and fails.
        if (n <= 0)
            return FtmError::kReadFailed;
        done += static_cast<size_t>(n);
    }
    return 0;
}

int32_t RealFile::Write(const uint8_t* data, int32_t offset, uint32_t size)
{
    if (int32_t result = OpenForWriting(); result != 0)
        return result;
    // Added in 64 bits, since offset plus size could overflow 32 bits and slip past the limit.
    if (offset < 0 || static_cast<int64_t>(offset) + size > FtmLimits::kMaxFileBytes)
        return FtmError::kWriteFailed;
    size_t done = 0;
    while (done < size)
    {
        const ssize_t n = pwrite(writeFd_, data + done, size - done, static_cast<off_t>(offset) + done);
        if (n < 0 && errno == EINTR)
            continue;
        // A full disk or quota has its own code, so the caller can tell it from other write
        // errors.
        if (n < 0 && (errno == ENOSPC || errno == EDQUOT))
        {
            DEBUG_ERROR("the disk is full: %s cannot be written", LogSafeText(path_).c_str());
            return FtmError::kDiskFull;
        }
        if (n <= 0)
            return FtmError::kWriteFailed;
        done += static_cast<size_t>(n);
    }
    const int64_t end = static_cast<int64_t>(offset) + size;
    // Writing inside the file leaves its size alone: with 3000 bytes, 1000 more at offset 1000
    // keep 3000, at offset 2500 they make 3500.
    if (end > size_)
        size_ = end;
    return 0;
}

int32_t RealFile::GetSize(int32_t& size)
{
    if (readFd_ < 0 && writeFd_ < 0)
    {
        if (int32_t result = OpenForReading(); result != 0)
        {
            size = 0;
            return result;
        }
    }
    // Fits, because MeasureSize and Write keep size_ within kMaxFileBytes.
    size = static_cast<int32_t>(size_);
    return 0;
}

// Not final: the next access opens path_ again and measures it anew, which Commit relies on when
// it changes the path.
void RealFile::Close()
{
    if (readFd_ >= 0)
        close(readFd_);
    if (writeFd_ >= 0)
        close(writeFd_);
    readFd_ = writeFd_ = -1;
}

int32_t RealFile::Truncate()
{
    // Opening for writing creates a missing file, so success leaves an empty file in either case.
    if (int32_t result = OpenForWriting(); result != 0)
        return result;
    if (ftruncate(writeFd_, 0) != 0)
        return FtmError::kWriteFailed;
    size_ = 0;
    return 0;
}

namespace
{
// The folder part of a path, with its trailing '/' ("" for a bare name).
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
} // namespace

DownloadFile::DownloadFile(const std::string& finalPath, const FtmFileID& id, bool replaceExisting)
    : RealFile(TemporaryPath(FolderOf(finalPath), id)), finalPath_(finalPath),
      replaceExisting_(replaceExisting)
{
    // Set here in time, since the RealFile constructor opens nothing.
    guarded_ = true;
    std::string reason;
    // Only the verdict is used. finalPath_ stays as passed in, so a caller that wants the cleaned
    // name has to build the path from it. A refusal does not stop the construction; it shows when
    // opening fails.
    if (CheckReceivedFileName(finalPath.substr(FolderOf(finalPath).size()), reason).empty())
    {
        DEBUG_ERROR("refused to download into %s: %s", LogSafeText(finalPath).c_str(), reason.c_str());
        refused_ = true;
    }
}

void DownloadFile::Discard()
{
    Close();
    // After Commit path_ is the final name, and removing it would delete the received file. A
    // refused file was never created.
    if (committed_ || refused_)
        return;
    if (unlink(path_.c_str()) != 0 && errno != ENOENT)
        DEBUG_ERROR("cannot remove %s: %s", LogSafeText(path_).c_str(), strerror(errno));
}

// Depends only on the folder, the MD5 and the size, so the same content finds its partial file
// again whatever its final name is. A folder without a trailing slash gets one; an empty folder
// gives a relative name.
std::string DownloadFile::TemporaryPath(const std::string& folder, const FtmFileID& id)
{
    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() != '/')
        prefix += '/';
    return prefix + ".vorlan-" + id.Md5Hex() + "-" + std::to_string(static_cast<uint32_t>(id.size)) + ".part";
}

int32_t DownloadFile::Commit()
{
    // A second call does nothing and succeeds.
    if (committed_)
        return 0;
    if (refused_)
        return FtmError::kOpenWriteFailed;
    // Make sure the file exists (a file of 0 bytes gets no fragment) and is on disk.
    if (int32_t result = OpenForWriting(); result != 0)
        return result;
    // The data must be on disk before the name changes; otherwise a crash could leave the final
    // name on a file with missing content.
    if (fsync(writeFd_) != 0)
        return FtmError::kWriteFailed;
    Close();
    // Both names lie in the same folder, so a rename suffices and no data is copied. When
    // replacing is not allowed, the move fails if the final name exists.
    if (replaceExisting_)
    {
        if (rename(path_.c_str(), finalPath_.c_str()) != 0)
        {
            DEBUG_ERROR("could not move the received file over %s: %s", LogSafeText(finalPath_).c_str(),
                        strerror(errno));
            return FtmError::kWriteFailed;
        }
    }
#ifdef RENAME_NOREPLACE
    else if (renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, finalPath_.c_str(), RENAME_NOREPLACE) != 0)
#else
    else if (link(path_.c_str(), finalPath_.c_str()) != 0 || unlink(path_.c_str()) != 0)
#endif
    {
        DEBUG_ERROR("could not move the received file to its name (%s): %s",
                    errno == EEXIST ? "exists" : "failed", finalPath_.c_str());
        return FtmError::kWriteFailed;
    }
    committed_ = true;
    path_ = finalPath_; // from now on the file is read (served) under its final name
    return 0;
}

std::string CheckReceivedFileName(const std::string& name, std::string& reason)
{
    if (name.empty() || name == "." || name == "..")
    {
        reason = "empty name";
        return {};
    }
    size_t characters = 0;
    for (size_t i = 0; i < name.size(); ++i)
    {
        // Unsigned, because a signed char would make bytes from 0x80 up negative and so pass them
        // off as control characters.
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c == '/' || c == '\\')
        {
            reason = "path separator in name";
            return {};
        }
        if (c < 0x20 || c == 0x7F)
        {
            reason = "control character in name";
            return {};
        }
        // Counts characters, not bytes, by leaving out UTF-8 continuation bytes (10xxxxxx): the
        // two bytes C3 BC count once.
        if ((c & 0xC0) != 0x80)
            ++characters;
    }
    if (characters > FtmLimits::kMaxNameChars)
    {
        reason = "name longer than 128 characters";
        return {};
    }
    // Reject invalid UTF-8 (overlong forms and surrogates included) and C1 control
    // characters (U+0080..U+009F); drop bidirectional formatting characters, which would
    // show the name in another order than the one it is stored under (an ".exe" as ".txt").
    std::string cleaned;
    cleaned.reserve(name.size());
    for (size_t i = 0; i < name.size();)
    {
        uint32_t codePoint = 0;
        const size_t length = Utf8SequenceLength(name, i, &codePoint);
        if (length == 0)
        {
            reason = "name is not valid UTF-8";
            return {};
        }
        // The byte loop cannot catch these: U+0085 is stored as C2 85, and neither byte is below
        // 0x20.
        if (codePoint >= 0x80 && codePoint < 0xA0)
        {
            reason = "control character in name";
            return {};
        }
        if (!IsBidiControl(codePoint))
            cleaned.append(name, i, length);
        i += length;
    }
    // Tested again, because dropping characters can create a forbidden name: two dots with a
    // formatting character between them pass the first test and end up as "..".
    if (cleaned.empty() || cleaned == "." || cleaned == "..")
    {
        reason = "empty name";
        return {};
    }
    reason.clear();
    return cleaned;
}
