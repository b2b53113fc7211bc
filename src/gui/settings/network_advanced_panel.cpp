// NetworkAdvancedPanel: the controls, the STUN list editor, apply and cancel.
#include "gui/settings/network_advanced_panel.h"

#include <wx/sizer.h>
#include <wx/valtext.h>

#include "base/debug/debug.h"
#include "base/event/event.h"
#include "base/net_message/host_address.h"
#include "base/subject/aspects.h"
#include "config/config.h"
#include "gui/conference_control/conference_model.h"
#include "gui/controls/accessibility.h"
#include "gui/controls/choice_controls.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/wx_text.h"
#include "gui/settings/network_check_controller.h"
#include "gui/settings/settings.h"
#include "languages/service/language.h"
#include "mods/ice/ice_events.h"
#include "mods/network/network_events.h"
#include "mods/qos/qos.h"

namespace
{

// Builds the advanced network controls and keeps edits in them until Apply writes them or Cancel
// reloads the stored values. Each edit sets one flag in marks_, and Apply and Cancel handle only
// flagged groups before clearing the flags. The random port switch is the exception: it is written
// when toggled, so keptRandom_ and keptPort_ hold the values to return to. A caller that wants to
// refuse a bad port asks ValidateChanges before Apply. Throughout, SetValue on the port field
// raises a text event and so marks a change, while ChangeValue shows a value silently.
constexpr int kRatioMinimum = 20;
constexpr int kRatioMaximum = 100;
constexpr const char* kInvalidPortKey = "You have edited an invalid port.\nUse original port now.";

// Makes an accessible name from a visible label by dropping spaces at the front and spaces and
// colons at the end: "Use Port: " becomes "Use Port" when the text is not translated. A text of
// spaces alone gives an empty name.
std::string LabelName(const std::string& key)
{
    std::string name = Translate(key);
    while (!name.empty() && (name.front() == ' '))
        name.erase(name.begin());
    while (!name.empty() && (name.back() == ' ' || name.back() == ':'))
        name.pop_back();
    return name;
}

void Send(Event* event)
{
    EventDistributor::GetInstance()->Dispatch(RefPtr<Event>(event));
}

} // namespace

NetworkAdvancedPanel::NetworkAdvancedPanel(wxWindow* parent, wxWindowID id, const std::string& labelKey)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      AbstractControl(labelKey)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    BuildRatio(column);
    BuildPortAndClustering(column);
    BuildStunEditor(column);
    SetSizer(column);
    AttachToLanguage();
    if (ConferenceModel* model = ConferenceModel::GetInstance())
        conference_.Attach(*model, *this);
    // Loaded after all three builders have run, since it fills controls from each of them. It also
    // clears the marks, so the page starts unchanged.
    LoadConfig();
}

NetworkAdvancedPanel::~NetworkAdvancedPanel()
{
    // Detached before the base class destroys the child windows: a conference notice would reach
    // ApplyEnablingRule, which uses them.
    conference_.Reset();
    DetachFromLanguage();
}

void NetworkAdvancedPanel::BuildRatio(wxSizer* column)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    wxStaticBoxSizer* group =
        factory->CreateGroupBox(wxHORIZONTAL, this, "Set VORLAN download bandwidth ratio: ");
    wxWindow* box = group->GetStaticBox();
    ratio_ = factory->CreateSlider(box, wxID_ANY, "Set VORLAN download bandwidth ratio: ", 80, kRatioMinimum,
                                   kRatioMaximum, wxSL_HORIZONTAL);
    SetAccessibleName(ratio_, LabelName("Set VORLAN download bandwidth ratio: "));
    // The handler uses percent_, which is created further down. That works because it runs only
    // when the slider is moved, not while the page is built.
    ratio_->Bind(wxEVT_SLIDER,
                 [this](wxCommandEvent&)
                 {
                     percent_->ChangeValue(wxString::Format("%d", ratio_->GetValue()));
                     Changed(RatioMark);
                 });
    group->Add(ratio_, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    group->AddSpacer(25);
    percent_ = factory->CreateTextControl(box, wxID_ANY, "", wxTE_READONLY, nullptr);
    percent_->SetMinSize(wxSize(50, -1));
    SetAccessibleName(percent_, LabelName(" Percent"));
    group->Add(percent_, 0, wxALIGN_CENTER_VERTICAL);
    group->Add(factory->CreateLabel(box, 5105, " Percent", 0, -1), 0, wxALIGN_CENTER_VERTICAL);
    column->Add(group, 0, wxEXPAND | wxALL, 5);
}

