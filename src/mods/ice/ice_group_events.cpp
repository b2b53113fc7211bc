// Ice: what the group protocol's events mean for the pending members, and the publication of the
// LAN list to the group.
#include "base/debug/debug.h"
#include "base/net_message/member_directory.h"
#include "mods/gcp/gcp_events.h"
#include "mods/ice/ice.h"
#include "mods/ice/ice_address.h"
#include "mods/network/network.h"

namespace
{
// Turns group protocol events into changes of two shared states: pending_, the peers whose
// addresses are being checked, and currentTypes_, the members found on the own LAN. Join events
// look a peer up by candidate list id and member id, then update or add it; reject, leave and
// abort events drop peers again. OnJoinConfirm sets the earliest time for publishing, and
// PublishConnectionTypes hands currentTypes_ to publisher_ after that time if it differs from
// publishedTypes_ or a retry is due.
constexpr int32_t kJoinConfirmDelayMs = 2000;
constexpr int32_t kCompleteListDelayMs = 1250;
constexpr int32_t kCompleteListDelayPerRecordMs = 750;

// The own member id in the group's member table; 0 while not in a group.
uint32_t OwnMemberId()
{
    MemberDirectory* members = MemberDirectory::Get();
    return members ? members->GetOwnId() : 0;
}
} // namespace

void Ice::SetMemberCandidates(uint32_t memberId, const IceCandidateList& list)
{
    if (MemberDirectory* members = MemberDirectory::Get())
        members->SetCandidateList(memberId, list);
}

void Ice::OnJoinRequest(RefPtr<Event> event)
{
    const GcpJoinRequestEvent& request = *static_cast<GcpJoinRequestEvent*>(event.Get());
    // The cap keeps the index within MaxEntries whatever count the event carries; zero or a
    // negative count skips the loop.
    int32_t count = request.count < GcpEventLimits::MaxEntries ? request.count : GcpEventLimits::MaxEntries;
    for (int32_t i = 0; i < count; ++i)
    {
        ExpectJoinId(request.joinIds[i]); // the invitee's answer names it
        // Only an invitation made by a SIP call names the contact of an address request.
        if (request.contactIds[i] < 0)
        {
            continue;
        }
        for (IcePendingMember& member : pending_.GetMembers())
        {
            if (member.GetSipContactId() == request.contactIds[i])
            {
                member.SetJoinId(request.joinIds[i]);
                break;
            }
        }
    }
}

// Offers the own candidates to one address under the given join id. Nothing is sent, and the
// caller is not told, when there is no sender, the address is not sendable or MaySendTo refuses
// it.
void Ice::SendAnswer(uint32_t joinId, const sockaddr_in& to)
{
    if (sender_ == nullptr || !IsSendableAddress(to) || !MaySendTo(to, "answer"))
    {
        return;
    }
    IceAnswerMessage* answer = new IceAnswerMessage();
    answer->joinId = joinId;
    answer->candidates = IceMyCandidateList::GetInstance().GetCopy();
    answer->memberId = 0;
    answer->AddAddress(to);
    sender_->SendNetMessage(RefPtr<NetMessage>(answer));
}

void Ice::StartChecks()
{
    mode_ = ModeChecking;
    checkTimer_.Start(CheckTickMs);
}

// Handles the inviter first, then the members behind the group's candidate lists. A new peer gets
// an answer and a first Tick at once, while a known peer is only updated, so a repeated indication
// adds no second entry for it.
void Ice::OnJoinIndication(RefPtr<Event> event)
{
    const GcpJoinIndicationEvent& indication = *static_cast<GcpJoinIndicationEvent*>(event.Get());
    if (!indication.CanBeAnswered())
    {
        return;
    }
    ExpectJoinId(indication.joinId);
    const IceCandidateList& inviterList = indication.inviter.GetCandidateList();
    const sockaddr_in& source = indication.inviterAddress;
    IcePendingMember* inviter = pending_.FindPeer(inviterList.GetListId(), indication.inviter.GetId());
    if (inviter != nullptr)
    {
        inviter->SetMemberId(indication.inviter.GetId());
        inviter->SetJoinId(indication.joinId);
        // The checks start over only if AddPeerReflexive returns true; otherwise they go on from
        // where they are.
        if (inviter->AddPeerReflexive(source))
        {
            inviter->Restart();
        }
    }
    else
    {
        inviter = pending_.AddMember(indication.inviter.GetId(), inviterList);
        inviter->SetJoinId(indication.joinId);
        // The source address is added before Tick, so the first pass can already take it into
        // account.
        inviter->AddPeerReflexive(source);
        SendAnswer(indication.joinId, source);
        inviter->Tick();
    }
    const std::vector<IceCandidateList>& lists = indication.candidateGroupList.GetLists();
    for (size_t i = 0; i < lists.size() && i < static_cast<size_t>(GcpEventLimits::MaxEntries); ++i)
    {
        // There may be fewer ids than lists: with three lists and a memberIdCount of 2, the third
        // peer gets id 0, meaning not known yet.
        uint32_t memberId = static_cast<int32_t>(i) < indication.memberIdCount ? indication.memberIds[i] : 0;
        IcePendingMember* member = pending_.FindPeer(lists[i].GetListId(), memberId);
        if (member != nullptr)
        {
            member->SetMemberId(memberId);
            continue;
        }
        member = pending_.AddMember(memberId, lists[i]);
        member->SetJoinId(indication.joinId);
        if (lists[i].GetCount() > 0)
        {
            SendAnswer(indication.joinId, lists[i].GetCandidate(0).GetAddress());
        }
        member->Tick();
    }
    StartChecks();
}

