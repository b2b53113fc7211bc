// Gui: the main window of the client.
#pragma once

#include <wx/aui/framemanager.h>
#include <wx/frame.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"
#include "gui/controls/tool_bars.h"

class InternalEventController;
class NetworkStateModel;
class MainMenuBar;
class MainwindowToolBar;
class QuickConfigurationToolBar;
class StatusBar;
class wxNotebook;

// Built hidden by the application object; InitControls is its second construction step
// (menus, tool bars, panes, status bar). It is shown once the modules have started (aspect 72
// of the InternalEventController) and config.ini and the start-up profile are loaded; the
// profile's saved layout (position, size, pane perspective) is applied then.
//
// Panes, by name: "conference_control" ("Conference Control"), "chat" ("Chat"), "tools"
// ("Tools": the "Contacts", "Quick Dial" and "Events" tabs) and "configuration_toolbar"
// ("Configuration Toolbar", the quick settings bar). A language switch re-sets the title, the
// menu titles, the pane captions and the tabs, rebuilds both tool bars and redraws the status
// bar.
//
// It observes the NetworkStateModel (status bar: socket state, addresses, NAT type), the
// InternalEventController (status bar: conference state, contact address, members joining and
// leaving; modules started), the GuiController (tray
// icon shown), GlobalConfig (profile switch) and the CommandRegistry. Closing it quits the
// program, or hides it to the tray when a tray icon is shown and the settings say so. Every
// command of its menus, tool bars and shortcuts goes to the window family that registered it
// (gui/main/window_families.cpp); the entries of unregistered commands are shown disabled.
class Gui : public wxFrame, public Observer
{
public:
    // Pane names (also the keys of the saved perspective).
    static constexpr const char* kConferencePane = "conference_control";
    static constexpr const char* kChatPane = "chat";
    static constexpr const char* kToolsPane = "tools";
    static constexpr const char* kConfigurationPane = "configuration_toolbar";
    // Tabs of the tools pane.
    enum ToolsTab
    {
        ContactsTab = 0,
        QuickDialTab = 1,
        EventsTab = 2
    };

    Gui(const std::string& titleKey, const wxPoint& position, const wxSize& size);
    ~Gui() override;

    void InitControls();

    void ExplicitUpdate(int32_t aspect, int32_t value) override;
    void UpdateText(int32_t aspect, std::string text) override;

    // Saves the layout first (once), then destroys the window.
    bool Destroy() override;

    // Stores position and size (and, unless geometryOnly, the pane perspective and the pane
    // sizes) in the active profile's settings.
    void SaveLayout(bool geometryOnly);
    // Applies the profile's stored layout when "gui/general/mainwindow/restore_workspace" is
    // set; a position off every display and a perspective that does not parse are ignored.
    void RestoreLayout();

    // Menu entries and tools of a command are enabled or disabled together (the registry's
    // changes come here too).
    void EnableCommand(int id, bool enabled);
    bool IsCommandEnabled(int id) const;

    // The tray icon (the GUI controller's): "Hide &application" is enabled while it is shown.
    void ShowTaskBarIcon(bool show);
    bool IsTaskBarIconShown() const;
    // Hides the program in the tray (through the GUI controller).
    void HideApplication();

    void ShowPane(const char* name);
    void RaiseToolsTab(int tab);
    // Asks, and on Yes resets the profile's settings when the program ends and quits.
    void ResetConfiguration();

    MainMenuBar* GetMainMenuBar() const { return menuBar_; }
    MainwindowToolBar* GetMainToolBar() const { return toolBar_; }
    QuickConfigurationToolBar* GetQuickConfigurationToolBar() const { return quickBar_; }
    StatusBar* GetMainStatusBar() const { return statusBar_; }
    wxWindow* GetConferencePanel() const { return conferencePanel_; }
    wxWindow* GetChatPanel() const { return chatPanel_; }
    wxNotebook* GetToolsNotebook() const { return toolsNotebook_; }
    wxAuiManager& GetPaneManager() { return paneManager_; }

private:
    // The language service's notification (its Update is not the window's own Update).
    struct LanguageWatcher : Observer
    {
        explicit LanguageWatcher(Gui* gui) : gui(gui) {}
        void Update() override { gui->OnLanguageChanged(); }
        Gui* gui;
    };

    void OnLanguageChanged();
    void ApplyTranslatedCaptions();
    // The panes without a menu entry (conference control, quick settings bar) stay shown.
    void KeepFixedPanesShown();
    void RebuildToolBars();
    void OnClose(wxCloseEvent& event);
    // What closing the window does now: SystemCloseDialog's results (hide, quit, other: keep).
    int AskCloseAction();
    void OnCommand(wxCommandEvent& event);
    // A modal loop started or ended: the tool bars are usable only while none runs.
    void OnModalLoopsChanged(size_t running);
    void OnModulesStarted();
    // At start-up: a profile without forename or surname is asked for them; Cancel quits.
    void AskStartupQuestions();
    // At start-up with the first-run wizard pending: the wizard from the stored page; a run
    // that is not finished quits the program, a finished one shows the main window.
    void RunStartupWizard();
    // The main window shown once the profile is ready, then the start-up questions.
    void ShowAfterStart();
    void OnProfileSwitched();
    // The "Active profile" submenu follows the profile list and the active profile.
    void RefreshProfileMenu();
    void ShowProfileState();
    // The status bar's address lines from the last address search.
    void ShowAddresses(const NetworkStateModel& network);
    // The menu entries of the quick settings (invitation behaviour, hiding new video) checked
    // as the settings stand (they change from the bar as well).
    void SyncMenuChecks();
    // The command ids of the menus and both tool bars.
    std::vector<int> GetCommandIds() const;

    std::string titleKey_;
    wxAuiManager paneManager_;
    LanguageWatcher languageWatcher_{this};
    MainMenuBar* menuBar_ = nullptr;
    MainwindowToolBar* toolBar_ = nullptr;
    QuickConfigurationToolBar* quickBar_ = nullptr;
    StatusBar* statusBar_ = nullptr;
    wxWindow* conferencePanel_ = nullptr;
    wxWindow* chatPanel_ = nullptr;
    wxNotebook* toolsNotebook_ = nullptr;
    std::set<int> disabledCommands_;
    bool controlsReady_ = false;
    bool profileShown_ = false;
    bool layoutSaved_ = false;
    // The window's attachments: the language service, the GUI controller, the event bridge and
    // the profiles; ended first when the window goes.
    ScopedAttachment languageAttachment_;
    ScopedAttachment controllerAttachment_;
    ScopedAttachment eventsAttachment_;
    ScopedAttachment networkAttachment_;
    ScopedAttachment configAttachment_;
    ScopedAttachment registryAttachment_; // the command registry: entries follow it
    // The profile's toolbar settings: both tool bars are built again when they change.
    std::unique_ptr<ToolBarSettingsWatch> toolBarWatch_;
};
