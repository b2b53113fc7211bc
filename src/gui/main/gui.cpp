// Gui: the main window: menus, tool bars, panes, status bar, layout, start and closing.
#include "gui/main/gui.h"

#include <wx/display.h>
#include <wx/iconbndl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/taskbar.h>

#include <vector>

#include "base/debug/debug.h"
#include "base/event/event.h"
#include "base/subject/aspects.h"
#include "base/timer/timer_events.h"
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
#include "gui/dialogs/enter_names_dialog.h"
#include "gui/dialogs/message_box_w.h"
#include "gui/dialogs/modal_loops.h"
#include "gui/dialogs/system_close_dialog.h"
#include "gui/main/addressbook_wiring.h"
#include "gui/main/chat_wiring.h"
#include "gui/main/conference_info_wiring.h"
#include "gui/main/conference_wiring.h"
#include "gui/main/filetransfer_wiring.h"
#include "gui/main/gui_controller.h"
#include "gui/main/internal_event_controller.h"
#include "gui/main/main_menu.h"
#include "gui/main/main_tool_bar.h"
#include "gui/main/media_settings_wiring.h"
#include "gui/main/network_state_model.h"
#include "gui/main/settings_wiring.h"
#include "gui/main/sip_wiring.h"
#include "gui/main/status_bar.h"
#include "gui/main/video_wiring.h"
#include "gui/main/window_families.h"
#include "gui/video/video_windows.h"
#include "gui/wizard/config_wizard.h"
#include "languages/service/language.h"
#include "mods/network/network_events.h"

namespace
{

// The GUI controller's periodic work (the notification windows' display time) hangs off the
// tick, which it needs every 100 ms while a notification window is open.
void SubscribeNotificationTicks(InternalEventController& bridge)
{
    static std::vector<EventSubscription> held;
    if (!held.empty() && bridge.Holds(held.front()))
        return;
    held.clear();
    held.push_back(bridge.Subscribe<Timer100msEvent>(EventId::Timer100ms,
                                                     [](const Timer100msEvent&)
                                                     {
                                                         if (GuiController* controller =
                                                                 GuiController::GetExisting())
                                                             controller->OnTimer100ms();
                                                     }));
    held.push_back(bridge.AddTickWork(
        []
        {
            GuiController* controller = GuiController::GetExisting();
            return controller != nullptr && !controller->GetNotifications().empty();
        }));
}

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
      titleKey_(titleKey)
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
    languageAttachment_.Attach(*Language::GetInstance(), languageWatcher_);
    ModalLoops::Get().SetChangeHandler([this](size_t running) { OnModalLoopsChanged(running); });
}

Gui::~Gui()
{
    ModalLoops::Get().SetChangeHandler(nullptr);
    // The video windows go with the main window.
    VideoWindows::DeleteInstance();
    registryAttachment_.Reset();
    toolBarWatch_.reset();
    languageAttachment_.Reset();
    UninstallSip();
    controllerAttachment_.Reset();
    eventsAttachment_.Reset();
    networkAttachment_.Reset();
    if (controlsReady_)
        paneManager_.UnInit();
    configAttachment_.Reset();
    GuiController* controller = GuiController::GetExisting();
    if (controller && controller->GetGui() == this)
        controller->SetGui(nullptr);
}

