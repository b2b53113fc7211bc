// ChatEditPanel: the chat window's lower half: the input, the recipient box and Send.
#pragma once

#include <wx/combobox.h>
#include <wx/textctrl.h>

#include <functional>
#include <memory>

#include "base/event/event.h"
#include "base/event/ref_ptr.h"
#include "gui/chat/chat_send.h"
#include "gui/controls/panels.h"

class Button;

// Sending makes a SendChatMessageEvent of the input (see PrepareChatSendText) for the chosen
// recipient; the send key comes from the chat settings. GUI thread only.
class ChatEditPanel : public Panel
{
public:
    struct Surroundings
    {
        ChatRecipients::Surroundings recipients;
        std::function<void(const RefPtr<Event>&)> send;
        // The user edits the input (the unread-chat mark ends).
        std::function<void()> reading;
    };

    ChatEditPanel(wxWindow* parent, Surroundings surroundings);

    // Recipients, tool tips and the send key's accelerator again.
    void Reload();
    void UpdateRecipients();
    void UpdateToolTips();
    void Send();

    wxTextCtrl* GetInput() const { return input_; }
    wxComboBox* GetRecipientBox() const { return recipientBox_; }
    const ChatRecipients& GetRecipients() const { return recipients_; }
    void OnLanguageChanged() override;

private:
    ChatSendKey ReadSendKey() const;
    void OnSendClicked(wxCommandEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnRecipientSelected(wxCommandEvent& event);
    void OnTextChanged(wxCommandEvent& event);

    Surroundings around_;
    ChatRecipients recipients_;
    wxTextCtrl* input_ = nullptr;
    wxComboBox* recipientBox_ = nullptr;
    Button* sendButton_ = nullptr;
    ChatSendKey sendKey_;
};
