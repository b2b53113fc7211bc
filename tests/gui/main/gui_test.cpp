// Guards the main window on a real toolkit window under a private X server: every menu
// carries its entries with their command ids in the current language and a switch re-labels
// the titles, entries, pane captions, tabs and both tool bars in place (no tool doubled, the
// disabled entries still disabled); the status bar follows the socket, address and NAT
// events through the event bridge, recognises a symmetric NAT by its number in any language
// and shows the contact address states; the layout is saved into the profile and comes back,
// and a damaged saved layout leaves the default one.
#include <arpa/inet.h>
#include <wx/app.h>
#include <wx/aui/framemanager.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/taskbar.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/subject/aspects.h"
#include "client_process.h"
#include "config/config.h"
#include "config/global_config.h"
#include "gui/addressbook/address_book_model.h"
#include "gui/conference_control/conference_control.h"
#include "gui/conference_control/conference_model.h"
#include "gui/conference_info/conference_info.h"
#include "gui/controls/command_registry.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/controls.h"
#include "gui/controls/main_commands.h"
#include "gui/controls/menu_item.h"
#include "gui/dialogs/dialog.h"
#include "gui/dialogs/system_close_dialog.h"
#include "gui/main/gui.h"
#include "gui/main/gui_controller.h"
#include "gui/main/internal_event_controller.h"
#include "gui/main/main_menu.h"
#include "gui/main/main_tool_bar.h"
#include "gui/main/network_state_model.h"
#include "gui/main/status_bar.h"
#include "gui/sip/sip_controller.h"
#include "gui/video/video_frame_controller.h"
#include "languages/service/language.h"
#include "languages/text_tables.h"
#include "mods/ice/ice_events.h"
#include "mods/network/network_events.h"
#include "support/client_pieces.h"
#include "support/gui/toolkit_on_test_display.h"
#include "support/require.h"
#include "support/temp_dir.h"

// Last: its macros (None, Status) would clash with the names above.
#include <X11/Xlib.h>

namespace
{

// Owns the tray selection of the test display, as a desktop's tray host does.
class TrayOwner
{
public:
    TrayOwner()
    {
        display_ = XOpenDisplay(TestDisplay::Get().c_str());
        if (!display_)
            return;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(display_, XInternAtom(display_, "_NET_SYSTEM_TRAY_S0", False), window_,
                           CurrentTime);
        XSync(display_, False);
    }
    ~TrayOwner()
    {
        if (!display_)
            return;
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }

private:
    Display* display_ = nullptr;
    Window window_ = 0;
};

// The client objects of the whole suite: the main window's controllers live from the first
// test to the end of the suite.
ClientPieces& SuitePieces()
{
    static ClientPieces pieces;
    return pieces;
}

class GuiTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        started = StartToolkitOnTestDisplay("gui_test");
        if (!started)
            return;
        profileDir = new TempDir();
    }
    static void TearDownTestSuite()
    {
        if (!started)
            return;
        SuitePieces().End<InternalEventController>();
        SuitePieces().End<GuiController>();
        AbstractControlFactory::DeleteInstance();
        SuitePieces().Clear();
        StopToolkit();
        started = false;
        delete profileDir;
        profileDir = nullptr;
    }
    void SetUp() override
    {
        if (!started)
            SKIP_WITHOUT("no X server (Xvfb) available");
        // The client's own objects, in the order its context makes them.
        SuitePieces()
            .Ensure<Language, GlobalConfig, Config, AddressBookModel, InternalEventController,
                    NetworkStateModel, VideoFrameController, ConferenceModel, ConferenceInfo,
                    ConferenceControl, SipController, GuiController>();
        Language::GetInstance()->SetLanguage(0);
        // Each test its own profile file, in a folder that outlives the profile's last write.
        static int profiles = 0;
        ASSERT_TRUE(
            Config::GetInstance()->Load(profileDir->File("profile" + std::to_string(++profiles) + ".ini")));
        gui = NewGui();
    }
    void TearDown() override
    {
        delete gui;
        Language::GetInstance()->SetLanguage(0);
    }
    static Gui* NewGui()
    {
        Gui* window = new Gui("", wxDefaultPosition, wxSize(600, 500));
        window->InitControls();
        return window;
    }
    // Runs the queued module events as the GUI thread's loop would.
    static void Deliver(Event* event)
    {
        InternalEventController* events = InternalEventController::GetInstance();
        events->Receive(RefPtr<Event>(event));
        events->ExecuteQueuedEvents();
    }
    static sockaddr_in Address(const char* host, uint16_t port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        inet_pton(AF_INET, host, &address.sin_addr);
        address.sin_port = htons(port);
        return address;
    }
    std::string Label(int id) const
    {
        wxMenuItem* item = gui->GetMenuBar()->FindItem(id);
        return item ? FromWx(item->GetItemLabel()) : "(missing)";
    }
    std::string Internet() const { return gui->GetMainStatusBar()->GetFieldText(StatusBar::InternetField); }

    static bool started;
    static TempDir* profileDir;
    Gui* gui = nullptr;
};
bool GuiTest::started = false;
TempDir* GuiTest::profileDir = nullptr;

