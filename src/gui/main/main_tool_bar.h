// The main window's tool bars: the main tool bar and the quick configuration tool bar.
#pragma once

#include <wx/toolbar.h>

#include <functional>
#include <string>

// Tells whether a command is enabled now (the main window keeps that state).
using CommandEnabled = std::function<bool(int id)>;

// The frame's tool bar: Invite, Leave conference, Chat, Address book, File transfer and
// Options, each with its label and its two-line tool tip in the current language. The look
// follows "gui/general/mainwindow/use_small_icons" (16 or 32 pixel images) and
// "gui/general/mainwindow/toolbar_display_index" (0 images and labels, 1 images only,
// 2 labels only). Rebuilt from scratch on a language switch.
class MainwindowToolBar : public wxToolBar
{
public:
    MainwindowToolBar(wxWindow* parent, wxWindowID id, long style);
    // Removes every tool and adds them again in the current language.
    void Rebuild(const CommandEnabled& enabled);

    static long StyleFromSettings();
};

// The quick settings bar in the "Configuration Toolbar" pane: microphone, playback, video
// transfer and hide-new-video switches and the invitation behaviour button, whose menu
// chooses how incoming invitations are answered (0 ask, 1 accept, 2 ignore, 3 reject
// automatically; stored in "gui/general/mainwindow/auto_accept_invitation").
class QuickConfigurationToolBar : public wxToolBar
{
public:
    QuickConfigurationToolBar(wxWindow* parent, wxWindowID id);
    void Rebuild(const CommandEnabled& enabled);

    static constexpr int kInvitationBehaviorCount = 4;

    int GetInvitationBehavior() const { return invitationBehavior_; }
    void SetInvitationBehavior(int behavior);
    // Shows the behaviour (and answers invitations by it) without storing it: the options
    // window's choice before it is applied.
    void ShowInvitationBehavior(int behavior);
    // The tools' commands (registered by the main window): hiding new members' video on and
    // off, and the menu of invitation behaviours under the tool.
    void ToggleHideNewVideo();
    void ShowInvitationMenu();
    // The microphone or playback switch (MainCommand::MuteMicrophone or MutePlayback) as the
    // tool now shows it, handed to the audio settings controller.
    void SwitchMute(int id);
    // Shows the microphone or playback switch as the audio settings hold it.
    void ShowMuted(int id, bool muted);

    // The tool tip of a tool as it stands now (for the status and for tests).
    std::string GetToolTipText(int id) const;

private:
    void OnInvitationChoice(wxCommandEvent& event);
    // The tool's tool tip and label for its state now.
    void ShowToolTip(int id);

    int invitationBehavior_ = 0;
};

// The tool's image: the toolkit's stock image of that kind, or a drawn square with the
// letter when the theme has none (or no kind is given).
wxBitmap ToolImage(const char* artId, char letter, int size);
