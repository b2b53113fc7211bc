// Gui: the main window: menus, tool bars, panes, status bar, layout, start and closing.
#include "gui/main/gui.h"

#include <wx/display.h>
#include <wx/iconbndl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/taskbar.h>

#include "base/debug/debug.h"
#include "base/event/event.h"
#include "base/subject/aspects.h"
#include "config/config.h"
#include "config/global_config.h"
#include "config/start_flags.h"
#include "gui/controls/accessibility.h"
#include "gui/controls/command_registry.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/controls.h"
#include "gui/controls/main_commands.h"
#include "gui/controls/resources.h"
#include "gui/dialogs/dialog.h"
#include "gui/dialogs/message_box_w.h"
#include "gui/dialogs/system_close_dialog.h"
#include "gui/main/chat_wiring.h"
#include "gui/main/conference_wiring.h"
#include "gui/main/gui_controller.h"
#include "gui/main/internal_event_controller.h"
#include "gui/main/main_menu.h"
#include "gui/main/main_tool_bar.h"
#include "gui/main/settings_wiring.h"
#include "gui/main/status_bar.h"
#include "gui/main/window_families.h"
#include "languages/service/language.h"
#include "mods/network/network_events.h"

namespace
{

const char kProductName[] = "VORLAN";

struct PaneCaption
{
    const char* pane;
    const char* key;
};
const PaneCaption kPaneCaptions[] = {
    {Gui::kConferencePane, "Conference Control"},
    {Gui::kChatPane, "Chat"},
    {Gui::kToolsPane, "Tools"},
    {Gui::kConfigurationPane, "Configuration Toolbar"},
};
const char* const kToolsTabKeys[] = {"Contacts", "Quick Dial", "Events"};

// The program's icon in its two sizes, from the built-in resource set.
wxIconBundle ProgramIcons()
{
    wxIconBundle icons;
    for (const char* name : {"vorlan_16_logo", "vorlan_logo"})
    {
        const wxBitmap bitmap = GetResourceBitmap(name);
        if (!bitmap.IsOk())
            continue;
        wxIcon icon;
        icon.CopyFromBitmap(bitmap);
        icons.AddIcon(icon);
    }
    return icons;
}

bool ValidSize(const IntPair& size)
{
    return size.first > 0 && size.second > 0;
}

IntPair SizePair(const wxSize& size)
{
    return IntPair(size.x, size.y);
}

} // namespace

Gui::Gui(const std::string& titleKey, const wxPoint& position, const wxSize& size)
    : wxFrame(nullptr, wxID_ANY, ToWx(titleKey.empty() ? kProductName : Translate(titleKey)), position, size,
              wxDEFAULT_FRAME_STYLE, "frame"),
      titleKey(titleKey)
{
    GuiController::GetInstance()->SetGui(this);
    SetIcons(ProgramIcons());
    Bind(wxEVT_CLOSE_WINDOW, &Gui::OnClose, this);
    // Every command of the menus, tool bars and shortcuts goes to the family that registered it.
    RegisterWindowFamilies(CommandRegistry::Get());
    Bind(wxEVT_MENU, &Gui::OnCommand, this);
    Bind(wxEVT_MENU_OPEN,
         [this](wxMenuEvent& event)
         {
             SyncMenuChecks();
             event.Skip();
         });
    registryAttachment_.Attach(CommandRegistry::Get(), *this);
    languageAttachment.Attach(*Language::GetInstance(), languageWatcher);
}

Gui::~Gui()
{
    registryAttachment_.Reset();
    languageAttachment.Reset();
    controllerAttachment.Reset();
    eventsAttachment.Reset();
    if (controlsReady)
        paneManager.UnInit();
    configAttachment.Reset();
    GuiController* controller = GuiController::GetExisting();
    if (controller && controller->GetGui() == this)
        controller->SetGui(nullptr);
}