TEST_F(GuiTest, MenusToolBarsAndPanesFollowTheLanguage)
{
    struct Row
    {
        int id;
        const char* english;
        const char* german;
    };
    // English and German texts as the tables give them; a shortcut in other words than the
    // toolkit's ("Strg + Q") shows as the key the window binds, in the toolkit's words.
    const Row rows[] = {
        {MainCommand::Invite, "&Invite participant...\tCtrl+I", "&Teilnehmer einladen...\tCtrl+I"},
        {MainCommand::Quit, "&Quit application\tCtrl+Q", "Anwendung &beenden\tCtrl+Q"},
        {MainCommand::HideApplication, "Hide &application", "&Anwendung ausblenden"},
        {MainCommand::Chat, "&Chat\tCtrl+T", "&Chat\tCtrl+T"},
        {MainCommand::ConnectionType, "Show connection &type...", "&Verbindungstyp anzeigen..."},
        {MainCommand::ArrangeAgain, "&Arrange again\tCtrl+Y", "Neu &anordnen\tCtrl+Y"},
        {MainCommand::Manual, "User &manual\tF1", "&Benutzerhandbuch\tF1"},
    };
    wxMenuBar* bar = gui->GetMenuBar();
    ASSERT_EQ(bar->GetMenuCount(), 5u);
    const char* englishTitles[] = {"&Conference", "E&xtras", "&Video windows", "&Settings", "&?"};
    const char* germanTitles[] = {"&Konferenz", "E&xtras", "&Videofenster", "&Einstellungen", "&?"};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(FromWx(bar->GetMenuLabel(i)), englishTitles[i]);
    for (const Row& row : rows)
        EXPECT_EQ(Label(row.id), row.english) << row.id;
    for (int index = 0; index < Language::kLanguageCount; ++index)
        EXPECT_EQ(Label(MainCommand::FirstLanguage + index), Language::GetLanguageName(index));
    wxAuiManager& panes = gui->GetPaneManager();
    EXPECT_EQ(FromWx(panes.GetPane(Gui::kConferencePane).caption), "Conference control");
    EXPECT_EQ(FromWx(panes.GetPane(Gui::kToolsPane).caption), "Tools");
    EXPECT_EQ(FromWx(gui->GetToolsNotebook()->GetPageText(Gui::QuickDialTab)), "Quick Dial");
    wxToolBar* tools = gui->GetMainToolBar();
    const int toolCount = tools->GetToolsCount();
    EXPECT_EQ(FromWx(tools->FindById(MainCommand::Options)->GetLabel()), "Options");
    EXPECT_EQ(FromWx(tools->FindById(MainCommand::Chat)->GetShortHelp()),
              "Chat\nRead and write text messages");

    // The language menu's own command switches everything in place.
    wxCommandEvent choose(wxEVT_MENU, MainCommand::FirstLanguage + 1);
    gui->ProcessWindowEvent(choose);
    ASSERT_EQ(Language::GetInstance()->GetLanguageIndex(), 1);
    EXPECT_EQ(Config::GetInstance()->GetLanguageIndex(), 1); // stored in the profile
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(FromWx(bar->GetMenuLabel(i)), germanTitles[i]);
    for (const Row& row : rows)
        EXPECT_EQ(Label(row.id), row.german) << row.id;
    EXPECT_TRUE(bar->FindItem(MainCommand::FirstLanguage + 1)->IsChecked());
    EXPECT_EQ(FromWx(gui->GetTitle()), "VORLAN");
    EXPECT_EQ(FromWx(panes.GetPane(Gui::kConferencePane).caption), "Konferenzsteuerung");
    EXPECT_EQ(FromWx(panes.GetPane(Gui::kConfigurationPane).caption), "Konfigurationsleiste");
    EXPECT_EQ(FromWx(gui->GetToolsNotebook()->GetPageText(Gui::QuickDialTab)), "Schnellwahl");
    EXPECT_EQ(tools->GetToolsCount(), toolCount);
    EXPECT_EQ(FromWx(tools->FindById(MainCommand::Options)->GetLabel()), "Optionen");
    EXPECT_EQ(FromWx(tools->FindById(MainCommand::Invite)->GetLabel()), "Einladen");
    // What was disabled before the rebuild is disabled after it (Leave, outside a conference),
    // what was enabled stays enabled (Invite).
    EXPECT_FALSE(tools->GetToolEnabled(MainCommand::LeaveConference));
    EXPECT_FALSE(bar->IsEnabled(MainCommand::LeaveConference));
    EXPECT_TRUE(tools->GetToolEnabled(MainCommand::Invite));
    EXPECT_TRUE(bar->IsEnabled(MainCommand::Quit));
    EXPECT_TRUE(bar->IsEnabled(MainCommand::FirstLanguage));
}

