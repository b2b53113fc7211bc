// StatusBar: the field texts of the main window's status bar and their tool tips.
#include "gui/main/status_bar.h"

#include <arpa/inet.h>
#include <wx/clipbrd.h>
#include <wx/menu.h>

#include "gui/conference_control/peer_text.h"
#include "gui/controls/accessibility.h"
#include "gui/dialogs/dialog.h"
#include "languages/service/language.h"

namespace
{

constexpr int kCopyCommand = 5200;
constexpr int kFieldPaddingPixels = 24;

// The translated row with its one "%s" replaced by the argument (the text is never used as
// a format string).
std::string Fill(const char* key, const std::string& argument)
{
    std::string text = Translate(key);
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, argument);
    return text;
}

// One address per line, each after a line break and three blanks.
std::string AddressLines(const std::vector<std::string>& addresses)
{
    std::string lines;
    for (const std::string& address : addresses)
        lines += "\n   " + address;
    return lines;
}

std::string PublicLine(const std::vector<std::string>& addresses)
{
    if (addresses.empty())
        return std::string();
    return Fill(addresses.size() == 1 ? "Public address:%s" : "Public addresses:%s", AddressLines(addresses));
}

std::string LocalLine(const std::vector<std::string>& addresses)
{
    if (addresses.empty())
        return std::string();
    return Fill(addresses.size() == 1 ? "Local address:%s" : "Local ip addresses:%s",
                AddressLines(addresses));
}

// A field shows one line: line breaks and the blanks after them become one blank.
std::string OneLine(const std::string& text)
{
    std::string line;
    bool pendingBlank = false;
    for (char c : text)
    {
        if (c == '\n' || (pendingBlank && c == ' '))
        {
            pendingBlank = !line.empty();
            continue;
        }
        if (pendingBlank)
        {
            if (line.back() != ' ')
                line += ' ';
            pendingBlank = false;
        }
        line += c;
    }
    return line;
}

std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

} // namespace

std::string AddressText(const sockaddr_in& address)
{
    if (address.sin_addr.s_addr == 0 && address.sin_port == 0)
        return std::string();
    char host[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &address.sin_addr, host, sizeof host))
        return std::string();
    return std::string(host) + ":" + std::to_string(ntohs(address.sin_port));
}

StatusBar::StatusBar(wxWindow* parent, wxWindowID id)
    : wxStatusBar(parent, id, wxSTB_DEFAULT_STYLE, "status_bar")
{
    // The chat field is there only while it shows the mark.
    const int widths[FieldCount - 1] = {-1, -1, -1, -1};
    SetFieldsCount(FieldCount - 1, widths);
    Bind(wxEVT_MOTION, &StatusBar::OnMouseMotion, this);
    Bind(wxEVT_RIGHT_UP, &StatusBar::OnRightClick, this);
    Redraw();
}

void StatusBar::SetConferenceState(int state)
{
    // The notice of the last member who came or went belongs to the conference that ended.
    if (state == NotInConference && conferenceState_ == InConference)
    {
        memberName_.clear();
        memberNotice_ = false;
    }
    conferenceState_ = state;
    Redraw();
}

void StatusBar::SetMemberJoined(const std::string& displayName)
{
    memberName_ = displayName;
    memberNotice_ = true;
    memberJoined_ = true;
    Redraw();
}

void StatusBar::SetMemberLeft(const std::string& displayName)
{
    memberName_ = displayName;
    memberNotice_ = true;
    memberJoined_ = false;
    Redraw();
}

void StatusBar::SetNetworkState(int state)
{
    networkState_ = state;
    Redraw();
}

void StatusBar::SetAddresses(const sockaddr_in& publicAddress, const sockaddr_in& localAddress)
{
    std::vector<std::string> publicList;
    std::vector<std::string> localList;
    if (std::string text = AddressText(publicAddress); !text.empty())
        publicList.push_back(text);
    if (std::string text = AddressText(localAddress); !text.empty())
        localList.push_back(text);
    SetAddressLists(publicList, localList);
}

void StatusBar::SetAddressLists(const std::vector<std::string>& publicList,
                                const std::vector<std::string>& localList)
{
    publicAddresses_ = publicList;
    localAddresses_ = localList;
    Redraw();
}

void StatusBar::SetNatType(int type)
{
    natType_ = type;
    Redraw();
}

void StatusBar::SetContactAddress(int state, const std::string& address)
{
    contactState_ = state;
    contactAddress_ = address;
    Redraw();
}

void StatusBar::SetChatUnread(bool unread)
{
    if (unread == chatUnread_)
        return;
    chatUnread_ = unread;
    Redraw();
}

void StatusBar::OnLanguageChanged()
{
    Redraw();
}

std::string StatusBar::GetFieldText(int field) const
{
    return field >= 0 && field < FieldCount ? shown_[field] : std::string();
}

std::string StatusBar::GetFieldToolTip(int field) const
{
    return field >= 0 && field < FieldCount ? toolTips_[field] : std::string();
}