void Gui::InitControls()
{
    if (controlsReady)
        return;
    controlsReady = true;
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();

    menuBar = new MainMenuBar();
    SetMenuBar(menuBar);
    toolBar = new MainwindowToolBar(this, wxID_ANY, MainwindowToolBar::StyleFromSettings());
    SetToolBar(toolBar);
    statusBar = new StatusBar(this, wxID_ANY);
    SetStatusBar(statusBar);
    // Menu help texts show in the information field while a menu is open.
    SetStatusBarPane(StatusBar::InformationField);

    paneManager.SetManagedWindow(this);

    // The conference view takes this pane; until it exists the pane shows the state.
    auto* conference =
        new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(220, 200), wxTAB_TRAVERSAL, kConferencePane);
    conference->SetBackgroundColour(*wxWHITE);
    auto* conferenceSizer = new wxBoxSizer(wxVERTICAL);
    conferenceSizer->Add(factory->CreateLabel(conference, wxID_ANY, "Not in conference", 0, -1), 0, wxALL, 8);
    conference->SetSizer(conferenceSizer);
    conferencePanel = conference;

    chatPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(300, 200), wxTAB_TRAVERSAL, kChatPane);
    chatPanel->SetBackgroundColour(*wxWHITE);

    toolsNotebook = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxSize(600, 150), 0, kToolsPane);
    for (const char* key : kToolsTabKeys)
        toolsNotebook->AddPage(new wxPanel(toolsNotebook, wxID_ANY), ToWx(Translate(key)));

    quickBar = new QuickConfigurationToolBar(this, wxID_ANY);

    paneManager.AddPane(conferencePanel, wxAuiPaneInfo()
                                             .Name(kConferencePane)
                                             .Left()
                                             .Position(0)
                                             .BestSize(220, 220)
                                             .MinSize(150, 100)
                                             .MaximizeButton(false));
    paneManager.AddPane(
        toolsNotebook,
        wxAuiPaneInfo().Name(kToolsPane).Bottom().BestSize(600, 150).MinSize(200, 100).CloseButton(true));
    paneManager.AddPane(chatPanel,
                        wxAuiPaneInfo().Name(kChatPane).Centre().MinSize(200, 150).CloseButton(true));
    RebuildToolBars();
    paneManager.AddPane(quickBar, wxAuiPaneInfo()
                                      .Name(kConfigurationPane)
                                      .ToolbarPane()
                                      .Top()
                                      .Gripper(false)
                                      .BestSize(quickBar->GetBestSize())
                                      .CloseButton(false));
    ApplyTranslatedCaptions();
    KeepFixedPanesShown();
    paneManager.Update();

    // The entries of commands no family handles (windows not built yet) are shown disabled.
    for (int id : GetCommandIds())
        EnableCommand(id, CommandRegistry::Get().IsAvailable(id));

    GuiController* controller = GuiController::GetInstance();
    controllerAttachment.Attach(*controller, *this);
    EnableCommand(MainCommand::HideApplication, controller->HasTrayIcon());
    InternalEventController* events = InternalEventController::GetInstance();
    eventsAttachment.Attach(*events, *this);
    statusBar->SetNetworkState(events->GetNetworkState());
    ShowAddresses(*events);
    InstallConference(this);
    InstallChat(this);
    InstallSettings();
}

void Gui::ApplyTranslatedCaptions()
{
    for (const PaneCaption& caption : kPaneCaptions)
    {
        wxAuiPaneInfo& pane = paneManager.GetPane(caption.pane);
        if (!pane.IsOk())
            continue;
        pane.Caption(ToWx(Translate(caption.key)));
        // The caption bar is drawn by the pane manager: the pane's window carries the caption
        // as its name for screen readers.
        SetAccessibleName(pane.window, Translate(caption.key));
    }
    for (size_t tab = 0; tab < toolsNotebook->GetPageCount() && tab < std::size(kToolsTabKeys); ++tab)
        SetAccessibleName(toolsNotebook->GetPage(tab), Translate(kToolsTabKeys[tab]));
}

void Gui::KeepFixedPanesShown()
{
    // No menu entry brings these panes back, so they have no close button and a saved layout
    // (of an older version, or edited) that hides them is not followed. The chat and tools
    // panes come back through "Chat", "Contacts", "Quick Dial" and "Events".
    for (const char* name : {kConferencePane, kConfigurationPane})
    {
        wxAuiPaneInfo& pane = paneManager.GetPane(name);
        if (pane.IsOk())
            pane.CloseButton(false).Show(true);
    }
}

