// ChatController: owns the conference chat window and hands it the chat events and changes.
#pragma once

#include <wx/window.h>

#include <cstdint>
#include <functional>
#include <string>

#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"
#include "gui/chat/chat_window.h"

class ConferenceModel;

// Follows the conference model: entering or leaving the conference and a member leaving
// rebuild the log and reload the input; a member joining refreshes the recipients. A language
// switch and the chat settings (aspect 83) rebuild both. The window belongs to its parent;
// whoever installs the controller deletes it when the window goes. GUI thread only.
class ChatController : public Observer
{
public:
    struct Surroundings
    {
        std::function<void(const RefPtr<Event>&)> send;
        std::function<void()> reading; // the user types: the unread-chat mark ends
    };

    explicit ChatController(ConferenceModel& model, Surroundings surroundings);
    ~ChatController() override;

    // The process-wide controller while the main window has one.
    static ChatController* GetExisting();

    // Only the conference room (key 0, 0) exists; any other key gives none and an error line.
    GroupChatWindow* CreateChatWindow(wxWindow* parent, wxWindowID id, ChatShared* history, uint32_t roomKeyA,
                                      uint32_t roomKeyB);
    GroupChatWindow* GetWindow() const { return window_; }

    // True for a text line another member wrote (the new-message notices follow it).
    bool OnChatMessage(const ChatMessageEvent& event);
    void RebuildAll();
    // The sender's name as the log shows it (cleaned peer text), for the new-message pop-up.
    static std::string SenderName(const ChatMessage& record);

    void Update() override;
    void UpdateText(int32_t aspect, std::string text) override;
    void ExplicitUpdate(int32_t aspect, int32_t value) override;

private:
    ConferenceModel& model_;
    Surroundings around_;
    GroupChatWindow* window_ = nullptr;
    ScopedAttachment languageAttachment_;
    ScopedAttachment modelAttachment_;
};
