// GenericWaitingDialog: the pulsing waiting window, its buttons and its timer.
#include "gui/dialogs/generic_waiting_dialog.h"

#include <wx/panel.h>
#include <wx/sizer.h>

#include <chrono>

#include "gui/controls/choice_controls.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/controls.h"

namespace
{
// Shows a pulsing bar until an answer, a time-out, a button or the close box ends the wait.
// ShowModal starts the timing and a repeating timer; each tick asks timing_ whether to end, and
// EndWaiting asks it the same when the answer comes. All these paths meet in Finish, which gives
// the result to the caller of ShowModal or, when the dialog is not modal, hides it and tells the
// owner.
constexpr int kDescriptionId = 5105;

long WindowStyle(bool withButtons)
{
    return withButtons ? (wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) : wxCAPTION;
}

GenericWaitingDialog::Clock OrDefault(GenericWaitingDialog::Clock clock)
{
    if (clock)
        return clock;
    // The monotonic clock in full milliseconds (no 32-bit wrap during a long wait).
    return []
    {
        return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
    };
}
} // namespace

// clock_ is declared before timing_ and so is initialised first, which timing_(clock_()) relies
// on. The window style is chosen from the two button keys: with both empty there is no close box.
GenericWaitingDialog::GenericWaitingDialog(wxWindow* parent, const std::string& titleKey,
                                           const std::string& captionKey, WaitingDialogOwner* owner,
                                           const std::string& descriptionKey,
                                           const std::string& secondButtonKey,
                                           const std::string& firstButtonKey, Clock clock)
    : Dialog(parent, wxID_ANY, titleKey, wxDefaultPosition, wxDefaultSize,
             WindowStyle(!secondButtonKey.empty() || !firstButtonKey.empty()), "generic_waiting_dialog"),
      clock_(OrDefault(std::move(clock))), timing_(clock_()), owner_(owner), timer_(this, kTimerId)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    auto* content = new wxPanel(this, wxID_ANY);
    content->SetBackgroundColour(*wxWHITE);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->AddStretchSpacer();
    if (!descriptionKey.empty())
    {
        column->Add(factory->CreateLabel(content, kDescriptionId, descriptionKey, 0, -1), 0,
                    wxEXPAND | wxLEFT | wxRIGHT, 20);
        column->AddSpacer(20);
    }
    bar_ = factory->CreateProgressBar(content, wxID_ANY, 100, wxGA_HORIZONTAL | wxGA_SMOOTH);
    bar_->SetMinSize(wxSize(50, 12));
    // Pulse shows activity without a known progress, so the range of 100 has no meaning for the
    // user.
    bar_->Pulse();
    column->Add(bar_, 0, wxEXPAND | wxLEFT | wxRIGHT, 20);
    column->AddSpacer(20);
    column->AddStretchSpacer();
    content->SetSizer(column);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    if (!firstButtonKey.empty())
    {
        Button* first = factory->CreateButton(this, kFirstButtonId, firstButtonKey, 0);
        first->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnButton(kFirstButtonId); });
        buttons->Add(first, 0, wxALL, 5);
    }
    // The extra gap is added only between two buttons: with their borders of 5 they stand 5 + 15 +
    // 5 = 25 pixels apart.
    if (!firstButtonKey.empty() && !secondButtonKey.empty())
        buttons->AddSpacer(15);
    if (!secondButtonKey.empty())
    {
        Button* second = factory->CreateButton(this, kSecondButtonId, secondButtonKey, 0);
        second->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnButton(kSecondButtonId); });
        buttons->Add(second, 0, wxALL, 5);
    }
    buttons->AddStretchSpacer();
    InitLayoutWithButtons(content, buttons, captionKey);
    Bind(wxEVT_TIMER, &GenericWaitingDialog::OnTimer, this, kTimerId);
    Bind(wxEVT_CLOSE_WINDOW, &GenericWaitingDialog::OnCloseWindow, this);
}

GenericWaitingDialog::~GenericWaitingDialog()
{
    timer_.Stop();
}

int GenericWaitingDialog::ShowModal()
{
    // The wait counts from showing, not from construction. Both starts must precede
    // Dialog::ShowModal, which returns only when the dialog has ended.
    timing_.Start(clock_());
    timer_.Start(kTickMs);
    return Dialog::ShowModal();
}

void GenericWaitingDialog::EndWaiting(int result)
{
    // When timing_ does not let the wait end yet, the dialog stays open and a later tick finishes
    // it with the result timing_ holds.
    if (timing_.EndWaiting(result))
        Finish(result);
}

void GenericWaitingDialog::OnTimer(wxTimerEvent& event)
{
    (void)event;
    // The clock is looked at only on ticks, so an end that falls between two is noticed up to
    // about 100 ms late.
    if (timing_.Tick(clock_()) == WaitingTimer::Action::End)
    {
        // The owner hears of the time-out first and of the end afterwards, from Finish. It must
        // not delete the dialog in the first call, as Finish still uses it.
        if (!IsModal() && owner_ && timing_.GetResult() == WaitingTimer::kTimedOutResult)
            owner_->OnWaitingTimedOut(*this);
        Finish(timing_.GetResult());
        return;
    }
    if (!timing_.IsEnded())
        bar_->Pulse();
}

void GenericWaitingDialog::OnButton(int id)
{
    // Stopped before the owner is called, so that no tick can end the wait while its handler runs.
    // A button does not ask timing_, so the minimum duration does not hold it back.
    timer_.Stop();
    if (!IsModal() && owner_)
    {
        if (id == kFirstButtonId)
        {
            owner_->OnWaitingFirstButton(*this);
        }
        else
        {
            owner_->OnWaitingSecondButton(*this);
        }
    }
    Finish(id);
}

void GenericWaitingDialog::OnCloseWindow(wxCloseEvent& event)
{
    (void)event;
    // The close box gives 5101 even when only the first button exists. The event is not skipped,
    // so the toolkit's default closing does not run.
    OnButton(kSecondButtonId);
}

void GenericWaitingDialog::Finish(int result)
{
    timer_.Stop();
    // In the modal case the owner is not called; the result reaches the code that called
    // ShowModal.
    if (IsModal())
    {
        EndModal(result);
        return;
    }
    Hide();
    if (owner_)
        owner_->OnWaitingEnded(result, *this);
}
