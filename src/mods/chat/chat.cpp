// Chat: sending lines, executing delivered lines, notices of entering and leaving, and the thread loop.
#include "mods/chat/chat.h"

#include "base/debug/debug.h"
#include "base/event/core_events.h"
#include "mods/gcp/gcp_events.h"

namespace
{
// Turns queued events and delivered network messages into chat history entries, and turns the
// user's lines into outgoing messages. Receive and ReceiveNetMessage only queue; the handlers run
// later, in the thread loop or in ProcessQueued, so the profile table and the line counter need no
// lock as long as those two do not run at once. A typed line leaves through OnSendChatMessage
// without touching the history and enters it in OnChatLine once it is delivered. Join and leave
// events maintain the profile table and produce notices. Lines and notices alike end in AddEntry,
// which stores the entry and then announces it.
constexpr int32_t kModuleNumber = ModuleNumber::Chat;
} // namespace

Chat::Chat(DListGroupView* view, ChatShared* history, bool subscribe)
    : view_(view), history_(history), ownsHistory_(history == nullptr)
{
    RegisterChatMessages();
    // Handlers are registered even when subscribe is false, because events handed straight to
    // Receive need them as well.
    SetHandler(EventId::AppTerminate, &Chat::OnAppTerminate);
    SetHandler(EventId::SendChatMessage, &Chat::OnSendChatMessage);
    SetHandler(EventId::GcpJoinConfirm, &Chat::OnJoinConfirm);
    SetHandler(EventId::GcpJoinNotificationLate, &Chat::OnMemberJoined);
    SetHandler(EventId::GcpLeaveConfirm, &Chat::OnLeaveConfirm);
    SetHandler(EventId::GcpLeaveNotification, &Chat::OnMemberLeft);
    if (subscribe)
    {
        Connect(EventId::AppTerminate);
        Connect(EventId::SendChatMessage);
        Connect(EventId::GcpJoinConfirm);
        Connect(EventId::GcpJoinNotificationLate);
        Connect(EventId::GcpLeaveConfirm);
        Connect(EventId::GcpLeaveNotification);
    }
    // ownsHistory_ was settled from the constructor argument, so filling in the shared instance
    // here does not change who deletes it. Events that arrive between Connect and this line are
    // only queued and do not use history_ yet.
    if (history_ == nullptr)
        history_ = ChatShared::GetInstance();
}

Chat::~Chat()
{
    if (ownsHistory_)
        ChatShared::DeleteInstance();
}

void Chat::Publish(Event* event)
{
    // The handle takes the raw event first, so both branches pass on the same reference-counted
    // object.
    RefPtr<Event> handle(event);
    if (sink_)
    {
        sink_(handle);
    }
    else
    {
        SendEvent(handle);
    }
}

void Chat::Receive(const RefPtr<Event>& event)
{
    queue_.Push(new EventQueueObject(event));
}

void Chat::SendNetMessage(const RefPtr<NetMessage>& /*message*/)
{
    DEBUG_ASSERT("%s", "module does not handle send");
}

void Chat::ReceiveNetMessage(const RefPtr<NetMessage>& message)
{
    // A null message is dropped here, since the loop's callback dereferences whatever it is given.
    if (message)
        queue_.Push(new NetMessageQueueObject(message));
}

void Chat::Entry()
{
    Publish(new ModuleInitializedEvent(kModuleNumber));
    RunModuleLoop(
        queue_, *this, [this] { return terminated_.load(); },
        [this](const RefPtr<NetMessage>& message) { message->Dispatch(this); });
}

// Drains the queue until TryPop yields null and returns the number of objects handled. It does not
// look at terminated_, so objects queued behind a terminate event are handled too.
int Chat::ProcessQueued()
{
    int handled = 0;
    while (QueueObject* object = queue_.TryPop())
    {
        HandleQueueObject(object, *this,
                          [this](const RefPtr<NetMessage>& message) { message->Dispatch(this); });
        ++handled;
    }
    return handled;
}

// ---------------------------------------------------------------------------------------
// Lines