void NetworkAdvancedPanel::BuildPortAndClustering(wxSizer* column)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    wxStaticBoxSizer* portGroup = factory->CreateGroupBox(wxVERTICAL, this, " Default Port Configuration ");
    wxWindow* box = portGroup->GetStaticBox();
    random_ = factory->CreateCheckBox(box, wxID_ANY, "Use random port", 0);
    random_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnRandomToggled(); });
    portGroup->Add(random_, 0, wxALL, 5);
    portGroup->AddSpacer(10);
    auto* portRow = new wxBoxSizer(wxHORIZONTAL);
    portLabel_ = factory->CreateLabel(box, 5105, "Use Port: ", 0, -1);
    port_ = factory->CreateTextControl(box, wxID_ANY, "", 0, nullptr);
    // The filter and the length limit keep typed text to five digits, but not to the port range:
    // 99999 fits both. The text is therefore read again through ReadPortField before it is used.
    port_->SetValidator(wxTextValidator(wxFILTER_DIGITS));
    port_->SetMaxLength(5);
    // Wide enough for five digits with the field's own frame and padding.
    const wxSize portSize = port_->GetSizeFromTextSize(port_->GetTextExtent("655350"));
    port_->SetMinSize(wxSize(std::max(40, portSize.x), -1));
    SetAccessibleName(port_, LabelName("Use Port: "));
    // Typed or filled by the code, a new text marks the port changed.
    port_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { Changed(PortMark); });
    defaultPort_ = factory->CreateButton(box, wxID_ANY, "Default Port", 0);
    // Goes through ShowPort, so the default port counts as a user change and is stored at Apply.
    defaultPort_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ShowPort(kDefaultNetworkPort); });
    portRow->Add(portLabel_, 0, wxALIGN_CENTER_VERTICAL);
    portRow->Add(port_, 0, wxALIGN_CENTER_VERTICAL);
    portRow->AddSpacer(20);
    portRow->Add(defaultPort_, 0, wxALIGN_CENTER_VERTICAL);
    portGroup->Add(portRow, 0, wxALL, 5);
    row->Add(portGroup, 0, wxEXPAND | wxRIGHT, 5);

    wxStaticBoxSizer* clusterGroup = factory->CreateGroupBox(wxVERTICAL, this, " Clustering Settings ");
    clustering_ = factory->CreateCheckBox(clusterGroup->GetStaticBox(), wxID_ANY, "Use clustering", 0);
    clustering_->SetToolTip(ToWx(Translate("ClusteringTip")));
    clustering_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Changed(ClusteringMark); });
    clusterGroup->Add(clustering_, 0, wxALL, 5);
    row->Add(clusterGroup, 1, wxEXPAND);
    column->Add(row, 0, wxEXPAND | wxALL, 5);
}

