// MakeRandomDigits: decimal digits from the process's seeded random source.
#include "mods/sip/sip_random.h"

#include "base/random/random.h"

std::string MakeRandomDigits(int n)
{
    std::string digits;
    for (int i = 0; i < n; ++i)
    {
        const int r = RandomRand15();
        const int digit = i == 0 ? 1 + r * 8 / 32767 : r * 9 / 32767;
        digits.push_back(static_cast<char>('0' + digit));
    }
    return digits;
}