void Chat::OnSendChatMessage(RefPtr<Event> event)
{
    const auto& send = static_cast<const SendChatMessageEvent&>(*event);
    DListGroupView* view = view_ != nullptr ? view_ : DListGroupView::Default();
    RefPtr<NetMessage> handle(new ChatMessageMessage());
    auto* line = static_cast<ChatMessageMessage*>(handle.Get());
    const uint32_t own = view->GetMyUserID();
    line->senderId = own;
    line->lineId = static_cast<uint64_t>(lineSequence_) << 32 | own;
    ++lineSequence_;
    // Sent as every member stores it (control characters replaced, capped), so that the
    // sender's history holds the same line as everyone else's.
    line->text = LogSafeText(send.text, kMaxTextBytes);
    if (send.recipientId != 0)
    {
        line->flags = ChatMessageMessage::kPrivateFlag;
        line->recipientId = send.recipientId;
        if (!handle->AddMember(send.recipientId))
        {
            DEBUG_ERROR("private chat line not sent: %u is no member", send.recipientId);
            return;
        }
    }
    else
    {
        handle->SetBroadcast();
    }
    if (sender_ == nullptr)
    {
        DEBUG_ERROR("%s", "chat line not sent: no group protocol below");
        return;
    }
    // The Try variant reports a full queue by its result. A line refused here leaves no history
    // entry, because only OnChatLine adds text lines.
    if (!sender_->TrySendNetMessage(handle))
        DEBUG_ERROR("%s", "chat line not sent: the group protocol's queue is full");
}

void Chat::OnChatLine(ChatMessageMessage& message)
{
    DListGroupView* view = view_ != nullptr ? view_ : DListGroupView::Default();
    const uint32_t ownId = view->GetMyUserID();
    // The sender is the member whose group transfer carried the line (the own member for
    // a line handed back), not whatever the line says of itself.
    uint32_t sender = message.senderId;
    if (message.IsLoopback())
    {
        sender = ownId;
    }
    else if (message.GetGroupSender() != 0)
    {
        sender = message.GetGroupSender();
    }
    // The test for a nonzero ownId keeps a sender of 0 from counting as this client while its own
    // id is still unknown.
    const bool own = message.IsLoopback() || (ownId != 0 && sender == ownId);
    const bool isPrivate = (message.flags & ChatMessageMessage::kPrivateFlag) != 0;
    // An own private line shows the recipient's names, any other line the sender's. If member 5
    // writes privately to 9, the client of 5 looks up 9 and sets peerId to 9; the client of 9
    // looks up 5 and leaves peerId at 0.
    const uint32_t named = isPrivate && own ? message.recipientId : sender;
    UserInfo record;
    if (named == 0 || !view->GetUserInfo(named, record))
        return; // the member is gone: no entry
    auto entry = std::make_unique<ChatMessage>();
    entry->kind = ChatMessage::kTextLine;
    entry->senderId = sender;
    entry->roomId = message.roomId;
    entry->lineId = message.lineId;
    entry->furtherIds[0] = message.furtherIds[0];
    entry->furtherIds[1] = message.furtherIds[1];
    entry->isPrivate = isPrivate;
    entry->marked = (message.flags & ChatMessageMessage::kMarkedFlag) != 0;
    entry->outsideRoom = (message.flags & ChatMessageMessage::kOutsideRoomFlag) != 0;
    entry->own = own;
    entry->text = LogSafeText(message.text, kMaxTextBytes);
    entry->forename = record.GetUserProfile().GetForename();
    entry->surname = record.GetUserProfile().GetSurname();
    entry->nickname = record.GetUserProfile().GetNickname();
    entry->peerId = own && isPrivate ? message.recipientId : 0;
    AddEntry(std::move(entry));
}

// ---------------------------------------------------------------------------------------
// Notices and the profile table

std::unique_ptr<ChatMessage> Chat::Notice(int32_t kind, const UserProfile* names)
{
    auto entry = std::make_unique<ChatMessage>();
    entry->kind = kind;
    if (names != nullptr)
    {
        entry->forename = names->GetForename();
        entry->surname = names->GetSurname();
        entry->nickname = names->GetNickname();
    }
    return entry;
}

void Chat::AddEntry(std::unique_ptr<ChatMessage> entry)
{
    // Copied before the move, because entry is null afterwards and the event needs the contents
    // together with the number that AddMessage returns.
    ChatMessage copy = *entry;
    const int32_t number = history_->AddMessage(std::move(entry)).second;
    Publish(new ChatMessageEvent(copy, number));
}

