// ContactDialog: the pages, the fields and the save.
#include "gui/addressbook/contact_dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <iterator>

#include "base/subject/aspects.h"
#include "config/config.h"
#include "gui/addressbook/address_book_model.h"
#include "gui/controls/accessibility.h"
#include "gui/controls/wx_text.h"
#include "gui/dialogs/message_box_w.h"
#include "languages/service/language.h"

namespace
{

// The longest text a field takes (the toolkit limits one-line inputs itself).
constexpr unsigned long kFieldLimit = 1024;
// The order is the notebook's page order: the constructor adds the pages by these indexes and
// OnLanguageChanged renames them by the same ones, so a new page needs its key at the matching
// place.
const char* const kPageKeys[] = {"General", "Private", "Work"};

// Takes the translation, not the key, so the stripping also has to suit other languages' labels.
std::string LabelName(const std::string& labelKey)
{
    // The accessible name is the label without its colon and blanks.
    std::string name = Translate(labelKey);
    // Strips blanks and colons in whatever order they end the text, so "Street: " and "Street :"
    // both give "Street". A text of nothing else ends up empty, which the first test catches
    // before back() is called.
    while (!name.empty() && (name.back() == ' ' || name.back() == ':'))
        name.pop_back();
    return name;
}

// The overloads come in pairs because the field getters receive a const Contact and the setters a
// mutable one. Both return a reference into the contact, so a setter changes the contact itself
// and not a copy of its address.
Address& PrivateAddress(Contact& contact)
{
    return contact.GetPrivateData().GetAddress();
}
const Address& PrivateAddress(const Contact& contact)
{
    return contact.GetPrivateData().GetAddress();
}
Address& BusinessAddress(Contact& contact)
{
    return contact.GetBusinessData().GetAddress();
}
const Address& BusinessAddress(const Contact& contact)
{
    return contact.GetBusinessData().GetAddress();
}

} // namespace

// Ends the dialog when the book is emptied or goes.
class ContactDialog::BookWatch : public Observer
{
public:
    // Holds a plain reference to the dialog. That works because the dialog owns the watch through
    // watch_, so the watch cannot outlive it.
    BookWatch(ContactDialog& dialog, AddressBookModel& model) : dialog_(dialog), attachment_(model, *this) {}
    void ExplicitUpdate(int32_t aspect, int32_t) override
    {
        // End only schedules the dialog's deletion, so the watch, a member of that dialog, still
        // exists when this notification returns.
        if (aspect == Aspect::BookCleared || aspect == Aspect::BookDestroyed)
            dialog_.End();
    }

private:
    ContactDialog& dialog_;
    ScopedAttachment attachment_;
};

// The title key is handed to AbstractControl as well, because OnLanguageChanged translates the
// title again from GetLabelKey. With preselectGroups the groups selected in the model start out
// ticked.
ContactDialog::ContactDialog(wxWindow* parent, const std::string& titleKey, bool preselectGroups)
    : wxDialog(parent, wxID_ANY, ToWx(Translate(titleKey)), wxDefaultPosition, wxSize(600, 400),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "dialog"),
      AbstractControl(titleKey)
{
    AddressBookModel* model = AddressBookModel::GetInstance();
    // The editor has to exist before the pages are built, since BuildGeneralPage fills the group
    // list from its ticks.
    editor_ = std::make_unique<ContactEditor>(*model, preselectGroups, model->GetSelectedGroups());
    watch_ = std::make_unique<BookWatch>(*this, *model);

    notebook_ = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNB_TOP, "notebook");
    notebook_->AddPage(BuildGeneralPage(notebook_), ToWx(Translate(kPageKeys[0])), true);
    notebook_->AddPage(BuildAddressPage(notebook_, false), ToWx(Translate(kPageKeys[1])));
    notebook_->AddPage(BuildAddressPage(notebook_, true), ToWx(Translate(kPageKeys[2])));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    // wxID_OK and wxID_CANCEL let the toolkit map the keyboard to the buttons, for instance Escape
    // to Cancel. What the buttons do is set by the handlers bound below.
    auto* save = Labelled(new wxButton(this, wxID_OK, ToWx(Translate("Save"))), "Save");
    auto* cancel = Labelled(new wxButton(this, wxID_CANCEL, ToWx(Translate("Cancel"))), "Cancel");
    buttons->Add(save, 0, wxALL, 5);
    buttons->Add(cancel, 0, wxALL, 5);
    save->SetDefault();

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(notebook_, 1, wxEXPAND | wxALL, 5);
    top->Add(buttons, 0, wxEXPAND);
    SetSizer(top);

    // The handlers don't call Skip, so wxDialog's own treatment of OK, Cancel and close requests
    // doesn't run. This matters for Save: an empty name must leave the dialog open, which only
    // OnSave can decide.
    save->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSave(); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { End(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { End(); });
    // Text controls send this event only with wxTE_PROCESS_ENTER, and as a command event it
    // travels up to the dialog. Enter in a one-line field therefore saves, provided the field was
    // created with that style.
    Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnSave(); });

    forename_->SetFocus();
    CentreOnParent();
    // Comes last because OnLanguageChanged uses notebook_, groups_ and the registered labels
    // without testing the pointers.
    AttachToLanguage();
}

