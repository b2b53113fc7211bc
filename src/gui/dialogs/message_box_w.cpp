// MessageBoxW: layout and buttons of the program's message box.
#include "gui/dialogs/message_box_w.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "gui/controls/controls.h"

// Builds a box of icon, wrapped text, optional check box and buttons, and ends its modal loop with
// the id of the answer. The button flags decide everything: the constructor derives the answers
// for Enter and Escape from them, and the button loop reads them through the same ShownButtons, so
// the answers fit the buttons on screen. Window ids double as results, which is why this assertion
// must hold: OnButton passes the event's id straight to EndModal. Escape and closing the window
// have handlers of their own, which give the stored escape answer instead.
static_assert(int(MessageBoxW::ResultOk) == int(wxID_OK) &&
                  int(MessageBoxW::ResultCancel) == int(wxID_CANCEL) &&
                  int(MessageBoxW::ResultYes) == int(wxID_YES) && int(MessageBoxW::ResultNo) == int(wxID_NO),
              "the box's results are the toolkit's button ids");

namespace
{

wxArtID IconArt(int iconKind)
{
    switch (iconKind)
    {
    case MessageBoxW::IconWarning:
        return wxART_WARNING;
    case MessageBoxW::IconQuestion:
        return wxART_QUESTION;
    case MessageBoxW::IconError:
        return wxART_ERROR;
    case MessageBoxW::IconSuccess:
        return wxART_TICK_MARK;
    // Covers IconInformation and any value outside the enum, so the box has an icon in every case.
    default:
        return wxART_INFORMATION;
    }
}

constexpr int kMessageWrapPixels = 400;
constexpr int kAllButtons =
    MessageBoxW::ButtonYes | MessageBoxW::ButtonNo | MessageBoxW::ButtonOk | MessageBoxW::ButtonCancel;

// A box must offer a way out: without any known button it shows Cancel.
int ShownButtons(int buttonFlags)
{
    // Unknown bits are dropped before the test for empty: 18 (16 + 2) leaves No alone, while 16
    // leaves nothing and so shows Cancel.
    const int shown = buttonFlags & kAllButtons;
    return shown ? shown : MessageBoxW::ButtonCancel;
}

} // namespace

// Yes|No (3) gives No, Yes|No|Cancel (11) gives Yes, No|OK (6) gives No, and 0 gives Cancel. The
// result is the id of a button that is shown, which the constructor relies on to find its default
// button.
int MessageBoxW::DefaultAnswerFor(int buttonFlags)
{
    const int shown = ShownButtons(buttonFlags);
    if ((shown & ButtonNo) && !(shown & ButtonCancel))
        return ResultNo;
    // From here the tests follow the order of the buttons in the constructor's table, so the first
    // one shown wins.
    if (shown & ButtonYes)
        return ResultYes;
    if (shown & ButtonNo)
        return ResultNo;
    if (shown & ButtonOk)
        return ResultOk;
    return ResultCancel;
}

// Yes|No (3) gives No, OK|Cancel (12) gives Cancel and OK alone (4) gives OK. Yes alone (1) gives
// Cancel although no such button is shown, so a caller of such a box must expect ResultCancel.
int MessageBoxW::EscapeAnswerFor(int buttonFlags)
{
    const int shown = ShownButtons(buttonFlags);
    if (shown & ButtonCancel)
        return ResultCancel;
    if (shown & ButtonNo)
        return ResultNo;
    if (shown & ButtonOk)
        return ResultOk;
    return ResultCancel;
}

std::string MessageBoxW::CheckBoxKeyFor(int checkBoxMode)
{
    switch (checkBoxMode)
    {
    case CheckBoxRemindAgain:
        return "Remind me again";
    case CheckBoxAskAgain:
        return "Ask me again";
    // The empty key is what tells the constructor to leave the check box out.
    default:
        return std::string();
    }
}

