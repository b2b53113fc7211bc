// ContactDialog: creates or edits one contact of the active address book on three pages.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "gui/addressbook/contact_list.h"
#include "gui/controls/controls.h"

class wxCheckBox;
class wxCheckListBox;
class wxNotebook;
class wxTextCtrl;
class AddressBookModel;

// Not modal: it stores the contact and saves the book by itself on Save, ends itself on Save,
// Cancel or a close request, and is destroyed by the toolkit afterwards. It also ends when the
// book is emptied (a reload, whatever its reason), so that nothing is written into another book.
// Its texts follow a language switch while it is open.
class ContactDialog : public wxDialog, public AbstractControl
{
public:
    ContactDialog(wxWindow* parent, const std::string& titleKey, bool preselectGroups);
    ~ContactDialog() override;

    void SetContact(const Contact& contact);
    void OnLanguageChanged() override;

private:
    // One text field of the pages and the contact field it edits.
    struct Field
    {
        wxTextCtrl* control = nullptr;
        std::string (*get)(const Contact&) = nullptr;
        void (*set)(Contact&, const std::string&) = nullptr;
    };
    class BookWatch;
    // A window whose label or accessible name is a translated language key.
    struct Keyed
    {
        wxWindow* window = nullptr;
        std::string key;
    };

    // The window shows the key's translation from now on, also after a language switch.
    template <class Window> Window* Labelled(Window* window, const std::string& key);

    wxWindow* BuildGeneralPage(wxWindow* book);
    wxWindow* BuildAddressPage(wxWindow* book, bool business);
    wxTextCtrl* AddField(wxWindow* page, class wxSizer* grid, const std::string& labelKey,
                         std::string (*get)(const Contact&), void (*set)(Contact&, const std::string&));
    void ShowContact();
    void OnSave();
    void End();

    std::unique_ptr<ContactEditor> editor_;
    std::unique_ptr<BookWatch> watch_;
    std::vector<Field> fields_;
    std::vector<Keyed> labels_;
    std::vector<Keyed> accessibleNames_;
    wxNotebook* notebook_ = nullptr;
    wxTextCtrl* forename_ = nullptr;
    wxTextCtrl* address_ = nullptr;
    wxCheckBox* hostAddress_ = nullptr;
    wxCheckListBox* groups_ = nullptr;
    bool ending_ = false;
};
