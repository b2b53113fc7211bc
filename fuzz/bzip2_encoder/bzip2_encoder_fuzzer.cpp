// Encodes arbitrary bytes with Bzip2Encoder (one encoder for every input, as the file transfer
// reuses it) and checks the round trip through libbz2's decoder. The first byte picks how the
// rest is used: its low two bits repeat the content up to four times (long periodic blocks),
// the next bit asks for the same input again into exactly the room its stream needs (which
// must give the same stream) and into two bytes less (which must be refused). An input the
// encoder does not take must be refused, and a stream must expand to exactly the input.
#include <bzlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/bzip2/bzip2_encoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Bzip2Encoder encoder;
    if (size < 1 || size > Bzip2Encoder::kMaxInput + 64)
        return 0;
    const uint8_t mode = data[0];
    std::vector<uint8_t> content;
    for (int copy = 0; copy <= (mode & 3); ++copy)
        content.insert(content.end(), data + 1, data + size);
    std::vector<uint8_t> stream(content.size() + content.size() / 8 + 1024);
    size_t written = 0;
    const bool encoded =
        encoder.Encode(content.data(), content.size(), stream.data(), stream.size(), written);
    if (content.size() > Bzip2Encoder::kMaxInput)
    {
        if (encoded)
            abort();
        return 0;
    }
    if (!encoded || written < 14 || written > stream.size() || std::memcmp(stream.data(), "BZh1", 4) != 0)
        abort();

    std::vector<char> out(content.size() + 16);
    unsigned int length = static_cast<unsigned int>(out.size());
    if (BZ2_bzBuffToBuffDecompress(out.data(), &length, reinterpret_cast<char*>(stream.data()),
                                   static_cast<unsigned int>(written), 0, 0) != BZ_OK ||
        length != content.size() || (length > 0 && std::memcmp(out.data(), content.data(), length) != 0))
        abort();

    // Exactly the room it needs, and then too little.
    if ((mode & 4) == 0)
        return 0;
    std::vector<uint8_t> exact(written);
    size_t again = 0;
    if (!encoder.Encode(content.data(), content.size(), exact.data(), exact.size(), again) ||
        again != written || std::memcmp(exact.data(), stream.data(), written) != 0)
        abort();
    if (written >= 2 && encoder.Encode(content.data(), content.size(), exact.data(), written - 2, again))
        abort();
    return 0;
}
