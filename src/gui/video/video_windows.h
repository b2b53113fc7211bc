// VideoWindows: the video window family: the video model over the real windows, settings and
// lists, the "Video windows" menu's commands, and hiding the windows with the program.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/event/ref_ptr.h"
#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"

class CommandRegistry;
class DList;
class DListObserver;
class Event;
class EventReceiver;
class Subject;
class VideoModel;
class wxFrame;

// One for the main window's life, on the GUI thread.
class VideoWindows : public Observer
{
public:
    struct Surroundings
    {
        // The main window (restored, raised or iconized by the windows' commands; its menu's
        // check marks follow the settings).
        std::function<wxFrame*()> mainWindow;
        // Where the lists' changes are posted (the event bridge).
        EventReceiver* listOwner = nullptr;
        // The program's controller, whose aspect ApplicationHidden hides and shows the windows.
        Subject* application = nullptr;
        // Whether the configuration wizard runs (the windows' commands do nothing then).
        std::function<bool()> wizardRunning;
    };

    static VideoWindows* GetInstance();
    static VideoWindows* GetExisting();
    // Destroys every video window (the main window's end).
    static void DeleteInstance();

    // Makes the model and its preview (hidden).
    void Install(Surroundings surroundings);
    // The profile's layout is applied: the preview is placed and shown as the profile says.
    void InitPreview();
    VideoModel* GetModel() const { return model_.get(); }

    // The event bridge's list events (in a conference); the lists of other kinds pass by.
    static void OnListCreated(const RefPtr<DList>& list);
    static void OnListEvent(const Event& event);
    // The QoS module's report that a member's capabilities changed.
    static void OnCapabilitiesChanged(uint32_t memberId);

    // Runs a command of the "Video windows" menu.
    void RunCommand(int id);
    // The menu's check marks as the settings stand.
    void SyncMenuChecks();

    // ApplicationHidden: the windows go into the tray with the program and come back with it
    // (not while the conference is in auditorium mode).
    void ExplicitUpdate(int32_t aspect, int32_t value) override;

private:
    VideoWindows();
    // The preview's place and size, and the first member window's place when the preview does
    // not lead the arrangement, go into the profile.
    void SaveGeometry();
    ~VideoWindows() override;

    Surroundings around_;
    std::unique_ptr<DListObserver> listObserver_;
    std::unique_ptr<VideoModel> model_;
    ScopedAttachment applicationAttachment_;
    bool previewHiddenWithApplication_ = false;
};

// The family's commands: window sizes, arrangement, always on top, show and hide all
// participants, the preview, arrange again and raise all.
void RegisterVideoCommands(CommandRegistry& registry);
