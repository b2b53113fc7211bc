// NetworkAdvancedPanel: the advanced network settings: bandwidth ratio, local UDP port (fixed
// or random), clustering and the STUN server list.
#pragma once

#include <wx/panel.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/subject/scoped_attachment.h"
#include "base/subject/subject.h"
#include "gui/controls/controls.h"
#include "gui/settings/network_rules.h"

class Button;
class CheckBox;
class Label;
class ListBox;
class Slider;
class TextControl;

// During a conference: Aspect::MemberCapabilitiesChanged with the own user id on the page's
// subject (a bandwidth change it applied reaches the own capabilities); nothing outside one.
void NotifyOwnCapabilitiesInConference(Subject& page);

// Every user change notifies Aspect::SettingChanged. Apply writes what was changed: the STUN
// list reaches ICE (StunUserServerEvent), a changed or random port reopens the socket at once
// (the socket state is announced as not open first), clustering sets the own capabilities' bits,
// the ratio reaches QoS (and, during a conference, the page tells the own capabilities changed).
// "Use random port" is written the moment it is toggled (Cancel writes the
// remembered value back). During a conference the port controls are disabled. Hosted by the
// network page and by the wizard's dialog. GUI thread.
class NetworkAdvancedPanel : public wxPanel, public AbstractControl, public Subject
{
public:
    NetworkAdvancedPanel(wxWindow* parent, wxWindowID id, const std::string& labelKey);
    ~NetworkAdvancedPanel() override;

    void LoadConfig();
    // Empty when Apply would take the port field, else the refusal's message (the field then
    // shows the port in use again). Writes nothing.
    std::string ValidateChanges();
    // Writes the changes; false when the port was refused (the rest is written all the same).
    // With suppressEvents the STUN list and the socket are not sent to the modules.
    bool Apply(bool suppressEvents);
    void Cancel();
    // Replaces the list shown without marking a change (the list was stored elsewhere).
    void SetStunServers(const std::vector<std::string>& servers);
    const std::vector<std::string>& GetStunServers() const { return stun_.Servers(); }

    void OnLanguageChanged() override;
    void UpdateText(int32_t aspect, std::string text) override;

private:
    enum Mark
    {
        PortMark,
        RatioMark,
        StunMark,
        RandomMark,
        ClusteringMark,
        MarkCount
    };

    void BuildRatio(wxSizer* column);
    void BuildPortAndClustering(wxSizer* column);
    void BuildStunEditor(wxSizer* column);
    void Changed(Mark mark);
    void ApplyEnablingRule();
    void RefreshList();
    void ShowPort(uint16_t port);
    void OnRandomToggled();
    void OnAdd();
    void OnDelete();
    void OnMove(bool up);

    Slider* ratio_ = nullptr;
    TextControl* percent_ = nullptr;
    CheckBox* random_ = nullptr;
    Label* portLabel_ = nullptr;
    TextControl* port_ = nullptr;
    Button* defaultPort_ = nullptr;
    CheckBox* clustering_ = nullptr;
    TextControl* newServer_ = nullptr;
    ListBox* list_ = nullptr;
    StunListEditor stun_;
    bool keptRandom_ = false;
    uint16_t keptPort_ = kDefaultNetworkPort;
    std::array<bool, MarkCount> marks_{};
    ScopedAttachment conference_;
};
