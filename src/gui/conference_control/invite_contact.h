// InviteContact: an address-book contact as the invite dialog offers it.
#pragma once

#include <cstdint>
#include <string>

// One contact with an address, as the conference family's surroundings give it (the address
// book lies above it): the dialog lists it by its full name and invites it by its address.
struct InviteContact
{
    int32_t id = -1;
    // The contact's full name (the dialog's choice lists it).
    std::string fullName;
    // The name by the display-name rule (the invitation is listed and logged by it).
    std::string displayName;
    // host[:port], or a SIP address when sip is set.
    std::string address;
    bool sip = false;
};
