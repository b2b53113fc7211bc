// VideoSettingsController: the GUI's model of the capture device, port, resolution, properties and options,
// and when capture runs.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/event/event.h"
#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"
#include "base/timer/start_spacing.h"
#include "gui/video_settings/video_settings_view.h"
#include "mods/video/server/video_device_list.h"
#include "mods/video/server/video_stream_parameters.h"

class wxWindow;
class wxItemContainer;
class wxControl;

struct VideoDeviceEntry
{
    std::string label; // the name, with " (description)" when there is one
    std::string name;
    std::string descriptionName;
    std::string busInfo;
    std::string hostApiName;
    int32_t deviceIndex = -1;
};

struct VideoPortEntry
{
    std::string label;
    int32_t portIndex = -1;
};

struct VideoFormatEntry
{
    std::string label;
    int32_t width = 0;
    int32_t height = 0;
};

enum class VideoList
{
    Devices,
    Ports,
    Resolutions
};

// The boxes the controller shows (tests give their own).
class VideoSettingsPrompts
{
public:
    virtual ~VideoSettingsPrompts() = default;
    // A warning box with one OK button.
    virtual void ShowVideoError(wxWindow* parent, const std::string& caption, const std::string& message) = 0;
};

// The capture device of the video module and its port, the transmission resolution, the eight
// capture properties (value and automatic switch), the flips, the display options and the
// switch that turns capture off; kept in step in every view, stored in the profile, sent to the
// video module as events. Capture runs while the preview has a user or a conference runs (and
// capture is not switched off), and only then. Starts come at most every 500 ms (a stop drops
// one still waiting); property changes reach the device at most every 250 ms per property, the
// last one always. One controller exists at a time (GetExisting). GUI thread only.
class VideoSettingsController : public EventSender, public Observer
{
public:
    static constexpr int kPropertyCount = 8;
    static constexpr int32_t kStartSpacingMs = 500;
    static constexpr int32_t kPropertySpacingMs = 250;
    // The settings with a value, a change mark and an availability, in the profile's order.
    enum Setting
    {
        HideNewVideo,
        Smoothing,
        MirrorPreview,
        VerticalFlip,
        HorizontalFlip,
        CaptureDeactivated,
        TransmissionDeactivated,
        DeviceIndex,
        PortIndex,
        FrameRate,
        FirstProperty,
        FirstPropertyAuto = FirstProperty + kPropertyCount,
        ResolutionIndex = FirstPropertyAuto + kPropertyCount,
        SettingCount
    };
    using Clock = std::function<uint32_t()>;

    explicit VideoSettingsController(wxWindow* parent,
                                     std::unique_ptr<VideoSettingsPrompts> prompts = nullptr,
                                     Clock clock = Clock());
    ~VideoSettingsController() override;
    VideoSettingsController(const VideoSettingsController&) = delete;
    VideoSettingsController& operator=(const VideoSettingsController&) = delete;

    static VideoSettingsController* GetExisting();

    void AddView(VideoSettingsView* view);
    void RemoveView(VideoSettingsView* view);
    void UpdateView(VideoSettingsView* view);
    void UpdateViews();

    // The lists from the video module's devices (after it reported its start), or those given.
    void InitDeviceList();
    void InitDeviceList(const VideoDeviceList& devices, int32_t defaultIndex);
    bool IsEnabled() const { return enabled_; }
    // The labels of a list and the current position.
    std::vector<std::string> GetLabels(VideoList list) const;
    int32_t GetSelection(VideoList list) const;
    void Fill(VideoList list, wxItemContainer* items, wxControl* control) const;
    int32_t GetDeviceCount() const { return static_cast<int32_t>(devices_.size()); }

    void SetHideNewVideo(VideoSettingsView* source, bool on, bool keepUnchanged);
    // The switch outside the options window (the quick settings bar, the menu): every view is
    // told and the profile holds the value at once; the change mark stays as it was, so a Cancel
    // of the options window keeps the switch.
    void SwitchHideNewVideo(bool on);
    void SetSmoothing(VideoSettingsView* source, bool on, bool keepUnchanged);
    void SetMirrorPreview(VideoSettingsView* source, bool on, bool keepUnchanged);
    void SetVerticalFlip(VideoSettingsView* source, bool on, bool keepUnchanged);
    void SetHorizontalFlip(VideoSettingsView* source, bool on, bool keepUnchanged);
    void SetCaptureDeactivated(VideoSettingsView* source, bool on, bool keepUnchanged);
    void SetProperty(VideoSettingsView* source, int property, double value, bool keepUnchanged);
    void SetPropertyAuto(VideoSettingsView* source, int property, bool on, bool keepUnchanged);
    void SetDevice(VideoSettingsView* source, int32_t position, bool keepUnchanged);
    void SetPort(VideoSettingsView* source, int32_t position, bool keepUnchanged);
    void SetResolution(VideoSettingsView* source, int32_t position, bool keepUnchanged);

