// BuddyListPanel: the main window's Contacts tab: a group's contacts with their state.
#pragma once

#include <cstdint>
#include <string>

#include <wx/panel.h>

#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"

class wxListEvent;
class wxMenu;
class GroupChoice;
class VirtualRowsList;
class AddressBookModel;

// A group choice (stored in "gui/general/addressbook/buddy_list_group") above the group's
// contacts by display name, each with its state in the running conference (invited, member).
// A double click or Enter invites the contact; the context menu invites, edits and picks the
// name display ("gui/general/mainwindow/buddy_list_format"). It follows the address book, the
// conference and the waiting list by itself, and registers in the model while it lives.
class BuddyListPanel : public wxPanel, public Observer
{
public:
    explicit BuddyListPanel(wxWindow* parent);
    ~BuddyListPanel() override;

    void UpdateGroups();
    void UpdateContacts();
    void SelectGroup(int32_t position);

    void ExplicitUpdate(int32_t aspect, int32_t value) override;
    void UpdateText(int32_t aspect, std::string text) override;

private:
    struct LanguageWatch : Observer
    {
        explicit LanguageWatch(BuddyListPanel* panel) : panel(panel) {}
        void Update() override
        {
            panel->UpdateGroups();
            panel->UpdateContacts();
        }
        BuddyListPanel* panel;
    };

    void OnGroupChosen();
    void InviteSelected();
    void ShowContextMenu();
    void OnMenu(int id);
    int32_t SelectedId() const;
    // Rebuilds the list (and, with groups, the group choice) once the present turn of events
    // is done.
    void ScheduleRefresh(bool groups);

    AddressBookModel& model_;
    GroupChoice* groups_ = nullptr;
    VirtualRowsList* list_ = nullptr;
    LanguageWatch languageWatch_{this};
    bool refreshPending_ = false;
    bool refreshGroups_ = false;
    bool groupFromProfile_ = false;
    ScopedAttachment bookAttachment_;
    ScopedAttachment conferenceAttachment_;
    ScopedAttachment waitingAttachment_;
    ScopedAttachment configAttachment_;
    ScopedAttachment languageAttachment_;
};
