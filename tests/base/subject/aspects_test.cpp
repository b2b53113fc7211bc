// Every notification number is taken once: an observer that listens to several subjects (the
// main window hears the GUI controller, the event bridge, the settings and the address book)
// tells them apart by the number alone.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/subject/aspects.h"

TEST(AspectsTest, NoNumberIsTakenTwice)
{
    std::map<int32_t, std::string> owners;
    for (const Aspect::Entry& entry : Aspect::kAll)
    {
        const auto [place, added] = owners.emplace(entry.number, entry.name);
        EXPECT_TRUE(added) << entry.name << " takes " << entry.number << ", which " << place->second
                           << " has";
    }
    EXPECT_EQ(owners.size(), Aspect::kCount);
}
