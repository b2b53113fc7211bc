// ConferenceInfo: the conference information family: the latest media reports and the window.
#pragma once

#include <memory>

#include "gui/conference_info/media_statistics.h"

class AudioBandWidthUpdateEvent;
class CommandRegistry;
class ConferenceInformationDialog;
class VideoBandWidthUpdateEvent;
class wxWindow;

// Keeps the latest audio and video bandwidth reports from the start of the program (whether the
// window is shown or not), makes the window on the first "Information and statistics" command
// and keeps it, hidden when closed. GUI thread.
class ConferenceInfo
{
public:
    // The client context's conference information (a fault when none exists), or null
    // (GetExisting). Ending it destroys the window.
    static ConferenceInfo* GetInstance();
    static ConferenceInfo* GetExisting();

    void OnAudioReport(const AudioBandWidthUpdateEvent& report);
    void OnVideoReport(const VideoBandWidthUpdateEvent& report);

    // Shows the window (made on first use, the main window its parent), or raises it.
    void Show(wxWindow* mainWindow);
    ConferenceInformationDialog* GetDialog() const { return dialog_; }
    const MediaStatistics& GetStatistics() const { return statistics_; }

private:
    template <class T> friend class ContextMember;
    ConferenceInfo();
    ~ConferenceInfo();

    MediaStatistics statistics_;
    ConferenceInformationDialog* dialog_ = nullptr;
};

// The family's commands: "Information and statistics".
void RegisterConferenceInfoCommands(CommandRegistry& registry);
