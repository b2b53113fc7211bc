// The video settings views: controls, layout and the controller calls of the user's actions.
#include "gui/video_settings/video_settings_panels.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <algorithm>
#include <cmath>

#include "gui/controls/accessibility.h"
#include "gui/controls/choice_controls.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/panels.h"
#include "gui/controls/resources.h"
#include "gui/controls/wx_text.h"
#include "gui/video/video_model.h"
#include "gui/video/video_windows.h"
#include "languages/service/language.h"

namespace
{

// Shared by the four panels below: Tab moves through their child controls, and a panel nested in a
// group box draws no border of its own.
constexpr long kPanelStyle = wxTAB_TRAVERSAL | wxNO_BORDER;
// OnChoice tells the three combo boxes apart by these ids. It tests for the device and port ids
// and treats any other id as the resolution box.
constexpr int kDeviceId = 0;
constexpr int kPortId = 1;
constexpr int kResolutionId = 2;
// Property p uses slider id 1600 + p and checkbox id 1500 + p. With eight properties that gives
// 1600 to 1607 and 1500 to 1507, so the two ranges cannot meet.
constexpr int kFirstSliderId = 1600;
constexpr int kFirstAutoId = 1500;

// Entry p labels the controller's property p, so the order here must follow the controller's
// property numbering. Each text is also the translation key, which is why the trailing ": "
// belongs to it and is stripped only for names.
const char* const kPropertyKeys[VideoSettingsController::kPropertyCount] = {
    "Brightness: ", "Contrast: ", "Hue: ",           "Saturation: ",
    "Sharpness: ",  "Gamma: ",    "White balance: ", "Gain: "};

// Turns a property value from 0.0 to 1.0 into a slider position from 0 to 100, the reverse of the
// division by 100 in OnSlider.
int SliderPosition(double value)
{
    // Only NaN is unequal to itself; it puts the slider at the left end.
    if (!(value == value))
        return 0;
    // The fraction is cut off, not rounded, and the range is limited before the cast, because
    // converting a double that does not fit an int is undefined. So 0.505 gives 50, 1.7 gives 100
    // and -0.2 gives 0.
    return static_cast<int>(std::min(100.0, std::max(0.0, std::trunc(value * 100.0))));
}

// The key without its trailing ": " (an accessible name).
std::string Bare(const std::string& text)
{
    std::string bare = text;
    // Strips from the end only, so "White balance: " loses the space, then the colon, and keeps
    // its inner space. A text made only of these characters ends up empty, which the first test
    // catches before back() is called.
    while (!bare.empty() && (bare.back() == ' ' || bare.back() == ':'))
        bare.pop_back();
    return bare;
}

} // namespace