void Gui::InitControls()
{
    if (controlsReady_)
        return;
    controlsReady_ = true;
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();

    menuBar_ = new MainMenuBar();
    SetMenuBar(menuBar_);
    toolBar_ = new MainwindowToolBar(this, wxID_ANY, MainwindowToolBar::StyleFromSettings());
    SetToolBar(toolBar_);
    statusBar_ = new StatusBar(this, wxID_ANY);
    SetStatusBar(statusBar_);
    // Menu help texts show in the information field while a menu is open.
    SetStatusBarPane(StatusBar::InformationField);

    paneManager_.SetManagedWindow(this);

    // The conference view takes this pane; until it exists the pane shows the state.
    auto* conference =
        new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(220, 200), wxTAB_TRAVERSAL, kConferencePane);
    conference->SetBackgroundColour(*wxWHITE);
    auto* conferenceSizer = new wxBoxSizer(wxVERTICAL);
    conferenceSizer->Add(factory->CreateLabel(conference, wxID_ANY, "Not in conference", 0, -1), 0, wxALL, 8);
    conference->SetSizer(conferenceSizer);
    conferencePanel_ = conference;

    chatPanel_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(300, 200), wxTAB_TRAVERSAL, kChatPane);
    chatPanel_->SetBackgroundColour(*wxWHITE);

    toolsNotebook_ = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxSize(600, 150), 0, kToolsPane);
    for (const char* key : kToolsTabKeys)
        toolsNotebook_->AddPage(new wxPanel(toolsNotebook_, wxID_ANY), ToWx(Translate(key)));

    quickBar_ = new QuickConfigurationToolBar(this, wxID_ANY);

    paneManager_.AddPane(conferencePanel_, wxAuiPaneInfo()
                                               .Name(kConferencePane)
                                               .Left()
                                               .Position(0)
                                               .BestSize(220, 220)
                                               .MinSize(150, 100)
                                               .MaximizeButton(false));
    paneManager_.AddPane(
        toolsNotebook_,
        wxAuiPaneInfo().Name(kToolsPane).Bottom().BestSize(600, 150).MinSize(200, 100).CloseButton(true));
    paneManager_.AddPane(chatPanel_,
                         wxAuiPaneInfo().Name(kChatPane).Centre().MinSize(200, 150).CloseButton(true));
    RebuildToolBars();
    paneManager_.AddPane(quickBar_, wxAuiPaneInfo()
                                        .Name(kConfigurationPane)
                                        .ToolbarPane()
                                        .Top()
                                        .Gripper(false)
                                        .BestSize(quickBar_->GetBestSize())
                                        .CloseButton(false));
    ApplyTranslatedCaptions();
    KeepFixedPanesShown();
    paneManager_.Update();
    toolBarWatch_ = std::make_unique<ToolBarSettingsWatch>(
        [this]
        {
            RebuildToolBars();
            paneManager_.Update();
        });

    // The entries of commands no family handles (windows not built yet) are shown disabled.
    for (int id : GetCommandIds())
        EnableCommand(id, CommandRegistry::Get().IsAvailable(id));

    GuiController* controller = GuiController::GetInstance();
    controllerAttachment_.Attach(*controller, *this);
    EnableCommand(MainCommand::HideApplication, controller->HasTrayIcon());
    InternalEventController* events = InternalEventController::GetInstance();
    eventsAttachment_.Attach(*events, *this);
    // The network state is kept from the start, before the families subscribe.
    NetworkStateModel* network = NetworkStateModel::GetInstance();
    network->Subscribe(*events);
    networkAttachment_.Attach(*network, *this);
    statusBar_->SetNetworkState(network->GetNetworkState());
    ShowAddresses(*network);
    // The families' subscriptions, in the order their handlers of one event type run (the
    // tick: notification windows, conference, file transfers, media settings).
    SubscribeNotificationTicks(*events);
    SubscribeConferenceInfoEvents(*events);
    SubscribeVideoEvents(*events);
    InstallConference(this);
    SubscribeFileTransferEvents(*events);
    InstallChat(this);
    InstallAddressBook(this);
    InstallSettings(this);
    VideoWindows::Surroundings video;
    video.mainWindow = [this] { return static_cast<wxFrame*>(this); };
    video.listOwner = events;
    video.application = controller;
    VideoWindows::GetInstance()->Install(std::move(video));
    ConnectConferenceToVideo();
    InstallSip(this);
    InstallMediaSettings(this);
}

void Gui::ApplyTranslatedCaptions()
{
    for (const PaneCaption& caption : kPaneCaptions)
    {
        wxAuiPaneInfo& pane = paneManager_.GetPane(caption.pane);
        if (!pane.IsOk())
            continue;
        pane.Caption(ToWx(Translate(caption.key)));
        // The caption bar is drawn by the pane manager: the pane's window carries the caption
        // as its name for screen readers.
        SetAccessibleName(pane.window, Translate(caption.key));
    }
    for (size_t tab = 0; tab < toolsNotebook_->GetPageCount() && tab < std::size(kToolsTabKeys); ++tab)
        SetAccessibleName(toolsNotebook_->GetPage(tab), Translate(kToolsTabKeys[tab]));
}

void Gui::KeepFixedPanesShown()
{
    // No menu entry brings these panes back, so they have no close button and a saved layout
    // (of an older version, or edited) that hides them is not followed. The chat and tools
    // panes come back through "Chat", "Contacts", "Quick Dial" and "Events".
    for (const char* name : {kConferencePane, kConfigurationPane})
    {
        wxAuiPaneInfo& pane = paneManager_.GetPane(name);
        if (pane.IsOk())
            pane.CloseButton(false).Show(true);
    }
}

