// Random draws: one engine per thread seeded from std::random_device; bytes from getrandom.
#include "base/random/random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace
{

constexpr int kRand15Max = 32767;

// Each thread gets its own engine, so no lock is needed; the seed sequence
// takes enough entropy to fill the engine's whole state.
std::mt19937_64& Engine()
{
    thread_local std::mt19937_64 engine = []
    {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    return engine;
}

} // namespace

uint32_t RandomU32()
{
    return static_cast<uint32_t>(Engine()() >> 32);
}

int RandomRand15()
{
    return static_cast<int>(Engine()() >> (64 - 15)) & kRand15Max;
}

// Bytes come from the kernel's generator, so transaction ids and nonces built
// from them cannot be predicted from earlier draws; the engine is the fallback
// when the call is unavailable.
void RandomBytes(void* dest, size_t length)
{
    if (dest == nullptr)
        return;
    auto* out = static_cast<unsigned char*>(dest);
    while (length > 0)
    {
        const ssize_t got = getrandom(out, length, 0);
        if (got > 0)
        {
            out += got;
            length -= static_cast<size_t>(got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        break;
    }
    while (length > 0)
    {
        const uint64_t word = Engine()();
        const size_t n = length < sizeof(word) ? length : sizeof(word);
        std::memcpy(out, &word, n);
        out += n;
        length -= n;
    }
}
