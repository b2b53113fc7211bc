// ContactDialog: creates or edits one contact of the active address book on three pages.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "gui/addressbook/contact_list.h"

class wxCheckBox;
class wxCheckListBox;
class wxTextCtrl;
class AddressBookModel;

// Not modal: it stores the contact and saves the book by itself on Save, ends itself on Save,
// Cancel or a close request, and is destroyed by the toolkit afterwards. It also ends when the
// book is emptied (a reload, whatever its reason), so that nothing is written into another book.
class ContactDialog : public wxDialog
{
public:
    ContactDialog(wxWindow* parent, const std::string& titleKey, bool preselectGroups);
    ~ContactDialog() override;

    void SetContact(const Contact& contact);

private:
    // One text field of the pages and the contact field it edits.
    struct Field
    {
        wxTextCtrl* control = nullptr;
        std::string (*get)(const Contact&) = nullptr;
        void (*set)(Contact&, const std::string&) = nullptr;
    };
    class BookWatch;

    wxWindow* BuildGeneralPage(wxWindow* book);
    wxWindow* BuildAddressPage(wxWindow* book, bool business);
    wxTextCtrl* AddField(wxWindow* page, class wxSizer* grid, const std::string& labelKey,
                         std::string (*get)(const Contact&), void (*set)(Contact&, const std::string&));
    void ShowContact();
    void OnSave();
    void End();

    std::unique_ptr<ContactEditor> editor;
    std::unique_ptr<BookWatch> watch;
    std::vector<Field> fields;
    wxTextCtrl* forename = nullptr;
    wxTextCtrl* address = nullptr;
    wxCheckBox* hostAddress = nullptr;
    wxCheckListBox* groups = nullptr;
    bool ending = false;
};