// Builds three rows of label and combo box. Attaching to the controller comes last because the
// view methods below use the combo box pointers without checking them, so all three must exist
// before the first call arrives.
VideoDevicePanel::VideoDevicePanel(wxWindow* parent, bool showResolution, VideoSettingsObserver* container)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, kPanelStyle, "panel"),
      AbstractControl(std::string()), VideoSettingsView(container)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    // The boxes start empty; their entries come from the controller's Fill in DevicesChanged,
    // PortsChanged and ResolutionsChanged.
    device_ = factory->CreateComboBox(this, kDeviceId, std::string(), 0);
    port_ = factory->CreateComboBox(this, kPortId, std::string(), 0);
    resolution_ = factory->CreateComboBox(this, kResolutionId, std::string(), 0);
    // These window names are fixed and untranslated. The translated accessible names are set
    // separately in OnLanguageChanged.
    device_->SetName("video device");
    port_->SetName("video port");
    resolution_->SetName("resolution");
    auto* grid = new wxFlexGridSizer(3, 2, 0, 0);
    grid->AddGrowableCol(1);
    const char* const labels[] = {"Device:", "Port:", "Resolution:"};
    ComboBox* const boxes[] = {device_, port_, resolution_};
    for (int row = 0; row < 3; ++row)
    {
        Label* label = factory->CreateLabel(this, wxID_ANY, labels[row], 0, -1);
        // Rows after the first get a 10 pixel gap above them. The label shares that border width
        // for its right side, which separates it from its box.
        const int top = row > 0 ? wxTOP : 0;
        grid->Add(label, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxRIGHT | top, 10);
        grid->Add(boxes[row], 1, wxEXPAND | top, 10);
        boxes[row]->Bind(wxEVT_COMBOBOX, &VideoDevicePanel::OnChoice, this);
        // The resolution row is hidden, not left out, so resolution_ stays valid and the
        // resolution methods need no special case. A sizer gives no room to hidden windows.
        if (row == 2 && !showResolution)
        {
            label->Hide();
            boxes[row]->Hide();
        }
    }
    auto* column = new wxBoxSizer(wxVERTICAL);
    // Equal stretch above and below keeps the rows vertically centred when the panel is taller
    // than they need.
    column->AddStretchSpacer(5);
    column->Add(grid, 0, wxEXPAND);
    column->AddStretchSpacer(5);
    SetSizer(column);
    OnLanguageChanged();
    AttachToLanguage();
    AttachToController();
}

// Detaches while the panel is still whole, so that no later language or controller call reaches
// combo boxes that are being destroyed.
VideoDevicePanel::~VideoDevicePanel()
{
    DetachFromLanguage();
    DetachFromController();
}

void VideoDevicePanel::OnLanguageChanged()
{
    SetAccessibleName(device_, Translate("Device:"));
    SetAccessibleName(port_, Translate("Port:"));
    SetAccessibleName(resolution_, Translate("Resolution:"));
}

// Handles all three combo boxes. It hands the controller the chosen position in the list, not the
// label, and names this panel as the source so that the other views can be told of the change.
void VideoDevicePanel::OnChoice(wxCommandEvent& event)
{
    // Lets the event go on to other handlers as well.
    event.Skip();
    VideoSettingsController* controller = GetController();
    // Without a controller nothing was changed, so the container is not told either.
    if (controller == nullptr)
        return;
    if (event.GetId() == kDeviceId)
    {
        controller->SetDevice(this, event.GetSelection(), false);
    }
    else if (event.GetId() == kPortId)
    {
        controller->SetPort(this, event.GetSelection(), false);
    }
    else
    {
        controller->SetResolution(this, event.GetSelection(), false);
    }
    // Comes after the controller call, so a container that reads the controller now finds the new
    // choice.
    TellContainer();
}

void VideoDevicePanel::DevicesChanged()
{
    // The same box is passed twice: once as the item container to fill and once as the control.
    // The pointer is not checked, so a controller must exist when this runs.
    GetController()->Fill(VideoList::Devices, device_, device_);
}

void VideoDevicePanel::PortsChanged()
{
    GetController()->Fill(VideoList::Ports, port_, port_);
}

void VideoDevicePanel::ResolutionsChanged()
{
    GetController()->Fill(VideoList::Resolutions, resolution_, resolution_);
}

void VideoDevicePanel::SetDeviceIndex(int32_t position)
{
    // A position outside the list leaves the current choice as it is; -1 does not clear it. With
    // three entries, 2 is selected while 3 is ignored, so the list has to be filled before its
    // position is set.
    if (position >= 0 && static_cast<unsigned>(position) < device_->GetCount())
        device_->SetSelection(position);
}

void VideoDevicePanel::SetPortIndex(int32_t position)
{
    if (position >= 0 && static_cast<unsigned>(position) < port_->GetCount())
        port_->SetSelection(position);
}

void VideoDevicePanel::SetResolutionIndex(int32_t position)
{
    if (position >= 0 && static_cast<unsigned>(position) < resolution_->GetCount())
        resolution_->SetSelection(position);
}