// Every entry's label and help text are keys of the English catalogue (a key outside it would
// show untranslated in every language); the language entries alone carry names, not keys.
TEST_F(GuiTest, EveryMenuEntryUsesCatalogueKeys)
{
    std::set<std::string> catalogue;
    for (const TextPair& pair : EnglishTexts)
        catalogue.insert(pair.key);
    int entries = 0;
    std::function<void(wxMenu*)> walk = [&](wxMenu* menu)
    {
        for (wxMenuItem* item : menu->GetMenuItems())
        {
            if (item->IsSeparator())
                continue;
            if (item->GetSubMenu())
                walk(item->GetSubMenu());
            if (item->GetId() >= MainCommand::FirstLanguage &&
                item->GetId() < MainCommand::FirstLanguage + Language::kLanguageCount)
                continue;
            auto* entry = dynamic_cast<MenuItem*>(item);
            ASSERT_NE(entry, nullptr) << FromWx(item->GetItemLabel());
            ++entries;
            EXPECT_EQ(catalogue.count(entry->GetLabelKey()), 1u) << entry->GetLabelKey();
            if (!entry->GetHelpKey().empty())
            {
                EXPECT_EQ(catalogue.count(entry->GetHelpKey()), 1u) << entry->GetHelpKey();
            }
        }
    };
    auto* bar = static_cast<MainMenuBar*>(gui->GetMenuBar());
    for (size_t i = 0; i < bar->GetMenuCount(); ++i)
    {
        EXPECT_EQ(catalogue.count(bar->GetTitleKeys()[i]), 1u) << bar->GetTitleKeys()[i];
        walk(bar->GetMenu(i));
    }
    EXPECT_GE(entries, 40);
}

// Within one menu no two entries share a mnemonic letter, in any language, so that Alt and the
// letter picks one entry; the pairs that the tables give with one letter are the exceptions (the
// Settings menu's "Active profile" and "Manage address books..." entries among them).
TEST_F(GuiTest, MnemonicsOfOneMenuDifferInEveryLanguage)
{
    const std::set<std::pair<int, std::string>> givenTwice = {{0, "&Show all participants"},
                                                              {2, "&Información y estadística&s..."},
                                                              {0, "&Active profile"},
                                                              {3, "Profil &actif"},
                                                              {3, "Gérer les &carnets d'adresses..."},
                                                              {4, "&Aktywny profil"},
                                                              {4, "Zarządzaj &książkami adresowymi..."}};
    const int before = Language::GetInstance()->GetLanguageIndex();
    wxMenuBar* bar = gui->GetMenuBar();
    for (int language = 0; language < Language::kLanguageCount; ++language)
    {
        Language::GetInstance()->SetLanguage(language);
        std::function<void(wxMenu*, const std::string&)> walk = [&](wxMenu* menu, const std::string& title)
        {
            std::map<wxChar, std::string> letters;
            for (wxMenuItem* item : menu->GetMenuItems())
            {
                if (item->GetSubMenu())
                    walk(item->GetSubMenu(), FromWx(item->GetItemLabel()));
                const std::string label = FromWx(item->GetItemLabel());
                if (item->IsSeparator() || givenTwice.count({language, label}))
                    continue;
                const wxString text = item->GetItemLabel().BeforeFirst('\t');
                for (size_t at = 0; at + 1 < text.length(); ++at)
                {
                    if (text[at] != '&')
                        continue;
                    if (text[at + 1] != '&')
                    {
                        const wxChar letter = wxToupper(text[at + 1]);
                        EXPECT_EQ(letters.count(letter), 0u)
                            << language << " " << title << ": " << label << " and " << letters[letter];
                        letters[letter] = label;
                    }
                    ++at;
                }
            }
        };
        for (size_t i = 0; i < bar->GetMenuCount(); ++i)
            walk(bar->GetMenu(i), FromWx(bar->GetMenuLabel(i)));
    }
    Language::GetInstance()->SetLanguage(before);
}

TEST_F(GuiTest, CommandsOfLaterWindowsStayVisibleAndDisabledUntilEnabled)
{
    wxMenuBar* bar = gui->GetMenuBar();
    for (int id : {MainCommand::LeaveConference, MainCommand::Webshop, MainCommand::Support,
                   MainCommand::Manual, MainCommand::HideApplication})
    {
        ASSERT_NE(bar->FindItem(id), nullptr) << id;
        EXPECT_FALSE(bar->IsEnabled(id)) << id;
    }
    // A window that is built enables its entry.
    EXPECT_TRUE(bar->IsEnabled(MainCommand::About));
    EXPECT_TRUE(bar->IsEnabled(MainCommand::FileTransfer));
    EXPECT_TRUE(bar->IsEnabled(MainCommand::ManageProfiles));
    EXPECT_TRUE(bar->IsEnabled(MainCommand::ManageAddressBooks));
    EXPECT_TRUE(bar->IsEnabled(MainCommand::Options));
    EXPECT_TRUE(bar->IsEnabled(MainCommand::Wizard));
    EXPECT_TRUE(bar->IsEnabled(MainCommand::Preview));
    EXPECT_TRUE(bar->IsEnabled(MainCommand::ArrangeRows));
    gui->EnableCommand(MainCommand::LeaveConference, true);
    EXPECT_TRUE(bar->IsEnabled(MainCommand::LeaveConference));
    EXPECT_TRUE(gui->GetMainToolBar()->GetToolEnabled(MainCommand::LeaveConference));
    gui->EnableCommand(MainCommand::MuteMicrophone, true);
    EXPECT_TRUE(gui->GetQuickConfigurationToolBar()->GetToolEnabled(MainCommand::MuteMicrophone));
    // Without a tray the window cannot hide: the entry stays off.
    gui->ShowTaskBarIcon(true);
    EXPECT_FALSE(bar->IsEnabled(MainCommand::HideApplication));
}

