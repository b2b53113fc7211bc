// StartupChoice: the decisions of the start-up profile selection.
#include "config/startup_choice.h"

#include "config/global_config_ui.h"

// Decides whether the start asks for a profile and turns the selection's answer into the next
// step; a new profile is taken only if the list has one, and unknown answers ask again.
bool StartupChoice::AsksAtStart(const UpdateHandOver& handOver, bool kiosk) const
{
    return ask_ && !handOver.SuppressesProfileQuestion() && !kiosk;
}

StartupChoice::Next StartupChoice::AfterSelection(int result, bool haveProfiles)
{
    switch (result)
    {
    case GlobalConfigUi::SelectionCancelled:
        return Next::NoProfile;
    case GlobalConfigUi::SelectionSwitched:
        return Next::Done;
    case GlobalConfigUi::SelectionNewProfile:
        return haveProfiles ? Next::TakeNewProfile : Next::NoProfile;
    default:
        return Next::AskAgain;
    }
}
