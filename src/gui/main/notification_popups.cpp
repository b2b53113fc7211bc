// NotificationPopups: placing, ticking and ending the notification pop-ups.
#include "gui/main/notification_popups.h"

#include <algorithm>

#include "config/config.h"
#include "gui/main/internal_event_controller.h"
#include "gui/main/notification_window.h"
#include "languages/service/language.h"

NotificationPopups::~NotificationPopups()
{
    std::vector<NotificationWindow*> open;
    open.swap(open_);
    for (NotificationWindow* window : open)
        window->Destroy();
}

bool NotificationPopups::IsEnabled(Config& config, NotificationKind kind)
{
    if (!config.GetNotificationTextEnabled())
        return false;
    switch (kind)
    {
    case NotificationKind::IncomingInvitation:
        return config.GetNotificationTextIncomingInvitation();
    case NotificationKind::JoiningConference:
        return config.GetNotificationTextJoiningConference();
    case NotificationKind::LeavingConference:
        return config.GetNotificationTextLeavingConference();
    case NotificationKind::NewMember:
        return config.GetNotificationTextNewMember();
    case NotificationKind::LeavingMember:
        return config.GetNotificationTextLeavingMember();
    case NotificationKind::ReceivedChatMessage:
        return config.GetNotificationTextReceivedChatMessage();
    }
    return false;
}

int NotificationPopups::FirstFreeSlot(const std::vector<int>& takenSlots)
{
    int slot = 0;
    while (std::find(takenSlots.begin(), takenSlots.end(), slot) != takenSlots.end())
        ++slot;
    return slot;
}

void NotificationPopups::Show(const std::string& text, const std::string& image, const std::string& titleKey)
{
    std::vector<int> taken;
    taken.reserve(open_.size());
    for (NotificationWindow* window : open_)
        taken.push_back(window->GetSlot());
    const std::string title = titleKey.empty() ? std::string() : Translate(titleKey);
    open_.push_back(new NotificationWindow(title, text, image, FirstFreeSlot(taken)));
    InternalEventController::RefreshTickWanted(); // the windows' display time runs on the tick
}

void NotificationPopups::OnClosed(NotificationWindow* window)
{
    open_.erase(std::remove(open_.begin(), open_.end(), window), open_.end());
    InternalEventController::RefreshTickWanted();
}

void NotificationPopups::DismissAll()
{
    const std::vector<NotificationWindow*> open = open_;
    for (NotificationWindow* window : open)
        window->Dismiss();
}

void NotificationPopups::Tick()
{
    const std::vector<NotificationWindow*> open = open_;
    for (NotificationWindow* window : open)
        window->Tick();
}
