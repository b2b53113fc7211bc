// ChatPanel: the controls of the Chat page, their change marks, apply and cancel.
#include "gui/settings/chat_panel.h"

#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <algorithm>

#include "base/subject/aspects.h"
#include "config/config.h"
#include "gui/chat/chat_controller.h"
#include "gui/controls/accessibility.h"
#include "gui/controls/choice_controls.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/wx_text.h"
#include "gui/settings/page_parts.h"
#include "languages/service/language.h"

namespace
{

// Shows the stored chat settings and keeps edits in the controls and in a few members until Write
// or Cancel. Each edit sets a mark for its setting through Changed; Write stores only marked
// settings and Cancel reloads only those. LoadConfig fills the page and clears the marks, so it
// belongs before the first edit. After a Write that stored something, the chat controller is
// attached just long enough to be told.
constexpr int kKeyFieldId = 0;
constexpr int kColourId = 5;
constexpr int kSizeId = 6;
constexpr int kNoticeId = 13;
constexpr int kFallbackSize = 11;
constexpr int kBorder = 10;
// The send-key buttons by index (0 "No Key" ... 5 "Other") with their ids and keys.
constexpr int kSendKeyIds[ChatPanel::kSendKeyCount] = {1, 2, 3, 11, 12, 4};
// Runs parallel to kSendKeyIds: the index, not the control id, is what gets stored and compared
// with kOtherIndex, so both arrays must keep the same order.
const char* const kSendKeyKeys[ChatPanel::kSendKeyCount] = {"No Key", "Alt + S",      "Ctrl + S",
                                                            "Enter",  "Ctrl + Enter", "Other"};
// The prefix buttons take consecutive ids from here, 7 to 9, so kColourId, kSizeId and the
// send-key ids must stay outside that range.
constexpr int kFirstPrefixId = 7;
const char* const kPrefixKeys[ChatPanel::kPrefixCount] = {"Without time stamp", "[HH:MM]", "[HH:MM:SS]"};
// The toolkit's key codes of the modifier keys.
constexpr int kShiftKey = 306;
constexpr int kAltKey = 307;
constexpr int kCtrlKey = 308;
constexpr int kOtherIndex = 5;

} // namespace

const std::vector<int>& ChatPanel::SizeList()
{
    static const std::vector<int> sizes = {8,  9,  10, 11, 12, 13, 14, 16, 18,
                                           20, 22, 24, 26, 28, 32, 36, 40, 48};
    return sizes;
}

// A stored size that the list does not offer is replaced: 14 stays 14, while 15 becomes 11. Cancel
// also uses this as a test, comparing the result with its argument.
int ChatPanel::LoadedSize(int stored)
{
    const std::vector<int>& sizes = SizeList();
    if (std::find(sizes.begin(), sizes.end(), stored) == sizes.end())
        return kFallbackSize;
    return stored;
}

// Keeps the result a valid index into prefixes_: 2 stays 2, while 3 or -1 becomes 0, the prefix
// without a time stamp.
int ChatPanel::LoadedPrefix(int stored)
{
    return stored == 1 || stored == 2 ? stored : 0;
}

ChatPanel::ChatPanel(wxWindow* parent, wxWindowID id, const std::string& titleKey)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      AbstractControl(titleKey)
{
    SetName(ToWx(Translate(titleKey)));
    notebook_ = new wxNotebook(this, wxID_ANY);
    auto* tab = new wxScrolledWindow(notebook_, wxID_ANY);
    tab->SetScrollRate(5, 5);
    BuildTab(tab);
    notebook_->AddPage(tab, ToWx(Translate("General")), true);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(notebook_, 1, wxEXPAND | wxALL, kBorder);
    SetSizer(sizer);
    AttachToLanguage();
}

ChatPanel::~ChatPanel()
{
    // Both attachments end while the panel is still whole, before its base classes are destroyed.
    chatController_.Reset();
    DetachFromLanguage();
}

