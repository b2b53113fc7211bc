// StartupChoice: whether the start asks for the profile, and what each answer of the question leads to.
#pragma once

#include "config/update_hand_over.h"

// The stored choice "/ask_for_profile_on_startup" of config.ini and the decisions of the
// start-up profile selection. The question itself is asked by GlobalConfig through its UI seam
// (GlobalConfigUi::SelectProfile), after config.ini has been read.
class StartupChoice
{
public:
    bool GetAsk() const { return ask_; }
    void SetAsk(bool ask) { ask_ = ask; }

    // Whether the start asks, provided the UI can: asking is on, no update hand-over leaves it
    // out, and not in kiosk mode.
    bool AsksAtStart(const UpdateHandOver& handOver, bool kiosk) const;

    // What follows an answer of the selection (a GlobalConfigUi::Selection... value).
    enum class Next
    {
        NoProfile,      // cancelled, or a new profile was announced but none is listed: the start ends
        Done,           // a profile was chosen and made active
        TakeNewProfile, // the last profile of the list is new: switch to it (and run the wizard)
        AskAgain,       // an answer the selection does not give: the question is shown again
    };
    static Next AfterSelection(int result, bool haveProfiles);

private:
    bool ask_ = true;
};
