// The reason codes that refused, withdrawn and failed invitations carry (16-bit, on the wire
// in a join disconnect message and in the join events); the GUI turns each into its text.
#pragma once

#include <cstdint>

namespace GcpReason
{
constexpr uint16_t Rejected = 1;                  // "Rejected Invitation" (the user)
constexpr uint16_t NoTime = 10;                   // "No time !"
constexpr uint16_t TryAgainLater = 11;            // "Try again later !"
constexpr uint16_t JoinedOtherConference = 12;    // to the other inviters once one is accepted
constexpr uint16_t InviteSoon = 13;               // "Rejected, but will invite you soon."
constexpr uint16_t SecurityNotSupported = 14;     // the request asks for security
constexpr uint16_t SecurityRequired = 15;         // "Automatic rejected ... User required security."
constexpr uint16_t IncompatibleVersion = 16;      // the request's protocol version differs
constexpr uint16_t CannotConnect = 17;            // the joiner gave up (to the inviter)
constexpr uint16_t AlreadyInConference = 18;      // "Rejected Invitation - Already in conference!"
constexpr uint16_t GroupFull = 19;                // a member of a full group
constexpr uint16_t InvitationTimerExpired = 20;   // an invitation left unanswered
constexpr uint16_t ConferenceTooLarge = 21;       // "... Conference size is too high for me!"
constexpr uint16_t AbortedInvitation = 22;        // the inviter withdrew
constexpr uint16_t AbortedInvitationExpired = 23; // the inviter's timer ran out
constexpr uint16_t OwnAbort = 24;                 // the joiner's own abort event, with its text
constexpr uint16_t TooManyForYourVersion = 25;    // "Rejected, I am in conference with too many ..."
constexpr uint16_t None = 0xFFFF;                 // a failed admission carries no reason
} // namespace GcpReason
