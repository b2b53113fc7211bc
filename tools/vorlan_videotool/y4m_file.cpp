// Y4mFile: the stream header's fields and the frames behind it.
#include "y4m_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace
{

constexpr int32_t kMaxSide = 4096;
constexpr size_t kMaxLine = 1024;

// One line up to '\n' (not included); false at the end of the file or for an overlong line.
bool ReadLine(std::FILE* file, std::string& line)
{
    line.clear();
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
    {
        if (c == '\n')
        {
            return true;
        }
        if (line.size() >= kMaxLine)
        {
            return false;
        }
        line += static_cast<char>(c);
    }
    return false; // the end of the file, or a last line without its line break
}

bool ParseInt(const std::string& text, int32_t& value)
{
    if (text.empty() || text.size() > 9)
    {
        return false;
    }
    for (char c : text)
    {
        if (c < '0' || c > '9')
        {
            return false;
        }
    }
    value = std::atoi(text.c_str());
    return true;
}

} // namespace

Y4mReader::~Y4mReader()
{
    if (file_ != nullptr)
    {
        std::fclose(file_);
    }
}

bool Y4mReader::ReadHeaderField(const std::string& field, const std::string& path, std::string& error)
{
    const std::string value = field.substr(1);
    switch (field[0])
    {
    case 'W':
        if (!ParseInt(value, width))
        {
            error = "bad width in " + path;
            return false;
        }
        break;
    case 'H':
        if (!ParseInt(value, height))
        {
            error = "bad height in " + path;
            return false;
        }
        break;
    case 'F':
    {
        const size_t colon = value.find(':');
        if (colon == std::string::npos || !ParseInt(value.substr(0, colon), rateNumerator) ||
            !ParseInt(value.substr(colon + 1), rateDenominator) || rateNumerator <= 0 || rateDenominator <= 0)
        {
            error = "bad frame rate in " + path;
            return false;
        }
        break;
    }
    case 'C':
        if (value != "420" && value != "420jpeg" && value != "420mpeg2" && value != "420paldv")
        {
            error = path + " holds " + value + " pictures; only 4:2:0 is read";
            return false;
        }
        break;
    default:
        break; // interlacing, aspect and extensions do not matter here
    }
    return true;
}

bool Y4mReader::Open(const std::string& path, std::string& error)
{
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr)
    {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string header;
    if (!ReadLine(file_, header) || header.compare(0, 10, "YUV4MPEG2 ") != 0)
    {
        error = path + " is not a YUV4MPEG2 file";
        return false;
    }
    size_t start = 10;
    while (start < header.size())
    {
        size_t end = header.find(' ', start);
        if (end == std::string::npos)
        {
            end = header.size();
        }
        const std::string field = header.substr(start, end - start);
        start = end + 1;
        if (field.empty())
        {
            continue;
        }
        if (!ReadHeaderField(field, path, error))
        {
            return false;
        }
    }
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || width % 2 != 0 ||
        height % 2 != 0)
    {
        error = "picture size " + std::to_string(width) + "x" + std::to_string(height) + " of " + path +
                " is not an even size up to " + std::to_string(kMaxSide);
        return false;
    }
    return true;
}

bool Y4mReader::Next(std::vector<uint8_t>& picture, std::string& error)
{
    std::string line;
    if (!ReadLine(file_, line))
    {
        if (!std::feof(file_))
        {
            error = "a frame header is too long";
        }
        return false;
    }
    if (line.compare(0, 5, "FRAME") != 0)
    {
        error = "expected a FRAME header";
        return false;
    }
    picture.resize(static_cast<size_t>(width) * height * 3 / 2);
    if (std::fread(picture.data(), 1, picture.size(), file_) != picture.size())
    {
        error = "a frame is cut short";
        return false;
    }
    return true;
}

Y4mWriter::~Y4mWriter()
{
    Close();
}

bool Y4mWriter::Open(const std::string& path, int32_t width, int32_t height, int32_t rateNumerator,
                     int32_t rateDenominator)
{
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr)
    {
        return false;
    }
    return std::fprintf(file_, "YUV4MPEG2 W%d H%d F%d:%d Ip A1:1 C420jpeg\n", static_cast<int>(width),
                        static_cast<int>(height), static_cast<int>(rateNumerator),
                        static_cast<int>(rateDenominator)) > 0;
}

bool Y4mWriter::Write(const std::vector<uint8_t>& picture)
{
    return file_ != nullptr && std::fputs("FRAME\n", file_) >= 0 &&
           std::fwrite(picture.data(), 1, picture.size(), file_) == picture.size();
}

bool Y4mWriter::Close()
{
    if (file_ == nullptr)
    {
        return true;
    }
    const bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok;
}
