// Y4mFile: reading and writing 4:2:0 YUV4MPEG2 streams.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// A YUV4MPEG2 stream of 4:2:0 pictures ("C420", "C420jpeg", "C420mpeg2", "C420paldv" or no
// colour tag). Every length is checked against what the file holds.
class Y4mReader
{
public:
    ~Y4mReader();
    // False, with the reason in error, when the file cannot be opened or its header is not one
    // of a 4:2:0 stream of a sane size.
    bool Open(const std::string& path, std::string& error);
    // The next picture (Y, Cb, Cr planes); false at the end of the file or, with error set,
    // when a frame is malformed or cut.
    bool Next(std::vector<uint8_t>& picture, std::string& error);

    int32_t width = 0, height = 0, rateNumerator = 15, rateDenominator = 1;

private:
    // One field of the stream header (W, H, F, C; the others are skipped); false with error set
    // on a bad one.
    bool ReadHeaderField(const std::string& field, const std::string& path, std::string& error);

    std::FILE* file_ = nullptr;
};

class Y4mWriter
{
public:
    ~Y4mWriter();
    bool Open(const std::string& path, int32_t width, int32_t height, int32_t rateNumerator,
              int32_t rateDenominator);
    bool Write(const std::vector<uint8_t>& picture);
    bool Close();

private:
    std::FILE* file_ = nullptr;
};
