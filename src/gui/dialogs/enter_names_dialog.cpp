// EnterNamesDialog: the names question at start-up.
#include "gui/dialogs/enter_names_dialog.h"

#include <wx/panel.h>
#include <wx/sizer.h>

#include "base/subject/aspects.h"
#include "config/config.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/controls.h"
#include "gui/controls/special_panels.h"
#include "languages/service/language.h"

namespace
{
// Shows the stored forename and surname in two validating fields and writes them back to Config
// only when both are valid. The fields report through watch_ to OnFieldNotice, which switches the
// OK button or, on Enter, calls StoreNames just as the button does. StoreNames is the one place
// that writes, so leaving by Cancel or the close box changes nothing in Config.
const char kToolTip[] = "Minimum 1 maximum 40 characters.";
} // namespace

// Only emptiness counts: a name made of a single space is not missing here.
bool AreNamesMissing(const std::string& forename, const std::string& surname)
{
    return forename.empty() || surname.empty();
}

EnterNamesDialog::EnterNamesDialog(wxWindow* parent)
    : Dialog(parent, wxID_ANY, "Forename or surname missing", wxDefaultPosition, wxDefaultSize,
             wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "enter_names_dialog")
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    Config* config = Config::GetInstance();
    auto* content = new wxPanel(this, wxID_ANY);
    content->SetBackgroundColour(*wxWHITE);
    auto* grid = new wxFlexGridSizer(2, 2, 10, 5);
    grid->AddGrowableCol(1);
    // Each row carries the address of the member that receives its field, so one loop body builds
    // both rows and still sets forename_ and surname_.
    struct Row
    {
        const char* labelKey;
        ValidatingTextPanel** field;
        std::string value;
    };
    for (const Row& row : {Row{"Forename: ", &forename_, config->GetUserInfoForename()},
                           Row{"Surname: ", &surname_, config->GetUserInfoSurname()}})
    {
        grid->Add(factory->CreateLabel(content, wxID_ANY, row.labelKey, 0, -1), 0, wxALIGN_CENTER_VERTICAL);
        auto* field = new ValidatingTextPanel(content, wxID_ANY, row.labelKey, 0, kNamePattern, false);
        field->SetValue(row.value);
        // Only a change of the text makes a field valid, so "OK" starts disabled.
        field->SetValid(false);
        field->SetToolTip(Language::GetInstance()->Translate(kToolTip));
        grid->Add(field, 1, wxEXPAND | wxLEFT, 10);
        *row.field = field;
    }
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(grid, 1, wxEXPAND | wxALL, 10);
    content->SetSizer(outer);

    ok_ = factory->CreateButton(this, kOkId, "OK", 0);
    Button* cancel = factory->CreateButton(this, kCancelId, "Cancel", 0);
    ok_->Disable();
    ok_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { StoreNames(); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kCancelId); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(kCancelId); });
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok_);
    buttons->AddSpacer(10);
    buttons->Add(cancel);
    InitLayoutWithButtons(content, buttons, "Please fill out the following text fields.");
    // Attached last, because OnFieldNotice uses ok_ and both fields without null tests; a notice
    // sent while the fields were being filled would come too early. The attachments are declared
    // after watch_ and so are destroyed before it.
    forenameWatch_.Attach(*forename_, watch_);
    surnameWatch_.Attach(*surname_, watch_);
    forename_->GetTextControl()->SetFocus();
}

void EnterNamesDialog::OnFieldNotice(int32_t aspect)
{
    if (aspect == Aspect::TextValidity)
    {
        // A notice from one field tests both, so a valid forename beside an invalid surname keeps
        // OK disabled.
        ok_->Enable(forename_->IsValid() && surname_->IsValid());
    }
    else if (aspect == Aspect::TextEnterValid)
    {
        // Enter may come from a valid field while the other is invalid; StoreNames then returns
        // false and the dialog stays open.
        StoreNames();
    }
}

bool EnterNamesDialog::StoreNames()
{
    std::string forename;
    std::string surname;
    // Both values are fetched before anything is written, so one invalid field never leaves Config
    // with half of a new name.
    const bool forenameValid = forename_->GetValue(forename);
    const bool surnameValid = surname_->GetValue(surname);
    if (!forenameValid || !surnameValid)
        return false;
    Config* config = Config::GetInstance();
    config->SetUserInfoForename(forename);
    config->SetUserInfoSurname(surname);
    // EndModal is only allowed while the modal loop runs; otherwise the names are stored and the
    // window is left as it is.
    if (IsModal())
        EndModal(kOkId);
    return true;
}

void EnterNamesDialog::UpdateTexts()
{
    // One test covers both fields, since the constructor makes them together. Only the tips are
    // set here; Dialog::OnLanguageChanged renews the title and the caption.
    if (!forename_)
        return;
    const std::string tip = Language::GetInstance()->Translate(kToolTip);
    forename_->SetToolTip(tip);
    surname_->SetToolTip(tip);
}
