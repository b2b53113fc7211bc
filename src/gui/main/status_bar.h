// StatusBar: the main window's status bar with its conference, information, internet and
// contact-address fields.
#pragma once

#include <netinet/in.h>
#include <wx/statusbr.h>

#include <string>
#include <vector>

// Every field is kept as state and drawn in the current language, so a language switch
// (OnLanguageChanged) re-sets the texts without new events.
//
// - conference: "Not in conference", "Connecting to participants" or "In conference";
// - information: the last member who joined or left (name + " joined conference" / " left
//   conference"), or the menu help texts while a menu is open;
// - internet: "Offline" until the socket is open; then the public address line, the
//   port-forwarding warning when the NAT test found a symmetric NAT, or "No internet
//   connection detected" when no public address is known. Its tool tip holds the whole text:
//   the warning (if any), an empty line and the address lines;
// - contact address: "%s logged in", "%s erroneous" or "No contact address";
// - chat: "New message" while a chat line another member wrote is unread, else empty.
// A right click on a field offers "Copy to clipboard" for that field's text.
class StatusBar : public wxStatusBar
{
public:
    enum Field
    {
        ConferenceField = 0,
        InformationField = 1,
        InternetField = 2,
        ContactField = 3,
        ChatField = 4,
        FieldCount = 5
    };
    enum ConferenceState
    {
        NotInConference = 0,
        Connecting = 1,
        InConference = 2
    };
    static constexpr int kNatSymmetric = 7;
    static constexpr int kContactLoggedIn = 4;
    static constexpr int kContactFailed = 6;
    static constexpr int kContactNone = 7;

    StatusBar(wxWindow* parent, wxWindowID id);

    void SetConferenceState(int state);
    void SetMemberJoined(const std::string& displayName);
    void SetMemberLeft(const std::string& displayName);
    // Socket state: 1 not open, 2 open (0 unknown: offline).
    void SetNetworkState(int state);
    // Addresses in "a.b.c.d:port" form; a zero address is left out.
    void SetAddresses(const sockaddr_in& publicAddress, const sockaddr_in& localAddress);
    void SetAddressLists(const std::vector<std::string>& publicAddresses,
                         const std::vector<std::string>& localAddresses);
    // The NAT test's result as its number (-1: no result yet).
    void SetNatType(int natType);
    // Registration state (4, 6, 7; others show the address alone) and the contact address.
    void SetContactAddress(int state, const std::string& address);
    // The unread-chat mark: on when a chat line of another member arrives, off once read.
    void SetChatUnread(bool unread);
    bool IsChatUnread() const { return chatUnread_; }

    void OnLanguageChanged();

    // The field's text and tool tip as shown now.
    std::string GetFieldText(int field) const;
    std::string GetFieldToolTip(int field) const;

private:
    // The texts of the fields and the internet field's tool tip, from the state.
    void ComposeTexts();
    void Redraw();
    void OnMouseMotion(wxMouseEvent& event);
    void OnRightClick(wxMouseEvent& event);
    int FieldAt(const wxPoint& point) const;
    std::string InternetToolTip() const;

    int conferenceState_ = NotInConference;
    std::string memberName_;
    bool memberJoined_ = true;
    bool memberNotice_ = false; // a member came or went in this conference
    int networkState_ = 0;
    std::vector<std::string> publicAddresses_;
    std::vector<std::string> localAddresses_;
    int natType_ = -1;
    int contactState_ = kContactNone;
    std::string contactAddress_;
    bool chatUnread_ = false;
    std::string shown_[FieldCount];
    std::string toolTips_[FieldCount];
    int toolTipField_ = -1;
};

// "a.b.c.d:port" of an IPv4 socket address, empty for the zero address.
std::string AddressText(const sockaddr_in& address);