    bool GetBool(Setting setting) const { return values_[setting] != 0.0; }
    int32_t GetInt(Setting setting) const { return static_cast<int32_t>(values_[setting]); }
    double GetProperty(int property) const { return values_[FirstProperty + property]; }
    bool GetPropertyAuto(int property) const { return values_[FirstPropertyAuto + property] != 0.0; }
    bool IsMarked(Setting setting) const { return marks_[setting]; }
    bool IsAvailable(Setting setting) const { return available_[setting]; }
    bool ArePropertiesAvailable() const { return propertiesAvailable_; }

    void AddPreviewUser();
    void RemovePreviewUser();
    int GetPreviewUsers() const { return previewUsers_; }
    void SetInConference(bool inConference);
    void OnRunResult(const Event& event);
    void OnTimer100ms();
    bool WantsTick() const;
    bool IsCaptureRunning() const { return captureRunning_; }
    bool IsRunPending() const { return runSpacing_.IsHeld(); }
    // Milliseconds since the last start was sent.
    int32_t MsSinceLastStart() const;

    // The device's defaults for every property (0.5 where it offers none).
    void LoadPropertyDefaults(bool keepUnchanged);
    // The same, then every view is told ("Set Default").
    void ResetProperties(bool keepUnchanged);
    // reportMissing: a stored device that is gone is reported (off during the first-run wizard).
    void LoadConfig(bool reportMissing);
    void SaveConfig(bool markAll);
    void RevertConfig();
    // Writes one property's value or automatic switch to the profile (the video control dialog).
    void StoreProperty(int property, bool automatic);
    // Reads one property's value or switch back from the profile and tells every view.
    void RestoreProperty(int property, bool automatic);
    // Language switch: "Automatic" in the new language.
    void Update() override;
    bool ReportVideoError(int32_t code, const std::string& text);

private:
    void Set(VideoSettingsView* source, Setting setting, double value, bool keepUnchanged);
    void TellSetting(VideoSettingsView& view, Setting setting);
    void TellOthers(VideoSettingsView* source, const std::function<void(VideoSettingsView&)>& call);
    void BuildDeviceList();
    void BuildPortList();
    void BuildFormatList();
    void UpdatePropertyAvailability();
    void SendProperties(bool force);
    void SendFlips();
    void SendVideoParams();
    VideoStreamParameters CurrentParams() const;
    void RunVideo(bool reportErrors);
    void StopVideo();
    void UpdateCaptureState(bool forceRun);
    bool CaptureWanted() const;
    void RestoreConfig(bool reportMissing);
    void RestoreDevice(bool reportMissing);
    void RestorePort();
    void ReadSetting(Setting setting);
    void WriteSetting(Setting setting);
    int32_t FindDevice(int32_t index, const std::string& name, const std::string& description,
                       const std::string& busInfo, const std::string& hostApi) const;
    const VideoDeviceInfo* SelectedDevice() const;
    void Send(Event* event);
    uint32_t Now() const { return clock_(); }

    wxWindow* parent_;
    std::unique_ptr<VideoSettingsPrompts> prompts_;
    Clock clock_;
    VideoDeviceList moduleDevices_;
    int32_t moduleDefault_ = -1;
    std::vector<VideoDeviceEntry> devices_;
    std::vector<VideoPortEntry> ports_;
    std::vector<VideoFormatEntry> formats_;
    std::vector<VideoSettingsView*> views_;
    std::array<double, SettingCount> values_{};
    std::array<bool, SettingCount> marks_{};
    std::array<bool, SettingCount> available_{};
    bool propertiesAvailable_ = false;
    StartSpacing runSpacing_{kStartSpacingMs};
    uint32_t lastPropertySendMs_ = 0;
    std::array<bool, kPropertyCount> propertyDirty_{};
    bool enabled_ = false;
    bool inConference_ = false;
    bool captureRunning_ = false;
    int previewUsers_ = 0;
    bool configLoaded_ = false;
    VideoStreamParameters sentParams_;
    ScopedAttachment languageAttachment_;
};
