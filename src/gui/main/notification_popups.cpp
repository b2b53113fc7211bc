// NotificationPopups: placing, ticking and ending the notification pop-ups.
#include "gui/main/notification_popups.h"

#include <algorithm>

#include "config/config.h"
#include "gui/main/internal_event_controller.h"
#include "gui/main/notification_window.h"
#include "languages/service/language.h"

namespace
{
// Between pop-ups, and between the lowest one and the work area's bottom edge.
constexpr int kGapPixels = 8;
} // namespace

NotificationPopups::~NotificationPopups()
{
    // The list is emptied first, so a window that reports its end during the loop cannot change
    // the vector being walked.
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
    // Reached only by a value outside the enumeration, which is refused.
    return false;
}

int NotificationPopups::FirstFreeSlot(const std::vector<int>& takenSlots)
{
    // Order and duplicates in the list do not matter: {2, 0} gives 1, and an empty list gives 0.
    int slot = 0;
    while (std::find(takenSlots.begin(), takenSlots.end(), slot) != takenSlots.end())
        ++slot;
    return slot;
}

int NotificationPopups::LowestFreeBottom(int areaBottom, int height, int gap,
                                         const std::vector<std::pair<int, int>>& taken)
{
    // Moves up just past each span the place would touch, until it touches none; the place only
    // rises, so this ends after at most one move per span.
    int bottom = areaBottom - gap;
    // Passes repeat because a move may land on a span already tested in the same pass.
    for (bool moved = true; moved;)
    {
        moved = false;
        for (const auto& [top, spanBottom] : taken)
        {
            // With areaBottom 1000, height 100, gap 8 and a span (892, 992), bottom starts at 992
            // and touches it, so it becomes 884. Then 884 + 8 is no longer above 892, and the
            // place 784 to 884 stays.
            if (bottom + gap > top && bottom - height < spanBottom + gap)
            {
                bottom = top - gap;
                moved = true;
            }
        }
    }
    return bottom;
}

void NotificationPopups::Show(const std::string& text, const std::string& image, const std::string& titleKey)
{
    std::vector<int> taken;
    std::vector<std::pair<int, int>> spans;
    taken.reserve(open_.size());
    spans.reserve(open_.size());
    for (NotificationWindow* window : open_)
    {
        taken.push_back(window->GetSlot());
        // The target counts, not the present position: a window still sliding in is lower than
        // where it will rest.
        const int top = window->GetTargetPosition().y;
        spans.emplace_back(top, top + window->GetSize().y);
    }
    const std::string title = titleKey.empty() ? std::string() : Translate(titleKey);
    // The height is known only once the window has laid out its text, so its constructor calls
    // this back. It refers to the local spans and must not be kept beyond this call.
    const auto bottomFor = [&spans](int areaBottom, int height)
    { return LowestFreeBottom(areaBottom, height, kGapPixels, spans); };
    open_.push_back(new NotificationWindow(title, text, image, FirstFreeSlot(taken), bottomFor));
    InternalEventController::RefreshTickWanted(); // the windows' display time runs on the tick
}

void NotificationPopups::OnClosed(NotificationWindow* window)
{
    // Does nothing for a window no longer listed, which matters because a dismissed window reports
    // its end in Dismiss and again in its destructor.
    open_.erase(std::remove(open_.begin(), open_.end(), window), open_.end());
    InternalEventController::RefreshTickWanted();
}

void NotificationPopups::DismissAll()
{
    // Walks a copy, since each Dismiss leads to OnClosed, which erases from open_.
    const std::vector<NotificationWindow*> open = open_;
    for (NotificationWindow* window : open)
        window->Dismiss();
}

void NotificationPopups::Tick()
{
    // A copy here too: a window whose time runs out dismisses itself within its Tick.
    const std::vector<NotificationWindow*> open = open_;
    for (NotificationWindow* window : open)
        window->Tick();
}