void ChatPanel::BuildTab(wxWindow* tab)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    auto* column = new wxBoxSizer(wxVERTICAL);

    wxStaticBoxSizer* sizeGroup = factory->CreateGroupBox(wxHORIZONTAL, tab, "Text Message Size");
    wxWindow* sizeBox = sizeGroup->GetStaticBox();
    sizeGroup->Add(factory->CreateLabel(sizeBox, 5105, "Size: ", 0, -1), 0, wxALIGN_CENTER_VERTICAL);
    sizeGroup->AddSpacer(5);
    size_ = factory->CreateComboBox(sizeBox, kSizeId, "Size: ", wxCB_READONLY);
    for (int size : SizeList())
        size_->Append(wxString::Format("%d", size));
    SetAccessibleName(size_, LabelName("Size: "));
    size_->Bind(wxEVT_COMBOBOX,
                [this](wxCommandEvent&)
                {
                    // The box was filled in the order of SizeList, so its row is also the index
                    // there: row 3 is size 11. Without a selection the row is -1, which is raised
                    // to 0 to keep the index in range.
                    ShowSize(SizeList()[std::max(0, size_->GetSelection())]);
                    Changed(SizeMark);
                });
    sizeGroup->Add(size_, 0, wxALIGN_CENTER_VERTICAL);
    sizeGroup->AddSpacer(30);
    example_ = factory->CreateTextControl(sizeBox, wxID_ANY, Translate("Example Text"),
                                          wxTE_READONLY | wxTE_CENTRE | wxBORDER_NONE, nullptr);
    example_->SetMinSize(wxSize(-1, 40));
    example_->SetBackgroundColour(*wxWHITE);
    example_->SetForegroundColour(*wxBLACK);
    SetAccessibleName(example_, Translate("Example Text"));
    sizeGroup->Add(example_, 1, wxEXPAND);
    column->Add(sizeGroup, 0, wxEXPAND | wxALL, kBorder);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // Built although it is hidden below, because LoadConfig, ShowSendKey and Write work on these
    // controls and members.
    wxSizer* sendKeys = BuildSendKeys(tab);
    row->Add(sendKeys, 0, wxEXPAND | wxRIGHT, kBorder);
    wxStaticBoxSizer* prefixGroup = factory->CreateGroupBox(wxVERTICAL, tab, "Message Prefix");
    for (int index = 0; index < kPrefixCount; ++index)
    {
        // wxRB_GROUP on the first button starts a new group, and the following ones join it. This
        // keeps the prefix choice apart from the send-key buttons, which start a group of their
        // own.
        prefixes_[index] = factory->CreateRadioButton(prefixGroup->GetStaticBox(), kFirstPrefixId + index,
                                                      kPrefixKeys[index], index == 0 ? wxRB_GROUP : 0);
        prefixes_[index]->Bind(wxEVT_RADIOBUTTON,
                               [this, index](wxCommandEvent&)
                               {
                                   prefix_ = index;
                                   Changed(PrefixMark);
                               });
        prefixGroup->Add(prefixes_[index], 0, wxALL, 5);
    }
    row->Add(prefixGroup, 1, wxEXPAND);
    column->Add(row, 0, wxEXPAND | wxALL, kBorder);
    // The send shortcut is not offered in this window; its settings are kept all the same.
    row->Hide(sendKeys);

    wxStaticBoxSizer* misc = factory->CreateGroupBox(wxVERTICAL, tab, "Miscellaneous");
    colours_ = factory->CreateCheckBox(misc->GetStaticBox(), kColourId, "Disable colors in chat", 0);
    notices_ =
        factory->CreateCheckBox(misc->GetStaticBox(), kNoticeId, "Show notification messages in chat", 0);
    colours_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Changed(ColourMark); });
    notices_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Changed(NoticeMark); });
    misc->Add(colours_, 0, wxALL, 5);
    misc->Add(notices_, 0, wxALL, 5);
    column->Add(misc, 0, wxEXPAND | wxALL, kBorder);
    tab->SetSizer(column);
    // Gives the example a font before LoadConfig runs. If the system size is not in the list, the
    // box stays without a selection and only the example takes it.
    ShowSize(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize());
}