ContactDialog::~ContactDialog()
{
    // Done in the body, while the members and child windows still exist, so that no language
    // switch reaches a half-destroyed dialog.
    DetachFromLanguage();
}

// Returns the window it was given, so a control can be created, registered and added to a sizer in
// one expression. The list keeps a bare pointer: a registered window must live as long as the
// dialog, or the next language switch would use a dead one.
template <class Window> Window* ContactDialog::Labelled(Window* window, const std::string& key)
{
    labels_.push_back(Keyed{window, key});
    return window;
}

// Translates from the stored keys and never from the shown texts, so repeated switches don't build
// on each other. What the user has typed or ticked but not saved is left alone.
void ContactDialog::OnLanguageChanged()
{
    SetTitle(ToWx(Translate(GetLabelKey())));
    for (size_t page = 0; page < std::size(kPageKeys) && page < notebook_->GetPageCount(); ++page)
        notebook_->SetPageText(page, ToWx(Translate(kPageKeys[page])));
    for (const Keyed& label : labels_)
        label.window->SetLabel(ToWx(Translate(label.key)));
    // These names go through LabelName because their keys are field labels with a colon. The group
    // list is handled separately, as its key is a box title and is used unstripped.
    for (const Keyed& field : accessibleNames_)
        SetAccessibleName(field.window, LabelName(field.key));
    SetAccessibleName(groups_, Translate("Group Membership"));
    // The predefined groups' names are the language's (the first tick is the group after All).
    AddressBookModel* model = AddressBookModel::GetInstance();
    for (unsigned item = 0; item < groups_->GetCount(); ++item)
    {
        const int32_t position = static_cast<int32_t>(item) + 1;
        // Rows at or past the predefined count keep their text, since it does not depend on the
        // language. Row 0 stands for group position 1, hence the added one above.
        if (position < AddressBookModel::kPredefinedGroupCount)
            groups_->SetString(item, ToWx(model->GetGroupName(position)));
    }
    // Translations differ in width, so the sizers have to place the controls anew.
    Layout();
}

