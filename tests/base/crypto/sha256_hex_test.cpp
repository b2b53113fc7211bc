// Guards the digest text that nodes print and tests compare: the known SHA-256 answers,
// lower-case, two digits a byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/crypto/sha256_hex.h"

namespace
{

TEST(Sha256Hex, GivesTheKnownDigests)
{
    const struct
    {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sha256Hex(c.input), c.digest) << c.input;
    const std::vector<uint8_t> bytes = {'a', 'b', 'c'};
    EXPECT_EQ(Sha256Hex(bytes), cases[1].digest);
}

} // namespace
