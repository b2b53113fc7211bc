// IceCandidatePair and IceConnectionsList: the check state machine and the ordered pair list.
#include "mods/ice/ice_candidate_pair.h"

#include "base/timer/timer_clock.h"
#include "mods/ice/ice_environment.h"

constexpr int32_t IceCandidatePair::kRetransmitWaitMs[7];

IceCandidatePair::IceCandidatePair(const IceCandidate& local, const IceCandidate& remote, uint32_t nowMs)
    : local_(local), remote_(remote), priority_(ComputePriority(local.GetPriority(), remote.GetPriority())),
      sendTimeMs_(nowMs)
{
}

uint64_t IceCandidatePair::ComputePriority(uint32_t local, uint32_t remote)
{
    uint64_t low = local < remote ? local : remote;
    uint64_t high = local < remote ? remote : local;
    return (low << 32) + 4 * high + (local > remote ? 1 : 0);
}

int32_t IceCandidatePair::Tick(uint32_t username, IceEnvironment& environment)
{
    if (state_ == IcePairState::Succeeded || state_ == IcePairState::Failed)
        return state_;
    uint32_t now = environment.NowMs();
    if (state_ == IcePairState::InProgress)
    {
        if (TimeDiffMs(now, sendTimeMs_) < kRetransmitWaitMs[transmissions_])
            return state_;
        if (transmissions_ + 1 >= kMaxTransmissions)
        {
            transmissions_ = kMaxTransmissions;
            state_ = IcePairState::Failed;
            return state_;
        }
    }
    const IceCheckPermit permit = environment.PermitCheck(remote_.GetAddress());
    if (permit == IceCheckPermit::Later)
        return state_; // still due: the next pass sends it
    state_ = IcePairState::InProgress;
    ++transmissions_;
    sendTimeMs_ = now;
    if (permit == IceCheckPermit::Withhold)
    {
        transactionId_ = StunResponseId{}; // nothing went out: no answer can match
        return state_;
    }
    SendCheck(username, environment);
    environment.PauseAfterCheck();
    return state_;
}

// A check: a Binding Request with CHANGE-REQUEST (no flags) and a four-byte USERNAME, the
// peer's list id least significant byte first; 36 bytes on the wire.
void IceCandidatePair::SendCheck(uint32_t username, IceEnvironment& environment)
{
    const uint8_t name[4] = {static_cast<uint8_t>(username), static_cast<uint8_t>(username >> 8),
                             static_cast<uint8_t>(username >> 16), static_cast<uint8_t>(username >> 24)};
    StunMessage request;
    StunBuildBindingRequest(request, name, sizeof(name), false, false);
    uint8_t buffer[kStunEncodeBufferSize];
    size_t length = StunEncodeMessage(request, buffer, sizeof(buffer));
    transactionId_ = request.GetResponseId();
    if (length > 0)
        environment.SendStunDatagram(buffer, length, remote_.GetAddress());
}

void IceCandidatePair::Restart(uint32_t nowMs)
{
    if (state_ == IcePairState::Failed)
    {
        state_ = IcePairState::InProgress;
        transmissions_ = 0;
        sendTimeMs_ = nowMs;
    }
    else if (state_ == IcePairState::InProgress)
    {
        transmissions_ = 0;
    }
}

void IceConnectionsList::InsertByPriority(const IceCandidatePair& pair)
{
    for (size_t i = 0; i < pairs_.size(); ++i)
    {
        if (pairs_[i].GetPriority() < pair.GetPriority())
        {
            pairs_.insert(pairs_.begin() + static_cast<std::ptrdiff_t>(i), pair);
            return;
        }
    }
    pairs_.push_back(pair);
}

void IceConnectionsList::RemoveRedundant()
{
    for (size_t i = pairs_.size(); i-- > 1;)
    {
        for (size_t j = 0; j < i; ++j)
        {
            if (pairs_[j].GetRemote().GetIdText() == pairs_[i].GetRemote().GetIdText())
            {
                pairs_.erase(pairs_.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
}

int32_t IceConnectionsList::TickAll(uint32_t username, IceEnvironment& environment)
{
    int32_t result = IcePairState::Failed;
    for (IceCandidatePair& pair : pairs_)
    {
        int32_t state = pair.Tick(username, environment);
        if (state != IcePairState::Failed)
            result = state;
    }
    return result;
}

void IceConnectionsList::RestartAll(uint32_t nowMs)
{
    for (IceCandidatePair& pair : pairs_)
        pair.Restart(nowMs);
}

int IceConnectionsList::FindByTransactionId(const StunResponseId& id) const
{
    static const StunResponseId kNeverSent{};
    if (id == kNeverSent)
        return -1; // pairs that never sent a check hold this id
    for (size_t i = 0; i < pairs_.size(); ++i)
    {
        if (pairs_[i].GetTransactionId() == id)
            return static_cast<int>(i);
    }
    return -1;
}
