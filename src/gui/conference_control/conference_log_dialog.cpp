// ConferenceLogDialog: the running log in a read-only text that follows the log's lines.
#include "gui/conference_control/conference_log_dialog.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <dlfcn.h>

#include <vector>

#include "gui/conference_control/conference_log.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/wx_text.h"
#include "languages/service/language.h"

namespace
{
// Shows the conference log as text that only grows while one conference runs. ShowLog makes the
// single dialog on first use and keeps it in shownDialog until the window is destroyed; closing
// just hides it, so the text stays current meanwhile. A new log line reaches Watch, which calls
// Sync, and Sync compares the log's generation and line count with what is already in the text
// control. It then appends the rest or starts over.
constexpr char kTitleKey[] = "Conference Log";
constexpr char kCloseTipKey[] = "Close dialog";

// Set only by ShowLog and cleared by the destroy handler bound there, so it does not outlive the
// window it points to.
ConferenceLogDialog* shownDialog = nullptr;

// Gives a multi-line text its accessible name: the toolkit names only labels and buttons for
// accessibility readers, so the text view's accessible object is named directly. The toolkit's
// libraries are in the process already; without them nothing happens.
void SetAccessibleName(wxTextCtrl* control, const std::string& name)
{
#ifdef __WXGTK__
    using GetChild = void* (*)(void*);
    using GetAccessible = void* (*)(void*);
    using SetName = void (*)(void*, const char*);
    auto* getChild = reinterpret_cast<GetChild>(dlsym(RTLD_DEFAULT, "gtk_bin_get_child"));
    auto* getAccessible = reinterpret_cast<GetAccessible>(dlsym(RTLD_DEFAULT, "gtk_widget_get_accessible"));
    auto* setName = reinterpret_cast<SetName>(dlsym(RTLD_DEFAULT, "atk_object_set_name"));
    void* widget = control->GetHandle(); // the scrolled window around the text view
    if (getChild == nullptr || getAccessible == nullptr || setName == nullptr || widget == nullptr)
        return;
    // Both the scrolled window and its child get the name, so a reader that lands on either one
    // can announce it. An empty scrolled window gives a null child, which is skipped.
    for (void* part : {widget, getChild(widget)})
    {
        if (part == nullptr)
            continue;
        if (void* accessible = getAccessible(part))
            setName(accessible, name.c_str());
    }
#else
    (void)control;
    (void)name;
#endif
}
} // namespace

void ConferenceLogDialog::Watch::UpdateText(int32_t aspect, std::string)
{
    if (aspect == ConferenceLog::AspectLine)
        owner.Sync();
}

ConferenceLogDialog::ConferenceLogDialog(wxWindow* parent, ConferenceLog& log)
    : Dialog(parent, wxID_ANY, kTitleKey, wxDefaultPosition, wxDefaultSize,
             wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      log_(log)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    auto* content = new wxPanel(this, wxID_ANY);
    content->SetBackgroundColour(*wxWHITE);
    auto* column = new wxBoxSizer(wxVERTICAL);
    text_ =
        new wxTextCtrl(content, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(520, 300),
                       wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP, wxDefaultValidator, "conferenceLog");
    column->Add(text_, 1, wxEXPAND | wxALL, 10);
    content->SetSizer(column);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    wxButton* close = factory->CreateButton(this, wxID_CANCEL, "Close", 0);
    // Handled without Skip, so the toolkit's own cancel handling does not run as well.
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); });
    buttons->Add(close, 0, wxALL, 5);
    InitLayoutWithButtons(content, buttons, kTitleKey);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });
    UpdateTexts();
    // The watch hears only of later lines, so the Sync that follows is needed to bring in those
    // the log already holds.
    attachment_.Attach(log, watch_);
    Sync();
    text_->SetFocus();
}

ConferenceLogDialog* ConferenceLogDialog::ShowLog(wxWindow* parent, ConferenceLog& log)
{
    if (shownDialog == nullptr)
    {
        shownDialog = new ConferenceLogDialog(parent, log);
        shownDialog->Bind(wxEVT_DESTROY,
                          [](wxWindowDestroyEvent& event)
                          {
                              // Destroy events of child windows travel up to this handler too;
                              // without the comparison, the end of a child control would clear the
                              // pointer while the dialog still lives.
                              if (event.GetEventObject() == shownDialog)
                                  shownDialog = nullptr;
                              event.Skip();
                          });
        shownDialog->CentreOnParent();
    }
    shownDialog->Dialog::Show();
    shownDialog->Raise();
    shownDialog->text_->SetFocus();
    return shownDialog;
}

ConferenceLogDialog* ConferenceLogDialog::GetExisting()
{
    return shownDialog;
}

void ConferenceLogDialog::UpdateTexts()
{
    const std::string title = Translate(kTitleKey);
    // Needs text_ to exist, which is why the constructor calls UpdateTexts only after creating the
    // control.
    SetAccessibleName(text_, title);
    if (wxWindow* close = FindWindow(wxID_CANCEL))
        close->SetToolTip(ToWx(Translate(kCloseTipKey)));
}

void ConferenceLogDialog::Sync()
{
    const std::vector<std::string> lines = log_.GetShownLines();
    if (log_.GetGeneration() != shownGeneration_ || lines.size() < shownLines_)
    {
        text_->Clear();
        shownLines_ = 0;
        shownGeneration_ = log_.GetGeneration();
    }
    std::string added;
    for (size_t i = shownLines_; i < lines.size(); ++i)
        added += lines[i] + "\n";
    shownLines_ = lines.size();
    // Each line brings its own line break, so this is empty only when no line is new, and the view
    // then does not scroll.
    if (!added.empty())
        text_->AppendText(ToWx(added)); // appended as text: shown as it is, scrolled to the end
}

std::string ConferenceLogDialog::GetShownText() const
{
    return FromWx(text_->GetValue());
}
