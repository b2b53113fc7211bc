// ConfigDialog: the options window: caption band with the active profile, page tool bar, the
// pages and OK, Apply and Cancel.
#pragma once

#include <wx/frame.h>

#include <array>
#include <string>

#include "gui/controls/controls.h"
#include "gui/controls/tool_bars.h"
#include "gui/settings/options_model.h"

class AudioPanel;
class Button;
class ChatPanel;
class ConfigurationToolBar;
class GeneralPanel;
class LanguagePanel;
class NetworkPanel;
class NotificationPanel;
class TransparentLabel;
class VideoPanel;
class wxBoxSizer;
class wxPanel;

// A non-modal frame made once and kept; its close box hides it (the unapplied values and
// Apply stay). The protocol is OptionsModel's; the window shows a refusing page with its
// message. Pages not built yet have no tool. GUI thread.
class ConfigDialog : public wxFrame, public AbstractControl
{
public:
    static constexpr int kOkId = 208;
    static constexpr int kApplyId = 209;
    static constexpr int kCancelId = 211;
    static constexpr int kManageProfilesId = 212;

    ConfigDialog(wxWindow* parent, wxWindowID id, const std::string& titleKey);
    ~ConfigDialog() override;

    // Shows the window (restored when iconized) and raises it.
    void ShowOrRaise();

    bool Apply();
    void EnableApply(bool enabled) { model_.EnableApply(enabled); }
    bool IsApplyEnabled() const { return model_.IsApplyEnabled(); }
    void LoadConfig() { model_.LoadConfig(); }
    void UpdateProfileCaption();
    // Shows the page at the position of the page column and hides the others.
    void ShowPage(int position);

    GeneralPanel* GetGeneralPanel() const { return general_; }
    LanguagePanel* GetLanguagePanel() const { return language_; }
    NetworkPanel* GetNetworkPanel() const { return network_; }
    ChatPanel* GetChatPanel() const { return chat_; }
    NotificationPanel* GetNotificationPanel() const { return notification_; }
    AudioPanel* GetAudioPanel() const { return audio_; }
    VideoPanel* GetVideoPanel() const { return video_; }
    void OnLanguageChanged() override;

private:
    wxWindow* BuildCaptionBand(wxWindow* parent);
    void BuildToolBar();
    // Widens the window to its tool bar, whose last tools it would hide behind an arrow.
    void WidenToToolBar();
    void AddPage(OptionsPage kind, wxWindow* window, SettingsPage* page);
    void OnPageTool(wxCommandEvent& event);
    void OnOk();
    void OnApply();
    void OnCancel();
    void OnCloseBox(wxCloseEvent& event);
    // Shows the refusing page with its message.
    void ShowRefusal(const OptionsApplyResult& result);
    // Test-hook builds: the page named by VORLAN_TEST_REFUSE_PAGE refuses every apply.
    void SetTestRefusal();

    OptionsModel model_;
    wxPanel* container_ = nullptr;
    wxBoxSizer* pageSizer_ = nullptr;
    ConfigurationToolBar* toolBar_ = nullptr;
    TransparentLabel* profileName_ = nullptr;
    Button* apply_ = nullptr;
    // The pages' windows by position (null: not built yet).
    std::array<wxWindow*, kOptionsPageCount> byPosition_{};
    GeneralPanel* general_ = nullptr;
    LanguagePanel* language_ = nullptr;
    NetworkPanel* network_ = nullptr;
    AudioPanel* audio_ = nullptr;
    VideoPanel* video_ = nullptr;
    ChatPanel* chat_ = nullptr;
    NotificationPanel* notification_ = nullptr;
    // A profile of another toolbar icon size or style: the page selector is built again.
    ToolBarSettingsWatch toolBarWatch_{[this] { BuildToolBar(); }};
};
