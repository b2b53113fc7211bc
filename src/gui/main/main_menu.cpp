// MainMenuBar: the menus of the main window, their entries and command ids.
#include "gui/main/main_menu.h"

#include <algorithm>
#include <iterator>

#include "config/global_config.h"

#include "gui/controls/control_factory.h"
#include "gui/controls/main_commands.h"
#include "gui/controls/menu_item.h"
#include "gui/controls/wx_text.h"
#include "gui/dialogs/dialog.h"
#include "languages/service/language.h"

namespace
{

enum Kind
{
    Normal = 0,
    Check = 1,
    Radio = 2
};

void Add(wxMenu* menu, int id, const char* textKey, const char* helpKey, int kind = Normal)
{
    menu->Append(AbstractControlFactory::GetInstance()->CreateMenuItem(menu, id, textKey, helpKey, kind));
}

// An entry that opens a submenu; its label follows the language like the others.
void AddSubMenu(wxMenu* menu, const char* textKey, wxMenu* subMenu)
{
    MenuItem* item =
        AbstractControlFactory::GetInstance()->CreateMenuItem(menu, wxID_ANY, textKey, "", Normal);
    item->SetSubMenu(subMenu);
    menu->Append(item);
}

// The quick settings bar's invitation behaviour, reachable without a mouse: 0 ask, 1 accept,
// 2 ignore, 3 reject automatically.
wxMenu* InvitationBehaviorMenu()
{
    wxMenu* menu = AbstractControlFactory::GetInstance()->CreateMenu(
        "Change setting of answering invitations automatically");
    const char* const keys[] = {"Ask on invitations", "Accept invitations automatically",
                                "Ignore invitations automatically", "Reject invitations automatically"};
    for (int behavior = 0; behavior < static_cast<int>(std::size(keys)); ++behavior)
        Add(menu, MainCommand::FirstInvitationBehavior + behavior, keys[behavior], "", Radio);
    return menu;
}

wxMenu* ConferenceMenu()
{
    wxMenu* menu = AbstractControlFactory::GetInstance()->CreateMenu("&Conference");
    Add(menu, MainCommand::Invite, "&Invite Participant\tCtrl+I", "Open invitation dialog");
    Add(menu, MainCommand::LeaveConference, "&Leave Conference", "Leave Conference");
    AddSubMenu(menu, "Change setting of answering invitations automatically", InvitationBehaviorMenu());
    menu->AppendSeparator();
    Add(menu, MainCommand::Statistics, "Information and Statistics", "Information and Statistics Dialog");
    menu->AppendSeparator();
    Add(menu, MainCommand::HideApplication, "Hide &application", "Hide application");
    Add(menu, MainCommand::Quit, "&Quit Program\tCtrl+Q", "Quit program");
    return menu;
}

wxMenu* ExtrasMenu()
{
    wxMenu* menu = AbstractControlFactory::GetInstance()->CreateMenu("E&xtras");
    Add(menu, MainCommand::Chat, "&Chat\tCtrl+T", "Show chat window");
    Add(menu, MainCommand::Contacts, "Contact&s", "Raise buddy list window");
    Add(menu, MainCommand::QuickDial, "&Quick Dial", "Raise quick dial");
    Add(menu, MainCommand::Events, "&Events", "Raise event log");
    menu->AppendSeparator();
    Add(menu, MainCommand::AddressBook, "&Address Book", "Open address book");
    Add(menu, MainCommand::FileTransfer, "&File Transfer", "Open file transfer");
    Add(menu, MainCommand::History, "&History", "Open history dialog");
    return menu;
}

wxMenu* ArrangementMenu()
{
    wxMenu* menu = AbstractControlFactory::GetInstance()->CreateMenu("Arrangement");
    Add(menu, MainCommand::ArrangeRows, "Layout in rows", "Layout video windows in rows", Radio);
    Add(menu, MainCommand::ArrangeColumns, "Layout in columns", "Layout video windows in columns", Radio);
    menu->AppendSeparator();
    Add(menu, MainCommand::LeftToRight, "From Left To Right", "Layout video windows from left to right",
        Radio);
    Add(menu, MainCommand::RightToLeft, "From Right To Left", "Layout video windows from right to left",
        Radio);
    menu->AppendSeparator();
    Add(menu, MainCommand::TopToBottom, "From Top To Bottom", "Layout video windows from top to bottom",
        Radio);
    Add(menu, MainCommand::BottomToTop, "From Bottom To Top", "Layout video windows from bottom to top",
        Radio);
    menu->AppendSeparator();
    Add(menu, MainCommand::RearrangeAutomatically, "Rearrange automatically",
        "Rearrange preview if a participant left conference", Check);
    Add(menu, MainCommand::ArrangePreview, "Arrange Preview", "Arrange preview as first video window", Check);
    return menu;
}

wxMenu* VideoMenu()
{
    wxMenu* menu = AbstractControlFactory::GetInstance()->CreateMenu("&Video windows");
    Add(menu, MainCommand::SmallVideo, "Small video windows", "Display all video windows with small size",
        Radio);
    Add(menu, MainCommand::MediumVideo, "Medium video windows", "Display all video windows with medium size",
        Radio);
    Add(menu, MainCommand::LargeVideo, "Large video windows", "Display all video windows with large size",
        Radio);
    menu->AppendSeparator();
    AddSubMenu(menu, "Arrangement", ArrangementMenu());
    Add(menu, MainCommand::ArrangeAgain, "Arrange again\tCtrl+Y", "Arrange video windows again");
    Add(menu, MainCommand::RaiseAll, "Sho&w All\tCtrl+L",
        "Show all video windows by getting them into foreground");
    Add(menu, MainCommand::AllAlwaysOnTop, "All Always On &Top", "Show all video windows always on top",
        Check);
    menu->AppendSeparator();
    Add(menu, MainCommand::ShowAllParticipants, "Show All Participants",
        "Show video windows of all participants");
    Add(menu, MainCommand::HideAllParticipants, "Hide All Participants",
        "Hide video windows of all participants");
    // The quick settings bar's switch, reachable without a mouse.
    Add(menu, MainCommand::HideNewVideo, "Hide video windows of new joining members", "", Check);
    menu->AppendSeparator();
    Add(menu, MainCommand::Preview, "&Preview", "Show or hide my video window", Check);
    return menu;
}

wxMenu* LanguageMenu()
{
    wxMenu* menu = AbstractControlFactory::GetInstance()->CreateMenu("Language");
    // The languages are listed by their own names, which are not looked up.
    for (int index = 0; index < Language::kLanguageCount; ++index)
        menu->AppendRadioItem(MainCommand::FirstLanguage + index, ToWx(Language::GetLanguageName(index)));
    return menu;
}

wxMenu* SettingsMenu(wxMenu* profileMenu)
{
    wxMenu* menu = AbstractControlFactory::GetInstance()->CreateMenu("&Settings");
    Add(menu, MainCommand::Options, "&Options", "Open options dialog");
    Add(menu, MainCommand::Wizard, "Start Configuration &Wizard", "Start configuration wizard");
    Add(menu, MainCommand::ManageProfiles, "Manage profiles...", "Create, edit or activate profiles");
    Add(menu, MainCommand::ManageAddressBooks, "Manage address books...",
        "Create, edit or delete address books");
    AddSubMenu(menu, "Active profile", profileMenu);
    AddSubMenu(menu, "&Language", LanguageMenu());
    menu->AppendSeparator();
    Add(menu, MainCommand::ResetConfiguration, "Reset &configuration", "Resets configuration");
    return menu;
}

wxMenu* HelpMenu()
{
    wxMenu* menu = AbstractControlFactory::GetInstance()->CreateMenu("&?");
    Add(menu, MainCommand::Manual, "Manual\tF1", "Show user manual");
    Add(menu, MainCommand::Support, "&Support", "Open support dialog");
    Add(menu, MainCommand::ConnectionType, "Show connection &type", "Show network address");
    Add(menu, MainCommand::ConnectionCheck, "Connection Check", "");
    Add(menu, MainCommand::CheckForUpdates, "Check for &updates", "Check for updates");
    Add(menu, MainCommand::Webshop, "Visit &webshop", "Visit webshop");
    menu->AppendSeparator();
    Add(menu, MainCommand::About, "&About", "Show about dialog");
    return menu;
}

} // namespace