TEST_F(GuiTest, AFamilysRegisteredCommandEnablesItsEntriesAndRunsFromTheMenu)
{
    // A window family registers "Options" (menu entry and tool) without editing the window: the
    // settings family's own registration is taken away first, so that this test plays it.
    CommandRegistry& registry = CommandRegistry::Get();
    wxMenuBar* bar = gui->GetMenuBar();
    registry.Unregister(MainCommand::Options);
    ASSERT_FALSE(bar->IsEnabled(MainCommand::Options));
    int owner = 0;
    std::vector<wxWindow*> runs;
    ASSERT_TRUE(registry.Register(
        MainCommand::Options, "settings", [&](wxWindow* window) { runs.push_back(window); }, &owner));
    EXPECT_TRUE(bar->IsEnabled(MainCommand::Options));
    EXPECT_TRUE(gui->GetMainToolBar()->GetToolEnabled(MainCommand::Options));
    wxCommandEvent command(wxEVT_MENU, MainCommand::Options);
    gui->ProcessWindowEvent(command);
    EXPECT_EQ(runs, (std::vector<wxWindow*>{gui}));

    registry.SetEnabled(MainCommand::Options, false);
    EXPECT_FALSE(bar->IsEnabled(MainCommand::Options));
    EXPECT_FALSE(gui->GetMainToolBar()->GetToolEnabled(MainCommand::Options));
    gui->ProcessWindowEvent(command); // a shortcut or a stale event runs nothing
    EXPECT_EQ(runs.size(), 1u);
    registry.SetEnabled(MainCommand::Options, true);
    EXPECT_TRUE(bar->IsEnabled(MainCommand::Options));

    // A language switch rebuilds the tool bars: the tool keeps its state.
    Language::GetInstance()->SetLanguage(1);
    EXPECT_TRUE(gui->GetMainToolBar()->GetToolEnabled(MainCommand::Options));
    registry.UnregisterOwner(&owner);
    EXPECT_FALSE(bar->IsEnabled(MainCommand::Options));
    EXPECT_FALSE(gui->GetMainToolBar()->GetToolEnabled(MainCommand::Options));

    // The main window's own commands came through the same registry.
    for (int id : {MainCommand::Chat, MainCommand::Contacts, MainCommand::ResetConfiguration,
                   MainCommand::Quit, MainCommand::FirstLanguage, MainCommand::HideNewVideo})
        EXPECT_EQ(registry.GetFamily(id), "main") << id;
}

TEST_F(GuiTest, QuickSettingsBarChoosesTheInvitationBehaviorAndHidingNewVideo)
{
    Config* config = Config::GetInstance();
    QuickConfigurationToolBar* bar = gui->GetQuickConfigurationToolBar();
    EXPECT_EQ(bar->GetInvitationBehavior(), 0);
    // The behaviour menu's entries: 0 ask, 1 accept, 2 ignore, 3 reject automatically.
    for (int behavior : {2, 3, 1, 0})
    {
        wxCommandEvent choice(wxEVT_MENU, MainCommand::FirstInvitationBehavior + behavior);
        bar->ProcessWindowEvent(choice);
        EXPECT_EQ(bar->GetInvitationBehavior(), behavior);
        EXPECT_EQ(config->GetGeneralMainwindowAutoAcceptInvitation(), behavior);
    }
    bar->SetInvitationBehavior(7); // no such behaviour
    EXPECT_EQ(config->GetGeneralMainwindowAutoAcceptInvitation(), 0);

    ASSERT_FALSE(config->GetVideoHideNewVideo());
    EXPECT_EQ(bar->GetToolTipText(MainCommand::HideNewVideo), "Hide video windows of new joining members");
    wxCommandEvent toggle(wxEVT_TOOL, MainCommand::HideNewVideo);
    bar->ProcessWindowEvent(toggle);
    EXPECT_TRUE(config->GetVideoHideNewVideo());
    EXPECT_EQ(bar->GetToolTipText(MainCommand::HideNewVideo), "Show video windows of new joining members");
    EXPECT_EQ(FromWx(bar->FindById(MainCommand::HideNewVideo)->GetShortHelp()),
              "Show video windows of new joining members");
    // The audio and video switches wait for their settings: shown, disabled.
    EXPECT_FALSE(bar->GetToolEnabled(MainCommand::MuteMicrophone));
    EXPECT_TRUE(bar->GetToolEnabled(MainCommand::InvitationBehavior));
}