void Gui::RebuildToolBars()
{
    const CommandEnabled enabled = [this](int id) { return IsCommandEnabled(id); };
    toolBar_->Rebuild(enabled);
    quickBar_->Rebuild(enabled);
    wxAuiPaneInfo& pane = paneManager_.GetPane(kConfigurationPane);
    if (pane.IsOk())
        pane.BestSize(quickBar_->GetBestSize());
}

void Gui::OnLanguageChanged()
{
    SetTitle(ToWx(titleKey_.empty() ? kProductName : Translate(titleKey_)));
    if (!controlsReady_)
        return;
    menuBar_->OnLanguageChanged();
    for (size_t tab = 0; tab < toolsNotebook_->GetPageCount() && tab < std::size(kToolsTabKeys); ++tab)
        toolsNotebook_->SetPageText(tab, ToWx(Translate(kToolsTabKeys[tab])));
    RebuildToolBars();
    ApplyTranslatedCaptions();
    statusBar_->OnLanguageChanged();
    paneManager_.Update();
}

void Gui::EnableCommand(int id, bool enabled)
{
    if (enabled)
    {
        disabledCommands_.erase(id);
    }
    else
    {
        disabledCommands_.insert(id);
    }
    if (!controlsReady_)
        return;
    if (menuBar_->FindItem(id))
        menuBar_->Enable(id, enabled);
    if (toolBar_->FindById(id))
        toolBar_->EnableTool(id, enabled);
    if (quickBar_->FindById(id))
        quickBar_->EnableTool(id, enabled);
}

bool Gui::IsCommandEnabled(int id) const
{
    return disabledCommands_.count(id) == 0;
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
    wxAuiPaneInfo& pane = paneManager_.GetPane(name);
    if (!pane.IsOk())
        return;
    pane.Show(true);
    paneManager_.Update();
    if (pane.window)
        pane.window->SetFocus();
}

void Gui::RaiseToolsTab(int tab)
{
    ShowPane(kToolsPane);
    if (tab >= 0 && static_cast<size_t>(tab) < toolsNotebook_->GetPageCount())
        toolsNotebook_->SetSelection(tab);
}

void Gui::SyncMenuChecks()
{
    if (!controlsReady_)
        return;
    const int behavior = quickBar_->GetInvitationBehavior();
    if (wxMenuItem* item = menuBar_->FindItem(MainCommand::FirstInvitationBehavior + behavior))
        item->Check(true);
    if (wxMenuItem* item = menuBar_->FindItem(MainCommand::HideNewVideo))
        item->Check(Config::GetInstance()->GetVideoHideNewVideo());
}

void Gui::OnCommand(wxCommandEvent& event)
{
    // Under a modal window the main window's commands wait: a screen reader's press reaches
    // the tool bar and the menus although the toolkit keeps the mouse and keys from them, and
    // a second modal window over the first would leave the first one's loop under it.
    if (!ModalLoops::Get().Running().empty())
    {
        DEBUG_INFO("main window: command %d refused while a modal window is open", event.GetId());
        return;
    }
    if (!CommandRegistry::Get().Run(event.GetId(), this))
        event.Skip();
}

void Gui::OnModalLoopsChanged(size_t running)
{
    if (!controlsReady_)
        return;
    const bool free = running == 0;
    if (toolBar_ != nullptr)
        toolBar_->Enable(free);
    if (quickBar_ != nullptr)
        quickBar_->Enable(free);
}

