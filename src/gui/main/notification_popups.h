// NotificationPopups: the notification pop-ups on screen and the settings that allow them.
#pragma once

#include <string>
#include <utility>
#include <vector>

class Config;
class NotificationWindow;

// Kinds of notification, each with its own switch in the notification settings.
enum class NotificationKind
{
    IncomingInvitation,
    JoiningConference,
    LeavingConference,
    NewMember,
    LeavingMember,
    ReceivedChatMessage,
};

// Owned by the GUI controller. The pop-ups stack upwards from the lowest free place and count
// their display time in the GUI's 100 ms ticks; a pop-up that goes tells OnClosed.
class NotificationPopups
{
public:
    NotificationPopups() = default;
    // The pop-ups still open are destroyed without calling back.
    ~NotificationPopups();
    NotificationPopups(const NotificationPopups&) = delete;
    NotificationPopups& operator=(const NotificationPopups&) = delete;

    // Pops up a window with the text (the title key translated, and the image, when given).
    void Show(const std::string& text, const std::string& image, const std::string& titleKey);
    // Whether the settings allow a pop-up of this kind: the master switch
    // "gui/notification/text_enabled" and the kind's own switch are both on.
    static bool IsEnabled(Config& config, NotificationKind kind);
    // The lowest place (counted from 0) that none of the taken places holds.
    static int FirstFreeSlot(const std::vector<int>& takenSlots);
    // The bottom edge (screen y, growing downwards) of the lowest place of the height, at least gap
    // above the area's bottom edge, that keeps gap from each taken span (top, bottom): pop-ups of
    // different heights stack without covering each other, and one that goes leaves its room free.
    static int LowestFreeBottom(int areaBottom, int height, int gap,
                                const std::vector<std::pair<int, int>>& taken);

    // The pop-ups on screen now, the newest last.
    const std::vector<NotificationWindow*>& GetOpen() const { return open_; }
    void OnClosed(NotificationWindow* window);
    // Every pop-up ends now (they go through OnClosed).
    void DismissAll();
    // One 100 ms tick for every pop-up.
    void Tick();

private:
    std::vector<NotificationWindow*> open_;
};