// Without a mouse: every tool of the quick settings bar has a menu entry that does the same, and
// each tool is named by its tool tip (the name a screen reader reads).
TEST_F(GuiTest, QuickSettingsAreReachableFromTheMenusAndNamed)
{
    Config* config = Config::GetInstance();
    QuickConfigurationToolBar* bar = gui->GetQuickConfigurationToolBar();
    wxMenuBar* menus = gui->GetMenuBar();
    for (int behavior : {3, 1, 2, 0})
    {
        SCOPED_TRACE(behavior);
        const int id = MainCommand::FirstInvitationBehavior + behavior;
        ASSERT_NE(menus->FindItem(id), nullptr);
        EXPECT_TRUE(menus->IsEnabled(id));
        wxCommandEvent choice(wxEVT_MENU, id);
        gui->ProcessWindowEvent(choice);
        EXPECT_EQ(bar->GetInvitationBehavior(), behavior);
        EXPECT_EQ(config->GetGeneralMainwindowAutoAcceptInvitation(), behavior);
    }
    ASSERT_NE(menus->FindItem(MainCommand::HideNewVideo), nullptr);
    EXPECT_TRUE(menus->IsEnabled(MainCommand::HideNewVideo));
    for (bool hidden : {true, false})
    {
        wxCommandEvent toggle(wxEVT_MENU, MainCommand::HideNewVideo);
        gui->ProcessWindowEvent(toggle);
        EXPECT_EQ(config->GetVideoHideNewVideo(), hidden);
        EXPECT_EQ(FromWx(bar->FindById(MainCommand::HideNewVideo)->GetLabel()),
                  bar->GetToolTipText(MainCommand::HideNewVideo));
    }
    for (int id : {MainCommand::MuteMicrophone, MainCommand::MutePlayback, MainCommand::VideoTransfer,
                   MainCommand::HideNewVideo, MainCommand::InvitationBehavior})
    {
        SCOPED_TRACE(id);
        EXPECT_FALSE(bar->GetToolTipText(id).empty());
        EXPECT_EQ(FromWx(bar->FindById(id)->GetLabel()), bar->GetToolTipText(id));
    }
}

// The tool bars show the desktop theme's images (not the drawn squares with a letter that stand
// in where a theme has none), and the window has the program's icon.
TEST_F(GuiTest, ToolBarsUseTheThemesImagesAndTheWindowHasTheProgramsIcon)
{
    const wxColour standIn(249, 158, 52);
    for (wxToolBar* bar : {static_cast<wxToolBar*>(gui->GetMainToolBar()),
                           static_cast<wxToolBar*>(gui->GetQuickConfigurationToolBar())})
    {
        for (size_t position = 0; position < bar->GetToolsCount(); ++position)
        {
            const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(position));
            if (tool->IsSeparator())
                continue;
            SCOPED_TRACE(tool->GetId());
            const wxBitmap bitmap = tool->GetNormalBitmap();
            ASSERT_TRUE(bitmap.IsOk());
            const wxImage image = bitmap.ConvertToImage();
            const wxColour corner(image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0));
            EXPECT_FALSE(corner == standIn && (!image.HasAlpha() || image.GetAlpha(0, 0) == 255));
        }
    }
    EXPECT_FALSE(gui->GetIcons().IsEmpty());
}

TEST_F(GuiTest, ToolBarFollowsTheIconSizeAndStyleOfAProfileLoaded)
{
    // The two settings have no setter: a profile holding other values is loaded, as a profile
    // switch does.
    const struct
    {
        const char* settings;
        int iconPixels;
        bool text;
        bool icons;
    } rows[] = {
        {"use_small_icons=1\ntoolbar_display_index=2\n", 16, true, false},
        {"use_small_icons=0\ntoolbar_display_index=1\n", 32, false, true},
        {"use_small_icons=1\ntoolbar_display_index=0\n", 16, true, true},
    };
    int file = 0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.settings);
        const std::string path = profileDir->File("toolbars" + std::to_string(++file) + ".ini");
        std::ofstream(path) << "[app]\nconfig_file_version=1\n[gui/general/mainwindow]\n" << row.settings;
        ASSERT_TRUE(Config::GetInstance()->Load(path));
        MainwindowToolBar* bar = gui->GetMainToolBar();
        ASSERT_GT(bar->GetToolsCount(), 0u);
        EXPECT_EQ(bar->GetToolByPos(0)->GetNormalBitmap().GetSize(), wxSize(row.iconPixels, row.iconPixels));
        EXPECT_EQ(bar->HasFlag(wxTB_TEXT), row.text);
        EXPECT_EQ(!bar->HasFlag(wxTB_NOICONS), row.icons);
    }
}