std::vector<int> Gui::GetCommandIds() const
{
    std::set<int> ids;
    std::vector<const wxMenu*> menus;
    for (size_t position = 0; position < menuBar_->GetMenuCount(); ++position)
        menus.push_back(menuBar_->GetMenu(position));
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
         {static_cast<const wxToolBar*>(toolBar_), static_cast<const wxToolBar*>(quickBar_)})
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
    layoutSaved_ = true; // nothing of this profile is to be kept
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
        RefreshProfileMenu();
        OnProfileSwitched();
        break;
    case Aspect::ProfileAdded:
    case Aspect::ProfileEdited:
    case Aspect::ProfileRemoved:
    case Aspect::AddressBookRenamed:
        RefreshProfileMenu();
        break;
    case Aspect::TrayIconShown:
        EnableCommand(MainCommand::HideApplication, value != 0);
        break;
    case Aspect::ChatRead:
        statusBar_->SetChatUnread(false);
        break;
    case Aspect::CommandsChanged:
        // A family registered, unregistered, enabled or disabled a command.
        if (value != MainCommand::HideApplication)
            EnableCommand(value, CommandRegistry::Get().IsAvailable(value));
        break;
    case Aspect::NetworkSocketState:
        statusBar_->SetNetworkState(value);
        break;
    case Aspect::PublicAddress:
        if (const NetworkStateModel* network = NetworkStateModel::GetExisting())
            ShowAddresses(*network);
        break;
    case Aspect::NoLocalAddress:
        statusBar_->SetAddressLists({}, {});
        break;
    case Aspect::NatType:
        statusBar_->SetNatType(value);
        break;
    case Aspect::ConferenceState:
        statusBar_->SetConferenceState(value);
        break;
    case Aspect::ContactAddressState:
        statusBar_->SetContactAddress(value, Config::GetInstance()->GetSipAddress());
        break;
    default:
        break;
    }
}

void Gui::ShowAddresses(const NetworkStateModel& network)
{
    // Without a STUN server's answer the event carries the interface address in the public
    // field: that is no public address, and the field says none was found.
    statusBar_->SetAddresses(network.HasPublicAddress() ? network.GetPublicAddress() : sockaddr_in{},
                             network.GetLocalAddress());
}

void Gui::UpdateText(int32_t aspect, std::string text)
{
    if (aspect == Aspect::MemberJoined)
    {
        statusBar_->SetMemberJoined(text);
    }
    else if (aspect == Aspect::MemberLeft)
    {
        statusBar_->SetMemberLeft(text);
    }
}

void Gui::RefreshProfileMenu()
{
    if (!controlsReady_)
        return;
    menuBar_->UpdateProfileMenu();
    for (int index = 0; index < MainCommand::MaxProfileEntries; ++index)
    {
        const int id = MainCommand::FirstProfile + index;
        if (menuBar_->FindItem(id))
            menuBar_->Enable(id, CommandRegistry::Get().IsAvailable(id));
    }
}

void Gui::OnProfileSwitched()
{
    // The switch has opened the socket, unless the profile's first-run wizard is pending on
    // its introduction or network page: then the connection check that follows the network
    // page opens it, on the port chosen there (a wizard resumed further on got it from the
    // switch). In kiosk mode that wizard never runs, so its socket is opened here, once.
    Config* config = Config::GetInstance();
    if (profileShown_)
    {
        RestoreLayout();
        ShowProfileState();
    }
    StartSipProfile();
    const int32_t wizardPage = config->GetWizardPageIndex();
    const bool leftClosed = config->GetWizardStarted() && (wizardPage == 0 || wizardPage == 1);
    if (!leftClosed || !kioskMode)
        return;
    DEBUG_INFO("kiosk mode: the socket that the pending wizard would open is opened now");
    EventDistributor::GetInstance()->Dispatch(
        RefPtr<Event>(OpenNetworkSocketEvent::ForPort(config->GetNetworkDefaultPort())));
}

void Gui::ShowProfileState()
{
    Config* config = Config::GetInstance();
    const std::string contact = config->GetSipAddress();
    statusBar_->SetContactAddress(contact.empty() ? StatusBar::kContactNone : 0, contact);
    quickBar_->SetInvitationBehavior(config->GetGeneralMainwindowAutoAcceptInvitation());
    SyncMenuChecks();
}

void Gui::OnModulesStarted()
{
    GuiController* controller = GuiController::GetInstance();
    if (controller->IsQuitting())
        return;
    configAttachment_.Attach(*GlobalConfig::GetInstance(), *this);
    if (!GlobalConfig::GetInstance()->Load())
    {
        DEBUG_ERROR("no profile could be loaded");
        controller->QuitProgram(true, true);
        return;
    }
    RestoreLayout();
    ShowProfileState();
    profileShown_ = true;
    if (Config::GetInstance()->GetWizardStarted() && !kioskMode)
    {
        // A profile whose first-run wizard is pending runs it before the main window shows,
        // once this notification has returned.
        CallAfter([this] { RunStartupWizard(); });
        return;
    }
    ShowAfterStart();
}