void VideoDevicePanel::SetDeviceAvailable(bool available)
{
    // An empty list stays disabled even when the setting is available. The count is read only at
    // this moment, so the call has to come after the list was filled.
    device_->Enable(available && device_->GetCount() > 0);
}

void VideoDevicePanel::SetPortAvailable(bool available)
{
    port_->Enable(available && port_->GetCount() > 0);
}

void VideoDevicePanel::SetResolutionAvailable(bool available)
{
    // Follows the flag alone; unlike the device and port boxes, the number of entries plays no
    // part.
    resolution_->Enable(available);
}

void VideoDevicePanel::SetEnabled(bool enabled)
{
    // Disabling the panel disables its child controls too, without changing the enabled state each
    // one was given itself.
    Enable(enabled);
}

// Builds two groups: local display options with the preview button, and capture options with a
// nested device panel. The checkboxes are created before the panel attaches to the controller,
// since the setters below use them unchecked.
VideoGeneralPanel::VideoGeneralPanel(wxWindow* parent, VideoSettingsObserver* container)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, kPanelStyle, "panel"),
      AbstractControl(std::string()), VideoSettingsView(container)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    wxStaticBoxSizer* local = factory->CreateGroupBox(wxHORIZONTAL, this, "Local Settings");
    // The controls of a group are children of its static box, not of the panel, as wxWidgets
    // recommends for a wxStaticBoxSizer.
    wxWindow* localBox = local->GetStaticBox();
    boxes_[HideBox] = factory->CreateCheckBox(localBox, 1, "Hide video windows of new joining members", 0);
    boxes_[SmoothBox] = factory->CreateCheckBox(localBox, 2, "Smooth video picture", 0);
    boxes_[MirrorBox] = factory->CreateCheckBox(localBox, 3, "Mirror preview", 0);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(boxes_[HideBox], 0, wxEXPAND);
    column->Add(7, 7);
    column->Add(boxes_[SmoothBox], 0, wxEXPAND);
    column->Add(7, 7);
    column->Add(boxes_[MirrorBox], 0, wxEXPAND);
    local->Add(column, 0, wxEXPAND | wxALL, 10);
    // The stretch puts the button at the right (a horizontal sizer takes only vertical alignment).
    local->AddStretchSpacer();
    Button* preview = factory->CreateButton(localBox, 0, "Preview", 0);
    // Captures nothing from the panel and looks up the windows and their model at each click; if
    // either is missing, the click does nothing.
    preview->Bind(wxEVT_BUTTON,
                  [](wxCommandEvent&)
                  {
                      // The same as checking the Preview menu item.
                      if (VideoWindows* windows = VideoWindows::GetExisting())
                      {
                          if (VideoModel* model = windows->GetModel())
                              model->ShowPreviewWindow(true);
                      }
                  });
    local->Add(preview, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 40);
    sizer->Add(local, 0, wxEXPAND | wxBOTTOM, 20);

    wxStaticBoxSizer* capture = factory->CreateGroupBox(wxVERTICAL, this, "Capture Settings");
    wxWindow* captureBox = capture->GetStaticBox();
    boxes_[DeactivateBox] = factory->CreateCheckBox(captureBox, 4, "Deactivate video capture", 0);
    boxes_[FlipHorizontalBox] = factory->CreateCheckBox(captureBox, 5, "Flip horizontal", 0);
    boxes_[FlipVerticalBox] = factory->CreateCheckBox(captureBox, 6, "Flip vertical", 0);
    capture->Add(boxes_[DeactivateBox], 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    capture->Add(7, 7);
    capture->Add(boxes_[FlipHorizontalBox], 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    capture->Add(7, 7);
    capture->Add(boxes_[FlipVerticalBox], 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    // The nested panel is a view of its own with its own controller attachment. This panel is only
    // its container, to which it reports the user's choices.
    capture->Add(new VideoDevicePanel(captureBox, true, this), 0, wxEXPAND | wxALL, 10);
    sizer->Add(capture, 0, wxEXPAND);
    // The index is captured by value, so each handler keeps its own box number after the loop
    // ends. The Box values double as indexes into boxes_.
    for (int box = 0; box < BoxCount; ++box)
        boxes_[box]->Bind(wxEVT_CHECKBOX, [this, box](wxCommandEvent&) { OnBox(static_cast<Box>(box)); });
    SetSizer(sizer);
    AttachToLanguage();
    AttachToController();
}

VideoGeneralPanel::~VideoGeneralPanel()
{
    DetachFromLanguage();
    DetachFromController();
}

void VideoGeneralPanel::OnBox(Box box)
{
    VideoSettingsController* controller = GetController();
    if (controller == nullptr)
        return;
    // The checkbox already shows its new state when the event arrives, so this is the value the
    // user chose.
    const bool on = boxes_[box]->GetValue();
    switch (box)
    {
    case HideBox:
        controller->SetHideNewVideo(this, on, false);
        break;
    case SmoothBox:
        controller->SetSmoothing(this, on, false);
        break;
    case MirrorBox:
        controller->SetMirrorPreview(this, on, false);
        break;
    case DeactivateBox:
        controller->SetCaptureDeactivated(this, on, false);
        break;
    case FlipHorizontalBox:
        controller->SetVerticalFlip(this, on, false);
        break;
    default:
        controller->SetHorizontalFlip(this, on, false);
        break;
    }
    // Sent after the switch, once the controller holds the new value. The early return above skips
    // it when there is no controller.
    TellContainer();
}

void VideoGeneralPanel::SetHideNewVideo(bool on)
{
    // This setter and those below carry values from the controller to the boxes; OnBox carries
    // them the other way.
    boxes_[HideBox]->SetValue(on);
}

void VideoGeneralPanel::SetSmoothing(bool on)
{
    boxes_[SmoothBox]->SetValue(on);
}

void VideoGeneralPanel::SetMirrorPreview(bool on)
{
    boxes_[MirrorBox]->SetValue(on);
}

void VideoGeneralPanel::SetCaptureDeactivated(bool on)
{
    boxes_[DeactivateBox]->SetValue(on);
}

void VideoGeneralPanel::SetVerticalFlip(bool on)
{
    boxes_[FlipHorizontalBox]->SetValue(on);
}

void VideoGeneralPanel::SetHorizontalFlip(bool on)
{
    boxes_[FlipVerticalBox]->SetValue(on);
}

void VideoGeneralPanel::SetEnabled(bool enabled)
{
    Enable(enabled);
}

// Builds one row per property: label, slider and automatic switch. keepUnchanged is handed on with
// every edit made here: the options panel passes false, the video control dialog passes true and
// relies on the row flags with SaveChanges and RevertChanges instead.
VideoPropertyPanel::VideoPropertyPanel(wxWindow* parent, VideoSettingsObserver* container, bool keepUnchanged)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, kPanelStyle, "panel"),
      AbstractControl(std::string()), VideoSettingsView(container), keepUnchanged_(keepUnchanged)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    // Nine rows: one for the header and eight for the properties. The middle column holds the
    // sliders and takes any extra width.
    auto* grid = new wxFlexGridSizer(9, 3, 5, 5);
    grid->AddGrowableCol(1);
    // The first two cells of the header row are fillers that push "Auto" into the third column,
    // above the checkboxes. A flex grid fills cells strictly in the order of the Add calls.
    grid->Add(5, 5);
    grid->AddStretchSpacer();
    autoHeader_ = factory->CreateLabel(this, wxID_ANY, "Auto", 0, -1);
    grid->Add(autoHeader_);
    for (int p = 0; p < VideoSettingsController::kPropertyCount; ++p)
    {
        Row& row = rows_[static_cast<size_t>(p)];
        row.label = factory->CreateLabel(this, wxID_ANY, kPropertyKeys[p], 0, -1);
        // Slider steps are hundredths of the property's value; position 50 stands for 0.5 until
        // the controller supplies the real one.
        row.slider =
            factory->CreateSlider(this, kFirstSliderId + p, std::string(), 50, 0, 100, wxSL_HORIZONTAL);
        // GTK draws a horizontal scale's trough and knob only from about 30 pixels high.
        row.slider->SetMinSize(wxSize(145, 30));
        row.slider->SetName(Bare(kPropertyKeys[p]));
        row.automatic = factory->CreateCheckBox(this, kFirstAutoId + p, std::string(), 0);
        // The slider and the checkbox of a row need different names, for example "Brightness" and
        // "Brightness auto", because the checkbox has no text of its own to tell them apart.
        row.automatic->SetName(Bare(kPropertyKeys[p]) + " auto");
        SetAccessibleName(row.slider, Bare(Translate(kPropertyKeys[p])));
        SetAccessibleName(row.automatic, Bare(Translate(kPropertyKeys[p])) + " " + Translate("Auto"));
        row.slider->Bind(wxEVT_SLIDER, [this, p](wxCommandEvent&) { OnSlider(p); });
        row.automatic->Bind(wxEVT_CHECKBOX, [this, p](wxCommandEvent&) { OnAuto(p); });
        grid->Add(row.label, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(row.slider, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
        grid->Add(row.automatic, 0, wxALIGN_CENTER);
    }
    SetSizer(grid);
    AttachToLanguage();
    AttachToController();
}

VideoPropertyPanel::~VideoPropertyPanel()
{
    DetachFromLanguage();
    DetachFromController();
}

// Passes the position on as a fraction, so 42 becomes 0.42. The row flag records that the value
// was touched, apart from the automatic switch, so saving or reverting handles only what changed.
void VideoPropertyPanel::OnSlider(int property)
{
    Row& row = rows_[static_cast<size_t>(property)];
    if (VideoSettingsController* controller = GetController())
        controller->SetProperty(this, property, row.slider->GetValue() / 100.0, keepUnchanged_);
    TellContainer();
    row.valueChanged = true;
}

// Same path as OnSlider, but for the automatic switch and with its own flag, so a changed switch
// does not cause the slider value to be stored or restored.
void VideoPropertyPanel::OnAuto(int property)
{
    Row& row = rows_[static_cast<size_t>(property)];
    if (VideoSettingsController* controller = GetController())
        controller->SetPropertyAuto(this, property, row.automatic->GetValue(), keepUnchanged_);
    TellContainer();
    row.autoChanged = true;
}

void VideoPropertyPanel::SetProperty(int property, double value)
{
    // The index goes straight into rows_, so one outside 0 to 7 is dropped here.
    if (property >= 0 && property < VideoSettingsController::kPropertyCount)
        rows_[static_cast<size_t>(property)].slider->SetValue(SliderPosition(value));
}

void VideoPropertyPanel::SetPropertyAvailable(int property, bool available)
{
    if (property < 0 || property >= VideoSettingsController::kPropertyCount)
        return;
    Row& row = rows_[static_cast<size_t>(property)];
    // An unavailable property disappears as a whole row.
    row.label->Show(available);
    row.slider->Show(available);
    row.automatic->Show(available);
    // Showing or hiding a window does not move its neighbours; the sizer must run again to close
    // or reopen the gap.
    Layout();
}

void VideoPropertyPanel::SetPropertyAuto(int property, bool on)
{
    if (property >= 0 && property < VideoSettingsController::kPropertyCount)
        rows_[static_cast<size_t>(property)].automatic->SetValue(on);
}

void VideoPropertyPanel::SetPropertyAutoAvailable(int property, bool available)
{
    // Only greys out the checkbox, so the row keeps its layout and the slider stays usable.
    if (property >= 0 && property < VideoSettingsController::kPropertyCount)
        rows_[static_cast<size_t>(property)].automatic->Enable(available);
}

void VideoPropertyPanel::SetPropertiesAvailable(bool available)
{
    // Touches only the column header; the rows are shown or hidden one at a time through
    // SetPropertyAvailable.
    autoHeader_->Show(available);
    Layout();
}

void VideoPropertyPanel::SetEnabled(bool enabled)
{
    Enable(enabled);
}

// For changes that did not pass through OnSlider or OnAuto, such as loading the defaults. Without
// the flags, SaveChanges and RevertChanges would skip those rows.
void VideoPropertyPanel::MarkAllChanged()
{
    for (Row& row : rows_)
        row.valueChanged = row.autoChanged = true;
}

// Writes the touched parts of each row to the profile. The second argument of StoreProperty
// chooses the part: false for the value, true for the automatic switch.
void VideoPropertyPanel::SaveChanges()
{
    VideoSettingsController* controller = GetController();
    for (int p = 0; p < VideoSettingsController::kPropertyCount; ++p)
    {
        Row& row = rows_[static_cast<size_t>(p)];
        if (row.valueChanged && controller != nullptr)
            controller->StoreProperty(p, false);
        if (row.autoChanged && controller != nullptr)
            controller->StoreProperty(p, true);
        // Cleared for every row, with or without a controller, so the next round of edits starts
        // with no marks.
        row.valueChanged = row.autoChanged = false;
    }
}

// Takes touched rows back to what the profile holds. If the profile has 0.75 and the user dragged
// to 0.25, the controller reads 0.75 again and the slider returns to 75. Rows without a flag are
// left alone.
void VideoPropertyPanel::RevertChanges()
{
    VideoSettingsController* controller = GetController();
    for (int p = 0; p < VideoSettingsController::kPropertyCount; ++p)
    {
        Row& row = rows_[static_cast<size_t>(p)];
        // The flags are copied and cleared first, so they are reset even when there is no
        // controller and the row is skipped.
        const bool value = row.valueChanged;
        const bool automatic = row.autoChanged;
        row.valueChanged = row.autoChanged = false;
        if (controller == nullptr)
            continue;
        if (value)
        {
            controller->RestoreProperty(p, false);
            // Sets this panel's own slider from the value the controller has just read back, so
            // the order of these two calls matters.
            SetProperty(p, controller->GetProperty(p));
        }
        if (automatic)
        {
            controller->RestoreProperty(p, true);
            SetPropertyAuto(p, controller->GetPropertyAuto(p));
        }
    }
}

VideoControlPanel::VideoControlPanel(wxWindow* parent, VideoSettingsObserver* container)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, kPanelStyle, "panel"),
      AbstractControl(std::string()), VideoSettingsView(container)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    wxStaticBoxSizer* group = factory->CreateGroupBox(wxVERTICAL, this, "Video control");
    wxWindow* box = group->GetStaticBox();
    // Edits here pass false for keepUnchanged. The inner panel attaches itself to the controller
    // and reports edits to this panel as its container.
    group->Add(new VideoPropertyPanel(box, this, false), 1, wxEXPAND | wxALL, 10);
    setDefault_ = factory->CreateButton(box, wxID_ANY, "Set Default", 0);
    setDefault_->Bind(wxEVT_BUTTON,
                      [this](wxCommandEvent&)
                      {
                          // ResetProperties tells every view, so the sliders need no update from
                          // here.
                          if (VideoSettingsController* controller = GetController())
                              controller->ResetProperties(false);
                          TellContainer();
                      });
    group->Add(setDefault_, 0, wxALL, 10);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(group, 1, wxEXPAND);
    SetSizer(sizer);
    AttachToLanguage();
    AttachToController();
}

