// Contents of the files the transfer tests send.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

// size bytes that do not compress, the same for the same seed.
inline std::string RandomContent(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    std::string content(size, '\0');
    for (char& c : content)
        c = static_cast<char>(random());
    return content;
}