void NetworkAdvancedPanel::BuildStunEditor(wxSizer* column)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    wxStaticBoxSizer* group = factory->CreateGroupBox(wxHORIZONTAL, this, " STUN server list ");
    wxWindow* box = group->GetStaticBox();
    auto* left = new wxBoxSizer(wxVERTICAL);
    newServer_ = factory->CreateTextControl(box, wxID_ANY, "", wxTE_PROCESS_ENTER, nullptr);
    SetAccessibleName(newServer_, Translate("Add"));
    // Typing already marks the list as changed, but the text joins it only through OnAdd.
    newServer_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { Changed(StunMark); });
    newServer_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnAdd(); });
    list_ = factory->CreateListBox(box, wxID_ANY, wxLB_SINGLE);
    list_->SetMinSize(wxSize(150, 140));
    SetAccessibleName(list_, LabelName(" STUN server list "));
    left->Add(newServer_, 0, wxEXPAND | wxBOTTOM, 5);
    left->Add(list_, 1, wxEXPAND);
    group->Add(left, 1, wxEXPAND | wxALL, 5);

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    auto add = [&](const char* key, auto handler)
    {
        Button* button = factory->CreateButton(box, wxID_ANY, key, 0);
        button->Bind(wxEVT_BUTTON, handler);
        buttons->Add(button, 0, wxEXPAND | wxBOTTOM, 5);
    };
    add("Add", [this](wxCommandEvent&) { OnAdd(); });
    add("Delete", [this](wxCommandEvent&) { OnDelete(); });
    add("Delete All",
        [this](wxCommandEvent&)
        {
            stun_.DeleteAll();
            RefreshList();
            Changed(StunMark);
        });
    add("Set Default",
        [this](wxCommandEvent&)
        {
            // Replaces only the edited copy. The stored list stays until Apply, so Cancel can
            // still bring it back.
            stun_.SetServers(Config::GetBuiltinStunServers());
            RefreshList();
            Changed(StunMark);
        });
    add("Move Up", [this](wxCommandEvent&) { OnMove(true); });
    add("Move Down", [this](wxCommandEvent&) { OnMove(false); });
    group->Add(buttons, 0, wxALL, 5);
    group->Add(
        factory->CreateLabel(box, 5105, "STUN servers in this list\nare used for getting connected", 0, 250),
        0, wxALL, 5);
    column->Add(group, 1, wxEXPAND | wxALL, 5);
}

void NetworkAdvancedPanel::Changed(Mark mark)
{
    // The flag is set before the notice, so an observer that reacts at once finds the change
    // recorded.
    marks_[mark] = true;
    NotifyValue(Aspect::SettingChanged, 0);
}

void NetworkAdvancedPanel::ApplyEnablingRule()
{
    const ConferenceModel* model = ConferenceModel::GetInstance();
    // Without a conference model the page counts as outside a conference, and the port controls
    // stay usable.
    const bool outside = model == nullptr || !model->IsInConference();
    random_->Enable(outside);
    // A port can be typed only outside a conference and with the random port off. The rule reads
    // the check box, so it has to run again after each change of it.
    const bool fixed = outside && !random_->GetValue();
    portLabel_->Enable(fixed);
    port_->Enable(fixed);
    defaultPort_->Enable(fixed);
}

void NetworkAdvancedPanel::RefreshList()
{
    // The selection is remembered by name, not by position, because rows may have moved since the
    // list was last filled. A server that is gone leaves nothing selected.
    const wxString kept = list_->GetStringSelection();
    list_->Clear();
    for (const std::string& server : stun_.Servers())
        list_->Append(ToWx(server));
    const int index = kept.empty() ? -1 : stun_.Find(FromWx(kept));
    if (index >= 0)
        list_->SetSelection(index);
}

void NetworkAdvancedPanel::ShowPort(uint16_t port)
{
    // SetValue is deliberate: its text event sets PortMark, without which Apply would not store
    // the port shown here. Code that only displays a stored port uses ChangeValue instead.
    port_->SetValue(wxString::Format("%u", static_cast<unsigned>(port)));
}