void Gui::RunStartupWizard()
{
    GuiController* controller = GuiController::GetInstance();
    if (controller->IsQuitting())
        return;
    const int32_t page = Config::GetInstance()->GetWizardPageIndex();
    DEBUG_INFO("start-up wizard: resuming at stored page %d", page);
    const bool finished = RunProgramWizard(page, true, false);
    // A quit while the wizard ran (a termination signal) has ended it and the windows.
    if (controller->IsQuitting())
        return;
    if (!finished)
    {
        // Not finished: the program ends, and the next start resumes at the stored page.
        DEBUG_INFO("start-up wizard: not finished; quitting");
        controller->QuitProgram(true, true);
        return;
    }
    DEBUG_INFO("start-up wizard: finished");
    ShowAfterStart();
}

void Gui::ShowAfterStart()
{
    Show();
    Raise();
    if (VideoWindows* video = VideoWindows::GetExisting())
        video->InitPreview();
    // The questions of a start come once the window is up and this notification has returned.
    CallAfter([this] { AskStartupQuestions(); });
}

void Gui::AskStartupQuestions()
{
    GuiController* controller = GuiController::GetInstance();
    if (controller->IsQuitting())
        return;
    Config* config = Config::GetInstance();
    if (kioskMode && config->GetWizardStarted())
    {
        // In kiosk mode nothing may be configured here: the user is sent to the administrator.
        DEBUG_INFO("start-up questions: kiosk mode with the first-run wizard pending");
        MessageBoxW notice(
            this, wxID_ANY, "VORLAN",
            Translate("VORLAN is not configured well.\n\nPlease contact the administrator to do so."),
            MessageBoxW::IconWarning, MessageBoxW::ButtonOk);
        notice.CentreOnParent();
        notice.ShowModal();
    }
    if (!AreNamesMissing(config->GetUserInfoForename(), config->GetUserInfoSurname()))
    {
        DEBUG_INFO("start-up questions: none");
        return;
    }
    DEBUG_INFO("start-up questions: the profile has no forename or surname; asking for them");
    // Without a parent: a quit from elsewhere while the question is open (a signal, an update's
    // hand-over) ends its modal loop and destroys the main window, which would otherwise delete
    // this dialog, still on the stack here, with its children.
    EnterNamesDialog names(nullptr);
    names.CentreOnScreen();
    if (names.ShowModal() == EnterNamesDialog::kCancelId)
        controller->QuitProgram(true, true);
}

void Gui::SaveLayout(bool geometryOnly)
{
    if (!controlsReady_ || IsIconized())
        return;
    Config* config = Config::GetInstance();
    const wxPoint position = GetPosition();
    config->SetGeneralMainwindowPosition(IntPair(position.x, position.y));
    config->SetGeneralMainwindowSize(SizePair(GetSize()));
    if (geometryOnly)
        return;
    config->SetGeneralMainwindowPerspective(FromWx(paneManager_.SavePerspective()));
    config->SetGeneralConferenceControlSize(SizePair(conferencePanel_->GetSize()));
    config->SetGeneralChatSize(SizePair(chatPanel_->GetSize()));
    config->SetGeneralToolViewSize(SizePair(toolsNotebook_->GetSize()));
}

void Gui::RestoreLayout()
{
    Config* config = Config::GetInstance();
    if (!controlsReady_ || !config->GetGeneralMainwindowRestoreWorkspace())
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
        {
            Move(corner);
        }
        else
        {
            DEBUG_INFO("saved window position %d,%d is off the displays; centred", position.first,
                       position.second);
        }
    }
    const std::string perspective = config->GetGeneralMainwindowPerspective();
    if (!perspective.empty())
    {
        if (!paneManager_.LoadPerspective(ToWx(perspective), false))
            DEBUG_INFO("the saved pane layout cannot be read; the default layout stays");
        // The saved captions are those of the language of the time.
        ApplyTranslatedCaptions();
        // The quick settings bar always stays reachable with its current size.
        paneManager_.GetPane(kConfigurationPane).BestSize(quickBar_->GetBestSize());
        KeepFixedPanesShown();
    }
    paneManager_.Update();
}

bool Gui::Destroy()
{
    if (profileShown_ && !layoutSaved_ && !kioskMode)
        SaveLayout(false);
    layoutSaved_ = true;
    return wxFrame::Destroy();
}

int Gui::AskCloseAction()
{
    Config* config = Config::GetInstance();
    if (!IsTaskBarIconShown())
        return SystemCloseDialog::ResultQuit;
    if (!config->GetAskOrHintQuitOrHide())
    {
        return config->GetAskOrHintQuitOnClose() ? SystemCloseDialog::ResultQuit
                                                 : SystemCloseDialog::ResultHide;
    }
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
