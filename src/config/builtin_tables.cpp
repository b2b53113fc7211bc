// The constant tables of media encoders, video capture interfaces and chat colours, and their look-ups.
#include "config/builtin_tables.h"

// Rows are chosen by index while the messages carry the codec id, so the two differ by one here:
// row 0 has id 1.
const EncoderTableRow AudioEncoderTable[AudioEncoderCount] = {
    {"Speex Narrow Band mode", 1},
    {"Speex Wide Band mode", 2},
};

const EncoderTableRow VideoEncoderTable[VideoEncoderCount] = {
    {"Theora", 1},
};

// Both look-ups below return the first match, so ids and names have to stay unique.
const CaptureInterfaceTableRow CaptureInterfaceTable[CaptureInterfaceCount] = {
    {"JPEG", 0, -1, 1},
    {"V4L2", 0, -1, 2},
    {"V4L", 0, -1, 3},
    {"DirectShow", 0, -1, 4},
};

// A chat colour number picks its row by position, so moving a row changes the colour shown for
// existing numbers.
const ChatColorRgba ChatColorTable[ChatColorCount] = {
    {107, 76, 114, 255},  {0, 0, 255, 255},     {0, 132, 190, 255},  {191, 0, 0, 255},
    {133, 133, 0, 255},   {158, 0, 190, 255},   {191, 134, 77, 255}, {0, 57, 0, 255},
    {150, 114, 130, 255}, {8, 191, 8, 255},     {0, 93, 133, 255},   {191, 99, 8, 255},
    {63, 0, 76, 255},     {123, 183, 123, 255}, {96, 0, 48, 255},    {114, 191, 171, 255},
    {190, 0, 190, 255},   {0, 95, 190, 255},    {120, 141, 57, 255}, {114, 128, 172, 255},
    {115, 0, 0, 255},     {120, 120, 79, 255},  {191, 45, 142, 255}, {136, 99, 63, 255},
    {98, 159, 185, 255},  {255, 0, 0, 255},     {0, 38, 76, 255},    {180, 136, 189, 255},
    {0, 255, 255, 255},   {128, 62, 95, 255},
};

namespace
{
constexpr ChatColorRgba kNoUserGrey = {96, 96, 96, 255};
}

int FindCaptureInterfaceById(int32_t id)
{
    for (int index = 0; index < CaptureInterfaceCount; ++index)
    {
        if (CaptureInterfaceTable[index].id == id)
        {
            return index;
        }
    }
    return -1;
}

int FindCaptureInterfaceByName(const std::string& name)
{
    for (int index = 0; index < CaptureInterfaceCount; ++index)
    {
        if (name == CaptureInterfaceTable[index].name)
        {
            return index;
        }
    }
    return -1;
}

std::string GetCaptureInterfaceName(int index)
{
    // Takes the -1 of a failed look-up as well, so the result of either search can be passed on
    // directly.
    if (index < 0 || index >= CaptureInterfaceCount)
    {
        return std::string();
    }
    return CaptureInterfaceTable[index].name;
}

ChatColorRgba ChatColorForNumber(int k)
{
    // Zero is taken out before the modulo, so row 0 is reached only through other multiples of 30,
    // such as 30 or -30.
    if (k == 0)
    {
        return kNoUserGrey;
    }
    // The remainder in C++ has the sign of k. For -1 it is -1, and adding 30 gives row 29; for 31
    // it is 1.
    int row = k % ChatColorCount;
    if (row < 0)
    {
        row += ChatColorCount;
    }
    return ChatColorTable[row];
}
