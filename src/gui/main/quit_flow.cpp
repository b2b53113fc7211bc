// QuitFlow: the quit's questions and the order in which the windows go.
#include "gui/main/quit_flow.h"

bool QuitFlow::Quit(bool skipConferenceQuestion, bool skipUnreachableQuestion)
{
    if (quitting_)
        return true;
    if (!skipConferenceQuestion && quitGuard_)
    {
        const int answer = quitGuard_();
        if (answer < 0)
            return false;
        if (answer > 0)
            skipUnreachableQuestion = true;
    }
    if (!skipUnreachableQuestion && steps_.questionWanted && steps_.questionWanted() && steps_.ask)
    {
        const Answer answer = steps_.ask();
        // A quit from elsewhere (a signal, the session's end) may have come meanwhile.
        if (quitting_)
            return true;
        if (!answer.yes)
            return false;
        if (!answer.askAgain && steps_.stopAsking)
            steps_.stopAsking();
    }
    quitting_ = true;
    if (steps_.begin)
        steps_.begin();
    return true;
}

bool QuitFlow::MainWindowMayGo()
{
    if (openModalDialogs_ > 0)
    {
        mainWindowWaits_ = true;
        return false;
    }
    return true;
}

bool QuitFlow::OnModalDialogChanged(int openModalDialogs)
{
    openModalDialogs_ = openModalDialogs;
    if (openModalDialogs != 0 || !mainWindowWaits_)
        return false;
    mainWindowWaits_ = false;
    return true;
}