wxSizer* ChatPanel::BuildSendKeys(wxWindow* tab)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    wxStaticBoxSizer* group = factory->CreateGroupBox(wxVERTICAL, tab, "Sending Shortcuts");
    wxWindow* box = group->GetStaticBox();
    for (int index = 0; index < kSendKeyCount; ++index)
    {
        sendKeys_[index] = factory->CreateRadioButton(box, kSendKeyIds[index], kSendKeyKeys[index],
                                                      index == 0 ? wxRB_GROUP : 0);
        sendKeys_[index]->Bind(wxEVT_RADIOBUTTON,
                               [this, index](wxCommandEvent&)
                               {
                                   ShowSendKey(index);
                                   Changed(SendKeyMark);
                               });
        if (index != kOtherIndex)
        {
            group->Add(sendKeys_[index], 0, wxALL, 5);
            continue;
        }
        auto* other = new wxBoxSizer(wxHORIZONTAL);
        other->Add(sendKeys_[index], 0, wxALIGN_CENTER_VERTICAL);
        keyField_ = factory->CreateTextControl(box, kKeyFieldId, "", 0, nullptr);
        // The keys are caught before the field handles them, so that OnKeyDown can write out the
        // combination itself.
        keyField_->Bind(wxEVT_KEY_DOWN, &ChatPanel::OnKeyDown, this);
        other->Add(keyField_, 1, wxLEFT, 5);
        group->Add(other, 0, wxEXPAND | wxALL, 5);
    }
    return group;
}

// Called from the event handlers only. The Show methods set the controls in code, which raises no
// selection event, so loading or reverting leaves the marks alone.
void ChatPanel::Changed(Mark mark)
{
    marks_[mark] = true;
    NotifyChanged();
}

// Updates the box and the example together. The example's font is changed even when the list has
// no such size. The text is set again after the font, and the layout is redone because the example
// may now need another height.
void ChatPanel::ShowSize(int size)
{
    const int position = size_->FindString(wxString::Format("%d", size));
    if (position != wxNOT_FOUND)
        size_->SetSelection(position);
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPointSize(size);
    example_->SetFont(font);
    example_->SetValue(ToWx(Translate("Example Text")));
    if (example_->GetContainingSizer() != nullptr)
        example_->GetContainingSizer()->Layout();
}

void ChatPanel::ShowSendKey(int index)
{
    // An index outside 0 to 5 falls back to 0, "No Key", which keeps the array access below valid.
    // The key field can be edited only with "Other".
    sendKey_ = index >= 0 && index < kSendKeyCount ? index : 0;
    sendKeys_[sendKey_]->SetValue(true);
    keyField_->SetEditable(sendKey_ == kOtherIndex);
}

void ChatPanel::ShowPrefix(int index)
{
    prefix_ = LoadedPrefix(index);
    prefixes_[prefix_]->SetValue(true);
}

void ChatPanel::ReadKeyValues()
{
    Config* config = Config::GetInstance();
    shift_ = config->GetChatShiftPressed();
    alt_ = config->GetChatAltPressed();
    ctrl_ = config->GetChatCtrlPressed();
    keyCode_ = config->GetChatKeyCode();
}

// Stores the three modifiers and the key code together, as they describe one shortcut. The members
// hold what ReadKeyValues loaded plus any keys pressed since.
void ChatPanel::WriteKeyValues()
{
    Config* config = Config::GetInstance();
    config->SetChatShiftPressed(shift_);
    config->SetChatAltPressed(alt_);
    config->SetChatCtrlPressed(ctrl_);
    config->SetChatKeyCode(keyCode_);
}

// Builds the shortcut from single key presses: Ctrl and then K append "Ctrl + " and "K", set ctrl_
// and leave 75 in keyCode_. As the event is not skipped in this case, the field does not insert
// the character a second time.
void ChatPanel::OnKeyDown(wxKeyEvent& event)
{
    if (sendKey_ != kOtherIndex)
    {
        event.Skip();
        return;
    }
    const int code = event.GetKeyCode();
    std::string appended;
    if (code == kCtrlKey)
    {
        appended = "Ctrl + ";
        ctrl_ = true;
    }
    else if (code == kAltKey)
    {
        appended = "Alt + ";
        alt_ = true;
    }
    else if (code == kShiftKey)
    {
        appended = "Shift + ";
        shift_ = true;
    }
    else
    {
        keyCode_ = code;
        const wxChar character = event.GetUnicodeKey();
        // Keys without a printable character, such as the function keys or those below 32, add no
        // text, but their code has been taken over all the same.
        if (character != WXK_NONE && character >= 32)
            appended = FromWx(wxString(character));
    }
    keyField_->AppendText(ToWx(appended));
    Changed(UserKeyMark);
}

