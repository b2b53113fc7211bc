// InstallMediaSettings: the audio settings controller made with the main window and told of modules, profiles
// and the conference.
#include "gui/main/media_settings_wiring.h"

#include <memory>

#include "base/event/core_events.h"
#include "base/subject/aspects.h"
#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"
#include "config/config.h"
#include "gui/audio_settings/audio_settings_controller.h"
#include "gui/conference_control/conference_model.h"
#include "gui/main/gui.h"
#include "mods/audio/audio_events.h"

namespace
{

// Lives with the main window.
class MediaSettings : public Observer
{
public:
    explicit MediaSettings(Gui* gui) : audio_(gui)
    {
        profiles_.Attach(*GlobalConfig::GetInstance(), *this);
        conference_.Attach(*ConferenceModel::GetInstance(), *this);
    }

    void ModuleStarted(int32_t moduleNumber)
    {
        if (moduleNumber != ModuleNumber::Audio)
            return;
        audioStarted_ = true;
        audio_.InitDeviceList();
        if (profileLoaded_)
            LoadProfile();
    }

    void ExplicitUpdate(int32_t aspect, int32_t /*value*/) override
    {
        if (aspect != Aspect::ProfileSwitched)
            return;
        profileLoaded_ = true;
        if (audioStarted_)
            LoadProfile();
    }

    void UpdateText(int32_t aspect, std::string /*text*/) override
    {
        if (aspect == Aspect::InConference)
            audio_.SetInConference(ConferenceModel::GetInstance()->IsInConference());
    }

    void OnEvent(const Event& event)
    {
        if (event.GetTypeId() == EventId::AudioRunResult)
            audio_.OnRunResult(event);
        else if (event.GetTypeId() == EventId::AudioLevelUpdate)
            audio_.OnLevels(event);
    }

    void Tick() { audio_.OnTimer100ms(); }
    bool WantsTick() const { return audio_.WantsTick(); }

private:
    // A gone device is not reported while the first-run wizard runs (it chooses devices itself).
    void LoadProfile() { audio_.LoadConfig(!Config::GetInstance()->GetWizardStarted()); }

    AudioSettingsController audio_;
    ScopedAttachment profiles_;
    ScopedAttachment conference_;
    bool audioStarted_ = false;
    bool profileLoaded_ = false;
};

std::unique_ptr<MediaSettings> installed;

} // namespace

void InstallMediaSettings(Gui* gui)
{
    if (installed)
        return;
    installed = std::make_unique<MediaSettings>(gui);
    gui->Bind(wxEVT_DESTROY,
              [gui](wxWindowDestroyEvent& event)
              {
                  event.Skip();
                  if (event.GetEventObject() == gui)
                      installed.reset();
              });
}

void MediaSettingsModuleStarted(int32_t moduleNumber)
{
    if (installed)
        installed->ModuleStarted(moduleNumber);
}

void MediaSettingsEvent(const Event& event)
{
    if (installed)
        installed->OnEvent(event);
}

void MediaSettingsTick()
{
    if (installed)
        installed->Tick();
}

bool MediaSettingsWantTick()
{
    return installed && installed->WantsTick();
}
