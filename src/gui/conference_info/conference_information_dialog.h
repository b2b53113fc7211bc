// ConferenceInformationDialog: the running conference's title, start, duration, members and its
// media statistics.
#pragma once

#include <wx/timer.h>

#include <ctime>
#include <functional>
#include <string>

#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"
#include "gui/conference_info/media_statistics.h"
#include "gui/dialogs/dialog.h"

class ConferenceModel;
class wxGrid;
class wxNotebook;
class wxPanel;
class wxStaticText;
class wxTextCtrl;

// Lives from its first showing to the end of the program; "Close" and the close box hide it.
// A "General" page (title, start time, running duration, description, group size, members
// three a line) and a "Media data" page with the grid of each other member's incoming rates.
// The duration is refreshed every second while in a conference, also for a conference that
// started exactly at midnight.
class ConferenceInformationDialog : public Dialog
{
public:
    static constexpr int kTimerId = 1;
    static constexpr int kTimerMs = 1000;

    ConferenceInformationDialog(wxWindow* parent, wxWindowID id, const std::string& titleKey,
                                ConferenceModel& model, const MediaStatistics& statistics);
    ~ConferenceInformationDialog() override;

    // A new report was kept in the statistics: the grid is worked out again.
    void RefreshStatistics();
    // Shows it, or restores and raises it when shown.
    void ShowOrRaise();

    // The duration's text as the page shows it now.
    std::string GetDurationText() const;

protected:
    void UpdateTexts() override;

private:
    class ModelWatch : public Observer
    {
    public:
        explicit ModelWatch(ConferenceInformationDialog& dialog) : dialog_(dialog) {}
        void UpdateText(int32_t aspect, std::string text) override { dialog_.OnModelText(aspect, text); }
        void ExplicitUpdate(int32_t aspect, int32_t value) override { dialog_.OnModelValue(aspect, value); }

    private:
        ConferenceInformationDialog& dialog_;
    };

    wxPanel* BuildGeneralPage(wxNotebook* book);
    wxPanel* BuildMediaPage(wxNotebook* book);
    void OnModelText(int32_t aspect, const std::string& text);
    void OnModelValue(int32_t aspect, int32_t value);
    void OnConferenceChanged();
    void RefreshGeneral();
    void RefreshMembers();
    void OnTimer(wxTimerEvent& event);

    ConferenceModel& model_;
    const MediaStatistics& statistics_;
    ModelWatch watch_{*this};
    ScopedAttachment modelAttachment_;
    wxTimer timer_;
    wxNotebook* book_ = nullptr;
    wxStaticText* title_ = nullptr;
    wxStaticText* startTime_ = nullptr;
    wxStaticText* duration_ = nullptr;
    wxTextCtrl* description_ = nullptr;
    wxStaticText* groupSize_ = nullptr;
    wxStaticText* members_ = nullptr;
    wxPanel* mediaPage_ = nullptr;
    wxStaticText* audioText_ = nullptr;
    wxStaticText* videoText_ = nullptr;
    wxStaticText* upstreamText_ = nullptr;
    wxStaticText* downstreamText_ = nullptr;
    wxGrid* grid_ = nullptr;
};