void NetworkAdvancedPanel::OnRandomToggled()
{
    Changed(RandomMark);
    Config* config = Config::GetInstance();
    // Written at once, but the default port is not. With 5000 stored, switching on may show 6123,
    // and switching off again shows 5000. Applying while it is on stores 6123 as the default port,
    // since ShowPort has marked the field.
    config->SetNetworkRandomPort(random_->GetValue());
    ShowPort(random_->GetValue() ? GetRandomPort() : config->GetNetworkDefaultPort());
    ApplyEnablingRule();
}

void NetworkAdvancedPanel::OnAdd()
{
    stun_.Add(FromWx(newServer_->GetValue()));
    newServer_->ChangeValue("");
    RefreshList();
    Changed(StunMark);
}

void NetworkAdvancedPanel::OnDelete()
{
    const int index = list_->GetSelection();
    if (index == wxNOT_FOUND)
        return;
    stun_.Delete(index);
    RefreshList();
    Changed(StunMark);
}

void NetworkAdvancedPanel::OnMove(bool up)
{
    const int index = list_->GetSelection();
    if (index == wxNOT_FOUND)
        return;
    const int moved = up ? stun_.MoveUp(index) : stun_.MoveDown(index);
    RefreshList();
    // The row returned by the move is selected directly, so pressing the button again moves the
    // same server on, whatever RefreshList found by name.
    list_->SetSelection(moved);
    Changed(StunMark);
}

void NetworkAdvancedPanel::LoadConfig()
{
    Config* config = Config::GetInstance();
    ratio_->SetValue(config->GetNetworkBandwidthRatio());
    percent_->ChangeValue(wxString::Format("%d", ratio_->GetValue()));
    // The loaded switch and port are remembered here for Cancel, because toggling the switch
    // overwrites the stored flag before Apply.
    keptRandom_ = config->GetNetworkRandomPort();
    random_->SetValue(keptRandom_);
    keptPort_ = config->GetNetworkDefaultPort();
    port_->ChangeValue(wxString::Format("%u", static_cast<unsigned>(keptPort_)));
    clustering_->SetValue(config->GetNetworkUseClustering());
    QosApplyClusteringSetting(clustering_->GetValue());
    stun_.SetServers(config->GetIceNetworkStunServers());
    RefreshList();
    ApplyEnablingRule();
    // Cleared last, so that nothing done while filling the controls counts as a user change.
    marks_.fill(false);
}

std::string NetworkAdvancedPanel::ValidateChanges()
{
    // Only a marked field that reads as Invalid is refused; an empty one passes and is replaced by
    // Apply. After a refusal the field shows the stored port but PortMark stays set, so a
    // following Apply takes that port as an ordinary entry.
    if (!marks_[PortMark] || ReadPortField(FromWx(port_->GetValue())).kind != PortField::Invalid)
        return {};
    port_->ChangeValue(
        wxString::Format("%u", static_cast<unsigned>(Config::GetInstance()->GetNetworkDefaultPort())));
    return kInvalidPortKey;
}

