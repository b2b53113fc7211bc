// ChatColor: the colour of a member's name in the chat log and the member list.
#pragma once

#include <cstdint>

struct ChatRgb
{
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool operator==(const ChatRgb& other) const
    {
        return red == other.red && green == other.green && blue == other.blue;
    }
};

// One of 30 fixed colours by user id (modulo 30, the id taken as unsigned); grey for id 0.
// The table is constant, so any thread may read it.
class ChatColor
{
public:
    static constexpr int kTableSize = 30;
    static ChatRgb GetColor(uint32_t userId);
};