void Chat::OnJoinConfirm(RefPtr<Event> event)
{
    const auto& confirm = static_cast<const GcpJoinConfirmEvent&>(*event);
    const bool entered = confirm.ownJoinFlag != 0 || confirm.groupCreatedFlag != 0;
    // Without an own join or a new group, the confirm is reported as record 0 joining; with a
    // count of 0 that notice has no names.
    std::unique_ptr<ChatMessage> first =
        entered ? Notice(ChatMessage::kOwnEntered, nullptr)
                : Notice(ChatMessage::kMemberJoined,
                         confirm.count > 0 ? &confirm.records[0].GetUserProfile() : nullptr);
    for (int32_t i = 0; i < confirm.count && i < GcpEventLimits::MaxEntries; ++i)
        AddProfile(confirm.records[i].GetId(), confirm.records[i].GetUserProfile());
    AddEntry(std::move(first));
    // In a newly created group the first notice covers the own entry, so record 1 gets a second
    // one. With a count of 2 the history shows the own entry, then the other member.
    if (confirm.groupCreatedFlag != 0 && confirm.count > 1)
        AddEntry(Notice(ChatMessage::kMemberJoined, &confirm.records[1].GetUserProfile()));
}

void Chat::OnMemberJoined(RefPtr<Event> event)
{
    const auto& joined = static_cast<const GcpJoinNotificationEvent&>(*event);
    AddEntry(Notice(ChatMessage::kMemberJoined, &joined.member.GetUserProfile()));
    AddProfile(joined.member.GetId(), joined.member.GetUserProfile());
}

void Chat::OnLeaveConfirm(RefPtr<Event> /*event*/)
{
    // Resetting the count empties the table: old slots keep their contents, but the searches stop
    // at profileCount_.
    profileCount_ = 0;
    history_->ClearMemberIds();
    AddEntry(Notice(ChatMessage::kOwnLeft, nullptr));
}

void Chat::OnMemberLeft(RefPtr<Event> event)
{
    const uint32_t member = static_cast<const GcpLeaveNotificationEvent&>(*event).memberId;
    const UserProfile* profile = FindProfile(member);
    if (profile == nullptr)
        return;
    // The names must be copied before RemoveProfile, which may overwrite the slot that profile
    // points to with another member's data.
    std::unique_ptr<ChatMessage> entry = Notice(ChatMessage::kMemberLeft, profile);
    RemoveProfile(member);
    AddEntry(std::move(entry));
}

void Chat::OnAppTerminate(RefPtr<Event> event)
{
    // Terminate events that carry another module's number are ignored.
    if (static_cast<const AppTerminateEvent&>(*event).moduleNumber == kModuleNumber)
        terminated_.store(true);
}

int32_t Chat::AddProfile(uint32_t memberId, const UserProfile& profile)
{
    // A known member keeps its slot and the stored profile is not refreshed, so repeated joins add
    // no duplicates.
    for (int32_t i = 0; i < profileCount_; ++i)
    {
        if (profileIds_[static_cast<size_t>(i)] == memberId)
            return i;
    }
    if (profileCount_ >= kMaxProfiles)
    {
        DEBUG_ASSERT("%s", "user count exceeds max group size.");
        return -1;
    }
    profileIds_[static_cast<size_t>(profileCount_)] = memberId;
    profiles_[static_cast<size_t>(profileCount_)] = profile;
    return profileCount_++;
}

void Chat::RemoveProfile(uint32_t memberId)
{
    for (int32_t i = 0; i < profileCount_; ++i)
    {
        if (profileIds_[static_cast<size_t>(i)] != memberId)
            continue;
        // The last entry fills the gap, which keeps the used slots contiguous but not in order:
        // removing 5 from 5, 7, 9 leaves 9, 7. Indexes from AddProfile and pointers from
        // FindProfile therefore do not outlast a removal.
        const size_t last = static_cast<size_t>(profileCount_ - 1);
        profileIds_[static_cast<size_t>(i)] = profileIds_[last];
        profiles_[static_cast<size_t>(i)] = profiles_[last];
        --profileCount_;
        return;
    }
}

const UserProfile* Chat::FindProfile(uint32_t memberId) const
{
    for (int32_t i = 0; i < profileCount_; ++i)
    {
        if (profileIds_[static_cast<size_t>(i)] == memberId)
            return &profiles_[static_cast<size_t>(i)];
    }
    return nullptr;
}