void Gui::RebuildToolBars()
{
    const CommandEnabled enabled = [this](int id) { return IsCommandEnabled(id); };
    toolBar->Rebuild(enabled);
    quickBar->Rebuild(enabled);
    wxAuiPaneInfo& pane = paneManager.GetPane(kConfigurationPane);
    if (pane.IsOk())
        pane.BestSize(quickBar->GetBestSize());
}

void Gui::OnLanguageChanged()
{
    SetTitle(ToWx(titleKey.empty() ? kProductName : Translate(titleKey)));
    if (!controlsReady)
        return;
    menuBar->OnLanguageChanged();
    for (size_t tab = 0; tab < toolsNotebook->GetPageCount() && tab < std::size(kToolsTabKeys); ++tab)
        toolsNotebook->SetPageText(tab, ToWx(Translate(kToolsTabKeys[tab])));
    RebuildToolBars();
    ApplyTranslatedCaptions();
    statusBar->OnLanguageChanged();
    paneManager.Update();
}

void Gui::EnableCommand(int id, bool enabled)
{
    if (enabled)
        disabledCommands.erase(id);
    else
        disabledCommands.insert(id);
    if (!controlsReady)
        return;
    if (menuBar->FindItem(id))
        menuBar->Enable(id, enabled);
    if (toolBar->FindById(id))
        toolBar->EnableTool(id, enabled);
    if (quickBar->FindById(id))
        quickBar->EnableTool(id, enabled);
}

bool Gui::IsCommandEnabled(int id) const
{
    return disabledCommands.count(id) == 0;
}

void Gui::ShowTaskBarIcon(bool show)
{
    GuiController::GetInstance()->ShowTrayIcon(show);
}

bool Gui::IsTaskBarIconShown() const
{
    GuiController* controller = GuiController::GetExisting();
    return controller && controller->HasTrayIcon();
}

void Gui::HideApplication()
{
    GuiController::GetInstance()->HideApplication();
}

void Gui::ShowPane(const char* name)
{
    wxAuiPaneInfo& pane = paneManager.GetPane(name);
    if (!pane.IsOk())
        return;
    pane.Show(true);
    paneManager.Update();
    if (pane.window)
        pane.window->SetFocus();
}

void Gui::RaiseToolsTab(int tab)
{
    ShowPane(kToolsPane);
    if (tab >= 0 && static_cast<size_t>(tab) < toolsNotebook->GetPageCount())
        toolsNotebook->SetSelection(tab);
}

void Gui::SyncMenuChecks()
{
    if (!controlsReady)
        return;
    const int behavior = quickBar->GetInvitationBehavior();
    if (wxMenuItem* item = menuBar->FindItem(MainCommand::FirstInvitationBehavior + behavior))
        item->Check(true);
    if (wxMenuItem* item = menuBar->FindItem(MainCommand::HideNewVideo))
        item->Check(Config::GetInstance()->GetVideoHideNewVideo());
}

void Gui::OnCommand(wxCommandEvent& event)
{
    if (!CommandRegistry::Get().Run(event.GetId(), this))
        event.Skip();
}

std::vector<int> Gui::GetCommandIds() const
{
    std::set<int> ids;
    std::vector<const wxMenu*> menus;
    for (size_t position = 0; position < menuBar->GetMenuCount(); ++position)
        menus.push_back(menuBar->GetMenu(position));
    while (!menus.empty())
    {
        const wxMenu* menu = menus.back();
        menus.pop_back();
        for (const wxMenuItem* item : menu->GetMenuItems())
        {
            if (item->IsSubMenu())
            {
                menus.push_back(item->GetSubMenu());
            }
            else if (!item->IsSeparator())
            {
                ids.insert(item->GetId());
            }
        }
    }
    for (const wxToolBar* bar :
         {static_cast<const wxToolBar*>(toolBar), static_cast<const wxToolBar*>(quickBar)})
    {
        for (size_t position = 0; position < bar->GetToolsCount(); ++position)
        {
            const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(position));
            if (tool && !tool->IsSeparator() && !tool->IsControl())
                ids.insert(tool->GetId());
        }
    }
    return std::vector<int>(ids.begin(), ids.end());
}

