// Guards the profile and address-book lists: lookups by id and index, the first free id and
// name after removals, taking a record out without touching the others, and the ids of a
// freshly read config.ini made unique so that no save writes one record over another: a
// repeated record is read once, a clashing or (for profiles) invalid id gets the smallest id
// that no record of the file names.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/address_book_list.h"
#include "config/profile_list.h"

namespace
{

// The ids 1, 2 and 4 leave a gap on purpose, so that position, id and name number differ and a
// mix-up between them fails a check.
TEST(RecordList, FindsByIdAndIndexAndGivesTheFirstFreeIdAndName)
{
    ProfileList list;
    list.Add(new Profile("/a.ini", "Profile1", 1, 1));
    list.Add(new Profile("/b.ini", "Profile3", 2, 1));
    list.Add(new Profile("/c.ini", "Other", 4, 1));
    // A null record is dropped instead of stored, so the count below stays at three.
    list.Add(nullptr);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Find(4)->GetFile(), "/c.ini");
    EXPECT_EQ(list.Find(3), nullptr);
    EXPECT_EQ(list.IndexOf(2), 1);
    EXPECT_EQ(list.IndexOf(9), -1);
    EXPECT_EQ(list.At(-1), nullptr);
    EXPECT_EQ(list.At(3), nullptr);
    EXPECT_EQ(list.Back()->GetId(), 4);
    // Id and name are searched apart: ids 1, 2 and 4 leave 3 free, while Profile1 and Profile3
    // leave Profile2 free although id 2 is taken.
    EXPECT_EQ(list.NextFreeId(), 3);
    EXPECT_EQ(list.FreeName("Profile"), "Profile2");

    // Removal hands the record to the caller, who can still read it; a second removal of the same
    // id gives null.
    std::unique_ptr<Profile> removed = list.Remove(1);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->GetFile(), "/a.ini");
    EXPECT_EQ(list.Remove(1), nullptr);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Front()->GetId(), 2);
    // The later records move up, so id 4 goes from index 2 to 1.
    EXPECT_EQ(list.IndexOf(4), 1);
    EXPECT_EQ(list.NextFreeId(), 1);
    EXPECT_EQ(list.FreeName("Profile"), "Profile1");

    list.Clear();
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(list.Front(), nullptr);
    EXPECT_EQ(list.Back(), nullptr);
}

// Plain values that can be copied into the test parameters; the Profile itself is built in the
// test body. The constructor takes file before name, the other way round than here.
struct ProfileRecord
{
    int32_t id;
    std::string name;
    std::string file;
    int32_t book;
};

// The name becomes part of the test's name, so it must be unique and without blanks. A dropped
// record makes ids shorter than read.
struct UniqueCase
{
    std::string name;
    std::vector<ProfileRecord> read;
    std::vector<int32_t> ids; // the ids afterwards, in the order read
};

class ProfileIds : public ::testing::TestWithParam<UniqueCase>
{
};

TEST_P(ProfileIds, MadeUniqueWithoutLosingARecord)
{
    ProfileList::Records records;
    for (const ProfileRecord& r : GetParam().read)
        records.emplace_back(new Profile(r.file, r.name, r.id, r.book));
    ProfileList::MakeIdsUnique(records);
    std::vector<int32_t> ids;
    for (const auto& record : records)
        ids.push_back(record->GetId());
    // Comparing the whole vectors checks the number of records left, their order and their ids at
    // once.
    EXPECT_EQ(ids, GetParam().ids);
}

// In the clash case the second record cannot take 2, because a later record names it, so it gets
// 3. In the invalid case 0 becomes 1, and -1 then finds 1 given away and 2 named, so it gets 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileIds,
    ::testing::Values(UniqueCase{"DistinctIdsStay", {{3, "a", "/a", 1}, {1, "b", "/b", 1}}, {3, 1}},
                      UniqueCase{"RepeatedRecordReadOnce", {{2, "a", "/a", 1}, {2, "a", "/a", 1}}, {2}},
                      // Same id, other book: another record, which gets a free id.
                      UniqueCase{"ClashGetsTheSmallestUnnamedId",
                                 {{1, "a", "/a", 1}, {1, "a", "/a", 2}, {2, "c", "/c", 1}},
                                 {1, 3, 2}},
                      UniqueCase{"InvalidIdsGetFreeIds",
                                 {{0, "a", "/a", 1}, {-1, "b", "/b", 1}, {2, "c", "/c", 1}},
                                 {1, 3, 2}}),
    [](const ::testing::TestParamInfo<UniqueCase>& info) { return info.param.name; });

// Unlike for profiles, 0 is kept as an id. The exact repeat goes, and the third record gets 2,
// since 0 and 1 are both named in the list.
TEST(AddressBookIds, AnyIdIsValidAndAClashGetsAFreeOne)
{
    AddressBookList::Records records;
    records.emplace_back(new AddressBook(0, "zero", "/contacts/addressbook.xml"));
    records.emplace_back(new AddressBook(0, "zero", "/contacts/addressbook.xml"));
    records.emplace_back(new AddressBook(0, "other", "/contacts/addressbook2.xml"));
    records.emplace_back(new AddressBook(1, "one", "/contacts/addressbook3.xml"));
    AddressBookList::MakeIdsUnique(records);
    std::vector<int32_t> ids;
    for (const auto& record : records)
        ids.push_back(record->GetId());
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 2, 1}));
}

struct FileCase
{
    std::string file;
    bool isBook;
};

class BookFiles : public ::testing::TestWithParam<FileCase>
{
};

TEST_P(BookFiles, OnlyTheProgramsOwnFormCounts)
{
    // These cases have no names of their own, so the path is printed to tell which one failed.
    EXPECT_EQ(AddressBookList::IsBookFile(GetParam().file), GetParam().isBook) << GetParam().file;
}

// A number may be absent or have up to nine digits without a leading zero; ten digits are refused
// even where the value would fit an int32_t.
INSTANTIATE_TEST_SUITE_P(Cases, BookFiles,
                         ::testing::Values(FileCase{"/contacts/addressbook.xml", true},
                                           FileCase{"/contacts/addressbook7.xml", true},
                                           FileCase{"/contacts/addressbook123456789.xml", true},
                                           FileCase{"/contacts/addressbook1234567890.xml", false},
                                           FileCase{"/contacts/addressbook07.xml", false},
                                           FileCase{"/contacts/addressbook1a.xml", false},
                                           FileCase{"/contacts/addressbook.ini", false},
                                           FileCase{"/vorlan_config.ini", false},
                                           FileCase{"/contacts/../vorlan_config.xml", false},
                                           FileCase{"contacts/addressbook.xml", false}, FileCase{"", false}));

} // namespace
