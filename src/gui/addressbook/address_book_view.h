// AddressBookView: the address book window: groups on the left, the contacts of the chosen group
// on the right, with the commands to add, edit, delete and invite contacts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <wx/frame.h>

#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"

class wxListCtrl;
class wxListEvent;
class wxTextCtrl;
class AddressBookModel;
class CommandRegistry;

// Made once for the run and kept: closing hides it. It holds no contacts of its own; it shows
// the model and redraws from the model's notifications.
class AddressBookView : public wxFrame, public Observer
{
public:
    enum Command
    {
        CloseCommand = 220,
        AddContactCommand = 221,
        EditContactCommand = 222,
        InviteCommand = 223,
        DeleteContactCommand = 224,
    };

    // The window of the run; made on first use.
    static AddressBookView* GetInstance();
    static AddressBookView* GetExisting();
    // Shows it when hidden, else restores and raises it.
    static void ShowWindow();

    void ExplicitUpdate(int32_t aspect, int32_t value) override;
    void UpdateText(int32_t aspect, std::string text) override;

private:
    AddressBookView();
    ~AddressBookView() override;

    void FillLists();
    void FillContacts();
    void SortContacts(int32_t column, bool descending);
    void CollectSelectedGroups();
    void CollectSelectedContacts();
    void OnGroupSelected(wxListEvent& event);
    void OnColumnClick(wxListEvent& event);
    void OnCommand(int id);
    void NewContact();
    void EditSelectedContacts();
    void DeleteSelectedContacts();
    void InviteSelectedContacts();

    AddressBookModel& model;
    ScopedAttachment attachment;
    wxListCtrl* groupsList = nullptr;
    wxListCtrl* contactsList = nullptr;
    wxTextCtrl* search = nullptr;
    int32_t currentGroup = 0;
    std::vector<int32_t> selectedGroups;
    std::vector<int32_t> selectedContacts;
    bool filling = false;
};

// The address book's command of the main window (menu entry and tool).
void RegisterAddressBookCommands(CommandRegistry& registry);
