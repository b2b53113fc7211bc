// InstallAddressBook: the address book family's ties to the main window and the event bridge.
#include "gui/main/addressbook_wiring.h"

#include <wx/notebook.h>
#include <wx/sizer.h>

#include "gui/addressbook/buddy_list_panel.h"
#include "gui/addressbook/contact_invite.h"
#include "gui/addressbook/quick_dial_panel.h"
#include "gui/main/conference_wiring.h"
#include "gui/main/gui.h"
#include "gui/main/network_state_model.h"
#include "gui/profiles/profile_actions.h"

namespace
{

template <typename PanelType> void Fill(wxNotebook* notebook, int tab)
{
    if (notebook == nullptr || static_cast<size_t>(tab) >= notebook->GetPageCount())
        return;
    wxWindow* page = notebook->GetPage(static_cast<size_t>(tab));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new PanelType(page), 1, wxEXPAND);
    page->SetSizer(sizer);
    page->Layout();
}

} // namespace

void InstallAddressBook(Gui* gui)
{
    ContactInvite::Surroundings around;
    around.inviteAvailable = []
    {
        // State 1: the socket did not open or there is no local address.
        return NetworkStateModel::GetInstance()->GetNetworkState() != NetworkStateModel::kSocketNotOpen &&
               IsConferenceInvitationAllowed();
    };
    around.disallowInvitations = [] { SetConferenceInvitationAllowed(false); };
    SetBookSurroundings(std::move(around));
    // Activating another profile keeps this profile's window layout first.
    Profiles::Surroundings profiles;
    profiles.saveLayout = [gui] { gui->SaveLayout(false); };
    SetProfileSurroundings(std::move(profiles));
    Fill<BuddyListPanel>(gui->GetToolsNotebook(), Gui::ContactsTab);
    Fill<QuickDialPanel>(gui->GetToolsNotebook(), Gui::QuickDialTab);
}
