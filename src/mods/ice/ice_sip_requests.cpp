// Ice: the address requests of SIP calls: the callee's candidates from SIP and the result for the call.
#include "base/debug/debug.h"
#include "mods/ice/ice.h"
#include "mods/ice/ice_candidate_list_ops.h"

// Takes candidate lists that arrive with SIP events into the connectivity checks and sends an
// endpoint back as an event tagged with the request id. A returned list, cut to its best entries
// first, gets one binding request per candidate straight away. A request for an address works
// through a pending member, looked up by list id or newly made, and leaves the check timer
// running.
void Ice::SendSipRequestIpResult(int32_t requestId, const sockaddr_in* endpoint)
{
    SendEvent(RefPtr<Event>(new IceSipRequestIpResultEvent(requestId, endpoint)));
}

void Ice::OnSipReturnedCandidates(RefPtr<Event> event)
{
    IceCandidateList list = static_cast<SipReturnedCandidatesEvent*>(event.Get())->candidates;
    int received = list.GetCount();
    if (KeepHighestPriority(list, MaxPeerCandidates) > 0)
    {
        DEBUG_INFO("caller's candidate list %08x cut from %d to %d candidates", list.GetListId(), received,
                   static_cast<int>(MaxPeerCandidates));
    }
    for (const IceCandidate& candidate : list.GetCandidates())
    {
        SendBindingRequest(candidate.GetAddress(), list.GetListId());
        PauseAfterCheck();
    }
}

void Ice::OnSipRequestIceIp(RefPtr<Event> event)
{
    const SipRequestIceIpEvent& request = *static_cast<SipRequestIceIpEvent*>(event.Get());
    StartChecks();
    IcePendingMember* member = pending_.FindPeer(request.candidates.GetListId(), 0);
    if (member != nullptr)
    {
        // The member may hold candidates already, so these are merged in, where a new member has
        // its list set whole.
        for (const IceCandidate& candidate : request.candidates.GetCandidates())
        {
            InsertByPriority(*member, candidate);
        }
        member->SetSipRequestId(request.requestId);
        member->BuildPairs();
        member->Tick();
    }
    else
    {
        // Without candidates there is nothing to pair: no member is made and the timer start below
        // is skipped.
        if (request.candidates.GetCount() == 0)
        {
            return;
        }
        IcePendingMember created = IcePendingMember::ForSipRequest(*this, request.requestId);
        created.SetCandidates(request.candidates);
        created.BuildPairs();
        created.Tick();
        pending_.Append(created);
    }
    checkTimer_.Start(CheckTickMs);
}