void Ice::OnJoinResponse(RefPtr<Event>)
{
    // Lets the next connection addition take in the group's candidate lists once more.
    groupListsTaken_ = false;
    pending_.RestartAll();
}

void Ice::OnJoinReject(RefPtr<Event> event)
{
    const GcpJoinRejectEvent& reject = *static_cast<GcpJoinRejectEvent*>(event.Get());
    // With this reason the peer stays pending and its checks carry on.
    if (reject.reasonCode == GcpReason::InviteSoon)
    {
        return;
    }
    pending_.RemoveFirstByJoinId(reject.joinId);
}

void Ice::MarkMember(IcePendingMember& member, uint32_t memberId)
{
    member.SetMemberId(memberId);
    member.SetIsMember(true);
    member.StoreInMemberTable();
    // Looks at the connection type known at this moment; a peer not yet found to be on the LAN is
    // not added here.
    if (member.GetConnectionType() == IceConnectionType::SameLan)
    {
        currentTypes_.Add(memberId, IceConnectionType::SameLan);
    }
}

void Ice::OnJoinNotification(RefPtr<Event> event)
{
    const GcpJoinNotificationEvent& notification = *static_cast<GcpJoinNotificationEvent*>(event.Get());
    const UserInfo& joiner = notification.member;
    IcePendingMember* member = pending_.FindPeer(joiner.GetCandidateList().GetListId(), joiner.GetId());
    if (member != nullptr)
    {
        member->SetMemberId(joiner.GetId());
        member->SetIsMember(true);
        member->StoreInMemberTable();
        member->Restart();
    }
    else
    {
        // The joiner is prepared and ticked as a local object and then appended. From there on
        // member must be the pointer Append returns, because created ends with this block.
        IcePendingMember created(*this, notification.joinId);
        created.SetMemberId(joiner.GetId());
        created.SetIsMember(true);
        created.SetCandidates(joiner.GetCandidateList());
        created.BuildPairs();
        created.Tick();
        member = pending_.Append(created);
    }
    if (member->GetConnectionType() == IceConnectionType::SameLan)
    {
        currentTypes_.Add(joiner.GetId(), IceConnectionType::SameLan);
    }
}

void Ice::OnJoinConfirm(RefPtr<Event> event)
{
    const GcpJoinConfirmEvent& confirm = *static_cast<GcpJoinConfirmEvent*>(event.Get());
    // Without an own member id the confirm is ignored and the publishing deadline stays as it was.
    if (OwnMemberId() == 0)
    {
        return;
    }
    uint32_t now = GetTimeMs();
    publishDeadlineMs_ = now + kJoinConfirmDelayMs;
    republish_ = false;
    int32_t count = confirm.count < GcpEventLimits::MaxEntries ? confirm.count : GcpEventLimits::MaxEntries;
    if (count <= 0)
    {
        return;
    }
    if (confirm.ownJoinFlag)
    {
        // The wait grows with the size of the group: 4 records give 1250 + 750 * 4 = 4250 ms, in
        // place of the 2000 ms set above.
        publishDeadlineMs_ =
            now + kCompleteListDelayMs + kCompleteListDelayPerRecordMs * static_cast<uint32_t>(count);
        // The last record is left out: with a count of 4, records 0 to 2 are marked, and with a
        // count of 1 none is.
        for (int32_t i = 0; i < count - 1; ++i)
        {
            const UserInfo& record = confirm.records[i];
            IcePendingMember* member =
                pending_.FindPeer(record.GetCandidateList().GetListId(), record.GetId());
            if (member != nullptr)
            {
                MarkMember(*member, record.GetId());
            }
        }
        return;
    }
    // One record is marked here: the second if the group was just created, otherwise the first. A
    // created group with a single record has no index 1 and ends at the check below.
    int32_t index = confirm.groupCreatedFlag ? 1 : 0;
    if (index >= count)
    {
        return;
    }
    const UserInfo& record = confirm.records[index];
    IcePendingMember* member = pending_.FindPeer(record.GetCandidateList().GetListId(), record.GetId());
    if (member != nullptr)
    {
        MarkMember(*member, record.GetId());
    }
}

