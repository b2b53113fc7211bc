// The video settings views: the device, port and resolution choices, the general panel, the property sliders,
// the control panel and the "Video control" dialog.
#pragma once

#include <wx/panel.h>

#include <array>

#include "gui/controls/controls.h"
#include "gui/dialogs/dialog.h"
#include "gui/video_settings/video_settings_controller.h"
#include "gui/video_settings/video_settings_view.h"

class wxCommandEvent;
class wxFlexGridSizer;
class wxStaticText;
class Button;
class CheckBox;
class ComboBox;
class Label;
class Slider;

// "Device:", "Port:" and (when asked for) "Resolution:". A choice goes to the controller at
// once, then to the container (may be null: the choice only reaches the controller).
class VideoDevicePanel : public wxPanel,
                         public AbstractControl,
                         public VideoSettingsView,
                         public VideoSettingsObserver
{
public:
    VideoDevicePanel(wxWindow* parent, bool showResolution, VideoSettingsObserver* container);
    ~VideoDevicePanel() override;

    void DevicesChanged() override;
    void PortsChanged() override;
    void ResolutionsChanged() override;
    void SetDeviceIndex(int32_t position) override;
    void SetPortIndex(int32_t position) override;
    void SetResolutionIndex(int32_t position) override;
    void SetDeviceAvailable(bool available) override;
    void SetPortAvailable(bool available) override;
    void SetResolutionAvailable(bool available) override;
    void SetEnabled(bool enabled) override;
    void SettingsChanged() override { TellContainer(); }
    void OnLanguageChanged() override;

private:
    void OnChoice(wxCommandEvent& event);

    ComboBox* device_ = nullptr;
    ComboBox* port_ = nullptr;
    ComboBox* resolution_ = nullptr;
};

// The local display options, the Preview button, the capture switches and flips, and the device
// choices with the resolution row.
class VideoGeneralPanel : public wxPanel,
                          public AbstractControl,
                          public VideoSettingsView,
                          public VideoSettingsObserver
{
public:
    VideoGeneralPanel(wxWindow* parent, VideoSettingsObserver* container);
    ~VideoGeneralPanel() override;

    void SetHideNewVideo(bool on) override;
    void SetSmoothing(bool on) override;
    void SetMirrorPreview(bool on) override;
    void SetCaptureDeactivated(bool on) override;
    // "Flip horizontal" is the mirror (left-right), "Flip vertical" the flip (top-bottom).
    void SetVerticalFlip(bool on) override;
    void SetHorizontalFlip(bool on) override;
    void SetEnabled(bool enabled) override;
    void SettingsChanged() override { TellContainer(); }
    void OnLanguageChanged() override {}

private:
    enum Box
    {
        HideBox,
        SmoothBox,
        MirrorBox,
        DeactivateBox,
        FlipHorizontalBox,
        FlipVerticalBox,
        BoxCount
    };
    void OnBox(Box box);

    std::array<CheckBox*, BoxCount> boxes_{};
};

// A slider (0..100) and an automatic box per capture property; rows the device does not offer
// are hidden. keepUnchanged: the controller does not mark the changes (the "Video control"
// dialog stores them itself with SaveChanges and takes them back with RevertChanges).
class VideoPropertyPanel : public wxPanel,
                           public AbstractControl,
                           public VideoSettingsView,
                           public VideoSettingsObserver
{
public:
    VideoPropertyPanel(wxWindow* parent, VideoSettingsObserver* container, bool keepUnchanged);
    ~VideoPropertyPanel() override;

    void SetProperty(int property, double value) override;
    void SetPropertyAvailable(int property, bool available) override;
    void SetPropertyAuto(int property, bool on) override;
    void SetPropertyAutoAvailable(int property, bool available) override;
    void SetPropertiesAvailable(bool available) override;
    void SetEnabled(bool enabled) override;
    void SettingsChanged() override { TellContainer(); }
    void OnLanguageChanged() override {}

    // Every value and automatic switch counts as changed here (the device's defaults were set).
    void MarkAllChanged();
    void SaveChanges();
    void RevertChanges();
    Slider* GetSlider(int property) const { return rows_[static_cast<size_t>(property)].slider; }

private:
    struct Row
    {
        Label* label = nullptr;
        Slider* slider = nullptr;
        CheckBox* automatic = nullptr;
        bool valueChanged = false;
        bool autoChanged = false;
    };

    void OnSlider(int property);
    void OnAuto(int property);

    bool keepUnchanged_;
    Label* autoHeader_ = nullptr;
    std::array<Row, VideoSettingsController::kPropertyCount> rows_{};
};

// The options window's "Control" page: the property sliders and "Set Default".
class VideoControlPanel : public wxPanel,
                          public AbstractControl,
                          public VideoSettingsView,
                          public VideoSettingsObserver
{
public:
    VideoControlPanel(wxWindow* parent, VideoSettingsObserver* container);
    ~VideoControlPanel() override;

    void SetPropertiesAvailable(bool available) override;
    void SetEnabled(bool enabled) override;
    void SettingsChanged() override { TellContainer(); }
    void OnLanguageChanged() override {}

private:
    Button* setDefault_ = nullptr;
};

// The "Video control" dialog a video window opens: the sliders, "Set Default", OK (enabled once a
// value changed while the device offers properties) and Cancel (takes the changes back).
class VideoControlFrame : public Dialog, public VideoSettingsView, public VideoSettingsObserver
{
public:
    VideoControlFrame(wxWindow* parent, wxWindowID id, const std::string& titleKey);
    ~VideoControlFrame() override;

    void SetPropertiesAvailable(bool available) override;
    void SetEnabled(bool /*enabled*/) override {}
    void SettingsChanged() override;
    bool IsOkEnabled() const;

private:
    void ApplyButtonRule();
    void OnOk();
    void OnCancel();

    VideoPropertyPanel* properties_ = nullptr;
    Button* setDefault_ = nullptr;
    Button* ok_ = nullptr;
    bool available_ = false;
    bool changed_ = false;
};