VideoControlPanel::~VideoControlPanel()
{
    DetachFromLanguage();
    DetachFromController();
}

void VideoControlPanel::SetPropertiesAvailable(bool available)
{
    // Only the button is handled here; the nested property panel is a separate view with its own
    // handling.
    setDefault_->Enable(available);
}

void VideoControlPanel::SetEnabled(bool enabled)
{
    Enable(enabled);
}

// A dialog around one property panel. The panel's row flags remember which settings to store or
// restore, while changed_ only decides whether OK can be pressed.
VideoControlFrame::VideoControlFrame(wxWindow* parent, wxWindowID id, const std::string& titleKey)
    : Dialog(parent, id, titleKey, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    SetIcon(GetResourceIcon("video_controls_16_logo"));
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    ColoredPanel* inner =
        factory->CreateColoredPanel(this, wxID_ANY, std::string(), wxBORDER_SIMPLE, *wxWHITE);
    // The panel reports to this dialog as its container and passes true for keepUnchanged with
    // each edit.
    properties_ = new VideoPropertyPanel(inner, this, true);
    auto* innerSizer = new wxBoxSizer(wxVERTICAL);
    innerSizer->Add(properties_, 1, wxEXPAND | wxALL, 10);
    inner->SetSizer(innerSizer);
    setDefault_ = factory->CreateButton(this, wxID_ANY, "Set Default", 0);
    ok_ = factory->CreateButton(this, wxID_OK, "OK", 0);
    Button* cancel = factory->CreateButton(this, wxID_CANCEL, "Cancel", 0);
    // The device's defaults are a change of every property: OK stores them, Cancel takes them
    // back.
    setDefault_->Bind(wxEVT_BUTTON,
                      [this](wxCommandEvent&)
                      {
                          if (VideoSettingsController* controller = GetController())
                              controller->ResetProperties(false);
                          // ResetProperties changes the values without the user moving a slider,
                          // so each row has to be marked by hand. The next call then enables OK,
                          // provided the properties are available.
                          properties_->MarkAllChanged();
                          SettingsChanged();
                      });
    ok_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); });
    // The event is not skipped, so the default close handling does not run: the dialog is hidden,
    // not ended, and the object lives on to be shown again.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(setDefault_);
    buttons->AddStretchSpacer();
    buttons->AddSpacer(15);
    buttons->Add(ok_);
    buttons->AddSpacer(10);
    buttons->Add(cancel);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(inner, 1, wxEXPAND | wxALL, 15);
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT, 15);
    sizer->AddSpacer(10);
    SetSizerAndFit(sizer);
    // Puts both buttons into a state that fits available_ and changed_ before the controller can
    // call SetPropertiesAvailable.
    ApplyButtonRule();
    AttachToController();
}

