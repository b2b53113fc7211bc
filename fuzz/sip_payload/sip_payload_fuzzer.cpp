// Fuzzes the reading of call bodies: letter decoding, the payload's version and block, and
// the candidate list inside; whatever is accepted must write back and read the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "mods/sip/sip_payload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    SipPayloadInvite invite;
    std::string why;
    if (!ReadPayloadBody(text, size, invite, why))
    {
        if (why.empty())
            std::abort(); // a refusal always says why
        return 0;
    }
    // An accepted body came from at most 2048 letters.
    if (size / 2 > kSipPayloadDecodeBytes)
        std::abort();

    // Written back (with its kept block tail) it reads to the same candidates.
    std::vector<uint8_t> buffer(4096);
    const uint8_t* end = invite.WriteTo(buffer.data(), static_cast<int32_t>(buffer.size()));
    if (end == nullptr)
        return 0;
    const std::string letters = EncodePayloadLetters(buffer.data(), static_cast<size_t>(end - buffer.data()));
    SipPayloadOk again;
    if (letters.size() <= 2 * kSipPayloadDecodeBytes)
    {
        if (!ReadPayloadBody(letters.data(), letters.size(), again, why))
            std::abort();
        const IceCandidateList first = invite.GetCandidates();
        const IceCandidateList second = again.GetCandidates();
        if (first.GetCount() != second.GetCount() || first.GetListId() != second.GetListId())
            std::abort();
        for (int i = 0; i < first.GetCount(); ++i)
        {
            if (!first.GetCandidate(i).IsEqual(second.GetCandidate(i)))
                std::abort();
        }
    }
    return 0;
}
