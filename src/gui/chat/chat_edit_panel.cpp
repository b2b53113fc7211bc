// ChatEditPanel: the send step, the send keys and the recipient box of the chat window.
#include "gui/chat/chat_edit_panel.h"

#include <wx/accel.h>
#include <wx/sizer.h>

#include "config/config.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/controls.h"
#include "gui/controls/wx_text.h"
#include "gui/dialogs/message_box_w.h"
#include "languages/service/language.h"
#include "mods/chat/chat_events.h"

namespace
{
// Lets the user write a chat line, choose its recipient and send it by button, accelerator or
// configured key. All three ways meet in Send, which checks the conference, the recipient and the
// text in that order before handing an event to the send callback. The recipient list object holds
// the choices and the combo box mirrors it, index for index. Reload brings the recipients,
// tooltips, cached send key and accelerator up to date, and must run after the settings change.
constexpr int kSendButtonId = 0;
constexpr int kInputId = 1;
constexpr int kRecipientBoxId = 2;
} // namespace

// The recipient list is built from the member around_, because the parameter has been moved from
// by then; around_ therefore has to be declared before recipients_ in the class.
ChatEditPanel::ChatEditPanel(wxWindow* parent, Surroundings surroundings)
    : Panel(parent, wxID_ANY, "Chat"), around_(std::move(surroundings)), recipients_(around_.recipients)
{
    input_ = new wxTextCtrl(this, kInputId, wxEmptyString, wxDefaultPosition, wxSize(200, 24),
                            wxTE_MULTILINE | wxTE_CHARWRAP | wxTE_PROCESS_ENTER, wxDefaultValidator, "text");
    recipientBox_ = new wxComboBox(this, kRecipientBoxId, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                   nullptr, wxCB_READONLY, wxDefaultValidator, "comboBox");
    sendButton_ = AbstractControlFactory::GetInstance()->CreateButton(this, kSendButtonId, "Send", 0);

    auto* grid = new wxFlexGridSizer(2, 1, 0, 0);
    grid->AddGrowableRow(0);
    grid->AddGrowableCol(0);
    grid->Add(input_, 1, wxEXPAND);
    auto* row = new wxFlexGridSizer(1, 2, 0, 0);
    row->AddGrowableRow(0);
    row->AddGrowableCol(0);
    row->Add(recipientBox_, 1, wxEXPAND | wxALL, 2);
    row->Add(sendButton_, 0, wxALL, 2);
    grid->Add(row, 1, wxEXPAND);
    SetSizer(grid);

    sendButton_->Bind(wxEVT_BUTTON, &ChatEditPanel::OnSendClicked, this);
    // The accelerator arrives as a menu command with the button's id, so this binding leads it to
    // the same handler as a click.
    Bind(wxEVT_MENU, &ChatEditPanel::OnSendClicked, this, kSendButtonId);
    // Key events do not travel up to the parent window, so the input, the box and the panel each
    // need their own binding.
    input_->Bind(wxEVT_KEY_DOWN, &ChatEditPanel::OnKeyDown, this);
    recipientBox_->Bind(wxEVT_KEY_DOWN, &ChatEditPanel::OnKeyDown, this);
    Bind(wxEVT_KEY_DOWN, &ChatEditPanel::OnKeyDown, this);
    recipientBox_->Bind(wxEVT_COMBOBOX, &ChatEditPanel::OnRecipientSelected, this);
    input_->Bind(wxEVT_TEXT, &ChatEditPanel::OnTextChanged, this);
    Reload();
}

ChatSendKey ChatEditPanel::ReadSendKey() const
{
    Config* config = Config::GetInstance();
    const ChatSendKey custom{config->GetChatKeyCode(), config->GetChatCtrlPressed(),
                             config->GetChatAltPressed(), config->GetChatShiftPressed()};
    return GetChatSendKey(config->GetChatSendKeyIndex(), custom);
}

