// SipCallee and SipCalleeList: the outstanding calls, keyed by the caller's contact id.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mods/sip/sip_address.h"
#include "mods/sip/sip_osip.h"

// One call: the callee's address, the caller's key, how many 407 answers it had, when it
// started, and a copy of the INVITE as first sent (for the authorised retry).
class SipCallee
{
public:
    SipCallee(const SipAddress& address, int32_t contactId, uint32_t nowMs);
    virtual ~SipCallee() = default;
    SipCallee(const SipCallee& other);
    SipCallee& operator=(const SipCallee& other);
    SipCallee(SipCallee&&) = default;
    SipCallee& operator=(SipCallee&&) = default;

    const SipAddress& GetAddress() const { return address_; }
    int32_t GetContactId() const { return contactId_; }
    int32_t GetAuthorisationCount() const { return authorisationCount_; }
    // Raises the count by one and returns the new value.
    int32_t RaiseAuthorisationCount() { return ++authorisationCount_; }
    uint32_t GetCreationTimeMs() const { return creationTimeMs_; }
    osip_message_t* GetInvite() const { return invite_.Get(); }
    void SetInvite(OsipMessage message) { invite_ = std::move(message); }

private:
    SipAddress address_;
    int32_t contactId_;
    int32_t authorisationCount_ = 0;
    uint32_t creationTimeMs_;
    OsipMessage invite_;
};

// In the order the calls were added; duplicate contact ids are allowed and every lookup
// takes the first match.
class SipCalleeList
{
public:
    virtual ~SipCalleeList() = default;

    bool Add(SipCallee callee);
    SipCallee* Find(int32_t contactId);
    bool Remove(int32_t contactId);
    // The callee whose stored INVITE has the Call-ID of message (as the stack writes it).
    SipCallee* FindByCallId(osip_message_t* message);
    // While some callee is older than maxAgeMs, reports the first one (contact id) and
    // removes it.
    void RemoveExpired(uint32_t nowMs, int32_t maxAgeMs,
                       const std::function<void(int32_t contactId)>& report);
    size_t GetCount() const { return callees_.size(); }

private:
    std::vector<SipCallee> callees_;
};
