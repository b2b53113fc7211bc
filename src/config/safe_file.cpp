// Safe file access: whole-file reads without links or waits, atomic replacement, damaged files kept aside.
#include "config/safe_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/debug/debug.h"
#include "base/debug/utf8.h"

namespace
{

// Counted in bytes, the leading slash included, so characters of several UTF-8 bytes use it up
// faster; a path of exactly this length still passes.
constexpr size_t kMaxRelativePathBytes = 1024;
constexpr int kMaxAsideNumber = 100;
// mkostemp's "XXXXXX" of a temporary file name.
constexpr size_t kTemporarySuffixChars = 6;
constexpr size_t kReadChunkBytes = 65536;

// Uses lstat so that a dangling symbolic link counts as existing too, and MoveFileAside does not
// rename over it.
bool FileExists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// The folder of a path ("." for a bare name, "/" for a file in the root).
std::string FolderOf(const std::string& path)
{
    // The slash is dropped except in the root: "/a/b" has its last slash at 2 and gives "/a",
    // while "/b" has it at 0 and keeps one character, "/".
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

// Builds a result whose bytes are empty, so data gathered before a failure in the middle of a read
// never reaches the caller.
FileRead Failed(FileRead::Problem problem, int error = 0)
{
    FileRead read;
    read.status = FileRead::Status::Failed;
    read.problem = problem;
    read.error = error;
    return read;
}

} // namespace

FileRead ReadRegularFile(const std::string& path, uint64_t maxBytes)
{
    struct stat kind;
    if (lstat(path.c_str(), &kind) != 0)
    {
        if (errno == ENOENT)
        {
            return FileRead();
        }
        return Failed(FileRead::Problem::System, errno);
    }
    if (S_ISLNK(kind.st_mode))
    {
        return Failed(FileRead::Problem::Link);
    }
    if (S_ISDIR(kind.st_mode))
    {
        return Failed(FileRead::Problem::Folder);
    }
    if (!S_ISREG(kind.st_mode))
    {
        return Failed(FileRead::Problem::NotRegular);
    }
    // The path may have changed since lstat, so the flags repeat its checks: O_NOFOLLOW makes a
    // link fail with ELOOP, O_NONBLOCK keeps a pipe without a writer from stalling the open, and
    // O_NOCTTY keeps a terminal from becoming the controlling one.
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!fd.IsValid())
    {
        if (errno == ENOENT)
        {
            return FileRead();
        }
        return errno == ELOOP ? Failed(FileRead::Problem::Link) : Failed(FileRead::Problem::System, errno);
    }
    // fstat describes the file actually opened, whatever the path names by now; the size and the
    // reads below refer to this same file.
    struct stat info;
    if (fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode))
    {
        return Failed(FileRead::Problem::NotRegular);
    }
    if (static_cast<uint64_t>(info.st_size) > maxBytes)
    {
        return Failed(FileRead::Problem::TooLarge);
    }
    FileRead read;
    read.status = FileRead::Status::Read;
    // Reserved only after the size check, so maxBytes also bounds this allocation.
    read.bytes.reserve(static_cast<size_t>(info.st_size));
    std::vector<char> buffer(kReadChunkBytes);
    for (;;)
    {
        const ssize_t got = ::read(fd.Get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
        {
            continue;
        }
        if (got < 0)
        {
            return Failed(FileRead::Problem::System, errno);
        }
        if (got == 0)
        {
            break;
        }
        // The file may grow while it is read.
        if (read.bytes.size() + static_cast<uint64_t>(got) > maxBytes)
        {
            return Failed(FileRead::Problem::TooLarge);
        }
        // Appends only what this call returned, as a read may deliver less than the buffer holds;
        // only a result of 0 ends the loop.
        read.bytes.append(buffer.data(), static_cast<size_t>(got));
    }
    return read;
}

