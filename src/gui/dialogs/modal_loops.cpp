// ModalLoops: the running modal loops, kept through the toolkit's modal dialog hook.
#include "gui/dialogs/modal_loops.h"

#include <wx/app.h>
#include <wx/dialog.h>

#include <algorithm>

#include "base/debug/debug.h"

ModalLoops& ModalLoops::Get()
{
    static ModalLoops* loops = []
    {
        auto* made = new ModalLoops();
        made->Register();
        return made;
    }();
    return *loops;
}

int ModalLoops::Enter(wxDialog* dialog)
{
    if (ending_)
    {
        DEBUG_INFO("modal loops: \"%s\" not shown: the program is quitting",
                   dialog->GetName().utf8_str().data());
        return wxID_CANCEL;
    }
    running_.push_back(dialog);
    Tell();
    return wxID_NONE;
}

void ModalLoops::Exit(wxDialog* dialog)
{
    const auto found = std::find(running_.rbegin(), running_.rend(), dialog);
    if (found != running_.rend())
        running_.erase(std::next(found).base());
    if (asked_ == dialog)
        asked_ = nullptr;
    Tell();
    if (!ending_)
        return;
    // The last one: the quit goes on at once, as it would have without any modal loop (the
    // windows it destroys go later, from the event loop); else the next loop ends once the
    // code after this ShowModal has returned to the event loop.
    if (running_.empty())
    {
        EndNext();
        return;
    }
    ScheduleNext();
}

void ModalLoops::EndAll(std::function<void()> done)
{
    if (ending_)
        return;
    ending_ = true;
    done_ = std::move(done);
    if (!running_.empty())
        DEBUG_INFO("modal loops: ending %zu running modal loop(s), the innermost first", running_.size());
    EndNext();
}

void ModalLoops::Reset()
{
    ending_ = false;
    scheduled_ = false;
    asked_ = nullptr;
    done_ = nullptr;
}

void ModalLoops::ScheduleNext()
{
    if (scheduled_ || wxTheApp == nullptr)
        return;
    scheduled_ = true;
    wxTheApp->CallAfter(
        [this]
        {
            scheduled_ = false;
            EndNext();
        });
}

void ModalLoops::EndNext()
{
    if (!ending_)
        return;
    if (running_.empty())
    {
        std::function<void()> done = std::move(done_);
        done_ = nullptr;
        if (done)
            done();
        return;
    }
    wxDialog* inner = running_.back();
    // Ended already (asked here or answered just before), its ShowModal has yet to return:
    // its Exit goes on with the next one.
    if (inner == asked_ || !inner->IsModal())
        return;
    asked_ = inner;
    DEBUG_INFO("modal loops: ending \"%s\"", inner->GetName().utf8_str().data());
    inner->EndModal(wxID_CANCEL);
}

void ModalLoops::Tell()
{
    if (changed_)
        changed_(running_.size());
}
