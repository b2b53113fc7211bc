// SKIP_WITHOUT: skips a test whose real peer, namespace or tool is missing here, and fails it in CI.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// True where every real-peer test must run (CI sets VORLAN_REQUIRE_ALL=1 through .ci/run).
inline bool RequireAllTests()
{
    const char* value = std::getenv("VORLAN_REQUIRE_ALL");
    return value && std::strcmp(value, "1") == 0;
}

// Use for a missing server, namespace or tool, not for a build option:
//   if (!stund.Start()) SKIP_WITHOUT("stund (Debian package stun-server) is not available");
#define SKIP_WITHOUT(reason)                                                                                 \
    do                                                                                                       \
    {                                                                                                        \
        if (RequireAllTests())                                                                               \
            FAIL() << "required where VORLAN_REQUIRE_ALL=1: " << reason;                                     \
        GTEST_SKIP() << reason;                                                                              \
    } while (0)

// A program a test runs and the Debian package that installs it (scripts/lib.sh lists it).
struct TestTool
{
    const char* program;
    const char* package;
};

// "<program> (Debian package <package>) is not installed" for the first tool that is not an
// executable on PATH, or empty when all are there. For SKIP_WITHOUT.
inline std::string MissingTool(const std::vector<TestTool>& tools)
{
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/usr/bin:/bin";
    for (const TestTool& tool : tools)
    {
        bool found = false;
        for (size_t start = 0; !found && start <= folders.size();)
        {
            const size_t end = std::min(folders.find(':', start), folders.size());
            const std::string folder = folders.substr(start, end - start);
            found = !folder.empty() && ::access((folder + "/" + tool.program).c_str(), X_OK) == 0;
            start = end + 1;
        }
        if (!found)
            return std::string(tool.program) + " (Debian package " + tool.package + ") is not installed";
    }
    return std::string();
}