AtomicFileWriter::AtomicFileWriter(const std::string& path) : path_(path), folder_(FolderOf(path))
{
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The temporary file must be in the target's folder because rename cannot move a file to
    // another file system. For "/d/book.xml" the pattern is "/d/.book.xml.XXXXXX", the form
    // RemoveInterruptedSaves looks for.
    std::string pattern = folder_ + "/." + name + ".XXXXXX";
    // mkostemp writes the chosen name over the X characters, so it needs a writable,
    // null-terminated buffer.
    std::vector<char> temp(pattern.begin(), pattern.end());
    temp.push_back('\0');
    fd_.Reset(mkostemp(temp.data(), O_CLOEXEC));
    if (!fd_.IsValid())
    {
        DEBUG_ERROR("cannot write %s: %s", LogSafeText(path).c_str(), strerror(errno));
        return;
    }
    temporary_ = temp.data();
    // Locked until it is renamed, so that a start running meanwhile does not take it for
    // the leftover of an interrupted save.
    flock(fd_.Get(), LOCK_EX | LOCK_NB);
    if (fchmod(fd_.Get(), 0600) != 0)
    {
        Fail("mode");
    }
}

AtomicFileWriter::~AtomicFileWriter()
{
    // A valid descriptor means neither Commit nor Fail has finished with the temporary file. Both
    // reset it, so the destructor then leaves the disk alone.
    if (fd_.IsValid())
    {
        fd_.Reset();
        unlink(temporary_.c_str());
    }
}

bool AtomicFileWriter::Fail(const char* step)
{
    // Saved first because closing and unlinking may overwrite errno before it is logged.
    const int error = errno;
    // An invalid descriptor is the writer's failed state: IsGood turns false, and later Write and
    // Commit calls return at once without a second log line.
    fd_.Reset();
    unlink(temporary_.c_str());
    DEBUG_ERROR("cannot write %s (%s): %s", LogSafeText(path_).c_str(), step, strerror(error));
    return false;
}

