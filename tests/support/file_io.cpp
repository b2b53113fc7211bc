// ReadTextFile, WriteTextFile: plain POSIX reads and writes, with the mode set even on an existing file.
#include "support/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Reads in blocks until read returns 0 or fails, and returns what it has by then; WriteTextFile is
// the counterpart that reports failure.
std::string ReadTextFile(const std::string& path)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[65536];
    for (;;)
    {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

bool WriteTextFile(const std::string& path, const std::string& text, mode_t mode)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < text.size())
    {
        // write may take only part of the text, so the next round continues at done.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    // open applies the mode only to a new file and reduces it by the umask.
    const bool ok = done == text.size() && ::fchmod(fd, mode) == 0;
    // close comes first so that it runs even when ok is false.
    return ::close(fd) == 0 && ok;
}
