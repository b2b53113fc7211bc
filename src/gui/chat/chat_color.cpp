// ChatColor: the 30-entry colour table of members' names.
#include "gui/chat/chat_color.h"

namespace
{
// Maps a user id to a fixed name colour by table lookup, so an id gets the same colour on every
// call without anything being stored.
constexpr ChatRgb kGrey{96, 96, 96};
constexpr ChatRgb kTable[ChatColor::kTableSize] = {
    {107, 76, 114}, {0, 0, 255},     {0, 132, 190},   {191, 0, 0},     {133, 133, 0},  {158, 0, 190},
    {191, 134, 77}, {0, 57, 0},      {150, 114, 130}, {8, 191, 8},     {0, 93, 133},   {191, 99, 8},
    {63, 0, 76},    {123, 183, 123}, {96, 0, 48},     {114, 191, 171}, {190, 0, 190},  {0, 95, 190},
    {120, 141, 57}, {114, 128, 172}, {115, 0, 0},     {120, 120, 79},  {191, 45, 142}, {136, 99, 63},
    {98, 159, 185}, {255, 0, 0},     {0, 38, 76},     {180, 136, 189}, {0, 255, 255},  {128, 62, 95},
};
} // namespace

ChatRgb ChatColor::GetColor(uint32_t userId)
{
    if (userId == 0)
        return kGrey;
    // Id 31 gives 31 % 30 = 1, the pure blue; ids 30 apart share a colour.
    return kTable[userId % kTableSize];
}