MainMenuBar::MainMenuBar()
{
    AddMenu(ConferenceMenu(), "&Conference");
    AddMenu(ExtrasMenu(), "E&xtras");
    AddMenu(VideoMenu(), "&Video windows");
    profileMenu_ = AbstractControlFactory::GetInstance()->CreateMenu("Active profile");
    AddMenu(SettingsMenu(profileMenu_), "&Settings");
    UpdateProfileMenu();
    AddMenu(HelpMenu(), "&?");
    OnLanguageChanged();
}

void MainMenuBar::AddMenu(wxMenu* menu, const std::string& titleKey)
{
    titleKeys_.push_back(titleKey);
    Append(menu, ToWx(Translate(titleKey)));
}

void MainMenuBar::UpdateProfileMenu()
{
    while (profileMenu_->GetMenuItemCount() > 0)
        profileMenu_->Destroy(profileMenu_->FindItemByPosition(0));
    GlobalConfig* config = GlobalConfig::GetInstance();
    const int32_t count = std::min<int32_t>(config->GetProfileCount(), MainCommand::MaxProfileEntries);
    for (int32_t index = 0; index < count; ++index)
    {
        const Profile* profile = config->GetProfile(index);
        if (profile == nullptr)
            continue;
        // Profile names are the user's: shown as they are, never looked up.
        wxMenuItem* item = profileMenu_->AppendRadioItem(
            MainCommand::FirstProfile + index, ToWx(config->GetProfileDisplayName(profile->GetId())));
        item->Check(profile->GetId() == config->GetActiveProfileId());
    }
}

void MainMenuBar::OnLanguageChanged()
{
    Language* language = Language::GetInstance();
    for (size_t position = 0; position < titleKeys_.size(); ++position)
        SetMenuLabel(position, ToWx(language->Translate(titleKeys_[position])));
    if (wxMenuItem* current = FindItem(MainCommand::FirstLanguage + language->GetLanguageIndex()))
        current->Check(true);
}