void ChatEditPanel::Reload()
{
    UpdateRecipients();
    UpdateToolTips();
    // OnKeyDown compares with this cached copy and does not read the settings at each key press.
    sendKey_ = ReadSendKey();
    // Ctrl+S presses Send wherever the focus is inside the panel.
    if (Config::GetInstance()->GetChatSendKeyIndex() == 2)
    {
        wxAcceleratorEntry entry(wxACCEL_CTRL, 'S', kSendButtonId);
        SetAcceleratorTable(wxAcceleratorTable(1, &entry));
    }
    else
    {
        SetAcceleratorTable(wxNullAcceleratorTable);
    }
}

// Refills the box from the list in the same order, since OnRecipientSelected passes the bare index
// back. A negative selection leaves the box without a choice, and outside a conference both box
// and button are disabled.
void ChatEditPanel::UpdateRecipients()
{
    recipients_.Update();
    recipientBox_->Clear();
    for (const std::string& entry : recipients_.Entries())
        recipientBox_->Append(ToWx(entry));
    if (recipients_.Selection() >= 0)
        recipientBox_->SetSelection(recipients_.Selection());
    const bool enabled = recipients_.InConference();
    recipientBox_->Enable(enabled);
    sendButton_->Enable(enabled);
}

void ChatEditPanel::UpdateToolTips()
{
    std::string tip = Translate("Send chat message");
    const std::string label = FormatSendKeyLabel(ReadSendKey(), &Translate);
    if (!label.empty())
        tip += " <" + label + ">";
    sendButton_->SetToolTip(ToWx(tip));
    recipientBox_->SetToolTip(ToWx(Translate("Select recipient for your chat messages")));
}

void ChatEditPanel::OnLanguageChanged()
{
    UpdateToolTips();
}

// Each early return leaves the input as it is, so a line refused for lack of a recipient can be
// sent after choosing one.
void ChatEditPanel::Send()
{
    if (!recipients_.InConference())
        return;
    if (recipients_.RecipientMissing())
    {
        MessageBoxW box(this, wxID_ANY, Translate("Missing recipient"),
                        Translate("Please choose a recipient first."), MessageBoxW::IconInformation,
                        MessageBoxW::ButtonOk);
        box.ShowModal();
        return;
    }
    const std::string text = PrepareChatSendText(FromWx(input_->GetValue()));
    if (text.empty())
        return;
    if (around_.send)
        around_.send(RefPtr<Event>(new SendChatMessageEvent(text, recipients_.Recipient())));
    // Clearing raises a text event too, so OnTextChanged and its reading callback run once more
    // after a send.
    input_->Clear();
}

void ChatEditPanel::OnSendClicked(wxCommandEvent& event)
{
    (void)event;
    Send();
    // A click moves the focus to the button; this returns it so the user can go on typing.
    input_->SetFocus();
}

void ChatEditPanel::OnKeyDown(wxKeyEvent& event)
{
    const int code = event.GetKeyCode() == WXK_NUMPAD_ENTER ? WXK_RETURN : event.GetKeyCode();
    // The modifiers must match exactly. With plain Return as the send key, Shift+Return does not
    // match, is skipped below and reaches the input as an ordinary key. A key code of 0 or less
    // matches nothing.
    const bool matches = sendKey_.keyCode > 0 && code == sendKey_.keyCode &&
                         event.ControlDown() == sendKey_.ctrl && event.AltDown() == sendKey_.alt &&
                         event.ShiftDown() == sendKey_.shift;
    if (!matches)
    {
        event.Skip();
        return;
    }
    Send(); // the key is taken: no line break is entered
}

void ChatEditPanel::OnRecipientSelected(wxCommandEvent& event)
{
    recipients_.Choose(event.GetSelection());
}

void ChatEditPanel::OnTextChanged(wxCommandEvent& event)
{
    event.Skip();
    // The input holds at most 4000 characters (the toolkit limits only one-line inputs).
    const long limit = static_cast<long>(kMaxChatInputChars);
    // Cuts from the end: at 4005 characters, positions 4000 to 4005 go, even if the new text was
    // inserted further up. Should the removal raise another text event, the nested call finds the
    // limit met and removes nothing.
    if (input_->GetLastPosition() > limit)
        input_->Remove(limit, input_->GetLastPosition());
    if (around_.reading)
        around_.reading();
}
