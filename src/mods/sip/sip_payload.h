// SipPayloadInvite and SipPayloadOk: the candidates an INVITE and its 200 OK carry, and their letter form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/net_message/serializable.h"
#include "member/ice_candidate_list.h"

// The body's content type; a SIP message of any other type is not a call of this system.
constexpr const char* kSipPayloadContentType = "application/VORLAN";

// Wire form (little-endian, no alignment):
//   offset  size  field
//   0       4     version, 2
//   4       4     length of the dynamic block, counting these 4 bytes
//   8       n     IceCandidateList (list id, count, candidates)
//   8 + n   rest  fields a newer sender may add to the block (kept, ignored)
// Nothing follows the block.
class SipPayload : public Serializable
{
public:
    static constexpr int32_t kVersion = 2;

    SipPayload() = default;
    void Serialize() override;

    // A copy of the candidate list.
    IceCandidateList GetCandidates() const { return candidates_; }
    void SetCandidates(const IceCandidateList& list) { candidates_ = list; }
    IceCandidateList& EditCandidates() { return candidates_; }
    int32_t GetVersion() const { return version_; }
    void SetVersion(int32_t value) { version_ = value; }

private:
    int32_t version_ = kVersion;
    IceCandidateList candidates_;
};

// The INVITE's payload: written into at most 1024 bytes.
class SipPayloadInvite : public SipPayload
{
public:
    static constexpr int32_t kCapacityBytes = 1024;
};

// The 200 OK's payload: written into at most 512 bytes.
class SipPayloadOk : public SipPayload
{
public:
    static constexpr int32_t kCapacityBytes = 512;
};

// The most payload bytes a receiver decodes (2048 letters).
constexpr size_t kSipPayloadDecodeBytes = 1024;

// Two letters per byte: 'A' + high four bits, then 'A' + low four bits.
std::string EncodePayloadLetters(const uint8_t* bytes, size_t count);

// The inverse of EncodePayloadLetters: byte i is ((c[2i] - 1) & 15) << 4 | ((c[2i+1] - 1) & 15),
// so A..P and a..p give 0..15; a last single letter is ignored. A text of more than
// 2 * kSipPayloadDecodeBytes letters is refused (false, bytes emptied) before anything is decoded.
bool DecodePayloadLetters(const char* text, size_t length, std::vector<uint8_t>& bytes);

// The body of an outgoing message: payload (of capacity bytes at most) with the given
// candidates, letter-encoded. When the whole list does not fit, candidates are dropped
// from its end (the least preferred) until it does; droppedCount says how many went.
// Empty only when not even an empty list fits.
std::string BuildPayloadBody(const IceCandidateList& candidates, int32_t capacityBytes,
                             int* droppedCount = nullptr);

// Reads a received body: decodes it and reads one payload that must fill the decoded
// bytes exactly and have a version of at most 2. On failure returns false and says why.
bool ReadPayloadBody(const char* text, size_t length, SipPayload& payload, std::string& why);
