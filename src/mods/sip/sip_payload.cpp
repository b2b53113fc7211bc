// SipPayload: the serialized candidates of a call, their letter encoding and the size limits.
#include "mods/sip/sip_payload.h"

void SipPayload::Serialize()
{
    SerializeU32(version_);
    StartDynamic();
    SerializeObject(candidates_);
    EndDynamic();
}

std::string EncodePayloadLetters(const uint8_t* bytes, size_t count)
{
    std::string letters;
    letters.reserve(count * 2);
    for (size_t i = 0; i < count; ++i)
    {
        letters.push_back(static_cast<char>('A' + (bytes[i] >> 4)));
        letters.push_back(static_cast<char>('A' + (bytes[i] & 15)));
    }
    return letters;
}

bool DecodePayloadLetters(const char* text, size_t length, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    const size_t count = length / 2;
    if (count > kSipPayloadDecodeBytes)
        return false;
    bytes.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t high = static_cast<uint8_t>((static_cast<uint8_t>(text[2 * i]) - 1) & 15);
        const uint8_t low = static_cast<uint8_t>((static_cast<uint8_t>(text[2 * i + 1]) - 1) & 15);
        bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return true;
}

std::string BuildPayloadBody(const IceCandidateList& candidates, int32_t capacityBytes, int* droppedCount)
{
    SipPayload payload;
    payload.SetCandidates(candidates);
    std::vector<uint8_t> buffer(capacityBytes > 0 ? static_cast<size_t>(capacityBytes) : 0);
    int dropped = 0;
    for (;;)
    {
        const uint8_t* end = payload.WriteTo(buffer.data(), capacityBytes);
        if (end != nullptr)
        {
            if (droppedCount)
                *droppedCount = dropped;
            return EncodePayloadLetters(buffer.data(), static_cast<size_t>(end - buffer.data()));
        }
        std::vector<IceCandidate>& list = payload.EditCandidates().GetCandidates();
        if (list.empty())
            break;
        list.pop_back();
        ++dropped;
    }
    if (droppedCount)
        *droppedCount = dropped;
    return std::string();
}

bool ReadPayloadBody(const char* text, size_t length, SipPayload& payload, std::string& why)
{
    std::vector<uint8_t> bytes;
    if (!DecodePayloadLetters(text, length, bytes))
    {
        why = "body of " + std::to_string(length) + " letters is longer than " +
              std::to_string(2 * kSipPayloadDecodeBytes);
        return false;
    }
    if (bytes.empty())
    {
        why = "empty body";
        return false;
    }
    if (payload.ReadFrom(bytes.data(), static_cast<int32_t>(bytes.size()), false) == nullptr)
    {
        why = std::string("payload unreadable: ") +
              (payload.GetErrorText() ? payload.GetErrorText() : "malformed");
        return false;
    }
    if (payload.GetVersion() > SipPayload::kVersion)
    {
        why = "payload version " + std::to_string(payload.GetVersion()) + " is newer than " +
              std::to_string(SipPayload::kVersion);
        return false;
    }
    return true;
}
