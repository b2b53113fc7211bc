// ChatPanel: the options window's "Chat Settings" page: text size, time prefix, colours,
// notices in the chat and the send shortcut.
#pragma once

#include <wx/panel.h>

#include <array>
#include <string>
#include <vector>

#include "base/subject/scoped_attachment.h"
#include "gui/controls/controls.h"
#include "gui/settings/settings_page.h"

class CheckBox;
class ComboBox;
class RadioButton;
class TextControl;
class wxKeyEvent;
class wxNotebook;

// Follows the page contract (SettingsPage). After a write it notifies Aspect::ChatSettingsApplied
// (text empty), which the chat controller (attached to this page) answers by rebuilding its log
// and input, so the log shows the new prefix, size and colours at once. The send-shortcut group
// is hidden, but its settings are loaded, kept and written like the others. GUI thread.
class ChatPanel : public wxPanel, public AbstractControl, public SettingsPage
{
public:
    static constexpr int kSendKeyCount = 6;
    static constexpr int kPrefixCount = 3;

    ChatPanel(wxWindow* parent, wxWindowID id, const std::string& titleKey);
    ~ChatPanel() override;

    // The sizes offered: 8 to 48 points.
    static const std::vector<int>& SizeList();
    // The size a stored value loads as: outside 8-48 or not offered, 11.
    static int LoadedSize(int stored);
    // The prefix index a stored value shows: 1 and 2 as they are, any other value 0.
    static int LoadedPrefix(int stored);

    int GetPrefixIndex() const { return prefix_; }
    int GetSendKeyIndex() const { return sendKey_; }

    void LoadConfig() override;
    void Write() override;
    void Cancel() override;
    void OnLanguageChanged() override;

private:
    enum Mark
    {
        SizeMark,
        UserKeyMark,
        SendKeyMark,
        PrefixMark,
        ColourMark,
        NoticeMark,
        MarkCount
    };

    void BuildTab(wxWindow* tab);
    wxSizer* BuildSendKeys(wxWindow* tab);
    void Changed(Mark mark);
    void ShowSize(int size);
    void ShowSendKey(int index);
    void ShowPrefix(int index);
    void ReadKeyValues();
    void WriteKeyValues();
    void OnKeyDown(wxKeyEvent& event);

    wxNotebook* notebook_ = nullptr;
    ComboBox* size_ = nullptr;
    TextControl* example_ = nullptr;
    TextControl* keyField_ = nullptr;
    std::array<RadioButton*, kSendKeyCount> sendKeys_{};
    std::array<RadioButton*, kPrefixCount> prefixes_{};
    CheckBox* colours_ = nullptr;
    CheckBox* notices_ = nullptr;
    std::array<bool, MarkCount> marks_{};
    int sendKey_ = 2;
    int prefix_ = 1;
    bool shift_ = false;
    bool ctrl_ = false;
    bool alt_ = false;
    int keyCode_ = -1;
    ScopedAttachment chatController_;
};
