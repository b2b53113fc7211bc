// Guards RefPtr counting: copies share one count, self-assignment changes nothing, the
// object is deleted exactly once, and counts stay right when many threads copy at once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/event/ref_ptr.h"

namespace
{

class Counted
{
public:
    explicit Counted(std::atomic<int>* deletions) : deletions_(deletions) {}
    virtual ~Counted() { deletions_->fetch_add(1); }

private:
    std::atomic<int>* deletions_;
};

class DerivedCounted : public Counted
{
public:
    DerivedCounted(std::atomic<int>* deletions, std::atomic<int>* derivedDeletions)
        : Counted(deletions), derivedDeletions_(derivedDeletions)
    {
    }
    ~DerivedCounted() override { derivedDeletions_->fetch_add(1); }

private:
    std::atomic<int>* derivedDeletions_;
};

TEST(RefPtrTest, EmptyHandles)
{
    RefPtr<Counted> empty;
    RefPtr<Counted> fromNull(nullptr);
    RefPtr<Counted> copy(empty);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(fromNull.IsEmpty());
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(copy.Get(), nullptr);
    EXPECT_EQ(copy.GetCount(), 0);
    copy = empty;
    copy.Release();
    EXPECT_TRUE(copy.IsEmpty());
}

TEST(RefPtrTest, CopiesShareOneCountAndTheLastReleaseDeletesOnce)
{
    std::atomic<int> deletions{0};
    RefPtr<Counted> first(new Counted(&deletions));
    EXPECT_EQ(first.GetCount(), 1);
    {
        RefPtr<Counted> second(first);
        RefPtr<Counted> third;
        third = second;
        EXPECT_EQ(first.GetCount(), 3);
        EXPECT_EQ(third.Get(), first.Get());
    }
    EXPECT_EQ(first.GetCount(), 1);
    EXPECT_EQ(deletions.load(), 0);
    first.Release();
    EXPECT_TRUE(first.IsEmpty());
    EXPECT_EQ(deletions.load(), 1);
    first.Release();
    EXPECT_EQ(deletions.load(), 1);
}

TEST(RefPtrTest, AssigningTheSameObjectChangesNoCount)
{
    std::atomic<int> deletions{0};
    RefPtr<Counted> first(new Counted(&deletions));
    RefPtr<Counted> second(first);
    RefPtr<Counted>& alias = first;
    first = alias;
    EXPECT_EQ(first.GetCount(), 2);
    first = second;
    EXPECT_EQ(first.GetCount(), 2);
    second = std::move(first); // two references to one object become one
    EXPECT_EQ(second.GetCount(), 1);
    EXPECT_TRUE(first.IsEmpty());
    EXPECT_EQ(deletions.load(), 0);
}

TEST(RefPtrTest, AssignmentReleasesTheOldObject)
{
    std::atomic<int> deletions{0};
    RefPtr<Counted> first(new Counted(&deletions));
    RefPtr<Counted> second(new Counted(&deletions));
    Counted* secondObject = second.Get();
    first = second;
    EXPECT_EQ(deletions.load(), 1);
    EXPECT_EQ(first.Get(), secondObject);
    EXPECT_EQ(second.GetCount(), 2);
    first = RefPtr<Counted>();
    EXPECT_EQ(second.GetCount(), 1);
}

TEST(RefPtrTest, DeletesThroughTheVirtualDestructor)
{
    std::atomic<int> deletions{0};
    std::atomic<int> derivedDeletions{0};
    {
        RefPtr<Counted> handle(new DerivedCounted(&deletions, &derivedDeletions));
    }
    EXPECT_EQ(deletions.load(), 1);
    EXPECT_EQ(derivedDeletions.load(), 1);
}

TEST(RefPtrTest, CountsStayRightWhenThreadsCopyAndReleaseAtOnce)
{
    std::atomic<int> deletions{0};
    RefPtr<Counted> shared(new Counted(&deletions));
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
    {
        threads.emplace_back(
            [&]
            {
                while (!go.load())
                {
                    std::this_thread::yield();
                }
                std::vector<RefPtr<Counted>> held;
                for (int i = 0; i < kRounds; i++)
                {
                    RefPtr<Counted> copy(shared);
                    held.push_back(copy);
                    if (held.size() > 16)
                    {
                        held.clear();
                    }
                }
            });
    }
    go.store(true);
    for (auto& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(shared.GetCount(), 1);
    EXPECT_EQ(deletions.load(), 0);
    shared.Release();
    EXPECT_EQ(deletions.load(), 1);
}

TEST(RefPtrTest, LastReleaseInAnotherThreadDeletesOnce)
{
    std::atomic<int> deletions{0};
    for (int round = 0; round < 200; round++)
    {
        RefPtr<Counted> a(new Counted(&deletions));
        RefPtr<Counted> b(a);
        std::thread other([handle = std::move(b)]() mutable { handle.Release(); });
        a.Release();
        other.join();
    }
    EXPECT_EQ(deletions.load(), 200);
}

} // namespace
