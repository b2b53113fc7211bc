// QuickDialPanel: layout, the typed address's invitation and the recently called list.
#include "gui/addressbook/quick_dial_panel.h"

#include <algorithm>
#include <memory>

#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "base/subject/aspects.h"
#include "gui/addressbook/address_book_model.h"
#include "gui/addressbook/buddy_list.h"
#include "gui/addressbook/contact_invite.h"
#include "gui/conference_control/conference_model.h"
#include "gui/controls/accessibility.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/controls.h"
#include "gui/controls/menu_item.h"
#include "gui/controls/wx_text.h"
#include "gui/dialogs/message_box_w.h"
#include "languages/service/language.h"

namespace
{

// Turns a typed address or a recently called entry into a conference invitation. Both paths ask
// MayInvite, which checks the title and the room in the group, and both end in InviteContacts. The
// box of recent calls is a copy of the model's quick-dial list, refilled whole on notifications,
// so a row's number is also the entry's position in the model. Changes of the book arrive on the
// panel itself, language changes through the small watcher member.
constexpr int kAddressId = 260;
constexpr int kTitleId = 261;
constexpr int kInviteId = 262;
constexpr int kRecentId = 263;
constexpr int kClearId = 264;
constexpr int kMaxTitleLength = 256;

// Cuts spaces, tabs and line ends at both ends and keeps inner blanks. In "  a b " the first kept
// character is at 2 and the last at 4, so 4 - 2 + 1 = 3 characters remain.
std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    // For a text of blanks alone first is npos, and substr would throw out_of_range.
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

} // namespace

QuickDialPanel::QuickDialPanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "quickDialPanel"),
      model_(*AddressBookModel::GetInstance())
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    // Three columns: label, field, button. Only the field column takes spare width.
    auto* grid = new wxFlexGridSizer(3, 4, 4);
    grid->AddGrowableCol(1, 1);
    grid->Add(factory->CreateLabel(this, wxID_ANY, "Address: ", 0, -1), 0, wxALIGN_CENTER_VERTICAL);
    address_ =
        new wxTextCtrl(this, kAddressId, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    SetAccessibleName(address_, "Address");
    grid->Add(address_, 1, wxEXPAND);
    invite_ = factory->CreateButton(this, kInviteId, "Invite", 0);
    grid->Add(invite_, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(factory->CreateLabel(this, wxID_ANY, "Conference title: ", 0, -1), 0, wxALIGN_CENTER_VERTICAL);
    title_ = new wxTextCtrl(this, kTitleId, ToWx(Translate("Meeting")));
    title_->SetMaxLength(kMaxTitleLength);
    SetAccessibleName(title_, "Conference title");
    grid->Add(title_, 1, wxEXPAND);
    // Holds the cell under the Invite button, so the title row is complete.
    grid->AddSpacer(0);

    // Side by side, so that the low tools pane shows the fields and the recently called at once.
    auto* typed = new wxBoxSizer(wxVERTICAL);
    typed->Add(grid, 0, wxEXPAND);

    recent_ = new wxListBox(this, kRecentId, wxDefaultPosition, wxSize(180, 40), 0, nullptr, wxLB_SINGLE,
                            wxDefaultValidator, "quickDialList");
    SetAccessibleName(recent_, "Recently Called");
    auto* called = new wxBoxSizer(wxVERTICAL);
    called->Add(factory->CreateLabel(this, wxID_ANY, "Recently Called: ", 0, -1), 0, wxBOTTOM, 2);
    called->Add(recent_, 1, wxEXPAND);

    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(typed, 3, wxEXPAND | wxALL, 4);
    sizer->Add(called, 2, wxEXPAND | wxALL, 4);
    SetSizer(sizer);

    // The invitation may ask modally: it runs once the caller (a key, an accessibility action)
    // has returned.
    address_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { CallAfter([this] { InviteTyped(); }); });
    invite_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CallAfter([this] { InviteTyped(); }); });
    recent_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent& event) { InviteEntry(event.GetSelection()); });
    recent_->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) { ShowContextMenu(); });
    // PopupMenu sends the chosen command to the window it was called on, so this handler sits on
    // the panel and not on the list box.
    Bind(wxEVT_MENU,
         [this](wxCommandEvent& event)
         {
             if (event.GetId() != kClearId)
                 return;
             model_.ClearQuickDial();
             model_.Save();
         });

    // Registered only now that the controls exist: from here on the model and the notifications
    // can reach methods that write to them.
    model_.SetQuickDialPanel(this);
    bookAttachment_.Attach(model_, *this);
    languageAttachment_.Attach(*Language::GetInstance(), languageWatch_);
    // The first tool tips and rows are set by hand, without waiting for a notification.
    OnLanguageChanged();
    UpdateQuickDialList();
}

QuickDialPanel::~QuickDialPanel()
{
    // Takes back only its own registration; a panel that has registered since then stays in the
    // model. The attachments are declared after languageWatch_, so they are destroyed before it.
    if (model_.GetQuickDialPanel() == this)
        model_.SetQuickDialPanel(nullptr);
}

