// The invitation dialogs: an incoming invitation, inviting by address or contact, the waiting list.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/subject/observer.h"
#include "gui/conference_control/invite_contact.h"
#include "gui/dialogs/dialog.h"

class wxChoice;
class wxListCtrl;
class wxStaticText;
class wxTextCtrl;
class IncomingInvitations;
class WaitingResponseModel;

// Hands a model's value notifications to a function (the dialogs observe the language already).
struct ModelWatch : Observer
{
    std::function<void(int32_t, int32_t)> onValue;
    void ExplicitUpdate(int32_t aspect, int32_t value) override
    {
        if (onValue)
            onValue(aspect, value);
    }
};

// An invitation of someone else: who invites, the time left to answer, and Accept, Decline
// and Ignore. Not modal, so that the window stays usable; closing it is Ignore with the
// time left. It destroys itself when the invitation has ended (the model's 2).
class IncomingInvitationDialog : public Dialog
{
public:
    static constexpr int kAccept = 1;
    static constexpr int kDecline = 2;
    static constexpr int kIgnore = 3;

    IncomingInvitationDialog(wxWindow* parent, IncomingInvitations& invitations, uint32_t joinId);
    ~IncomingInvitationDialog() override;

    uint32_t GetJoinId() const { return joinId_; }
    // Shows the time left (the 100 ms tick calls it).
    void ShowTimeLeft();

protected:
    void UpdateTexts() override;

private:
    void OnModel(int32_t aspect, int32_t value);
    void OnButton(int which);
    void OnCloseWindow(wxCloseEvent& event);

    IncomingInvitations& invitations_;
    uint32_t joinId_;
    wxStaticText* who_ = nullptr;
    wxStaticText* timeLeft_ = nullptr;
    bool ended_ = false;
    ModelWatch watch_;
};

// Asks for a host address (host[:port]) or a contact of the address book; Invite ends it with
// the address to invite.
class InviteDialog : public Dialog
{
public:
    // contacts: the address book's contacts with an address, in the book's order (the
    // conference family's surroundings give them); none: no contact choice is shown.
    InviteDialog(wxWindow* parent, const std::vector<InviteContact>& contacts);

    std::string GetAddress() const;
    // The chosen contact's display name while the address is still that contact's, else empty.
    std::string GetContactName() const;
    // Whether the chosen contact (with its address unchanged) is called through SIP, and its id.
    bool IsSipContact() const;
    int32_t GetContactId() const;

private:
    void OnContactChosen();
    // The chosen contact while the address is still its own, else null.
    const InviteContact* ChosenContact() const;

    wxTextCtrl* address_ = nullptr;
    wxChoice* contacts_ = nullptr;
    // The contacts offered, their names stripped of control characters and capped.
    std::vector<InviteContact> offered_;
};

// The outgoing invitations: name, address and the answer of each, and the withdrawal of the
// chosen waiting one. Not modal; follows the waiting list.
class WaitingDialog : public Dialog
{
public:
    WaitingDialog(wxWindow* parent, WaitingResponseModel& model);
    ~WaitingDialog() override;

protected:
    void UpdateTexts() override;

private:
    void Fill();
    void OnWithdraw();

    WaitingResponseModel& model_;
    wxListCtrl* list_ = nullptr;
    ModelWatch watch_;
};