bool AtomicFileWriter::Write(const void* data, size_t size)
{
    if (!fd_.IsValid())
    {
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size)
    {
        // write may take only part of the data: if 4096 of 10000 bytes are taken, the next call
        // starts at offset 4096 with 5904 left.
        const ssize_t put = ::write(fd_.Get(), bytes + done, size - done);
        if (put < 0 && errno == EINTR)
        {
            continue;
        }
        // A result of 0 counts as a failure too, since retrying without progress could loop
        // forever.
        if (put <= 0)
        {
            return Fail("write");
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

bool AtomicFileWriter::Commit()
{
    if (!fd_.IsValid())
    {
        return false;
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the new name
    // on incomplete contents with the old file already gone.
    if (fsync(fd_.Get()) != 0)
    {
        return Fail("sync");
    }
    if (rename(temporary_.c_str(), path_.c_str()) != 0)
    {
        return Fail("rename");
    }
    // Also marks the writer as finished: the destructor no longer unlinks, and IsGood is false
    // from here on even though the save succeeded.
    fd_.Reset(); // the data is synced; closing releases the lock
    UniqueFd folder(open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.IsValid())
    {
        fsync(folder.Get()); // best effort: makes the rename itself durable
    }
    return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes)
{
    AtomicFileWriter writer(path);
    // Commit runs only if the write succeeded. Empty bytes still fail if the temporary file could
    // not be made, because Write checks the descriptor before the size.
    return writer.Write(bytes.data(), bytes.size()) && writer.Commit();
}

std::string WhyNotReplaceable(const std::string& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0)
    {
        return std::string(); // missing: it is made
    }
    if (S_ISLNK(info.st_mode))
    {
        return "it is a symbolic link";
    }
    if (!S_ISREG(info.st_mode))
    {
        return "it is not a regular file";
    }
    // The user's own write protection holds (access() answers for the real user).
    if (access(path.c_str(), W_OK) != 0)
    {
        return "it is write-protected";
    }
    return std::string();
}

void RestrictFileMode(const std::string& path)
{
    // Mode check and change both go through this descriptor, so they concern the same file even if
    // the path is replaced in between.
    const UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!fd.IsValid())
    {
        return; // not ours to change: a link, or gone
    }
    struct stat info;
    // Only files that grant something to group or others are changed. For 0644, the mask 077 finds
    // 044, and 0644 & 0700 leaves 0600; the owner's own bits are never widened.
    if (fstat(fd.Get(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) != 0 &&
        fchmod(fd.Get(), info.st_mode & 0700) != 0)
    {
        DEBUG_ERROR("cannot restrict the access to %s: %s", LogSafeText(path).c_str(), strerror(errno));
    }
}

void RemoveInterruptedSaves(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = FolderOf(path);
    const std::string prefix = "." + (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
    {
        return;
    }
    // Names are collected first and removed after closedir, so the folder is not changed by this
    // loop while readdir walks it.
    std::vector<std::string> stale;
    while (dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        // The exact length keeps longer names out: for "book.xml" the prefix ".book.xml." has 10
        // characters, so only names of 16 match, and ".book.xml.old.AbCdEf" stays.
        if (name.size() == prefix.size() + kTemporarySuffixChars &&
            name.compare(0, prefix.size(), prefix) == 0)
        {
            stale.push_back(name);
        }
    }
    closedir(dir);
    for (const std::string& name : stale)
    {
        // For the root the folder is left out, giving "/name" instead of "//name".
        const std::string temp = (folder == "/" ? std::string() : folder) + "/" + name;
        struct stat info;
        if (lstat(temp.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        {
            continue;
        }
        // Closed at the end of each pass, which also releases the lock taken below.
        const UniqueFd fd(open(temp.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
        if (!fd.IsValid())
        {
            continue;
        }
        // A writer holds its temporary file locked until it is renamed: a file that can be
        // locked was left by a save that never finished.
        if (flock(fd.Get(), LOCK_EX | LOCK_NB) == 0 && unlink(temp.c_str()) == 0)
        {
            DEBUG_INFO("removed %s, left by an interrupted save", LogSafeText(temp).c_str());
        }
    }
}

std::string MoveFileAside(const std::string& path, bool linksToo)
{
    struct stat info;
    // lstat sees the link itself, so without linksToo even a link to a regular file is refused.
    if (lstat(path.c_str(), &info) != 0 || !(S_ISREG(info.st_mode) || (linksToo && S_ISLNK(info.st_mode))))
    {
        DEBUG_ERROR("%s is not a regular file; it is left where it is", LogSafeText(path).c_str());
        return std::string();
    }
    // Tries ".bad", then ".bad2" up to ".bad100", and takes the first free name, because rename
    // would silently replace an earlier copy.
    for (int number = 1; number <= kMaxAsideNumber; ++number)
    {
        std::string aside = path + ".bad" + (number == 1 ? std::string() : std::to_string(number));
        if (FileExists(aside))
        {
            continue;
        }
        if (rename(path.c_str(), aside.c_str()) != 0)
        {
            DEBUG_ERROR("cannot move %s aside: %s", LogSafeText(path).c_str(), strerror(errno));
            return std::string();
        }
        return aside;
    }
    DEBUG_ERROR("cannot move %s aside: too many earlier copies", LogSafeText(path).c_str());
    return std::string();
}

bool IsConfinedRelativePath(const std::string& path)
{
    if (path.empty() || path[0] != '/' || path.size() > kMaxRelativePathBytes)
    {
        return false;
    }
    if (!IsValidUtf8(path.data(), path.size()))
    {
        return false;
    }
    for (unsigned char c : path)
    {
        // c is unsigned, so the bytes of multi-byte UTF-8 characters (0x80 and above) are not
        // mistaken for control characters.
        if (c < 0x20 || c == 0x7F)
        {
            return false;
        }
    }
    size_t start = 1;
    // "<=" lets the loop see an empty last part: for "/a/" the second pass starts at 3, the path's
    // size, finds "" and refuses it. "/" alone fails in the same way. After a last part that is
    // not empty, start is size + 1 and the loop ends.
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
        {
            end = path.size();
        }
        std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
        {
            return false;
        }
        start = end + 1;
    }
    return true;
}