bool NetworkAdvancedPanel::Apply(bool suppressEvents)
{
    Config* config = Config::GetInstance();
    bool accepted = true;
    if (marks_[RandomMark])
    {
        config->SetNetworkRandomPort(random_->GetValue());
        keptRandom_ = random_->GetValue();
    }
    // The port in use is the fallback for an empty or invalid field, and for a change of the
    // random switch alone. With 5000 in use, entering 6000 stores and opens 6000, while clearing
    // the field stores nothing, shows 5000 and opens 5000 again.
    uint16_t portToOpen = NetworkCheckController::GetInstance()->GetPortInUse();
    if (marks_[PortMark])
    {
        const PortField field = ReadPortField(FromWx(port_->GetValue()));
        if (field.kind == PortField::Valid)
        {
            config->SetNetworkDefaultPort(field.port);
            portToOpen = field.port;
        }
        else
        {
            // An empty field means no wish and is accepted. Only an invalid one makes the result
            // false, and the remaining groups are still written.
            accepted = field.kind == PortField::Empty;
            port_->ChangeValue(wxString::Format("%u", static_cast<unsigned>(portToOpen)));
        }
    }
    if (marks_[StunMark])
    {
        config->SetIceNetworkStunServers(stun_.Servers());
        if (!suppressEvents)
            Send(new StunUserServerEvent(stun_.Servers()));
    }
    if (marks_[RandomMark] || marks_[PortMark])
    {
        // The status bar shows the socket as closed until the network module reports again.
        // With the events held back the socket is left as it is, and so is its state.
        if (!suppressEvents)
        {
            Settings::GetNotices().NotifyValue(Aspect::NetworkSocketState, 1);
            DEBUG_INFO("network settings: the socket is opened again on port %u",
                       static_cast<unsigned>(portToOpen));
            Send(OpenNetworkSocketEvent::ForPort(portToOpen));
            NetworkCheckController::GetInstance()->SetPortInUse(portToOpen);
        }
        // Becomes the port Cancel returns to, also when the events were held back and the socket
        // was not reopened.
        keptPort_ = portToOpen;
    }
    if (marks_[ClusteringMark])
    {
        config->SetNetworkUseClustering(clustering_->GetValue());
        QosApplyClusteringSetting(clustering_->GetValue());
    }
    if (marks_[RatioMark])
    {
        config->SetNetworkBandwidthRatio(ratio_->GetValue());
        SendUpdateQosBandWidthEvent();
        NotifyOwnCapabilitiesInConference(*this);
    }
    marks_.fill(false);
    return accepted;
}

void NetworkAdvancedPanel::Cancel()
{
    Config* config = Config::GetInstance();
    // Marks are tested one by one so that untouched controls keep what they show. The port comes
    // before the random switch, whose block has the last word on the field when both are marked.
    if (marks_[PortMark])
        port_->ChangeValue(wxString::Format("%u", static_cast<unsigned>(config->GetNetworkDefaultPort())));
    if (marks_[StunMark])
    {
        stun_.SetServers(config->GetIceNetworkStunServers());
        RefreshList();
    }
    if (marks_[RandomMark])
    {
        random_->SetValue(keptRandom_);
        // Takes back what OnRandomToggled wrote at once. The other groups only need their controls
        // reloaded, since their edits never reached the configuration.
        config->SetNetworkRandomPort(keptRandom_);
        config->SetNetworkDefaultPort(keptPort_);
        port_->ChangeValue(wxString::Format("%u", static_cast<unsigned>(keptPort_)));
    }
    if (marks_[ClusteringMark])
        clustering_->SetValue(config->GetNetworkUseClustering());
    if (marks_[RatioMark])
    {
        ratio_->SetValue(config->GetNetworkBandwidthRatio());
        percent_->ChangeValue(wxString::Format("%d", ratio_->GetValue()));
    }
    // Runs after the check box is restored, because the port controls follow its value.
    ApplyEnablingRule();
    marks_.fill(false);
}

void NetworkAdvancedPanel::SetStunServers(const std::vector<std::string>& servers)
{
    stun_.SetServers(servers);
    RefreshList();
}

void NotifyOwnCapabilitiesInConference(Subject& page)
{
    const ConferenceModel* model = ConferenceModel::GetInstance();
    if (model == nullptr || !model->IsInConference())
        return;
    page.NotifyValue(Aspect::MemberCapabilitiesChanged, static_cast<int32_t>(model->GetOwnUserId()));
}

void NetworkAdvancedPanel::OnLanguageChanged()
{
    // The tooltip was set here as translated text, not as a key, so it has to be translated again.
    clustering_->SetToolTip(ToWx(Translate("ClusteringTip")));
}

void NetworkAdvancedPanel::UpdateText(int32_t aspect, std::string text)
{
    (void)text;
    // The notice serves only as a trigger: the rule asks the model for the state and does not read
    // it from the text.
    if (aspect == Aspect::InConference)
        ApplyEnablingRule();
}
