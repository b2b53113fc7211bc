// ChatController: the chat window's ties to the conference model, the language and the settings.
#include "gui/chat/chat_controller.h"

#include <ctime>

#include "base/debug/debug.h"
#include "base/subject/aspects.h"
#include "config/config.h"
#include "gui/chat/chat_line.h"
#include "gui/conference_control/conference_control.h"
#include "gui/conference_control/conference_model.h"
#include "gui/conference_control/event_log.h"
#include "gui/conference_control/peer_text.h"
#include "languages/service/language.h"

namespace
{
// Ties the chat window to the conference model and the language, and writes chat lines to the
// event log. The window's input panel gets callbacks that query the model at the moment they are
// called, so it holds no member list from here. Messages pass through OnChatMessage to the event
// log and then the window's log. Change notices arrive in the update overrides and end in a full
// rebuild or a recipient refresh; before a window exists they do nothing.
ChatController* existing = nullptr;
}

ChatController::ChatController(ConferenceModel& model, Surroundings surroundings)
    : model_(model), around_(std::move(surroundings))
{
    languageAttachment_.Attach(*Language::GetInstance(), *this);
    modelAttachment_.Attach(model_, *this);
    existing = this;
}

ChatController::~ChatController()
{
    // A controller created later has already put itself in this pointer; the older one must not
    // clear it.
    if (existing == this)
        existing = nullptr;
}

ChatController* ChatController::GetExisting()
{
    return existing;
}

GroupChatWindow* ChatController::CreateChatWindow(wxWindow* parent, wxWindowID id, ChatShared* history,
                                                  uint32_t roomKeyA, uint32_t roomKeyB)
{
    if (roomKeyA != 0 || roomKeyB != 0)
    {
        DEBUG_ERROR("tried to create non-group chat room");
        return nullptr;
    }
    ChatEditPanel::Surroundings input;
    // This callback and the next capture the controller, so it has to stay alive for as long as
    // the input panel can call them.
    input.recipients.otherMemberIds = [this]
    {
        std::vector<uint32_t> ids;
        for (int i = 0; i < model_.GetMemberCount(); ++i)
        {
            const ConferenceMember* member = model_.GetMemberAt(i);
            if (member != nullptr && !member->IsOwn())
                ids.push_back(member->GetUserId());
        }
        return ids;
    };
    input.recipients.memberName = [this](uint32_t id, std::string& name)
    {
        const ConferenceMember* member = model_.FindMember(id);
        // False tells the caller that the id is no longer in the conference; name is then left
        // untouched.
        if (member == nullptr)
            return false;
        name = member->GetDisplayName();
        return true;
    };
    input.recipients.translate = &Translate;
    input.send = around_.send;
    input.reading = around_.reading;
    window_ = new GroupChatWindow(parent, id, history, std::move(input));
    return window_;
}

namespace
{
// The event log's line of a chat line sent or received: to all or privately, and with whom.
void LogChatLine(const ChatMessage& record)
{
    ConferenceControl* control = ConferenceControl::GetExisting();
    if (control == nullptr || record.kind != ChatMessage::kTextLine)
        return;
    std::string line;
    if (record.own)
    {
        const ConferenceMember* peer =
            record.isPrivate ? control->GetModel().FindMember(record.peerId) : nullptr;
        line = peer != nullptr
                   ? FillPlaceholder(Translate("Send private chat message to %s"), peer->GetDisplayName())
                   : Translate("Send chat message to all");
    }
    else
    {
        line = FillPlaceholder(Translate(record.isPrivate ? "Received private chat message from %s"
                                                          : "Received chat message from %s"),
                               ChatController::SenderName(record));
    }
    control->GetEventLog().AddEntry(line, std::time(nullptr));
}
} // namespace

bool ChatController::OnChatMessage(const ChatMessageEvent& event)
{
    // Logged ahead of the window check, so the event log also receives lines that arrive while
    // there is no chat window.
    LogChatLine(event.message);
    if (window_ == nullptr)
        return false;
    return window_->GetLog()->AddMessage(event);
}

std::string ChatController::SenderName(const ChatMessage& record)
{
    // The name is put together first and cleaned afterwards, so the length limit covers the whole
    // displayed name and not its separate parts.
    const std::string name =
        Config::GetInstance()->FormatDisplayName(record.forename, record.surname, record.nickname, -1);
    return SanitizePeerText(name, kMaxChatNameChars);
}

void ChatController::RebuildAll()
{
    if (window_ == nullptr)
        return;
    window_->GetLog()->Rebuild();
    window_->GetInput()->Reload();
}

void ChatController::Update()
{
    RebuildAll();
}

void ChatController::UpdateText(int32_t aspect, std::string text)
{
    (void)text;
    if (aspect == Aspect::InConference || aspect == Aspect::ChatSettingsApplied)
        RebuildAll();
}

void ChatController::ExplicitUpdate(int32_t aspect, int32_t value)
{
    (void)value;
    if (window_ == nullptr)
        return;
    if (aspect == Aspect::ConferenceMemberAdded)
    {
        // A new member changes only the choice of recipients, so the log is not rebuilt.
        window_->GetInput()->UpdateRecipients();
        return;
    }
    // Queued on the window and not on the application: wxWidgets discards a window's pending calls
    // when it is destroyed, so the rebuild cannot run on a deleted window.
    if (aspect == Aspect::ConferenceMemberRemoved)
        window_->CallAfter([this] { RebuildAll(); }); // the member is still listed while 102 runs
}
