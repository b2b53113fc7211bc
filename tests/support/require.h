// SKIP_WITHOUT: skips a test whose real peer, namespace or tool is missing here, and fails it in CI.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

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