std::string StatusBar::InternetToolTip() const
{
    if (networkState_ != 2)
        return Translate("Offline");
    const std::string localLine = LocalLine(localAddresses_);
    if (publicAddresses_.empty())
    {
        std::string text = Translate("No internet connection detected");
        if (!localLine.empty())
            text += "\n\n" + localLine;
        return text;
    }
    std::string lines = PublicLine(publicAddresses_);
    if (!localLine.empty())
        lines += "\n" + localLine;
    if (natType_ == kNatSymmetric)
    {
        return Translate("Internet connection problems detected, please setup port forwarding.") + "\n\n" +
               lines;
    }
    return lines;
}

void StatusBar::ComposeTexts()
{
    switch (conferenceState_)
    {
    case InConference:
        shown_[ConferenceField] = Translate("In conference");
        break;
    case Connecting:
        shown_[ConferenceField] = Translate("Connecting to participants");
        break;
    default:
        shown_[ConferenceField] = Translate("Not in conference");
        break;
    }
    // A member without names reads "Unknown", in the language shown now.
    shown_[InformationField] =
        !memberNotice_ ? std::string()
                       : ShownPeerName(memberName_, [](const std::string& key) { return Translate(key); }) +
                             Translate(memberJoined_ ? " joined conference" : " left conference");

    toolTips_[InternetField] = InternetToolTip();
    const bool plainAddresses = networkState_ == 2 && !publicAddresses_.empty() && natType_ != kNatSymmetric;
    shown_[InternetField] =
        plainAddresses ? OneLine(PublicLine(publicAddresses_)) : FirstLine(toolTips_[InternetField]);

    switch (contactState_)
    {
    case kContactLoggedIn:
        shown_[ContactField] = Fill("%s logged in", contactAddress_);
        break;
    case kContactFailed:
        shown_[ContactField] = Fill("%s erroneous", contactAddress_);
        break;
    case kContactNone:
        shown_[ContactField] = Translate("No contact address");
        break;
    default:
        shown_[ContactField] = contactAddress_.empty() ? Translate("No contact address") : contactAddress_;
        break;
    }
    shown_[ChatField] = chatUnread_ ? Translate("New message") : std::string();
}

void StatusBar::Redraw()
{
    ComposeTexts();
    // The conference, internet and contact fields fit their texts (they are not cut off); the
    // information field takes the rest.
    auto fitted = [this](int field)
    { return GetTextExtent(ToWx(shown_[field])).x + 2 * kFieldPaddingPixels; };
    const int widths[FieldCount] = {fitted(ConferenceField), -1, fitted(InternetField), fitted(ContactField),
                                    fitted(ChatField)};
    const int shownFields = chatUnread_ ? FieldCount : FieldCount - 1;
    if (GetFieldsCount() != shownFields)
        SetFieldsCount(shownFields, widths);
    SetStatusWidths(shownFields, widths);
    for (int field = 0; field < FieldCount; ++field)
    {
        if (field >= shownFields)
        {
            toolTips_[field].clear();
            continue;
        }
        if (field != InternetField)
            toolTips_[field] = shown_[field];
        if (GetStatusText(field) != ToWx(shown_[field]))
            SetStatusText(ToWx(shown_[field]), field);
    }
    // A tool tip set again is announced to screen readers as a changed description.
    if (toolTipField_ >= 0 && GetToolTipText() != ToWx(toolTips_[toolTipField_]))
        SetToolTip(ToWx(toolTips_[toolTipField_]));
    // The fields are drawn, not native labels: screen readers read them as the bar's name,
    // the fields in order, separated by " | " (empty fields left out).
    std::string spoken;
    for (const std::string& text : shown_)
    {
        if (text.empty())
            continue;
        if (!spoken.empty())
            spoken += " | ";
        spoken += text;
    }
    SetAccessibleName(this, spoken);
}

int StatusBar::FieldAt(const wxPoint& point) const
{
    for (int field = 0; field < GetFieldsCount(); ++field)
    {
        wxRect rect;
        if (GetFieldRect(field, rect) && rect.Contains(point))
            return field;
    }
    return -1;
}

void StatusBar::OnMouseMotion(wxMouseEvent& event)
{
    event.Skip();
    const int field = FieldAt(event.GetPosition());
    if (field == toolTipField_)
        return;
    toolTipField_ = field;
    if (field < 0)
    {
        UnsetToolTip();
    }
    else
    {
        SetToolTip(ToWx(toolTips_[field]));
    }
}

void StatusBar::OnRightClick(wxMouseEvent& event)
{
    const int field = FieldAt(event.GetPosition());
    if (field < 0)
        return;
    wxMenu menu;
    menu.Append(kCopyCommand, ToWx(Translate("Copy to clipboard")));
    if (GetPopupMenuSelectionFromUser(menu, event.GetPosition()) != kCopyCommand)
        return;
    if (wxTheClipboard->Open())
    {
        wxTheClipboard->SetData(new wxTextDataObject(GetStatusText(field)));
        wxTheClipboard->Close();
    }
}
