// QuickDialPanel: the main window's Quick Dial tab: an address to invite and the recently called.
#pragma once

#include <cstdint>
#include <string>

#include <wx/panel.h>

#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"

class wxListBox;
class wxTextCtrl;
class Button;
class AddressBookModel;

// The address field (host[:port] or a SIP address), the conference title ("Meeting" at first)
// and Invite; below, "Recently Called: " lists the quick-dial entries (newest first), each
// invited again by a double click or Enter; its context menu empties the list. A typed address
// that no contact has becomes a contact of the book. It registers in the model while it lives
// and refills its list when the model's quick-dial list changes.
class QuickDialPanel : public wxPanel, public Observer
{
public:
    explicit QuickDialPanel(wxWindow* parent);
    ~QuickDialPanel() override;

    void UpdateQuickDialList();

    void ExplicitUpdate(int32_t aspect, int32_t value) override;
    void UpdateText(int32_t aspect, std::string text) override;

private:
    struct LanguageWatch : Observer
    {
        explicit LanguageWatch(QuickDialPanel* panel) : panel(panel) {}
        void Update() override { panel->OnLanguageChanged(); }
        QuickDialPanel* panel;
    };

    void OnLanguageChanged();
    void InviteTyped();
    void InviteEntry(int position);
    // The checks before an invitation: a conference title and room in the group.
    bool MayInvite();
    void ShowContextMenu();
    void ShowMessage(const std::string& captionKey, const std::string& textKey, int icon);

    AddressBookModel& model_;
    wxTextCtrl* address_ = nullptr;
    wxTextCtrl* title_ = nullptr;
    Button* invite_ = nullptr;
    wxListBox* recent_ = nullptr;
    LanguageWatch languageWatch_{this};
    ScopedAttachment bookAttachment_;
    ScopedAttachment languageAttachment_;
};
