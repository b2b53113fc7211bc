// ConferenceInfo: the conference information family and its command.
#include "gui/conference_info/conference_info.h"

#include <wx/window.h>

#include "base/debug/context_member.h"
#include "gui/conference_control/conference_model.h"
#include "gui/conference_info/conference_information_dialog.h"
#include "gui/controls/command_registry.h"
#include "gui/controls/main_commands.h"
#include "languages/service/language.h"

namespace
{
constexpr char kTitleKey[] = "Conference Information and Statistics";
} // namespace

ConferenceInfo::ConferenceInfo()
    : statistics_([](const std::string& key) { return Language::GetInstance()->Translate(key); })
{
}

ConferenceInfo::~ConferenceInfo()
{
    // A dialog whose destruction has already begun must not be destroyed a second time.
    if (dialog_ && !dialog_->IsBeingDeleted())
        dialog_->Destroy();
}

ConferenceInfo* ConferenceInfo::GetInstance()
{
    return ContextMember<ConferenceInfo>::Require();
}

ConferenceInfo* ConferenceInfo::GetExisting()
{
    return ContextMember<ConferenceInfo>::Find();
}

void ConferenceInfo::OnAudioReport(const AudioBandWidthUpdateEvent& report)
{
    // Stored before the refresh, so the dialog redraws with the new report, and stored even while
    // no dialog is open.
    statistics_.SetAudioReport(report);
    if (dialog_)
        dialog_->RefreshStatistics();
}

void ConferenceInfo::OnVideoReport(const VideoBandWidthUpdateEvent& report)
{
    statistics_.SetVideoReport(report);
    if (dialog_)
        dialog_->RefreshStatistics();
}

void ConferenceInfo::Show(wxWindow* mainWindow)
{
    // One dialog serves all calls; mainWindow matters only when it is created. After its
    // destruction the next call builds a new one.
    if (!dialog_)
    {
        dialog_ = new ConferenceInformationDialog(mainWindow, wxID_ANY, kTitleKey,
                                                  *ConferenceModel::GetInstance(), statistics_);
        // The window goes with its parent; forget it then.
        dialog_->Bind(wxEVT_DESTROY,
                      [this](wxWindowDestroyEvent& event)
                      {
                          // Destroy events also travel up from child windows. Without this test
                          // the end of a single child control would clear the pointer while the
                          // dialog still lives, and the next Show would open a second one.
                          if (event.GetEventObject() == dialog_)
                              dialog_ = nullptr;
                          // Lets further handlers of the event run.
                          event.Skip();
                      });
    }
    dialog_->ShowOrRaise();
}

void RegisterConferenceInfoCommands(CommandRegistry& registry)
{
    // The instance is fetched when the command runs, not at registration.
    registry.Register(MainCommand::Statistics, "conference_info",
                      [](wxWindow* mainWindow) { ConferenceInfo::GetInstance()->Show(mainWindow); });
}