// Creates forename_, address_, hostAddress_ and groups_, which the constructor, ShowContact and
// OnSave use without a test, so this page must be built before any of them needs those controls.
wxWindow* ContactDialog::BuildGeneralPage(wxWindow* book)
{
    auto* page = new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* personal = new wxStaticBoxSizer(wxVERTICAL, page, ToWx(Translate("Personal Information")));
    Labelled(personal->GetStaticBox(), "Personal Information");
    // Four columns with a vertical gap of 5 and a horizontal gap of 2. Each AddField fills two
    // cells, label and input, so a row shows two fields; the growable columns 1 and 3, counted
    // from zero, are the inputs.
    auto* grid = new wxFlexGridSizer(4, 5, 2);
    grid->AddGrowableCol(1);
    grid->AddGrowableCol(3);
    forename_ = AddField(
        page, grid, "Forename: ", [](const Contact& c) { return c.GetForename(); },
        [](Contact& c, const std::string& t) { c.SetForename(t); });
    AddField(
        page, grid, "Surname: ", [](const Contact& c) { return c.GetSurname(); },
        [](Contact& c, const std::string& t) { c.SetSurname(t); });
    AddField(
        page, grid, "Nickname: ", [](const Contact& c) { return c.GetNickname(); },
        [](Contact& c, const std::string& t) { c.SetNickname(t); });
    AddField(
        page, grid, "Title: ", [](const Contact& c) { return c.GetPrivateData().GetTitle(); },
        [](Contact& c, const std::string& t) { c.GetPrivateData().SetTitle(t); });
    personal->Add(grid, 0, wxEXPAND | wxALL, 5);
    column->Add(personal, 0, wxEXPAND | wxALL, 10);

    auto* communication =
        new wxStaticBoxSizer(wxHORIZONTAL, page, ToWx(Translate("Communication Information")));
    Labelled(communication->GetStaticBox(), "Communication Information");
    communication->Add(Labelled(new wxStaticText(page, wxID_ANY, ToWx(Translate("Address: "))), "Address: "),
                       0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // This input is made by hand because it shares a horizontal row with the check box instead of
    // lying in a grid. It is not in fields_, so ShowContact and OnSave each treat it explicitly,
    // and its limit and accessible name are set here.
    address_ =
        new wxTextCtrl(page, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    address_->SetMaxLength(kFieldLimit);
    SetAccessibleName(address_, LabelName("Address: "));
    accessibleNames_.push_back(Keyed{address_, "Address: "});
    communication->Add(address_, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    hostAddress_ =
        Labelled(new wxCheckBox(page, wxID_ANY, ToWx(Translate("is a computer"))), "is a computer");
    communication->Add(hostAddress_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    column->Add(communication, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    auto* membership = new wxStaticBoxSizer(wxVERTICAL, page, ToWx(Translate("Group Membership")));
    Labelled(membership->GetStaticBox(), "Group Membership");
    // Created empty and without a sort style: row n must stay tick n, because the ticks are shown
    // and read back by index alone.
    groups_ = new wxCheckListBox(page, 6, wxDefaultPosition, wxSize(-1, 60), 0, nullptr, 0,
                                 wxDefaultValidator, "listBox");
    SetAccessibleName(groups_, Translate("Group Membership"));
    for (const ContactEditor::GroupTick& tick : editor_->GetTicks())
        groups_->Append(ToWx(tick.name));
    // Shows the preselected groups of a new contact. For an existing contact SetContact adds its
    // memberships later.
    for (size_t item = 0; item < editor_->GetTicks().size(); ++item)
        groups_->Check(static_cast<unsigned>(item), editor_->GetTicks()[item].checked);
    membership->Add(groups_, 1, wxEXPAND | wxALL, 5);
    column->Add(membership, 1, wxEXPAND | wxALL, 10);

    page->SetSizer(column);
    return page;
}

// Builds the private or the business page from the same code. The flag picks the box titles, the
// extra company fields and, field by field, the address that is read and written.
wxWindow* ContactDialog::BuildAddressPage(wxWindow* book, bool business)
{
    auto* page = new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    auto* column = new wxBoxSizer(wxVERTICAL);
    const char* placeKey = business ? "Business Address Information" : "Private Address Information";
    auto* place = new wxStaticBoxSizer(wxVERTICAL, page, ToWx(Translate(placeKey)));
    Labelled(place->GetStaticBox(), placeKey);
    auto* grid = new wxFlexGridSizer(4, 5, 2);
    grid->AddGrowableCol(1);
    grid->AddGrowableCol(3);
    if (business)
    {
        AddField(
            page, grid,
            "Company Name: ", [](const Contact& c) { return c.GetBusinessData().GetCompanyName(); },
            [](Contact& c, const std::string& t) { c.GetBusinessData().SetCompanyName(t); });
        AddField(
            page, grid, "Section: ", [](const Contact& c) { return c.GetBusinessData().GetSection(); },
            [](Contact& c, const std::string& t) { c.GetBusinessData().SetSection(t); });
        AddField(
            page, grid, "Position: ", [](const Contact& c) { return c.GetBusinessData().GetPosition(); },
            [](Contact& c, const std::string& t) { c.GetBusinessData().SetPosition(t); });
        // Three fields fill six of the eight cells in two rows. The two spacers take the remaining
        // pair, so that Street starts a new row; the spacers further down do the same after
        // Supplement and Country.
        grid->AddSpacer(8);
        grid->AddSpacer(8);
    }
    // The address's fields, private or business (a captureless lambda per field and part).
#define VORLAN_ADDRESS_FIELD(key, getter, setter)                                                            \
    AddField(                                                                                                \
        page, grid, key,                                                                                     \
        business ? +[](const Contact& c) { return BusinessAddress(c).getter(); }                             \
                 : +[](const Contact& c) { return PrivateAddress(c).getter(); },                             \
        business ? +[](Contact& c, const std::string& t) { BusinessAddress(c).setter(t); }                   \
                 : +[](Contact& c, const std::string& t) { PrivateAddress(c).setter(t); })
    // The unary plus in the macro turns each lambda into a plain function pointer. Without it the
    // two arms of the conditional would have different closure types and would not compile. The
    // flag is evaluated here, once, so the stored pointers need no capture.
    VORLAN_ADDRESS_FIELD("Street: ", GetStreet, SetStreet);
    VORLAN_ADDRESS_FIELD("House Number: ", GetHouseNumber, SetHouseNumber);
    VORLAN_ADDRESS_FIELD("Supplement: ", GetSupplement, SetSupplement);
    grid->AddSpacer(8);
    grid->AddSpacer(8);
    VORLAN_ADDRESS_FIELD("Town: ", GetTown, SetTown);
    VORLAN_ADDRESS_FIELD("Postal Code: ", GetPostalCode, SetPostalCode);
    VORLAN_ADDRESS_FIELD("Country: ", GetCountry, SetCountry);
    grid->AddSpacer(8);
    grid->AddSpacer(8);
    place->Add(grid, 0, wxEXPAND | wxALL, 5);
    column->Add(place, 0, wxEXPAND | wxALL, 10);

    const char* reachKey = business ? "Business Contact Information" : "Private Contact Information";
    auto* reach = new wxStaticBoxSizer(wxVERTICAL, page, ToWx(Translate(reachKey)));
    Labelled(reach->GetStaticBox(), reachKey);
    auto* reachGrid = new wxFlexGridSizer(4, 5, 2);
    reachGrid->AddGrowableCol(1);
    reachGrid->AddGrowableCol(3);
    // The macro adds to whatever the local name grid refers to, so this assignment sends the
    // remaining fields into the contact box. Without it they would land in the address box above.
    grid = reachGrid;
    VORLAN_ADDRESS_FIELD("Telephone Number: ", GetTelephoneNumber, SetTelephoneNumber);
    VORLAN_ADDRESS_FIELD("Fax Number: ", GetFaxNumber, SetFaxNumber);
    VORLAN_ADDRESS_FIELD("E-Mail: ", GetEmail, SetEmail);
#undef VORLAN_ADDRESS_FIELD
    reach->Add(reachGrid, 0, wxEXPAND | wxALL, 5);
    column->Add(reach, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    page->SetSizer(column);
    return page;
}

// Makes a label and its input and registers them for three uses: the label text, the accessible
// name and the transfer between control and contact. The get and set pointers must address the
// same contact field, as a save writes back what was shown.
wxTextCtrl* ContactDialog::AddField(wxWindow* page, wxSizer* grid, const std::string& labelKey,
                                    std::string (*get)(const Contact&),
                                    void (*set)(Contact&, const std::string&))
{
    grid->Add(Labelled(new wxStaticText(page, wxID_ANY, ToWx(Translate(labelKey))), labelKey), 0,
              wxALIGN_CENTER_VERTICAL);
    auto* control =
        new wxTextCtrl(page, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    control->SetMaxLength(kFieldLimit);
    SetAccessibleName(control, LabelName(labelKey));
    accessibleNames_.push_back(Keyed{control, labelKey});
    grid->Add(control, 1, wxEXPAND | wxRIGHT, 10);
    // From here ShowContact and OnSave cover the field by themselves, so a new text field needs
    // just one AddField call.
    fields_.push_back(Field{control, get, set});
    return control;
}

// Switches the dialog to editing the given contact. The editor keeps its own copy, so typing
// changes nothing in the book until Save, and Cancel needs no undo.
void ContactDialog::SetContact(const Contact& contact)
{
    editor_->SetContact(contact);
    ShowContact();
    forename_->SetFocus();
    forename_->SelectAll();
}

void ContactDialog::ShowContact()
{
    const Contact& contact = editor_->GetContact();
    // ChangeValue, unlike SetValue, sends no text event, so filling the fields does not look like
    // typing.
    for (const Field& field : fields_)
        field.control->ChangeValue(ToWx(field.get(contact)));
    address_->ChangeValue(ToWx(contact.GetAddress()));
    hostAddress_->SetValue(contact.IsHostAddress());
    // Ticks are only set here, never cleared.
    for (size_t item = 0; item < editor_->GetTicks().size(); ++item)
    {
        if (editor_->GetTicks()[item].checked)
            groups_->Check(static_cast<unsigned>(item), true);
    }
}

// Moves the controls' contents into the editor's contact and ticks, then lets the editor check and
// store them. It runs for the Save button and for Enter in a field.
void ContactDialog::OnSave()
{
    // The window is deleted some time after End, so a late Enter or click can still arrive and
    // must not save a second time.
    if (ending_)
        return;
    Contact& contact = editor_->GetContact();
    // Each field is written, changed or not. Trimming is left to ContactEditor::Save, so the
    // contact briefly holds the raw input.
    for (const Field& field : fields_)
        field.set(contact, FromWx(field.control->GetValue()));
    contact.SetAddress(FromWx(address_->GetValue()));
    contact.SetHostAddress(hostAddress_->GetValue());
    // Goes both ways: a row the user has unticked clears the tick, and the editor then takes the
    // contact out of that group.
    for (size_t item = 0; item < editor_->GetTicks().size(); ++item)
        editor_->GetTicks()[item].checked = groups_->IsChecked(static_cast<unsigned>(item));

    Config* config = Config::GetInstance();
    // An empty domain tells the editor to leave addresses without "@" as they are, which is the
    // case while SIP is not activated.
    const std::string domain = config->GetSipActivated() > 0 ? config->GetSipAddressDomain() : std::string();
    switch (editor_->Save(domain))
    {
    // The dialog stays open with all its input, so the user can add a name and save again.
    case ContactEditor::SaveResult::NoName:
    {
        MessageBoxW box(this, wxID_ANY, Translate("Empty contact name"),
                        Translate("Contact has no edited name.\n Please edit at least one name."),
                        MessageBoxW::IconInformation, MessageBoxW::ButtonOk);
        box.CentreOnParent();
        box.ShowModal();
        forename_->SetFocus();
        forename_->SelectAll();
        return;
    }
    case ContactEditor::SaveResult::Saved:
    // The book was emptied or destroyed in the meantime. The editor has written nothing, and the
    // dialog closes just as after a save.
    case ContactEditor::SaveResult::Stale:
        End();
        return;
    }
}

// The single way out for Save, Cancel, a close request and the loss of the book. Several of these
// can follow one another, so the calls after the first do nothing.
void ContactDialog::End()
{
    if (ending_)
        return;
    // Set before the calls below, so that an event they trigger cannot start the ending again.
    ending_ = true;
    // A modal loop has to be left before the window goes. The result is wxID_CANCEL after a save
    // too, so it does not tell whether the contact was stored.
    if (IsModal())
        EndModal(wxID_CANCEL);
    Hide();
    // For a top-level window the toolkit defers the deletion, which lets the handler that called
    // End return through a living object.
    Destroy();
}