void Ice::OnJoinDisconnect(RefPtr<Event> event)
{
    const GcpJoinDisconnectEvent& disconnect = *static_cast<GcpJoinDisconnectEvent*>(event.Get());
    int32_t count = disconnect.joinIdCount < GcpEventLimits::MaxEntries ? disconnect.joinIdCount
                                                                        : GcpEventLimits::MaxEntries;
    for (int32_t i = 0; i < count; ++i)
    {
        // One join id can belong to several peers, since OnJoinIndication gives the inviter and
        // the new listed members the same one; all of them go.
        pending_.RemoveAllByJoinId(disconnect.joinIds[i]);
    }
}

void Ice::OnJoinRefuse(RefPtr<Event> event)
{
    pending_.RemoveFirstByJoinId(static_cast<GcpJoinRefuseEvent*>(event.Get())->joinId);
}

void Ice::OnJoinAbort(RefPtr<Event>)
{
    pending_.Clear();
}

void Ice::OnConnectionAddition(RefPtr<Event> event)
{
    const GcpConnectionAdditionEvent& addition = *static_cast<GcpConnectionAdditionEvent*>(event.Get());
    const UserInfo& record = addition.member;
    IcePendingMember* member = pending_.FindPeer(record.GetCandidateList().GetListId(), record.GetId());
    if (member != nullptr)
    {
        member->Restart();
        member->SetMemberId(record.GetId());
    }
    else
    {
        member = pending_.AddMember(record.GetId(), record.GetCandidateList());
    }
    member->AddPeerReflexive(addition.seenAddress);
    // The group's lists are taken from one addition only, until OnJoinResponse clears the flag;
    // later additions affect just their own member.
    if (groupListsTaken_)
    {
        return;
    }
    const std::vector<IceCandidateList>& lists = addition.candidateGroupList.GetLists();
    for (size_t i = 0; i < lists.size() && i < static_cast<size_t>(GcpEventLimits::MaxEntries); ++i)
    {
        uint32_t memberId = static_cast<int32_t>(i) < addition.memberIdCount ? addition.memberIds[i] : 0;
        if (pending_.FindPeer(lists[i].GetListId(), memberId) != nullptr)
        {
            continue;
        }
        pending_.AddMember(memberId, lists[i]);
    }
    groupListsTaken_ = true;
}

void Ice::OnLeaveConfirm(RefPtr<Event>)
{
    pending_.Clear();
    // Release is called only if a list went out before. Clearing hasPublished_ afterwards makes
    // the next publication count as a first one.
    if (publisher_ && hasPublished_)
    {
        publisher_->Release();
    }
    hasPublished_ = false;
    currentTypes_.Clear();
    publishedTypes_.Clear();
}

void Ice::OnLeaveNotification(RefPtr<Event> event)
{
    uint32_t memberId = static_cast<GcpLeaveNotificationEvent*>(event.Get())->memberId;
    // Pending peers with an unknown id hold 0, so removing by 0 could drop an unrelated peer.
    if (memberId == 0)
    {
        return;
    }
    // Removing the id from both lists keeps equal lists equal, so a departure alone does not cause
    // a new publication.
    currentTypes_.Remove(memberId);
    publishedTypes_.Remove(memberId);
    pending_.RemoveFirstByMemberId(memberId);
}

// ---- publishing the LAN list ----

void Ice::SetConnectionTypePublisher(std::shared_ptr<IceConnectionTypePublisher> publisher)
{
    publisher_ = std::move(publisher);
}

void Ice::PublishConnectionTypes()
{
    uint32_t now = GetTimeMs();
    // The signed difference stays right when the clock wraps: a deadline of 5 seen at 0xFFFFFFFB
    // gives -10, which is still in the future.
    if (TimeDiffMs(now, publishDeadlineMs_) < 0)
    {
        return;
    }
    // The deadline moves before the checks below, so a pass that publishes nothing also waits a
    // full interval.
    publishDeadlineMs_ = now + PublishIntervalMs;
    uint32_t ownId = OwnMemberId();
    if (ownId == 0)
    {
        return;
    }
    if (currentTypes_ == publishedTypes_ && !republish_)
    {
        return;
    }
    republish_ = false;
    // An empty list is worth sending only when it replaces one published earlier.
    if (currentTypes_.GetCount() == 0 && !hasPublished_)
    {
        return;
    }
    if (publisher_)
    {
        bool first = !hasPublished_;
        if (!publisher_->Publish(ownId, currentTypes_, first))
        {
            // publishedTypes_ is overwritten below even after a failure, so the lists will compare
            // equal; this flag is what makes a later pass try again.
            republish_ = true;
        }
    }
    hasPublished_ = true;
    publishedTypes_ = currentTypes_;
}