TEST_F(GuiTest, StatusBarFollowsTheNetworkEvents)
{
    StatusBar* status = gui->GetMainStatusBar();
    EXPECT_EQ(Internet(), "Offline");
    EXPECT_EQ(status->GetFieldText(StatusBar::ConferenceField), "Not in conference");

    Deliver(
        new IcePublicIpEvent(Address("203.0.113.7", 41000), Address("10.1.2.3", 5060), true, true, false));
    EXPECT_EQ(Internet(), "Offline"); // the socket is not open yet
    Deliver(new NetworkSocketResultEvent(NetworkSocketResultEvent::kOpened));
    EXPECT_EQ(Internet(), "Public address: 203.0.113.7:41000");
    EXPECT_EQ(status->GetFieldToolTip(StatusBar::InternetField),
              "Public address:\n   203.0.113.7:41000\nLocal address:\n   10.1.2.3:5060");

    Deliver(new StunTestResultEvent(7, true, false)); // symmetric NAT
    const std::string warning =
        "Internet connection problems detected, please ensure that port forwarding is set up.";
    EXPECT_EQ(Internet(), warning);
    EXPECT_EQ(status->GetFieldToolTip(StatusBar::InternetField),
              warning + "\n\nPublic address:\n   203.0.113.7:41000\nLocal address:\n   10.1.2.3:5060");
    // In German the warning stays: the NAT type is known by its number, not by its text.
    Language::GetInstance()->SetLanguage(1);
    EXPECT_EQ(Internet(),
              "Probleme mit der Internetverbindung festgestellt. Bitte stellen Sie sicher, dass eine "
              "Portweiterleitung eingerichtet ist.");
    Language::GetInstance()->SetLanguage(0);

    Deliver(new StunTestResultEvent(6, true, false)); // port-restricted cone: no warning
    EXPECT_EQ(Internet(), "Public address: 203.0.113.7:41000");

    // No public address found: with the public field empty, and with the interface address
    // in it (no STUN server answered).
    for (const char* publicHost : {"0.0.0.0", "10.1.2.3"})
    {
        SCOPED_TRACE(publicHost);
        Deliver(new IcePublicIpEvent(Address(publicHost, std::string(publicHost) == "0.0.0.0" ? 0 : 5060),
                                     Address("10.1.2.3", 5060), false, true, false));
        EXPECT_EQ(Internet(), "No Internet connection detected");
        EXPECT_EQ(status->GetFieldToolTip(StatusBar::InternetField),
                  "No Internet connection detected\n\nLocal address:\n   10.1.2.3:5060");
    }

    Deliver(new NetworkSocketResultEvent(NetworkSocketResultEvent::kBindFailed));
    EXPECT_EQ(Internet(), "Offline");
}

TEST_F(GuiTest, StatusBarConferenceMemberAndContactFields)
{
    StatusBar* status = gui->GetMainStatusBar();
    InternalEventController* events = InternalEventController::GetInstance();
    struct Row
    {
        int state;
        const char* english;
        const char* german;
    };
    const Row contactRows[] = {
        {StatusBar::kContactLoggedIn, "anna@example.org is logged in", "anna@example.org ist angemeldet"},
        {StatusBar::kContactFailed, "anna@example.org erroneous", "anna@example.org fehlerhaft"},
        {StatusBar::kContactNone, "No contact address", "Keine Kontaktadresse"},
    };
    Config::GetInstance()->SetSipAddress("anna@example.org");
    for (const Row& row : contactRows)
    {
        events->NotifyValue(Aspect::ContactAddressState, row.state);
        EXPECT_EQ(status->GetFieldText(StatusBar::ContactField), row.english);
        Language::GetInstance()->SetLanguage(1);
        EXPECT_EQ(status->GetFieldText(StatusBar::ContactField), row.german);
        Language::GetInstance()->SetLanguage(0);
    }
    const Row conferenceRows[] = {
        {StatusBar::Connecting, "Initialize connection", nullptr},
        {StatusBar::InConference, "In conference", nullptr},
        {StatusBar::NotInConference, "Not in conference", nullptr},
    };
    for (const Row& row : conferenceRows)
    {
        events->NotifyValue(Aspect::ConferenceState, row.state);
        EXPECT_EQ(status->GetFieldText(StatusBar::ConferenceField), row.english);
    }
    events->NotifyText(Aspect::MemberJoined, "Anna");
    EXPECT_EQ(status->GetFieldText(StatusBar::InformationField), "Anna joined conference");
    events->NotifyText(Aspect::MemberLeft, "Bert");
    EXPECT_EQ(status->GetFieldText(StatusBar::InformationField), "Bert left conference");
    // A member without names reads "Unknown" in the language shown, also after a switch.
    events->NotifyText(Aspect::MemberJoined, "");
    EXPECT_EQ(status->GetFieldText(StatusBar::InformationField), "Unknown joined conference");
    Language::GetInstance()->SetLanguage(1);
    EXPECT_EQ(status->GetFieldText(StatusBar::InformationField).rfind("Unbekannt ", 0), 0u);
    Language::GetInstance()->SetLanguage(0);

    // The last notice belongs to the conference: it goes as the conference ends, and a
    // connection attempt without a conference keeps what it found.
    events->NotifyValue(Aspect::ConferenceState, StatusBar::InConference);
    events->NotifyText(Aspect::MemberJoined, "Node n4");
    events->NotifyValue(Aspect::ConferenceState, StatusBar::NotInConference);
    EXPECT_EQ(status->GetFieldText(StatusBar::InformationField), "");
    events->NotifyText(Aspect::MemberLeft, "Cora");
    events->NotifyValue(Aspect::ConferenceState, StatusBar::Connecting);
    events->NotifyValue(Aspect::ConferenceState, StatusBar::NotInConference);
    EXPECT_EQ(status->GetFieldText(StatusBar::InformationField), "Cora left conference");
}

