// VideoSettingsView and VideoSettingsObserver: the view and container sides of the video settings controller.
#pragma once

#include <cstdint>

class VideoSettingsController;

// A view's container, told after the user changed a video setting in the view (Apply).
class VideoSettingsObserver
{
public:
    virtual ~VideoSettingsObserver() = default;
    virtual void SettingsChanged() = 0;
};

// Every window that shows video settings. It attaches at the end of its constructor (the
// controller then tells it the whole state) and detaches in its destructor. The lists reach a
// view through the controller's Fill operation on a list notice. Properties are numbered 0
// brightness, 1 contrast, 2 hue, 3 saturation, 4 sharpness, 5 gamma, 6 white balance, 7 gain.
// Every operation but SetEnabled does nothing unless a view needs it.
class VideoSettingsView
{
public:
    virtual ~VideoSettingsView();

    virtual void SetSettingsObserver(VideoSettingsObserver* observer) { settingsObserver_ = observer; }
    virtual void DevicesChanged() {}
    virtual void PortsChanged() {}
    virtual void ResolutionsChanged() {}
    virtual void SetHideNewVideo(bool /*on*/) {}
    virtual void SetHideNewVideoAvailable(bool /*available*/) {}
    virtual void SetSmoothing(bool /*on*/) {}
    virtual void SetSmoothingAvailable(bool /*available*/) {}
    virtual void SetMirrorPreview(bool /*on*/) {}
    virtual void SetMirrorPreviewAvailable(bool /*available*/) {}
    virtual void SetVerticalFlip(bool /*on*/) {}
    virtual void SetVerticalFlipAvailable(bool /*available*/) {}
    virtual void SetHorizontalFlip(bool /*on*/) {}
    virtual void SetHorizontalFlipAvailable(bool /*available*/) {}
    virtual void SetCaptureDeactivated(bool /*on*/) {}
    virtual void SetCaptureDeactivatedAvailable(bool /*available*/) {}
    virtual void SetTransmissionDeactivated(bool /*on*/) {}
    virtual void SetTransmissionDeactivatedAvailable(bool /*available*/) {}
    virtual void SetDeviceIndex(int32_t /*position*/) {}
    virtual void SetDeviceAvailable(bool /*available*/) {}
    virtual void SetPortIndex(int32_t /*position*/) {}
    virtual void SetPortAvailable(bool /*available*/) {}
    virtual void SetFrameRate(int32_t /*framesPerSecond*/) {}
    virtual void SetFrameRateAvailable(bool /*available*/) {}
    // A property's value (0..1) and whether the device offers it.
    virtual void SetProperty(int /*property*/, double /*value*/) {}
    virtual void SetPropertyAvailable(int /*property*/, bool /*available*/) {}
    // A property's automatic switch and whether the device offers one.
    virtual void SetPropertyAuto(int /*property*/, bool /*on*/) {}
    virtual void SetPropertyAutoAvailable(int /*property*/, bool /*available*/) {}
    virtual void SetResolutionIndex(int32_t /*position*/) {}
    virtual void SetResolutionAvailable(bool /*available*/) {}
    virtual void SetPropertiesAvailable(bool /*available*/) {}
    // True once the device list is known, false when the controller goes.
    virtual void SetEnabled(bool enabled) = 0;

    void AttachToController();
    void DetachFromController();
    VideoSettingsController* GetController() const { return controller_; }
    VideoSettingsObserver* GetSettingsObserver() const { return settingsObserver_; }
    // Tells the container of a user change (none: nobody is told).
    void TellContainer() const;

protected:
    VideoSettingsView() = default;
    explicit VideoSettingsView(VideoSettingsObserver* observer) : settingsObserver_(observer) {}

private:
    friend class VideoSettingsController;

    VideoSettingsController* controller_ = nullptr;
    VideoSettingsObserver* settingsObserver_ = nullptr;
};
