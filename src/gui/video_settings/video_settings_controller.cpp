// VideoSettingsController: lists, setters, profile, capture rule, coalesced starts and property batches.
#include "gui/video_settings/video_settings_controller.h"

#include <wx/control.h>
#include <wx/ctrlsub.h>

#include <algorithm>

#include "base/timer/timer_clock.h"
#include "config/config.h"
#include "gui/controls/wx_text.h"
#include "gui/video_settings/video_settings_dialogs.h"
#include "languages/service/language.h"
#include "mods/video/video.h"

namespace
{

VideoSettingsController* existing = nullptr;

// The reason a start carries into its run result: 1 asks for its errors to be shown.
constexpr int32_t kReportReason = 1;
constexpr int32_t kNoDeviceCode = -7;
constexpr int32_t kDeviceGoneCode = -2000;

struct Size
{
    int32_t width;
    int32_t height;
};
constexpr Size kFormats[] = {{0, 0}, {320, 240}, {640, 480}, {800, 600}, {960, 720}, {1024, 768}};

// One profile key per setting, read and written as a real (bools as 0 and 1).
struct Key
{
    std::function<double(Config&)> read;
    std::function<void(Config&, double)> write;
};

#define VIDEO_BOOL_KEY(Name)                                                                                 \
    Key                                                                                                      \
    {                                                                                                        \
        [](Config& c) { return c.Get##Name() ? 1.0 : 0.0; },                                                 \
            [](Config& c, double v) { c.Set##Name(v != 0.0); }                                               \
    }
#define VIDEO_DOUBLE_KEY(Name)                                                                               \
    Key                                                                                                      \
    {                                                                                                        \
        [](Config& c) { return c.Get##Name(); }, [](Config& c, double v) { c.Set##Name(v); }                 \
    }
#define VIDEO_INT_KEY(Name)                                                                                  \
    Key                                                                                                      \
    {                                                                                                        \
        [](Config& c) { return static_cast<double>(c.Get##Name()); },                                        \
            [](Config& c, double v) { c.Set##Name(static_cast<int32_t>(v)); }                                \
    }

const std::array<Key, VideoSettingsController::SettingCount>& Keys()
{
    static const std::array<Key, VideoSettingsController::SettingCount> keys = {
        VIDEO_BOOL_KEY(VideoHideNewVideo),
        VIDEO_BOOL_KEY(VideoSmoothingEnabled),
        VIDEO_BOOL_KEY(VideoMirrorPreview),
        VIDEO_BOOL_KEY(VideoInputVerticalFlip),
        VIDEO_BOOL_KEY(VideoInputHorizontalFlip),
        VIDEO_BOOL_KEY(VideoDeactivateCapture),
        VIDEO_BOOL_KEY(VideoDeactivateTransmission),
        VIDEO_INT_KEY(VideoDeviceIndex),
        VIDEO_INT_KEY(VideoInputChannelIndex),
        VIDEO_INT_KEY(VideoInputFrameRate),
        VIDEO_DOUBLE_KEY(VideoInputBrightness),
        VIDEO_DOUBLE_KEY(VideoInputContrast),
        VIDEO_DOUBLE_KEY(VideoInputHue),
        VIDEO_DOUBLE_KEY(VideoInputSaturation),
        VIDEO_DOUBLE_KEY(VideoInputSharpness),
        VIDEO_DOUBLE_KEY(VideoInputGamma),
        VIDEO_DOUBLE_KEY(VideoInputWhiteBalance),
        VIDEO_DOUBLE_KEY(VideoInputGain),
        VIDEO_BOOL_KEY(VideoInputBrightnessAuto),
        VIDEO_BOOL_KEY(VideoInputContrastAuto),
        VIDEO_BOOL_KEY(VideoInputHueAuto),
        VIDEO_BOOL_KEY(VideoInputSaturationAuto),
        VIDEO_BOOL_KEY(VideoInputSharpnessAuto),
        VIDEO_BOOL_KEY(VideoInputGammaAuto),
        VIDEO_BOOL_KEY(VideoInputWhiteBalanceAuto),
        VIDEO_BOOL_KEY(VideoInputGainAuto),
        VIDEO_INT_KEY(VideoTransmissionResolutionIndex),
    };
    return keys;
}

std::string HostApiName(int32_t index)
{
    return index >= 0 && index < kVideoHostApiCount ? kVideoHostApis[index].name : std::string();
}

// The translated text with its one "%s" replaced (the text is shown as it is, never a format).
std::string WithText(const std::string& format, const std::string& text)
{
    const size_t at = format.find("%s");
    return at == std::string::npos ? format : format.substr(0, at) + text + format.substr(at + 2);
}

} // namespace

VideoSettingsView::~VideoSettingsView()
{
    DetachFromController();
}

void VideoSettingsView::AttachToController()
{
    if (controller_ != nullptr)
        return;
    if (VideoSettingsController* controller = VideoSettingsController::GetExisting())
        controller->AddView(this);
}

void VideoSettingsView::DetachFromController()
{
    if (controller_ != nullptr)
        controller_->RemoveView(this);
}

void VideoSettingsView::TellContainer() const
{
    if (settingsObserver_ != nullptr)
        settingsObserver_->SettingsChanged();
}

VideoSettingsController* VideoSettingsController::GetExisting()
{
    return existing;
}

VideoSettingsController::VideoSettingsController(wxWindow* parent,
                                                 std::unique_ptr<VideoSettingsPrompts> prompts, Clock clock)
    : parent_(parent), prompts_(std::move(prompts)), clock_(clock ? std::move(clock) : Clock(&GetTimeMs))
{
    if (!prompts_)
        prompts_ = std::make_unique<VideoSettingsDialogs>();
    // The first start and the first property batch are not held back.
    runSpacing_.CountFrom(Now() - 1000);
    lastPropertySendMs_ = Now() - 1000;
    values_[Smoothing] = values_[MirrorPreview] = 1.0;
    values_[DeviceIndex] = -1.0;
    for (int p = 0; p < kPropertyCount; ++p)
        values_[FirstProperty + p] = 0.5;
    available_.fill(true);
    BuildFormatList();
    if (existing == nullptr)
        existing = this;
    languageAttachment_.Attach(*Language::GetInstance(), *this);
}

VideoSettingsController::~VideoSettingsController()
{
    languageAttachment_.Reset();
    std::vector<VideoSettingsView*> views = views_;
    for (VideoSettingsView* view : views)
        view->SetEnabled(false);
    for (VideoSettingsView* view : views)
        view->controller_ = nullptr;
    views_.clear();
    if (existing == this)
        existing = nullptr;
}

void VideoSettingsController::Send(Event* event)
{
    SendEvent(RefPtr<Event>(event));
}

void VideoSettingsController::TellOthers(VideoSettingsView* source,
                                         const std::function<void(VideoSettingsView&)>& call)
{
    std::vector<VideoSettingsView*> views = views_;
    for (VideoSettingsView* view : views)
    {
        if (view != source)
            call(*view);
    }
}

void VideoSettingsController::AddView(VideoSettingsView* view)
{
    if (view == nullptr)
        return;
    views_.push_back(view);
    view->controller_ = this;
    UpdateView(view);
}

void VideoSettingsController::RemoveView(VideoSettingsView* view)
{
    views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
    if (view != nullptr && view->controller_ == this)
        view->controller_ = nullptr;
}

// One setting's value and availability through the view's operations for it.
void VideoSettingsController::TellSetting(VideoSettingsView& v, Setting setting)
{
    const bool on = values_[setting] != 0.0;
    const bool available = available_[setting];
    if (setting >= FirstProperty && setting < FirstPropertyAuto)
    {
        v.SetProperty(setting - FirstProperty, values_[setting]);
        v.SetPropertyAvailable(setting - FirstProperty, available);
        return;
    }
    if (setting >= FirstPropertyAuto && setting < ResolutionIndex)
    {
        v.SetPropertyAuto(setting - FirstPropertyAuto, on);
        v.SetPropertyAutoAvailable(setting - FirstPropertyAuto, available);
        return;
    }
    const int32_t number = static_cast<int32_t>(values_[setting]);
    switch (setting)
    {
    case HideNewVideo:
        v.SetHideNewVideo(on), v.SetHideNewVideoAvailable(available);
        break;
    case Smoothing:
        v.SetSmoothing(on), v.SetSmoothingAvailable(available);
        break;
    case MirrorPreview:
        v.SetMirrorPreview(on), v.SetMirrorPreviewAvailable(available);
        break;
    case VerticalFlip:
        v.SetVerticalFlip(on), v.SetVerticalFlipAvailable(available);
        break;
    case HorizontalFlip:
        v.SetHorizontalFlip(on), v.SetHorizontalFlipAvailable(available);
        break;
    case CaptureDeactivated:
        v.SetCaptureDeactivated(on), v.SetCaptureDeactivatedAvailable(available);
        break;
    case TransmissionDeactivated:
        v.SetTransmissionDeactivated(on), v.SetTransmissionDeactivatedAvailable(available);
        break;
    case DeviceIndex:
        v.SetDeviceIndex(number), v.SetDeviceAvailable(available);
        break;
    case PortIndex:
        v.SetPortIndex(number), v.SetPortAvailable(available);
        break;
    case FrameRate:
        v.SetFrameRate(number), v.SetFrameRateAvailable(available);
        break;
    default:
        v.SetResolutionIndex(number), v.SetResolutionAvailable(available);
        break;
    }
}

void VideoSettingsController::UpdateView(VideoSettingsView* view)
{
    view->DevicesChanged();
    view->PortsChanged();
    view->ResolutionsChanged();
    for (int setting = 0; setting < SettingCount; ++setting)
        TellSetting(*view, static_cast<Setting>(setting));
    view->SetPropertiesAvailable(propertiesAvailable_);
    view->SetEnabled(enabled_);
}

void VideoSettingsController::UpdateViews()
{
    std::vector<VideoSettingsView*> views = views_;
    for (VideoSettingsView* view : views)
        UpdateView(view);
}

void VideoSettingsController::InitDeviceList()
{
    VideoInfo* info = VideoInfo::GetInstance();
    InitDeviceList(info->GetDevices(), info->GetDefaultDeviceIndex());
}

void VideoSettingsController::InitDeviceList(const VideoDeviceList& devices, int32_t defaultIndex)
{
    moduleDevices_ = devices;
    moduleDefault_ = defaultIndex;
    BuildDeviceList();
    BuildFormatList();
    enabled_ = true;
    UpdateViews();
    TellOthers(nullptr, [](VideoSettingsView& v) { v.SetEnabled(true); });
}

void VideoSettingsController::BuildDeviceList()
{
    devices_.clear();
    for (size_t index = 0; index < moduleDevices_.size(); ++index)
    {
        const VideoDeviceInfo& device = moduleDevices_[index];
        VideoDeviceEntry entry;
        entry.name = device.name;
        entry.label = device.name;
        entry.busInfo = device.devicePath;
        entry.hostApiName = HostApiName(device.hostApiIndex);
        entry.deviceIndex = static_cast<int32_t>(index);
        devices_.push_back(entry);
    }
    int32_t position = devices_.empty() ? -1 : 0;
    for (size_t i = 0; i < devices_.size(); ++i)
    {
        if (devices_[i].deviceIndex == moduleDefault_)
            position = static_cast<int32_t>(i);
    }
    values_[DeviceIndex] = position;
    available_[DeviceIndex] = !devices_.empty();
    BuildPortList();
    LoadPropertyDefaults(true);
}

const VideoDeviceInfo* VideoSettingsController::SelectedDevice() const
{
    const int32_t position = GetInt(DeviceIndex);
    if (position < 0 || static_cast<size_t>(position) >= devices_.size())
        return nullptr;
    const int32_t index = devices_[position].deviceIndex;
    return index >= 0 && static_cast<size_t>(index) < moduleDevices_.size() ? &moduleDevices_[index]
                                                                            : nullptr;
}

void VideoSettingsController::BuildPortList()
{
    ports_.clear();
    values_[PortIndex] = -1;
    available_[PortIndex] = false;
    const VideoDeviceInfo* device = SelectedDevice();
    if (device == nullptr || device->ports.empty())
        return;
    for (size_t port = 0; port < device->ports.size(); ++port)
        ports_.push_back({device->ports[port].name, static_cast<int32_t>(port)});
    const bool valid = device->defaultPort >= 0 && static_cast<size_t>(device->defaultPort) < ports_.size();
    values_[PortIndex] = valid ? device->defaultPort : 0;
    available_[PortIndex] = true;
}

void VideoSettingsController::BuildFormatList()
{
    formats_.clear();
    for (const Size& size : kFormats)
    {
        const std::string label = size.width == 0
                                      ? Translate("Automatic")
                                      : std::to_string(size.width) + " x " + std::to_string(size.height);
        formats_.push_back({label, size.width, size.height});
    }
}

std::vector<std::string> VideoSettingsController::GetLabels(VideoList list) const
{
    std::vector<std::string> labels;
    if (list == VideoList::Devices)
    {
        for (const VideoDeviceEntry& entry : devices_)
            labels.push_back(entry.label);
    }
    else if (list == VideoList::Ports)
    {
        for (const VideoPortEntry& entry : ports_)
            labels.push_back(entry.label);
    }
    else
    {
        for (const VideoFormatEntry& entry : formats_)
            labels.push_back(entry.label);
    }
    return labels;
}

int32_t VideoSettingsController::GetSelection(VideoList list) const
{
    if (list == VideoList::Devices)
        return GetInt(DeviceIndex);
    if (list == VideoList::Ports)
        return GetInt(PortIndex);
    return GetInt(ResolutionIndex);
}

void VideoSettingsController::Fill(VideoList list, wxItemContainer* items, wxControl* control) const
{
    const std::vector<std::string> labels = GetLabels(list);
    items->Clear();
    for (const std::string& label : labels)
        items->Append(ToWx(label));
    const int32_t selection = GetSelection(list);
    if (selection >= 0 && static_cast<size_t>(selection) < labels.size())
        items->SetSelection(selection);
    if (control != nullptr && labels.empty())
        control->Enable(false);
}

void VideoSettingsController::Set(VideoSettingsView* source, Setting setting, double value,
                                  bool keepUnchanged)
{
    values_[setting] = value;
    TellOthers(source, [this, setting](VideoSettingsView& v) { TellSetting(v, setting); });
    if (!keepUnchanged)
        marks_[setting] = true;
}

void VideoSettingsController::SetHideNewVideo(VideoSettingsView* source, bool on, bool keepUnchanged)
{
    Set(source, HideNewVideo, on, keepUnchanged);
}

void VideoSettingsController::SwitchHideNewVideo(bool on)
{
    Set(nullptr, HideNewVideo, on, true);
    WriteSetting(HideNewVideo);
}

void VideoSettingsController::SetSmoothing(VideoSettingsView* source, bool on, bool keepUnchanged)
{
    Set(source, Smoothing, on, keepUnchanged);
}

void VideoSettingsController::SetMirrorPreview(VideoSettingsView* source, bool on, bool keepUnchanged)
{
    Set(source, MirrorPreview, on, keepUnchanged);
}

void VideoSettingsController::SetVerticalFlip(VideoSettingsView* source, bool on, bool keepUnchanged)
{
    Set(source, VerticalFlip, on, keepUnchanged);
    Send(new VideoSwitchEvent(EventId::SetVideoInputVerticalFlip, on));
}

void VideoSettingsController::SetHorizontalFlip(VideoSettingsView* source, bool on, bool keepUnchanged)
{
    Set(source, HorizontalFlip, on, keepUnchanged);
    Send(new VideoSwitchEvent(EventId::SetVideoInputHorizontalFlip, on));
}

void VideoSettingsController::SetCaptureDeactivated(VideoSettingsView* source, bool on, bool keepUnchanged)
{
    Set(source, CaptureDeactivated, on, keepUnchanged);
    UpdateCaptureState(false);
}

void VideoSettingsController::SetProperty(VideoSettingsView* source, int property, double value,
                                          bool keepUnchanged)
{
    if (property < 0 || property >= kPropertyCount)
        return;
    Set(source, static_cast<Setting>(FirstProperty + property), std::min(1.0, std::max(0.0, value)),
        keepUnchanged);
    propertyDirty_[property] = true;
    SendProperties(false);
}

void VideoSettingsController::SetPropertyAuto(VideoSettingsView* source, int property, bool on,
                                              bool keepUnchanged)
{
    if (property < 0 || property >= kPropertyCount)
        return;
    Set(source, static_cast<Setting>(FirstPropertyAuto + property), on, keepUnchanged);
    propertyDirty_[property] = true;
    SendProperties(false);
}

void VideoSettingsController::SetDevice(VideoSettingsView* /*source*/, int32_t position, bool keepUnchanged)
{
    if (position < 0 || static_cast<size_t>(position) >= devices_.size())
        return;
    Config::GetInstance()->SetVideoLastError(0);
    values_[DeviceIndex] = position;
    BuildPortList();
    LoadPropertyDefaults(false);
    UpdateViews();
    if (!keepUnchanged)
        marks_[DeviceIndex] = marks_[PortIndex] = true;
    UpdateCaptureState(false);
}

void VideoSettingsController::SetPort(VideoSettingsView* source, int32_t position, bool keepUnchanged)
{
    if (position < 0 || static_cast<size_t>(position) >= ports_.size())
        return;
    Config::GetInstance()->SetVideoLastError(0);
    Set(source, PortIndex, position, keepUnchanged);
    UpdateCaptureState(false);
}

void VideoSettingsController::SetResolution(VideoSettingsView* source, int32_t position, bool keepUnchanged)
{
    if (position < 0 || static_cast<size_t>(position) >= formats_.size())
        return;
    Config::GetInstance()->SetVideoLastError(0);
    Set(source, ResolutionIndex, position, keepUnchanged);
    UpdateCaptureState(false);
}

void VideoSettingsController::LoadPropertyDefaults(bool keepUnchanged)
{
    const VideoDeviceInfo* device = SelectedDevice();
    if (device == nullptr)
        return;
    for (int p = 0; p < kPropertyCount; ++p)
    {
        const int mode = device->availability[static_cast<size_t>(p)];
        const double fallback = device->defaults[static_cast<size_t>(p)];
        const Setting value = static_cast<Setting>(FirstProperty + p);
        const Setting automatic = static_cast<Setting>(FirstPropertyAuto + p);
        if (mode == 1 || mode == 2)
        {
            values_[value] = fallback >= 0.0 && fallback <= 1.0 ? fallback : 0.5;
            marks_[value] = marks_[value] || !keepUnchanged;
            values_[automatic] = 0.0;
            marks_[automatic] = mode == 2 ? (marks_[automatic] || !keepUnchanged) : false;
        }
        else
        {
            values_[value] = 0.5;
            marks_[value] = false;
            values_[automatic] = 0.0;
            marks_[automatic] = false;
        }
        propertyDirty_[p] = true;
    }
    UpdatePropertyAvailability();
}

void VideoSettingsController::ResetProperties(bool keepUnchanged)
{
    LoadPropertyDefaults(keepUnchanged);
    UpdateViews();
    SendProperties(false);
}

void VideoSettingsController::UpdatePropertyAvailability()
{
    const VideoDeviceInfo none;
    const VideoDeviceInfo* device = SelectedDevice();
    if (device == nullptr)
        device = &none;
    propertiesAvailable_ = false;
    for (int p = 0; p < kPropertyCount; ++p)
    {
        const int mode = device->availability[static_cast<size_t>(p)];
        available_[FirstProperty + p] = mode == 1 || mode == 2;
        available_[FirstPropertyAuto + p] = mode == 2;
        propertiesAvailable_ = propertiesAvailable_ || mode == 1 || mode == 2;
    }
    TellOthers(nullptr, [this](VideoSettingsView& v) { v.SetPropertiesAvailable(propertiesAvailable_); });
}

void VideoSettingsController::SendProperties(bool force)
{
    const uint32_t now = Now();
    if (!force && TimeDiffMs(now, lastPropertySendMs_) < kPropertySpacingMs)
        return;
    lastPropertySendMs_ = now;
    for (int p = 0; p < kPropertyCount; ++p)
    {
        if (!propertyDirty_[p] && !force)
            continue;
        Send(new SetVideoInputPropertyEvent(p, GetProperty(p), GetPropertyAuto(p)));
        propertyDirty_[p] = false;
    }
}

void VideoSettingsController::SendFlips()
{
    Send(new VideoSwitchEvent(EventId::SetVideoInputVerticalFlip, GetBool(VerticalFlip)));
    Send(new VideoSwitchEvent(EventId::SetVideoInputHorizontalFlip, GetBool(HorizontalFlip)));
}

// The parameters of the current choices; a resolution outside the list (none built yet) is the
// device's own size.
VideoStreamParameters VideoSettingsController::CurrentParams() const
{
    VideoStreamParameters parameters;
    const int32_t position = GetInt(DeviceIndex);
    const bool device = position >= 0 && static_cast<size_t>(position) < devices_.size();
    parameters.deviceIndex = device ? devices_[position].deviceIndex : -1;
    const int32_t port = GetInt(PortIndex);
    parameters.portIndex =
        device && port >= 0 && static_cast<size_t>(port) < ports_.size() ? ports_[port].portIndex : -1;
    parameters.frameRate = GetInt(FrameRate);
    const int32_t format = GetInt(ResolutionIndex);
    if (format >= 0 && static_cast<size_t>(format) < formats_.size())
    {
        parameters.width = formats_[format].width;
        parameters.height = formats_[format].height;
    }
    parameters.flag = GetInt(FrameRate) != 0 ? 1 : 0;
    return parameters;
}

void VideoSettingsController::SendVideoParams()
{
    sentParams_ = CurrentParams();
    Send(new SetVideoParamsEvent(sentParams_));
}

void VideoSettingsController::RunVideo(bool reportErrors)
{
    if (!available_[DeviceIndex])
        return;
    if (!runSpacing_.Begin(Now(), reportErrors, configLoaded_))
        return;
    SendVideoParams();
    Send(new RunVideoEvent(reportErrors ? kReportReason : 0));
    captureRunning_ = true;
}

// A stop drops a start still waiting for its 500 ms: nobody wants the camera any more.
void VideoSettingsController::StopVideo()
{
    runSpacing_.Drop();
    Send(new StopVideoEvent());
    captureRunning_ = false;
}

int32_t VideoSettingsController::MsSinceLastStart() const
{
    return runSpacing_.MsSinceStart(Now());
}

bool VideoSettingsController::CaptureWanted() const
{
    return (previewUsers_ > 0 || inConference_) && !GetBool(CaptureDeactivated);
}

void VideoSettingsController::UpdateCaptureState(bool forceRun)
{
    const VideoStreamParameters before = sentParams_;
    SendVideoParams();
    if (CaptureWanted())
    {
        if (!(sentParams_ == before) || !captureRunning_ || forceRun)
            RunVideo(true);
        return;
    }
    if (captureRunning_ || runSpacing_.IsHeld())
        StopVideo();
}

void VideoSettingsController::AddPreviewUser()
{
    ++previewUsers_;
    UpdateCaptureState(false);
}

void VideoSettingsController::RemovePreviewUser()
{
    if (previewUsers_ > 0)
        --previewUsers_;
    UpdateCaptureState(false);
}

void VideoSettingsController::SetInConference(bool inConference)
{
    if (inConference == inConference_)
        return;
    inConference_ = inConference;
    UpdateCaptureState(false);
}

void VideoSettingsController::OnRunResult(const Event& event)
{
    const auto& result = static_cast<const VideoRunResultEvent&>(event);
    if (result.code == 0)
    {
        Config::GetInstance()->SetVideoLastError(0);
        return;
    }
    if (result.reason != 0)
        ReportVideoError(result.code, std::string());
    captureRunning_ = false;
}

// A start that waited is sent only while capture is still wanted.
void VideoSettingsController::OnTimer100ms()
{
    SendProperties(false);
    if (!runSpacing_.IsHeld())
        return;
    if (CaptureWanted())
    {
        RunVideo(runSpacing_.HeldReport());
    }
    else
    {
        runSpacing_.Drop();
    }
}

bool VideoSettingsController::WantsTick() const
{
    if (runSpacing_.IsHeld())
        return true;
    return std::any_of(propertyDirty_.begin(), propertyDirty_.end(), [](bool dirty) { return dirty; });
}

void VideoSettingsController::ReadSetting(Setting setting)
{
    values_[setting] = Keys()[setting].read(*Config::GetInstance());
}

void VideoSettingsController::WriteSetting(Setting setting)
{
    Keys()[setting].write(*Config::GetInstance(), values_[setting]);
}

int32_t VideoSettingsController::FindDevice(int32_t index, const std::string& name,
                                            const std::string& description, const std::string& busInfo,
                                            const std::string& hostApi) const
{
    auto first = [this](const std::function<bool(const VideoDeviceEntry&)>& match)
    {
        for (const VideoDeviceEntry& entry : devices_)
        {
            if (match(entry))
                return entry.deviceIndex;
        }
        return -1;
    };
    const int32_t exact = first(
        [&](const VideoDeviceEntry& e)
        {
            return e.deviceIndex == index && e.name == name && e.descriptionName == description &&
                   e.busInfo == busInfo && e.hostApiName == hostApi;
        });
    if (exact >= 0)
        return exact;
    // A field matches alone only when something was stored in it: an empty description (the
    // capture layer gives none) or bus information would match any device.
    const std::function<bool(const VideoDeviceEntry&)> preferences[] = {
        [&](const VideoDeviceEntry& e)
        {
            return e.name == name && e.descriptionName == description && e.busInfo == busInfo &&
                   e.hostApiName == hostApi;
        },
        [&](const VideoDeviceEntry& e)
        { return !busInfo.empty() && e.busInfo == busInfo && e.hostApiName == hostApi; },
        [&](const VideoDeviceEntry& e)
        { return !description.empty() && e.descriptionName == description && e.hostApiName == hostApi; },
        [&](const VideoDeviceEntry& e) { return !description.empty() && e.descriptionName == description; },
    };
    for (const auto& match : preferences)
    {
        const int32_t found = first(match);
        if (found >= 0)
            return found;
    }
    return -1;
}

// The stored device found again (else the module's default, its defaults loaded, a gone one
// reported) and then its port.
void VideoSettingsController::RestoreDevice(bool reportMissing)
{
    Config* config = Config::GetInstance();
    const int32_t index = config->GetVideoDeviceIndex();
    const std::string name = config->GetVideoInputDeviceName();
    const std::string description = config->GetVideoInputDeviceDescrName();
    int32_t found = FindDevice(index, name, description, config->GetVideoInputDeviceBusInfo(),
                               config->GetVideoInputHostApiName());
    int32_t position = 0;
    for (size_t i = 0; i < devices_.size(); ++i)
    {
        if (devices_[i].deviceIndex == (found >= 0 ? found : moduleDefault_))
            position = static_cast<int32_t>(i);
    }
    values_[DeviceIndex] = position;
    BuildPortList();
    if (found < 0)
    {
        LoadPropertyDefaults(false);
        const std::string label = description.empty() ? name : name + " (" + description + ")";
        if (reportMissing && index >= 0 && !label.empty())
            ReportVideoError(kDeviceGoneCode, label);
    }
    RestorePort();
}

// The stored port by its index when its name still matches, else by its name, else the default.
void VideoSettingsController::RestorePort()
{
    Config* config = Config::GetInstance();
    const VideoDeviceInfo* device = SelectedDevice();
    if (device == nullptr || device->ports.empty())
        return;
    int32_t port = config->GetVideoInputChannelIndex();
    if (port < 0 || static_cast<size_t>(port) >= device->ports.size())
        port = 0;
    const std::string portName = config->GetVideoInputChannelName();
    if (device->ports[port].name != portName)
    {
        port = GetInt(PortIndex);
        for (size_t p = 0; p < device->ports.size(); ++p)
        {
            if (device->ports[p].name == portName)
            {
                port = static_cast<int32_t>(p);
                break;
            }
        }
    }
    values_[PortIndex] = port;
}

void VideoSettingsController::RestoreConfig(bool reportMissing)
{
    Config* config = Config::GetInstance();
    for (int setting = 0; setting < SettingCount; ++setting)
    {
        if (marks_[setting] && setting != DeviceIndex && setting != PortIndex && setting != ResolutionIndex)
            ReadSetting(static_cast<Setting>(setting));
    }
    if (GetBool(TransmissionDeactivated))
    {
        values_[TransmissionDeactivated] = 0.0;
        values_[CaptureDeactivated] = 1.0;
        config->SetVideoDeactivateTransmission(false);
        config->SetVideoDeactivateCapture(true);
    }
    if (!devices_.empty())
        RestoreDevice(reportMissing);
    const int32_t width = config->GetVideoTransmissionResolutionX();
    const int32_t height = config->GetVideoTransmissionResolutionY();
    int32_t resolution = 0;
    for (size_t i = 0; i < formats_.size(); ++i)
    {
        if (formats_[i].width == width && formats_[i].height == height)
            resolution = static_cast<int32_t>(i);
    }
    values_[ResolutionIndex] = resolution;
    config->SetVideoTransmissionResolutionIndex(resolution);
    SendProperties(true);
    SendFlips();
    UpdatePropertyAvailability();
}

void VideoSettingsController::LoadConfig(bool reportMissing)
{
    configLoaded_ = true;
    marks_.fill(true);
    RestoreConfig(reportMissing);
    SaveConfig(true);
    marks_.fill(false);
    UpdateViews();
    if (devices_.empty())
        OnRunResult(VideoRunResultEvent(kNoDeviceCode, kReportReason, std::string()));
}

void VideoSettingsController::SaveConfig(bool markAll)
{
    if (markAll)
        marks_.fill(true);
    Config* config = Config::GetInstance();
    for (int setting = 0; setting < SettingCount; ++setting)
    {
        if (marks_[setting] && setting != DeviceIndex && setting != PortIndex)
            WriteSetting(static_cast<Setting>(setting));
    }
    const int32_t position = GetInt(DeviceIndex);
    if (marks_[DeviceIndex])
    {
        if (position >= 0 && static_cast<size_t>(position) < devices_.size())
        {
            const VideoDeviceEntry& entry = devices_[position];
            config->SetVideoDeviceIndex(entry.deviceIndex);
            config->SetVideoInputDeviceName(entry.name);
            config->SetVideoInputDeviceDescrName(entry.descriptionName);
            config->SetVideoInputDeviceBusInfo(entry.busInfo);
            config->SetVideoInputHostApiName(entry.hostApiName);
        }
        else
        {
            config->SetVideoDeviceIndex(-1);
        }
    }
    if (marks_[PortIndex])
    {
        const int32_t port = GetInt(PortIndex);
        const bool any = port >= 0 && static_cast<size_t>(port) < ports_.size();
        config->SetVideoInputChannelIndex(any ? ports_[port].portIndex : -1);
        config->SetVideoInputChannelName(any ? ports_[port].label : std::string());
    }
    if (marks_[ResolutionIndex])
    {
        const int32_t format = GetInt(ResolutionIndex);
        const bool any = format >= 0 && static_cast<size_t>(format) < formats_.size();
        config->SetVideoTransmissionResolutionX(any ? formats_[format].width : 0);
        config->SetVideoTransmissionResolutionY(any ? formats_[format].height : 0);
    }
    marks_.fill(false);
    SendProperties(true);
    SendFlips();
    UpdateCaptureState(false);
}

void VideoSettingsController::RevertConfig()
{
    RestoreConfig(false);
    SaveConfig(true);
    marks_.fill(false);
    UpdateViews();
}

void VideoSettingsController::StoreProperty(int property, bool automatic)
{
    if (property < 0 || property >= kPropertyCount)
        return;
    WriteSetting(static_cast<Setting>((automatic ? FirstPropertyAuto : FirstProperty) + property));
}

void VideoSettingsController::RestoreProperty(int property, bool automatic)
{
    if (property < 0 || property >= kPropertyCount)
        return;
    const Setting setting = static_cast<Setting>((automatic ? FirstPropertyAuto : FirstProperty) + property);
    const double stored = Keys()[setting].read(*Config::GetInstance());
    if (automatic)
    {
        SetPropertyAuto(nullptr, property, stored != 0.0, true);
    }
    else
    {
        SetProperty(nullptr, property, stored, true);
    }
}

void VideoSettingsController::Update()
{
    BuildFormatList();
    TellOthers(nullptr, [](VideoSettingsView& v) { v.ResolutionsChanged(); });
}

bool VideoSettingsController::ReportVideoError(int32_t code, const std::string& text)
{
    Config* config = Config::GetInstance();
    if (code == 0 || code == config->GetVideoLastError())
        return false;
    config->SetVideoLastError(code);
    std::string caption = Translate("Video error");
    std::string message;
    const std::string general =
        "Error while initiating video device.\nPlease choose a different one or check if\n"
        "another application uses video device.\n\nText: %s";
    switch (code)
    {
    case kDeviceGoneCode:
        caption = Translate("Video configuration could not be restored");
        message =
            WithText(Translate("Could not find video capture device!\nDevice name: %s\nUsing default video "
                               "capture device."),
                     text);
        break;
    case kNoDeviceCode:
        caption = Translate("No video device");
        message = Translate("Cannot find any video capture device.");
        break;
    case -6:
        message =
            WithText(Translate("Error while initiating video device.\nVideo device has been removed.\nPlease "
                               "select a different video device\nor restart VORLAN.\n\nError: %s"),
                     Translate("Video device has been removed."));
        break;
    case -5:
        message = WithText(Translate(general), Translate("Wrong input format"));
        break;
    case -1:
        message = WithText(Translate(general), Translate("General error"));
        break;
    default:
    {
        const std::string format = Translate("Error while initiating video device.\n\nError: %d");
        const size_t at = format.find("%d");
        message = at == std::string::npos
                      ? format
                      : format.substr(0, at) + std::to_string(code) + format.substr(at + 2);
        break;
    }
    }
    if (prompts_)
        prompts_->ShowVideoError(parent_, caption, message);
    return true;
}