void ChatPanel::LoadConfig()
{
    Config* config = Config::GetInstance();
    ShowSize(LoadedSize(config->GetChatFontSize()));
    // ChangeValue sends no text event, so loading does not look like typing.
    keyField_->ChangeValue(ToWx(config->GetChatUserDefinedKey()));
    ShowSendKey(config->GetChatSendKeyIndex());
    ShowPrefix(config->GetChatMessagePrefixIndex());
    ReadKeyValues();
    colours_->SetValue(config->GetChatUseColor());
    notices_->SetValue(config->GetChatShowNotifications());
    // Cleared last: the page now equals the configuration, and a Write straight after this stores
    // nothing.
    marks_.fill(false);
}

void ChatPanel::Write()
{
    Config* config = Config::GetInstance();
    bool written = false;
    if (marks_[SizeMark])
    {
        config->SetChatFontSize(SizeList()[std::max(0, size_->GetSelection())]);
        written = true;
    }
    if (marks_[UserKeyMark])
    {
        config->SetChatUserDefinedKey(FromWx(keyField_->GetValue()));
        WriteKeyValues();
        written = true;
    }
    // Choosing another button changes only the index; the modifiers and key code are written along
    // with it as they are held.
    if (marks_[SendKeyMark])
    {
        config->SetChatSendKeyIndex(sendKey_);
        WriteKeyValues();
        written = true;
    }
    if (marks_[PrefixMark])
    {
        config->SetChatMessagePrefixIndex(prefix_);
        written = true;
    }
    if (marks_[ColourMark])
    {
        config->SetChatUseColor(colours_->GetValue());
        written = true;
    }
    if (marks_[NoticeMark])
    {
        config->SetChatShowNotifications(notices_->GetValue());
        written = true;
    }
    marks_.fill(false);
    // Without a stored change the chat controller is not told anything.
    if (!written)
        return;
    // The chat controller of the moment hears it (the chat window may have been made again).
    if (ChatController* controller = ChatController::GetExisting())
        chatController_.Attach(*this, *controller);
    NotifyText(Aspect::ChatSettingsApplied, "");
    // The attachment lasts for this one notification, so the panel does not hold on to a
    // controller that may be replaced later.
    chatController_.Reset();
}

// Restores from the configuration only what was marked, leaving the other controls untouched. Both
// key marks reload the modifiers and key code, since key presses change those members before
// anything is stored.
void ChatPanel::Cancel()
{
    Config* config = Config::GetInstance();
    if (marks_[SizeMark])
    {
        // Only a size the list offers is shown again; no fall-back here.
        const int stored = config->GetChatFontSize();
        if (LoadedSize(stored) == stored)
            ShowSize(stored);
    }
    if (marks_[UserKeyMark])
    {
        keyField_->ChangeValue(ToWx(config->GetChatUserDefinedKey()));
        ReadKeyValues();
    }
    if (marks_[SendKeyMark])
    {
        ShowSendKey(config->GetChatSendKeyIndex());
        ReadKeyValues();
    }
    if (marks_[PrefixMark])
        ShowPrefix(config->GetChatMessagePrefixIndex());
    if (marks_[ColourMark])
        colours_->SetValue(config->GetChatUseColor());
    if (marks_[NoticeMark])
        notices_->SetValue(config->GetChatShowNotifications());
    marks_.fill(false);
}

void ChatPanel::OnLanguageChanged()
{
    // Only the text is replaced; the example keeps the font that ShowSize gave it.
    example_->SetValue(ToWx(Translate("Example Text")));
    notebook_->SetPageText(0, ToWx(Translate("General")));
    SetAccessibleName(size_, LabelName("Size: "));
}
