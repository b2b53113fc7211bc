// Guards the members behind the GetInstance accessors: an accessor hands out the one live member's
// object and nothing else; none, or a second one, ends the process with a line naming the class;
// a member's object is unreachable while it is being taken down.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/debug/context_member.h"

namespace
{

// What Probe objects saw of their own accessor while they were destroyed.
std::vector<const void*>& SeenAtDestruction()
{
    static std::vector<const void*> seen;
    return seen;
}

class Probe
{
public:
    explicit Probe(int value = 0) : value_(value) {}
    ~Probe() { SeenAtDestruction().push_back(ContextMember<Probe>::Find()); }
    int Value() const { return value_; }

private:
    int value_;
};

class OtherProbe
{
};

TEST(ContextMember, TheAccessorHandsOutTheLiveMembersObjectOnly)
{
    EXPECT_EQ(ContextMember<Probe>::Find(), nullptr);
    {
        ContextMember<Probe> member(7);
        EXPECT_EQ(ContextMember<Probe>::Require(), &member.Get());
        EXPECT_EQ(ContextMember<Probe>::Find(), &member.Get());
        EXPECT_EQ(ContextMember<Probe>::Require()->Value(), 7);
        // Another class has a slot of its own.
        EXPECT_EQ(ContextMember<OtherProbe>::Find(), nullptr);
        // An object made outside a member is not handed out.
        Probe loose(3);
        EXPECT_EQ(ContextMember<Probe>::Require()->Value(), 7);
    }
    EXPECT_EQ(ContextMember<Probe>::Find(), nullptr);
    // A member made later is handed out in its turn.
    ContextMember<Probe> later(9);
    EXPECT_EQ(ContextMember<Probe>::Require()->Value(), 9);
}

TEST(ContextMember, AnObjectBeingTakenDownIsNoLongerHandedOut)
{
    SeenAtDestruction().clear();
    {
        ContextMember<Probe> member;
    }
    ASSERT_EQ(SeenAtDestruction().size(), 1u);
    EXPECT_EQ(SeenAtDestruction()[0], nullptr);
}

TEST(ContextMemberDeathTest, AMissingOrSecondMemberEndsTheProcessNamingTheClass)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case
    {
        const char* what;
        void (*run)();
        const char* line;
    };
    const Case cases[] = {
        {"none made", [] { ContextMember<Probe>::Require(); }, "no .*Probe: its owner has not made it"},
        {"ended",
         []
         {
             {
                 ContextMember<Probe> gone;
             }
             ContextMember<Probe>::Require();
         },
         "no .*Probe: its owner has not made it or has ended it"},
        {"a second one",
         []
         {
             ContextMember<Probe> first;
             ContextMember<Probe> second;
         },
         "a second .*Probe while one exists"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_DEATH(c.run(), c.line);
    }
}

} // namespace
