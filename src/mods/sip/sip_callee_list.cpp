// SipCalleeList: adding, finding, removing and expiring the outstanding calls.
#include "mods/sip/sip_callee_list.h"

#include "base/timer/timer_clock.h"

SipCallee::SipCallee(const SipAddress& address, int32_t contactId, uint32_t nowMs)
    : address(address), contactId(contactId), creationTimeMs(nowMs)
{
}

SipCallee::SipCallee(const SipCallee& other)
    : address(other.address), contactId(other.contactId), authorisationCount(other.authorisationCount),
      creationTimeMs(other.creationTimeMs), invite(other.invite.Clone())
{
}

SipCallee& SipCallee::operator=(const SipCallee& other)
{
    if (this == &other)
        return *this;
    address = other.address;
    contactId = other.contactId;
    authorisationCount = other.authorisationCount;
    creationTimeMs = other.creationTimeMs;
    invite = other.invite.Clone();
    return *this;
}

bool SipCalleeList::Add(SipCallee callee)
{
    callees.push_back(std::move(callee));
    return true;
}

SipCallee* SipCalleeList::Find(int32_t contactId)
{
    for (SipCallee& callee : callees)
    {
        if (callee.GetContactId() == contactId)
            return &callee;
    }
    return nullptr;
}

bool SipCalleeList::Remove(int32_t contactId)
{
    for (auto it = callees.begin(); it != callees.end(); ++it)
    {
        if (it->GetContactId() == contactId)
        {
            callees.erase(it);
            return true;
        }
    }
    return false;
}

SipCallee* SipCalleeList::FindByCallId(osip_message_t* message)
{
    const std::string callId = OsipCallIdText(message);
    if (callId.empty())
        return nullptr;
    for (SipCallee& callee : callees)
    {
        if (callee.GetInvite() != nullptr && OsipCallIdText(callee.GetInvite()) == callId)
            return &callee;
    }
    return nullptr;
}

void SipCalleeList::RemoveExpired(uint32_t nowMs, int32_t maxAgeMs,
                                  const std::function<void(int32_t contactId)>& report)
{
    for (;;)
    {
        auto expired = callees.end();
        for (auto it = callees.begin(); it != callees.end(); ++it)
        {
            if (TimeDiffMs(nowMs, it->GetCreationTimeMs()) > maxAgeMs)
            {
                expired = it;
                break;
            }
        }
        if (expired == callees.end())
            return;
        const int32_t contactId = expired->GetContactId();
        callees.erase(expired);
        if (report)
            report(contactId);
    }
}