void Gui::ResetConfiguration()
{
    MessageBoxW question(
        this, -1, Translate("Reset configuration"),
        Translate("Do you really want to reset your configuration?\nAll settings will be lost!"),
        MessageBoxW::IconQuestion, MessageBoxW::ButtonYes | MessageBoxW::ButtonNo);
    question.CentreOnParent(wxBOTH);
    if (question.ShowModal() == MessageBoxW::ResultNo)
        return;
    Config::GetInstance()->SetResetOnExit(true);
    layoutSaved = true; // nothing of this profile is to be kept
    GuiController::GetInstance()->QuitProgram(true, true);
}

void Gui::ExplicitUpdate(int32_t aspect, int32_t value)
{
    switch (aspect)
    {
    case Aspect::ModulesStarted:
        OnModulesStarted();
        break;
    case Aspect::ProfileSwitched:
        OnProfileSwitched();
        break;
    case Aspect::TrayIconShown:
        EnableCommand(MainCommand::HideApplication, value != 0);
        break;
    case Aspect::CommandsChanged:
        // A family registered, unregistered, enabled or disabled a command.
        if (value != MainCommand::HideApplication)
            EnableCommand(value, CommandRegistry::Get().IsAvailable(value));
        break;
    case Aspect::NetworkSocketState:
        statusBar->SetNetworkState(value);
        break;
    case Aspect::PublicAddress:
        if (InternalEventController* events = InternalEventController::GetExisting())
            ShowAddresses(*events);
        break;
    case Aspect::NoLocalAddress:
        statusBar->SetAddressLists({}, {});
        break;
    case Aspect::NatType:
        statusBar->SetNatType(value);
        break;
    case Aspect::ConferenceState:
        statusBar->SetConferenceState(value);
        break;
    case Aspect::InvitationsAllowed:
        CommandRegistry::Get().SetEnabled(MainCommand::Invite, value != 0);
        break;
    case Aspect::ContactAddressState:
        statusBar->SetContactAddress(value, Config::GetInstance()->GetSipAddress());
        break;
    default:
        break;
    }
}

void Gui::ShowAddresses(const InternalEventController& events)
{
    // Without a STUN server's answer the event carries the interface address in the public
    // field: that is no public address, and the field says none was found.
    statusBar->SetAddresses(events.HasPublicAddress() ? events.GetPublicAddress() : sockaddr_in{},
                            events.GetLocalAddress());
}

void Gui::UpdateText(int32_t aspect, std::string text)
{
    if (aspect == Aspect::MemberJoined)
        statusBar->SetMemberJoined(text);
    else if (aspect == Aspect::MemberLeft)
        statusBar->SetMemberLeft(text);
}

void Gui::OnProfileSwitched()
{
    // A profile whose first-run wizard is pending leaves the socket closed for the wizard to
    // open. This client has no wizard yet, so the socket is opened on the profile's port
    // (or the command line's) right away.
    Config* config = Config::GetInstance();
    if (profileShown)
    {
        RestoreLayout();
        ShowProfileState();
    }
    const int32_t wizardPage = config->GetWizardPageIndex();
    if (!(config->GetWizardStarted() && (wizardPage == 0 || wizardPage == 1)))
        return;
    EventDistributor::GetInstance()->Dispatch(
        RefPtr<Event>(OpenNetworkSocketEvent::ForPort(config->GetNetworkDefaultPort())));
}

void Gui::ShowProfileState()
{
    Config* config = Config::GetInstance();
    const std::string contact = config->GetSipAddress();
    statusBar->SetContactAddress(contact.empty() ? StatusBar::kContactNone : 0, contact);
    quickBar->SetInvitationBehavior(config->GetGeneralMainwindowAutoAcceptInvitation());
    SyncMenuChecks();
}

