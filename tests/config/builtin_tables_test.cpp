// Guards the look-ups over the constant tables: the capture interfaces by id and by name, and the
// chat colour of a member number.
#include <gtest/gtest.h>

#include "config/builtin_tables.h"

namespace
{

// Ids run one above the table index, so id 1 gives index 0 and id 4 gives 3. The result -1 means
// no entry, here for 5, 0 and -1.
TEST(BuiltinTablesTest, CaptureInterfaceLookUps)
{
    const struct
    {
        int32_t id;
        int index;
    } byId[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, -1}, {0, -1}, {-1, -1}};
    for (const auto& row : byId)
    {
        EXPECT_EQ(FindCaptureInterfaceById(row.id), row.index) << row.id;
    }
    // Names must match in full and in case: "directshow" and "V4L2 " with its trailing space both
    // give -1.
    const struct
    {
        const char* name;
        int index;
    } byName[] = {{"DirectShow", 3}, {"directshow", -1}, {"V4L2", 1},  {"V4L", 2},
                  {"JPEG", 0},       {"", -1},           {"V4L2 ", -1}};
    for (const auto& row : byName)
    {
        EXPECT_EQ(FindCaptureInterfaceByName(row.name), row.index) << row.name;
    }
    EXPECT_EQ(GetCaptureInterfaceName(1), "V4L2");
    // This look-up takes an index, not an id: 4 is a good id but one past the last index.
    EXPECT_EQ(GetCaptureInterfaceName(4), "");
    EXPECT_EQ(GetCaptureInterfaceName(-1), "");
}

// Numbers repeat after 30: 31 looks like 1, and -1 like 29. Multiples such as 60 and -30 share the
// colour of 30, while 0 has its own.
TEST(BuiltinTablesTest, ChatColourNumbers)
{
    const struct
    {
        int k;
        uint8_t red, green, blue;
    } rows[] = {
        {0, 96, 96, 96},   {1, 0, 0, 255},  {31, 0, 0, 255},   {30, 107, 76, 114},  {60, 107, 76, 114},
        {29, 128, 62, 95}, {25, 255, 0, 0}, {-1, 128, 62, 95}, {-30, 107, 76, 114},
    };
    for (const auto& row : rows)
    {
        ChatColorRgba colour = ChatColorForNumber(row.k);
        EXPECT_EQ(colour.red, row.red) << row.k;
        EXPECT_EQ(colour.green, row.green) << row.k;
        EXPECT_EQ(colour.blue, row.blue) << row.k;
        EXPECT_EQ(colour.alpha, 255) << row.k;
    }
}

} // namespace
