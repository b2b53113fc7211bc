// The program's constant tables: media encoders, video capture interfaces and chat colours.
#pragma once

#include <cstdint>
#include <string>

// A media encoder: its display name and the codec id written into every data message.
struct EncoderTableRow
{
    const char* name;
    int32_t codecId;
};

// Selected by row index; an index outside 0 .. count-1 is refused by the encoder choice.
constexpr int AudioEncoderCount = 2;
extern const EncoderTableRow AudioEncoderTable[AudioEncoderCount];
constexpr int VideoEncoderCount = 1;
extern const EncoderTableRow VideoEncoderTable[VideoEncoderCount];

// A video capture interface. The two numbers in the middle are 0 and -1 in every row and
// nothing reads them.
struct CaptureInterfaceTableRow
{
    const char* name;
    int32_t reserved0;
    int32_t reserved1;
    int32_t id;
};

constexpr int CaptureInterfaceCount = 4;
extern const CaptureInterfaceTableRow CaptureInterfaceTable[CaptureInterfaceCount];

// Index of the row with that interface id, or -1.
int FindCaptureInterfaceById(int32_t id);
// Index of the row with exactly that name (case matters), or -1.
int FindCaptureInterfaceByName(const std::string& name);
// Name of a row, or empty for an index outside the table.
std::string GetCaptureInterfaceName(int index);

struct ChatColorRgba
{
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t alpha;
};

constexpr int ChatColorCount = 30;
extern const ChatColorRgba ChatColorTable[ChatColorCount];
// The colour of chat colour number k: grey (96, 96, 96) for 0, otherwise row k mod 30
// (negative numbers count from the end of the table).
ChatColorRgba ChatColorForNumber(int k);
