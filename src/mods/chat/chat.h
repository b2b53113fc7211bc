// Chat: the chat module thread; public and private lines in group order, notices, and the shared history.
//
// This is the module's public header: it brings in the chat events, messages and history.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

#include "base/event/event.h"
#include "base/net_message/net_message.h"
#include "base/queue/safe_queue.h"
#include "base/thread/thread.h"
#include "member/user_profile.h"
#include "mods/chat/chat_events.h"
#include "mods/chat/chat_messages.h"
#include "mods/chat/chat_shared.h"
#include "mods/dlm/dlm.h"

// Sends nothing on its own: a line the user types (SendChatMessageEvent) goes through the
// group protocol (the lower node) to the members it names and comes back to this client
// in group order; only then does it enter the history, here and at every receiver. The
// members' names come from the member table; membership events add notices.
class Chat : public EventHandler, public NetworkCommunicationNode, public Thread
{
public:
    static constexpr int32_t kMaxProfiles = 20;
    // Longest line text kept in the history, in bytes.
    static constexpr size_t kMaxTextBytes = 4000;

    // view: the member table (null: the application's). history: where entries go (null:
    // the process-wide ChatShared, which the thread creates and deletes). subscribe: take
    // the events from the event distributor (tests feed them through Receive instead).
    explicit Chat(DListGroupView* view = nullptr, ChatShared* history = nullptr, bool subscribe = true);
    ~Chat() override;

    // EventReceiver: queues the event.
    void Receive(const RefPtr<Event>& event) override;
    // NetworkCommunicationNode: nothing is forwarded downwards through the chat.
    void SendNetMessage(const RefPtr<NetMessage>& message) override;
    // A message delivered by the group protocol: queued for the thread.
    void ReceiveNetMessage(const RefPtr<NetMessage>& message) override;

    // A line delivered in group order (the chat thread).
    void OnChatLine(ChatMessageMessage& message);

    // The profile table of the members known in the current conference.
    int32_t AddProfile(uint32_t memberId, const UserProfile& profile);
    void RemoveProfile(uint32_t memberId);
    const UserProfile* FindProfile(uint32_t memberId) const;

    uint32_t GetLineSequenceNumber() const { return lineSequence_; }
    ChatShared* GetHistory() const { return history_; }

    // Where the module's events (82, 31) go; by default to the event distributor.
    void SetEventSink(std::function<void(const RefPtr<Event>&)> sink) { sink_ = std::move(sink); }
    // Handles the queued objects in the calling thread while the thread does not run.
    int ProcessQueued();

protected:
    void Entry() override;

private:
    void OnAppTerminate(RefPtr<Event> event);
    void OnSendChatMessage(RefPtr<Event> event);
    void OnJoinConfirm(RefPtr<Event> event);
    void OnMemberJoined(RefPtr<Event> event);
    void OnLeaveConfirm(RefPtr<Event> event);
    void OnMemberLeft(RefPtr<Event> event);

    // Adds the entry to the history and announces it.
    void AddEntry(std::unique_ptr<ChatMessage> entry);
    static std::unique_ptr<ChatMessage> Notice(int32_t kind, const UserProfile* names);
    void Publish(Event* event);

    DListGroupView* view_;
    ChatShared* history_;
    bool ownsHistory_;
    SafeQueue<QueueObject> queue_;
    std::atomic<bool> terminated_{false};
    uint32_t lineSequence_ = 1;
    std::array<uint32_t, kMaxProfiles> profileIds_{};
    std::array<UserProfile, kMaxProfiles> profiles_;
    int32_t profileCount_ = 0;
    std::function<void(const RefPtr<Event>&)> sink_;
};
