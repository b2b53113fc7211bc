// SipCalleeList: adding, finding, removing and expiring the outstanding calls.
#include "mods/sip/sip_callee_list.h"

#include "base/timer/timer_clock.h"

SipCallee::SipCallee(const SipAddress& address, int32_t contactId, uint32_t nowMs)
    : address_(address), contactId_(contactId), creationTimeMs_(nowMs)
{
}

// Copying is written out because invite_ is duplicated with Clone: each callee owns its own
// INVITE, so changing or releasing one leaves the other alone. Moves hand the INVITE over instead.
SipCallee::SipCallee(const SipCallee& other)
    : address_(other.address_), contactId_(other.contactId_), authorisationCount_(other.authorisationCount_),
      creationTimeMs_(other.creationTimeMs_), invite_(other.invite_.Clone())
{
}

SipCallee& SipCallee::operator=(const SipCallee& other)
{
    if (this == &other)
        return *this;
    address_ = other.address_;
    contactId_ = other.contactId_;
    authorisationCount_ = other.authorisationCount_;
    creationTimeMs_ = other.creationTimeMs_;
    invite_ = other.invite_.Clone();
    return *this;
}

// Appending or erasing can move the vector's elements, so a pointer from Find or FindByCallId must
// not be used after the list changes.
bool SipCalleeList::Add(SipCallee callee)
{
    callees_.push_back(std::move(callee));
    return true;
}

SipCallee* SipCalleeList::Find(int32_t contactId)
{
    for (SipCallee& callee : callees_)
    {
        if (callee.GetContactId() == contactId)
            return &callee;
    }
    return nullptr;
}

bool SipCalleeList::Remove(int32_t contactId)
{
    for (auto it = callees_.begin(); it != callees_.end(); ++it)
    {
        if (it->GetContactId() == contactId)
        {
            // The erase invalidates the iterator, so the loop ends here; a later callee with the
            // same id stays.
            callees_.erase(it);
            return true;
        }
    }
    return false;
}

SipCallee* SipCalleeList::FindByCallId(osip_message_t* message)
{
    // A message without Call-ID text matches nobody, rather than a stored INVITE that lacks one
    // too.
    const std::string callId = OsipCallIdText(message);
    if (callId.empty())
        return nullptr;
    for (SipCallee& callee : callees_)
    {
        if (callee.GetInvite() != nullptr && OsipCallIdText(callee.GetInvite()) == callId)
            return &callee;
    }
    return nullptr;
}

// The age must exceed the limit: with maxAgeMs 35000 a callee aged 35000 stays and one aged 35001
// goes.
void SipCalleeList::RemoveExpired(uint32_t nowMs, int32_t maxAgeMs,
                                  const std::function<void(int32_t contactId)>& report)
{
    for (;;)
    {
        auto expired = callees_.end();
        for (auto it = callees_.begin(); it != callees_.end(); ++it)
        {
            if (TimeDiffMs(nowMs, it->GetCreationTimeMs()) > maxAgeMs)
            {
                expired = it;
                break;
            }
        }
        if (expired == callees_.end())
            return;
        // The id is copied and the callee erased before report runs, so report finds it gone and
        // may change the list itself; the search then starts again from the front. Without a
        // report function callees expire silently.
        const int32_t contactId = expired->GetContactId();
        callees_.erase(expired);
        if (report)
            report(contactId);
    }
}