MessageBoxW::MessageBoxW(wxWindow* parent, wxWindowID id, const std::string& caption,
                         const std::string& message, int iconKind, int buttonFlags, int checkBoxMode,
                         const std::string& yesLabel, const std::string& noLabel, const std::string& okLabel,
                         bool closeOnEvent)
    : Dialog(parent, id, std::string(), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
             "MessageBoxW"),
      closeOnEvent_(closeOnEvent), defaultAnswer_(DefaultAnswerFor(buttonFlags)),
      escapeAnswer_(EscapeAnswerFor(buttonFlags))
{
    // The caption is finished text while the base takes a key to translate, so the base gets an
    // empty one and the title is set here.
    SetTitle(ToWx(caption));

    auto* content = new wxBoxSizer(wxHORIZONTAL);
    content->Add(
        new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(IconArt(iconKind), wxART_MESSAGE_BOX)), 0,
        wxALL, 10);
    auto* text = new wxStaticText(this, wxID_STATIC, ToWx(message));
    // Wrapping comes before the sizers measure the text, so the box is fitted to the height of the
    // wrapped lines.
    text->Wrap(kMessageWrapPixels);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(text, 0, wxALL, 10);
    const std::string checkBoxKey = CheckBoxKeyFor(checkBoxMode);
    if (!checkBoxKey.empty())
    {
        checkBox_ = new CheckBox(this, wxID_ANY, checkBoxKey);
        checkBox_->SetValue(true);
        right->Add(checkBox_, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    }
    content->Add(right, 1, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    struct ButtonDef
    {
        int flag;
        wxWindowID id;
        std::string label;
    };
    // The order of the table is the order on screen, from left to right.
    const ButtonDef defs[] = {{ButtonYes, wxID_YES, yesLabel},
                              {ButtonNo, wxID_NO, noLabel},
                              {ButtonOk, wxID_OK, okLabel},
                              {ButtonCancel, wxID_CANCEL, "Cancel"}};
    const int shown = ShownButtons(buttonFlags);
    wxButton* defaultButton = nullptr;
    for (const ButtonDef& def : defs)
    {
        if (!(shown & def.flag))
            continue;
        auto* button = new Button(this, def.id, def.label);
        // OnButton does not skip the event, so the toolkit's own handling of the OK and Cancel ids
        // does not run as well.
        button->Bind(wxEVT_BUTTON, &MessageBoxW::OnButton, this);
        buttons->Add(button, 0, wxALL, 5);
        if (def.id == defaultAnswer_)
            defaultButton = button;
    }
    // Escape and the window's close button are handled here so that they answer the same
    // as the box says, whichever buttons exist.
    SetEscapeId(wxID_NONE);
    // The hook sees a key before the focused control does, so Escape works wherever the focus is.
    Bind(wxEVT_CHAR_HOOK, &MessageBoxW::OnCharHook, this);
    Bind(wxEVT_CLOSE_WINDOW, &MessageBoxW::OnClose, this);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(content, 1, wxEXPAND);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);
    SetSizerAndFit(top);
    if (defaultButton)
    {
        // Focus goes to the default button too: Enter presses the focused button.
        defaultButton->SetDefault();
        defaultButton->SetFocus();
    }
    CentreOnScreen();
}

MessageBoxW::~MessageBoxW() = default;

bool MessageBoxW::IsCheckBoxChecked() const
{
    // A box without a check box reports false, the same as a cleared one, so the answer means
    // something only for a mode that shows it.
    return checkBox_ && checkBox_->IsChecked();
}

void MessageBoxW::OnButton(wxCommandEvent& event)
{
    EndModal(event.GetId());
}

void MessageBoxW::OnCharHook(wxKeyEvent& event)
{
    // EndModal needs a running modal loop; in a box shown without one, Escape is passed on like
    // other keys.
    if (event.GetKeyCode() == WXK_ESCAPE && IsModal())
    {
        EndModal(escapeAnswer_);
        return;
    }
    // Without the skip, the hook would swallow Tab, Enter and the rest, and the box could not be
    // used from the keyboard.
    event.Skip();
}

void MessageBoxW::OnClose(wxCloseEvent& event)
{
    if (IsModal())
    {
        EndModal(escapeAnswer_);
    }
    else if (event.CanVeto())
    {
        // A box shown without a modal loop is only hidden, so its owner's pointer stays valid and
        // it can be shown again.
        Hide();
    }
    else
    {
        // A close that cannot be vetoed goes on to the toolkit's own close handling.
        event.Skip();
    }
}