void QuickDialPanel::OnLanguageChanged()
{
    // A tool tip holds translated text, not its key, so it is set anew for each language. The text
    // in the title field is left as it is.
    title_->SetToolTip(ToWx(Translate("Title of initiating or current conference")));
    invite_->SetToolTip(ToWx(Translate("Click here for starting invitation")));
}

void QuickDialPanel::UpdateQuickDialList()
{
    recent_->Clear();
    for (int32_t position = 0; position < model_.GetQuickDialCount(); ++position)
    {
        std::string name = model_.GetQuickDialName(position);
        if (name.empty())
        {
            // An entry without a name shows its contact's address; if the contact is gone too, the
            // row is blank.
            const Contact* contact = model_.GetContactById(model_.GetQuickDialId(position));
            name = contact != nullptr ? contact->GetAddress() : std::string();
        }
        // Even a blank row is added: InviteEntry uses the row number as the model's position, and
        // a skipped entry would make the later rows invite the wrong contact.
        recent_->Append(ToWx(name));
    }
}

void QuickDialPanel::ShowMessage(const std::string& captionKey, const std::string& textKey, int icon)
{
    // Both arguments are language keys. The line breaks belong to the key, so changing a text at
    // the caller also changes what is looked up.
    MessageBoxW box(wxGetTopLevelParent(this), wxID_ANY, Translate(captionKey), Translate(textKey), icon,
                    MessageBoxW::ButtonOk);
    box.CentreOnParent();
    box.ShowModal();
}

// A true answer has a side effect: outside a conference the trimmed title is already stored in the
// conference model. When inviting is not available it refuses silently; the other refusals show a
// message.
bool QuickDialPanel::MayInvite()
{
    if (!IsInviteAvailable())
        return false;
    ConferenceModel* conference = ConferenceModel::GetInstance();
    if (!conference->IsInConference() && Trim(FromWx(title_->GetValue())).empty())
    {
        ShowMessage("Warning",
                    "Conference title is needed for sending\nan invitation. Please edit a conference\ntitle.",
                    MessageBoxW::IconInformation);
        return false;
    }
    // The smaller limit counts, and std::min needs both values in one type. With a limit of 4, a
    // conference of 3 members may invite and one of 4 may not.
    const int limit = std::min(conference->GetGroupLimit(), static_cast<int>(ConferenceModel::kMaxMembers));
    if (conference->IsInConference() && conference->GetMemberCount() >= limit)
    {
        ShowMessage("Warning",
                    "Maximal allowed number of conference members\nis reached! Cannot invite more persons!",
                    MessageBoxW::IconInformation);
        return false;
    }
    if (!conference->IsInConference())
        conference->SetTitle(Trim(FromWx(title_->GetValue())));
    return true;
}

void QuickDialPanel::InviteTyped()
{
    const std::string typed = FromWx(address_->GetValue());
    // The blank test comes first, so an empty field neither raises a warning nor sets the
    // conference title.
    if (Trim(typed).empty() || !MayInvite())
        return;
    // The text is passed on as typed; Trim only decided whether there is any. contactId is used
    // only after an Ok result.
    const QuickDialTarget target = PrepareQuickDial(model_, typed);
    if (target.result != QuickDialTarget::Ok)
    {
        ShowMessage("Warning", "The passed address is not valid.\nPlease check your input.",
                    MessageBoxW::IconWarning);
        return;
    }
    // The field is emptied only on success, so the address stays there for another try.
    if (InviteContacts(wxGetTopLevelParent(this), model_, {target.contactId}))
        address_->Clear();
}

void QuickDialPanel::InviteEntry(int position)
{
    const int32_t id = model_.GetQuickDialId(position);
    // An entry can outlast its contact; such a row does nothing and shows no message.
    if (id < 0 || model_.GetContactById(id) == nullptr || !MayInvite())
        return;
    InviteContacts(wxGetTopLevelParent(this), model_, {id});
}

void QuickDialPanel::ShowContextMenu()
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    // PopupMenu takes no ownership, so the menu is freed here after it returns.
    std::unique_ptr<wxMenu> menu(factory->CreateMenu("Context Menu"));
    menu->Append(factory->CreateMenuItem(menu.get(), kClearId, "Remove all items", "", 0));
    menu->Enable(kClearId, model_.GetQuickDialCount() > 0);
    PopupMenu(menu.get());
}

void QuickDialPanel::ExplicitUpdate(int32_t aspect, int32_t)
{
    // These notices concern contacts, not the quick-dial list, but rows without a stored name take
    // their text from the contact.
    if (aspect == Aspect::BookContactRemoved || aspect == Aspect::BookContactChangedId ||
        aspect == Aspect::BookCleared)
        UpdateQuickDialList();
}

void QuickDialPanel::UpdateText(int32_t aspect, std::string)
{
    // The text that comes with the notice is not needed, since the rows are read from the model.
    if (aspect == Aspect::BookQuickDialChanged)
        UpdateQuickDialList();
}