TEST_F(GuiTest, LayoutIsSavedIntoTheProfileAndComesBack)
{
    Config* config = Config::GetInstance();
    gui->SetSize(wxSize(733, 544));
    gui->Move(wxPoint(40, 30));
    gui->GetPaneManager().GetPane(Gui::kToolsPane).Hide();
    gui->GetPaneManager().Update();
    gui->SaveLayout(false);
    EXPECT_EQ(config->GetGeneralMainwindowSize(), IntPair(733, 544));
    EXPECT_EQ(config->GetGeneralMainwindowPosition(), IntPair(40, 30));
    EXPECT_FALSE(config->GetGeneralMainwindowPerspective().empty());
    delete gui;

    // A new window in another language takes the layout, with captions of its own language.
    Language::GetInstance()->SetLanguage(1);
    gui = NewGui();
    gui->RestoreLayout();
    EXPECT_EQ(gui->GetSize(), wxSize(733, 544));
    EXPECT_EQ(gui->GetPosition(), wxPoint(40, 30));
    EXPECT_FALSE(gui->GetPaneManager().GetPane(Gui::kToolsPane).IsShown());
    EXPECT_TRUE(gui->GetPaneManager().GetPane(Gui::kChatPane).IsShown());
    EXPECT_EQ(FromWx(gui->GetPaneManager().GetPane(Gui::kConferencePane).caption), "Konferenzsteuerung");

    // "Chat" and the tools entries bring their panes back.
    wxCommandEvent contacts(wxEVT_MENU, MainCommand::QuickDial);
    gui->ProcessWindowEvent(contacts);
    EXPECT_TRUE(gui->GetPaneManager().GetPane(Gui::kToolsPane).IsShown());
    EXPECT_EQ(gui->GetToolsNotebook()->GetSelection(), Gui::QuickDialTab);
}

// A closed pane never stays lost: the panes with a menu entry come back through it, the others
// cannot be closed and are shown even when a saved layout hides them.
TEST_F(GuiTest, EveryPaneComesBackAfterItWasClosed)
{
    struct Row
    {
        const char* pane;
        int command; // 0: the pane cannot be closed
    };
    const Row rows[] = {
        {Gui::kConferencePane, 0},
        {Gui::kConfigurationPane, 0},
        {Gui::kChatPane, MainCommand::Chat},
        {Gui::kToolsPane, MainCommand::Events},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pane);
        wxAuiPaneInfo& pane = gui->GetPaneManager().GetPane(row.pane);
        ASSERT_TRUE(pane.IsOk());
        EXPECT_EQ(pane.HasCloseButton(), row.command != 0);
        pane.Hide();
        gui->GetPaneManager().Update();
        Config::GetInstance()->SetGeneralMainwindowPerspective(
            FromWx(gui->GetPaneManager().SavePerspective()));
        delete gui;
        gui = NewGui();
        gui->RestoreLayout();
        if (row.command != 0)
        {
            EXPECT_FALSE(gui->GetPaneManager().GetPane(row.pane).IsShown());
            wxCommandEvent command(wxEVT_MENU, row.command);
            gui->ProcessWindowEvent(command);
        }
        EXPECT_TRUE(gui->GetPaneManager().GetPane(row.pane).IsShown());
        EXPECT_EQ(gui->GetPaneManager().GetPane(row.pane).HasCloseButton(), row.command != 0);
    }
}

TEST_F(GuiTest, UnusableSavedLayoutLeavesTheDefault)
{
    Config* config = Config::GetInstance();
    struct Row
    {
        IntPair position;
        const char* perspective;
    };
    const Row rows[] = {
        {IntPair(-30000, -30000), "layout2|name=tools;state=0|"},
        {IntPair(90000, 20), "garbage"},
        {IntPair(-1, -1), "layout2|name=nosuchpane;caption=x;state=2099196;dir=4|dock_size(5,0,0)=-5|"},
    };
    for (const Row& row : rows)
    {
        config->SetGeneralMainwindowPosition(row.position);
        config->SetGeneralMainwindowPerspective(row.perspective);
        gui->Move(wxPoint(12, 14));
        gui->RestoreLayout();
        EXPECT_EQ(gui->GetPosition(), wxPoint(12, 14)) << row.perspective;
        for (const char* pane : {Gui::kConferencePane, Gui::kChatPane, Gui::kConfigurationPane})
            EXPECT_TRUE(gui->GetPaneManager().GetPane(pane).IsOk()) << pane;
        EXPECT_EQ(FromWx(gui->GetPaneManager().GetPane(Gui::kChatPane).caption), "Chat");
    }
    // Switched off, nothing of the saved layout is applied.
    config->SetGeneralMainwindowRestoreWorkspace(false);
    config->SetGeneralMainwindowSize(IntPair(701, 402));
    gui->RestoreLayout();
    EXPECT_NE(gui->GetSize(), wxSize(701, 402));
}