void Gui::OnModulesStarted()
{
    GuiController* controller = GuiController::GetInstance();
    if (controller->IsQuitting())
        return;
    configAttachment.Attach(*GlobalConfig::GetInstance(), *this);
    if (!GlobalConfig::GetInstance()->Load())
    {
        DEBUG_ERROR("no profile could be loaded");
        controller->QuitProgram(true, true);
        return;
    }
    RestoreLayout();
    ShowProfileState();
    profileShown = true;
    Show();
    Raise();
}

void Gui::SaveLayout(bool geometryOnly)
{
    if (!controlsReady || IsIconized())
        return;
    Config* config = Config::GetInstance();
    const wxPoint position = GetPosition();
    config->SetGeneralMainwindowPosition(IntPair(position.x, position.y));
    config->SetGeneralMainwindowSize(SizePair(GetSize()));
    if (geometryOnly)
        return;
    config->SetGeneralMainwindowPerspective(FromWx(paneManager.SavePerspective()));
    config->SetGeneralConferenceControlSize(SizePair(conferencePanel->GetSize()));
    config->SetGeneralChatSize(SizePair(chatPanel->GetSize()));
    config->SetGeneralToolViewSize(SizePair(toolsNotebook->GetSize()));
}

void Gui::RestoreLayout()
{
    Config* config = Config::GetInstance();
    if (!controlsReady || !config->GetGeneralMainwindowRestoreWorkspace())
        return;
    const IntPair size = config->GetGeneralMainwindowSize();
    if (ValidSize(size))
        SetSize(wxSize(size.first, size.second));
    const IntPair position = config->GetGeneralMainwindowPosition();
    if (position.first != -1 || position.second != -1)
    {
        // A window is only placed where a display shows at least its top-left corner.
        const wxPoint corner(position.first, position.second);
        if (wxDisplay::GetFromPoint(corner) != wxNOT_FOUND)
            Move(corner);
        else
            DEBUG_INFO("saved window position %d,%d is off the displays; centred", position.first,
                       position.second);
    }
    const std::string perspective = config->GetGeneralMainwindowPerspective();
    if (!perspective.empty())
    {
        if (!paneManager.LoadPerspective(ToWx(perspective), false))
            DEBUG_INFO("the saved pane layout cannot be read; the default layout stays");
        // The saved captions are those of the language of the time.
        ApplyTranslatedCaptions();
        // The quick settings bar always stays reachable with its current size.
        paneManager.GetPane(kConfigurationPane).BestSize(quickBar->GetBestSize());
        KeepFixedPanesShown();
    }
    paneManager.Update();
}

bool Gui::Destroy()
{
    if (profileShown && !layoutSaved && !kioskMode)
        SaveLayout(false);
    layoutSaved = true;
    return wxFrame::Destroy();
}

int Gui::AskCloseAction()
{
    Config* config = Config::GetInstance();
    if (!IsTaskBarIconShown())
        return SystemCloseDialog::ResultQuit;
    if (!config->GetAskOrHintQuitOrHide())
        return config->GetAskOrHintQuitOnClose() ? SystemCloseDialog::ResultQuit
                                                 : SystemCloseDialog::ResultHide;
    SystemCloseDialog question(this, wxID_ANY, "");
    question.CentreOnScreen(wxBOTH);
    return question.ShowModal();
}

void Gui::OnClose(wxCloseEvent& event)
{
    GuiController* controller = GuiController::GetInstance();
    if (event.CanVeto() && !controller->IsQuitting())
    {
        // With the tray icon shown, closing asks or hides as the settings say; any answer but
        // quit or hide (cancel, the question's close box) keeps the window.
        const int action = AskCloseAction();
        if (action != SystemCloseDialog::ResultQuit)
        {
            event.Veto();
            if (action == SystemCloseDialog::ResultHide)
                HideApplication();
            return;
        }
    }
    if (controller->QuitProgram(true, true))
        return; // the window is being destroyed
    if (event.CanVeto())
    {
        event.Veto();
        return;
    }
    Destroy();
}