VideoControlFrame::~VideoControlFrame()
{
    // Covers only the dialog's own attachment; the property panel detaches itself in its own
    // destructor.
    DetachFromController();
}

// Remembers the flag because the OK button depends on it again at every later change.
void VideoControlFrame::SetPropertiesAvailable(bool available)
{
    available_ = available;
    ApplyButtonRule();
}

void VideoControlFrame::SettingsChanged()
{
    changed_ = true;
    ApplyButtonRule();
}

bool VideoControlFrame::IsOkEnabled() const
{
    return ok_->IsEnabled();
}

// The one place that sets both buttons; call it after any change of available_ or changed_. With
// properties available but nothing changed, "Set Default" can be pressed and OK cannot; without
// properties both are off.
void VideoControlFrame::ApplyButtonRule()
{
    setDefault_->Enable(available_);
    ok_->Enable(available_ && changed_);
}

// Stores the touched properties, which also clears their row flags, then clears changed_ so that
// OK is disabled when the dialog is next shown.
void VideoControlFrame::OnOk()
{
    properties_->SaveChanges();
    changed_ = false;
    ApplyButtonRule();
    Hide();
}

void VideoControlFrame::OnCancel()
{
    // Must run while the row flags are still set, since they select what is read back. With no
    // edits it restores nothing and the dialog just hides.
    properties_->RevertChanges();
    changed_ = false;
    ApplyButtonRule();
    Hide();
}
