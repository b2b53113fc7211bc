// IceCandidatePair and IceConnectionsList: candidate pairs and their connectivity checks.
#pragma once

#include <cstdint>
#include <vector>

#include "member/ice_candidate.h"
#include "mods/ice/stun_message.h"

class IceEnvironment;

namespace IcePairState
{
constexpr int32_t Waiting = 1;
constexpr int32_t InProgress = 2;
constexpr int32_t Succeeded = 3;
constexpr int32_t Failed = 4;
} // namespace IcePairState

// One own candidate and one peer candidate, tested with STUN binding requests.
class IceCandidatePair
{
public:
    // Waits before the next transmission, indexed by the transmission count; the seventh
    // count fails the pair. A new pair sends at about 0, 200, 600, 1400, 3000 and 6200 ms
    // and fails at about 7800 ms.
    static constexpr int32_t kRetransmitWaitMs[7] = {200, 200, 400, 800, 1600, 3200, 1600};
    static constexpr int32_t kMaxTransmissions = 7;

    IceCandidatePair(const IceCandidate& local, const IceCandidate& remote, uint32_t nowMs);
    virtual ~IceCandidatePair() = default;

    // 2^32 x min(L, R) + 4 x max(L, R) + (L > R ? 1 : 0).
    static uint64_t ComputePriority(uint32_t local, uint32_t remote);

    // One step of the check state machine; returns the state after it.
    int32_t Tick(uint32_t username, IceEnvironment& environment);
    // Builds, remembers and sends one binding request with the username as USERNAME.
    void SendCheck(uint32_t username, IceEnvironment& environment);
    // A failed pair starts a new series; one in progress restarts its count.
    void Restart(uint32_t nowMs);

    const IceCandidate& GetLocal() const { return local_; }
    const IceCandidate& GetRemote() const { return remote_; }
    uint64_t GetPriority() const { return priority_; }
    int32_t GetState() const { return state_; }
    void SetState(int32_t state) { state_ = state; }
    const StunResponseId& GetTransactionId() const { return transactionId_; }
    uint32_t GetSendTimeMs() const { return sendTimeMs_; }
    int32_t GetTransmissions() const { return transmissions_; }
    void SetTransmissions(int32_t transmissions) { transmissions_ = transmissions; }

private:
    IceCandidate local_;
    IceCandidate remote_;
    uint64_t priority_;
    int32_t state_ = IcePairState::Waiting;
    StunResponseId transactionId_{};
    uint32_t sendTimeMs_;
    int32_t transmissions_ = 0;
};

// The pairs of one pending member, highest priority first.
class IceConnectionsList
{
public:
    virtual ~IceConnectionsList() = default;

    // Inserts a copy before the first pair of strictly lower priority, or at the end.
    void InsertByPriority(const IceCandidatePair& pair);
    // Keeps only the first pair per peer candidate (by id text).
    void RemoveRedundant();
    // Ticks every pair; 4 when every pair failed or there is none, else the state of the
    // last pair that has not failed.
    int32_t TickAll(uint32_t username, IceEnvironment& environment);
    void RestartAll(uint32_t nowMs);
    // The first pair whose last check carried this transaction id, or -1.
    int FindByTransactionId(const StunResponseId& id) const;

    std::vector<IceCandidatePair>& GetPairs() { return pairs_; }
    const std::vector<IceCandidatePair>& GetPairs() const { return pairs_; }
    int GetCount() const { return static_cast<int>(pairs_.size()); }
    void Clear() { pairs_.clear(); }

private:
    std::vector<IceCandidatePair> pairs_;
};
