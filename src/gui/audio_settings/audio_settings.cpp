// RegisterAudioSettingsCommands: the Audio page's views made over the audio settings controller.
#include "gui/audio_settings/audio_settings.h"

#include <wx/window.h>

#include <functional>
#include <utility>

#include "gui/audio_settings/audio_device_panels.h"
#include "gui/audio_settings/audio_settings_controller.h"
#include "gui/settings/audio_panel.h"

namespace
{

// The page's change callback as the views' container; it goes with the view it serves.
class PageContainer : public AudioSettingsObserver
{
public:
    // Takes the callback by value and moves it in, so each container keeps its own copy for as
    // long as its view lives.
    explicit PageContainer(std::function<void()> changed) : changed_(std::move(changed)) {}
    void SettingsChanged() override
    {
        if (changed_)
            changed_();
    }

private:
    std::function<void()> changed_;
};

// The raw container pointer is handed to the view, which does not own it here; the destroy handler
// bound below is what frees it, so that handler must stay with this allocation.
template <class View> wxWindow* MakeView(wxWindow* parent, std::function<void()> changed)
{
    auto* container = new PageContainer(std::move(changed));
    auto* view = new View(parent, container);
    view->Bind(wxEVT_DESTROY,
               [view, container](wxWindowDestroyEvent& event)
               {
                   event.Skip();
                   // Destroy events are command events and travel up from child windows, so
                   // without this test the first child to go would delete a container that the
                   // view still uses.
                   if (event.GetEventObject() == view)
                       delete container;
               });
    return view;
}

} // namespace

void RegisterAudioSettingsCommands(CommandRegistry& /*registry*/)
{
    AudioPageViews views;
    views.makeGeneral = &MakeView<AudioDevicePanel>;
    views.makeAdvanced = &MakeView<AudioAdvancedPanel>;
    // Saves the marked settings alone and leaves any calibration advice standing; with no
    // controller alive there is nothing to apply.
    views.apply = []
    {
        if (AudioSettingsController* controller = AudioSettingsController::GetExisting())
            controller->SaveConfig(nullptr, false, false);
    };
    views.cancel = []
    {
        if (AudioSettingsController* controller = AudioSettingsController::GetExisting())
            controller->RevertConfig();
    };
    views.stopTests = []
    {
        if (AudioSettingsController* controller = AudioSettingsController::GetExisting())
            controller->CloseTests();
    };
    SetAudioPageViews(std::move(views));
}
