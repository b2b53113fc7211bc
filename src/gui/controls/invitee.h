// Invitee: one person a family asks the conference family to invite (the Invite command's argument).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Whom to invite, as a family that chose the people itself (the address book) hands them to the
// Invite command (CommandRegistry::RunWith with Invitees): the conference family invites each in
// order, a host address through the group protocol, a SIP address by a call.
struct Invitee
{
    // host[:port], or the SIP address when sip is set.
    std::string address;
    // The name the invitation is listed and logged by (the contact's display name).
    std::string name;
    // The address-book contact's id (a SIP call's answer names it), -1 for none.
    int32_t contactId = -1;
    bool sip = false;
};
using Invitees = std::vector<Invitee>;
