// ConferenceView: the "Conference Control" pane: the conference's state and its member rows.
#pragma once

#include <wx/panel.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"
#include "gui/conference_control/member_list.h"

class ConferenceModel;
class ConferenceModePanel;
class Label;
class MemberRowPanel;
class wxScrolledWindow;

// The header shows the mode background, the own role and "In conference", "Connecting" or
// "Not in conference"; below it the rows of the member list model, one per member in the order
// they joined. The view only shows what the model worked out and hands clicks back to it.
class ConferenceView : public wxPanel, public Observer
{
public:
    struct Surroundings
    {
        // A member's name colour (the chat colour of its user id).
        std::function<MemberRgb(uint32_t)> nameColour;
        // The own record's link capacities as the settings hold them now.
        std::function<QosBandWidthCapabilities()> ownBandWidth;
        // What the video windows know of a member (none: nothing known).
        std::function<MemberVideoFacts(uint32_t)> video;
        // The role button of a row was pressed (the member's video window, the own preview).
        std::function<void(uint32_t)> toggleVideo;
    };

    ConferenceView(wxWindow* parent, ConferenceModel& model, Surroundings surroundings);
    ~ConferenceView() override;

    void SetConnecting(bool connecting);
    // A member's capabilities changed (the conference model holds the new record).
    void OnCapabilitiesChanged(uint32_t userId);
    // The video windows changed something of a member.
    void OnVideoChanged(uint32_t userId);
    MemberList& GetList() { return *list_; }
    // The width the header needs to show the longest state text whole.
    int GetHeaderWidth() const;

    // A language switch: the state line and the tool tips.
    void Update() override;

private:
    void OnListChanged(MemberList::Change change, int index);
    void ShowHeader();
    void FitStateLine();
    void FitPane();
    void FitRows();

    ConferenceModel& model_;
    Surroundings around_;
    ConferenceModePanel* header_ = nullptr;
    Label* state_ = nullptr;
    wxScrolledWindow* rowsPanel_ = nullptr;
    std::vector<MemberRowPanel*> rows_;
    std::unique_ptr<MemberList> list_;
    ScopedAttachment languageAttachment_;
};
