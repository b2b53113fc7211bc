// AddressBookView: the address book window: groups on the left, the contacts of the chosen group
// on the right, with the commands to add, edit, delete and invite contacts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>

#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"
#include "gui/controls/tool_bars.h"

class wxListCtrl;
class wxMenu;
class wxListEvent;
class wxTextCtrl;
class AddressBookModel;
class CommandRegistry;
class VirtualRowsList;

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
        AddGroupCommand = 225,
        EditGroupCommand = 226,
        DeleteGroupCommand = 227,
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
    // The sorted column's header shows the arrow of its direction, the others none.
    void ShowSortArrow(int32_t column, bool descending);
    void CollectSelectedGroups();
    void CollectSelectedContacts();
    void OnGroupSelected(wxListEvent& event);
    void OnColumnClick(wxListEvent& event);
    void OnCommand(int id);
    void NewContact();
    void EditSelectedContacts();
    void DeleteSelectedContacts();
    void InviteSelectedContacts();
    void CreateMenus();
    void MakeToolBar();
    void EditSelectedGroups();
    void DeleteSelectedGroups();
    void SelectGroupRow(long row);
    void ShowContextMenu(const wxPoint& position);
    void OnLanguageChanged();

    struct LanguageWatch : Observer
    {
        explicit LanguageWatch(AddressBookView* view) : view(view) {}
        void Update() override { view->OnLanguageChanged(); }
        AddressBookView* view;
    };

    AddressBookModel& model_;
    ScopedAttachment attachment_;
    wxListCtrl* groupsList_ = nullptr;
    VirtualRowsList* contactsList_ = nullptr;
    wxTextCtrl* search_ = nullptr;
    int32_t currentGroup_ = 0;
    std::vector<int32_t> selectedGroups_;
    std::vector<int32_t> selectedContacts_;
    bool filling_ = false;
    std::unique_ptr<wxMenu> contextMenu_;
    LanguageWatch languageWatch_{this};
    ScopedAttachment languageAttachment_;
    // A profile of another toolbar icon size or style: the tool bar is built again.
    ToolBarSettingsWatch toolBarWatch_{[this]
                                       {
                                           MakeToolBar();
                                           Layout();
                                       }};
};

// The address book's command of the main window (menu entry and tool).
void RegisterAddressBookCommands(CommandRegistry& registry);
