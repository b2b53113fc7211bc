// Guards the FiFo under every queue: order, counts and links after pops, and moving a
// list in front of another.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/queue/fifo.h"
#include "base/queue/queue.h"

namespace
{

// The links sit in the element itself, so an element can be in one list at a time. The tests keep
// elements on the stack or in a vector, which works because the list does not delete them.
struct Named : Elem
{
    explicit Named(char n) : name(n) {}
    char name;
};

std::string Names(const FiFo& list)
{
    std::string names;
    for (Elem* e = list.GetFront(); e != nullptr; e = e->next)
    {
        // The cast holds only because these tests put nothing but Named into a list.
        names += static_cast<Named*>(e)->name;
    }
    return names;
}

// The list read back to front through the previous links.
std::string NamesBackwards(const FiFo& list)
{
    std::string names;
    for (Elem* e = list.GetBack(); e != nullptr; e = e->previous)
    {
        // Inserting at the front undoes the backward walk, so an intact list gives the same text
        // as Names and a wrong previous link shows up as a difference.
        names.insert(names.begin(), static_cast<Named*>(e)->name);
    }
    return names;
}

TEST(FiFoTest, PushAndPopKeepOrderLinksAndCount)
{
    Named a('a'), b('b'), c('c');
    FiFo list;
    EXPECT_EQ(list.PopFront(), nullptr);
    list.PushBack(&a);
    list.PushBack(&b);
    list.PushBack(&c);
    EXPECT_EQ(Names(list), "abc");
    EXPECT_EQ(NamesBackwards(list), "abc");
    EXPECT_EQ(list.GetCount(), 3u);

    EXPECT_EQ(list.PopFront(), &a);
    // A popped element must not keep pointers into the list it has left.
    EXPECT_EQ(a.next, nullptr);
    EXPECT_EQ(a.previous, nullptr);
    EXPECT_EQ(NamesBackwards(list), "bc");
    EXPECT_EQ(list.PopFront(), &b);
    EXPECT_EQ(list.PopFront(), &c);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetBack(), nullptr);
    EXPECT_EQ(list.GetCount(), 0u);

    list.PushBack(&b); // reusable after it ran empty
    EXPECT_EQ(Names(list), "b");
    EXPECT_EQ(NamesBackwards(list), "b");
}

struct PrependCase
{
    std::string front;
    std::string back;
    std::string expected;
    uint32_t moved;
};

class FiFoPrependTest : public ::testing::TestWithParam<PrependCase>
{
};

TEST_P(FiFoPrependTest, MovesTheOtherListInFront)
{
    const PrependCase& param = GetParam();
    std::vector<Named> storage;
    // The lists keep raw pointers to the elements, so the vector must not reallocate while it is
    // filled. The reserve covers both lists.
    storage.reserve(param.front.size() + param.back.size());
    FiFo front;
    FiFo back;
    for (char n : param.front)
    {
        storage.emplace_back(n);
        front.PushBack(&storage.back());
    }
    for (char n : param.back)
    {
        storage.emplace_back(n);
        back.PushBack(&storage.back());
    }
    // The argument's elements go before those of the list it is called on. The result is the
    // number moved, 2 for "ab" before "c", and the argument ends up empty.
    EXPECT_EQ(back.Prepend(front), param.moved);
    EXPECT_EQ(Names(back), param.expected);
    EXPECT_EQ(NamesBackwards(back), param.expected);
    EXPECT_EQ(back.GetCount(), param.expected.size());
    EXPECT_TRUE(front.IsEmpty());
    EXPECT_EQ(front.GetCount(), 0u);
    std::string popped;
    while (Elem* e = back.PopFront())
    {
        popped += static_cast<Named*>(e)->name;
    }
    EXPECT_EQ(popped, param.expected);
}

// The empty strings cover each side being empty and both at once, where there is no end element to
// link to.
INSTANTIATE_TEST_SUITE_P(Cases, FiFoPrependTest,
                         ::testing::Values(PrependCase{"ab", "c", "abc", 2}, PrependCase{"", "c", "c", 0},
                                           PrependCase{"ab", "", "ab", 2}, PrependCase{"", "", "", 0},
                                           PrependCase{"a", "bcd", "abcd", 1}));

TEST(FiFoTest, PrependingAListToItselfChangesNothing)
{
    Named a('a'), b('b');
    FiFo list;
    list.PushBack(&a);
    list.PushBack(&b);
    // Joining a list to itself would link b back to a and make a ring, so the call has to move
    // nothing and return 0.
    EXPECT_EQ(list.Prepend(list), 0u);
    EXPECT_EQ(Names(list), "ab");
    EXPECT_EQ(list.GetCount(), 2u);
}

} // namespace
