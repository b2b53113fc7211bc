// ModalLoops: the registry of the modal loops that run now, and their ending on a quit.
#pragma once

#include <wx/modalhook.h>

#include <functional>
#include <vector>

class wxDialog;

// Every dialog's ShowModal passes through here (the program's dialogs and message boxes, the
// wizard, the toolkit's file dialog): the registry knows which modal loops run, innermost last.
// A quit ends them innermost first, one at a time: a loop ended while another runs inside it
// would only end the inner one's toolkit loop, and the code after an ended ShowModal may open
// the next modal window (the wizard after its check, the names question after a notice).
class ModalLoops : public wxModalDialogHook
{
public:
    // The one registry, registered with the toolkit on first use.
    static ModalLoops& Get();

    // The dialogs whose modal loop runs now, the outermost first.
    const std::vector<wxDialog*>& Running() const { return running_; }
    bool IsEnding() const { return ending_; }

    // Ends every running modal loop, the innermost first, the next one once the ended one's
    // ShowModal has returned; from now on a modal dialog asked for returns wxID_CANCEL at once,
    // unshown. done runs once when no loop is left: at once when none runs, else as the
    // outermost one's ShowModal returns (windows that done destroys go later, from the event
    // loop, as every top-level window does).
    void EndAll(std::function<void()> done);

    // Called with the number of running modal loops whenever one starts or ends; empty:
    // nobody is told.
    void SetChangeHandler(std::function<void(size_t)> handler) { changed_ = std::move(handler); }

    // Back to the state of a fresh start (for tests that quit more than once in one process).
    void Reset();

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    ModalLoops() = default;
    void ScheduleNext();
    void EndNext();
    void Tell();

    std::vector<wxDialog*> running_;
    // The innermost loop asked to end whose ShowModal has not returned yet.
    wxDialog* asked_ = nullptr;
    bool ending_ = false;
    bool scheduled_ = false;
    std::function<void()> done_;
    std::function<void(size_t)> changed_;
};