TEST_F(GuiTest, ClosingWithATrayAsksAndRemembersTheAnswer)
{
    TrayOwner tray;
    ASSERT_TRUE(wxTaskBarIcon::IsAvailable());
    Config* config = Config::GetInstance();
    config->SetAskOrHintHideVorlan(false); // no hint box when hiding
    GuiController* controller = GuiController::GetInstance();
    controller->ShowTrayIcon(true);
    ASSERT_TRUE(gui->IsTaskBarIconShown());
    EXPECT_TRUE(gui->GetMenuBar()->IsEnabled(MainCommand::HideApplication));

    struct Row
    {
        bool askAgain;
        int answer;
        bool hidden;
        bool quitOrHide;  // gui/ask_or_hint/quit_or_hide afterwards
        bool quitOnClose; // gui/ask_or_hint/quit_on_close afterwards
    };
    const Row rows[] = {
        {false, SystemCloseDialog::ResultCancel, false, true, true}, // nothing stored
        {true, SystemCloseDialog::ResultHide, true, true, true},     // only keeps asking
        {false, SystemCloseDialog::ResultHide, true, false, false},  // hides from now on
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.answer);
        controller->ShowApplication();
        ASSERT_TRUE(gui->IsShown());
        int asked = 0;
        wxTheApp->CallAfter(
            [&]
            {
                for (wxWindow* window : wxTopLevelWindows)
                {
                    if (auto* question = dynamic_cast<SystemCloseDialog*>(window))
                    {
                        ++asked;
                        question->GetAskAgainBox()->SetValue(row.askAgain);
                        question->Choose(row.answer);
                    }
                }
            });
        gui->Close();
        wxTheApp->ProcessPendingEvents();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(!gui->IsShown(), row.hidden);
        EXPECT_EQ(controller->IsApplicationHidden(), row.hidden);
        EXPECT_EQ(config->GetAskOrHintQuitOrHide(), row.quitOrHide);
        EXPECT_EQ(config->GetAskOrHintQuitOnClose(), row.quitOnClose);
    }
    // The remembered answer: hidden at once, nothing asked.
    controller->ShowApplication();
    gui->Close();
    EXPECT_FALSE(gui->IsShown());
    controller->ShowTrayIcon(false); // brings the program back: nothing could show it otherwise
    EXPECT_TRUE(gui->IsShown());
    EXPECT_FALSE(gui->GetMenuBar()->IsEnabled(MainCommand::HideApplication));
}

} // namespace

namespace
{

// Keeps the modal-dialog counts the GUI controller tells its observers.
class ModalWatcher : public Observer
{
public:
    void ExplicitUpdate(int32_t aspect, int32_t value) override
    {
        if (aspect == Aspect::ModalDialogOpen)
            counts.push_back(value);
    }
    std::vector<int32_t> counts;
};

} // namespace

TEST_F(GuiTest, DialogsRegisterWithTheControllerAndModalRunsAreTold)
{
    GuiController* controller = GuiController::GetInstance();
    ModalWatcher watcher;
    controller->Attach(&watcher);
    auto registered = [&](Dialog* dialog)
    {
        const std::vector<Dialog*>& dialogs = controller->GetDialogs();
        return std::find(dialogs.begin(), dialogs.end(), dialog) != dialogs.end();
    };
    auto* outer = new Dialog(gui, wxID_ANY, "Options");
    auto* inner = new Dialog(outer, wxID_ANY, "Options");
    EXPECT_TRUE(registered(outer));
    EXPECT_TRUE(registered(inner));

    // A modal dialog that opens a second one: the observers hear 1, 2, 1, 0.
    int innerResult = 0;
    wxTheApp->CallAfter(
        [&]
        {
            inner->CallAfter([&] { inner->EndModal(wxID_NO); });
            innerResult = inner->ShowModal();
            outer->EndModal(wxID_YES);
        });
    EXPECT_EQ(outer->ShowModal(), wxID_YES);
    EXPECT_EQ(innerResult, wxID_NO);
    EXPECT_EQ(watcher.counts, (std::vector<int32_t>{1, 2, 1, 0}));
    EXPECT_EQ(Dialog::GetOpenModalCount(), 0);

    delete inner;
    EXPECT_FALSE(registered(inner));
    EXPECT_TRUE(registered(outer));
    delete outer;
    EXPECT_FALSE(registered(outer));
    controller->Detach(&watcher);
}
