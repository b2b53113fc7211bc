// NamespaceTest: tests of a binary that moves itself into a network namespace of its own before any
// test runs, and skip (or fail where every test is required) where the machine does not allow it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/require.h"

namespace test_netns
{
// Whether the process entered its own network namespace, and why not.
struct OwnNamespace
{
    bool entered = false;
    std::string why;
};

inline OwnNamespace& ProcessNamespace()
{
    static OwnNamespace state;
    return state;
}

// A test that needs the process's own namespace: SKIP_WITHOUT the reason when it was not made.
class NamespaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!ProcessNamespace().entered)
            SKIP_WITHOUT(ProcessNamespace().why);
    }
};

// Makes the namespace with enter (false with the reason where it cannot), for a main that does more
// around its tests than RunTestsInOwnNamespace. Call before any thread exists.
inline void EnterOwnNamespace(bool (*enter)(std::string& why))
{
    OwnNamespace& own = ProcessNamespace();
    own.entered = enter(own.why);
}

// The test binary's main: enter makes the namespace (false with the reason where it cannot) before
// any thread exists, so that every thread and node started later lives in it; then every test runs.
//   int main(int argc, char** argv) { return test_netns::RunTestsInOwnNamespace(argc, argv, Enter); }
inline int RunTestsInOwnNamespace(int argc, char** argv, bool (*enter)(std::string& why))
{
    EnterOwnNamespace(enter);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
} // namespace test_netns
