// GroupDialog: layout, moving contacts between the lists, and Save.
#include "gui/addressbook/group_dialog.h"

#include <wx/bmpbuttn.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "base/subject/aspects.h"
#include "gui/addressbook/address_book_model.h"
#include "gui/controls/accessibility.h"
#include "gui/controls/choice_controls.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/controls.h"
#include "gui/controls/panels.h"
#include "gui/controls/resources.h"
#include "gui/controls/wx_text.h"
#include "gui/dialogs/message_box_w.h"
#include "languages/service/language.h"

namespace
{

// Lays out a window with a name field and two lists, and turns clicks into calls on a GroupEditor,
// which holds the working copy. Moving rows changes that copy first, and both lists are then
// rebuilt from it and the model. Saving hands the typed name to the editor, and its answer decides
// between a modal refusal and closing. The dialog and its editor observe the address book
// separately: the editor marks itself stale, while the dialog refills its lists or closes. A
// successful save, Cancel, a close request and an emptied book all lead to End.
constexpr int kChoiceId = 203;
constexpr int kAddId = 204;
constexpr int kRemoveId = 205;
constexpr int kCandidatesId = 206;
constexpr int kMembersId = 207;
constexpr int kSaveId = 200;
constexpr int kCancelId = 201;
constexpr int kMaxNameLength = 256;

} // namespace

// The editor is made before the controls and begins as one for a new group; SetGroup, called
// afterwards, turns the dialog into an edit of an existing one.
GroupDialog::GroupDialog(wxWindow* parent, const std::string& titleKey)
    : Dialog(parent, wxID_ANY, titleKey, wxDefaultPosition, wxDefaultSize,
             wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "dialog"),
      model_(*AddressBookModel::GetInstance()), editor_(model_)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    auto* content = factory->CreateColoredPanel(this, wxID_ANY, "", wxTAB_TRAVERSAL, *wxWHITE);

    auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
    nameRow->Add(factory->CreateLabel(content, wxID_ANY, "Group name: ", 0, -1), 0,
                 wxALIGN_CENTER_VERTICAL | wxALL, 5);
    name_ = new wxTextCtrl(content, wxID_ANY);
    name_->SetMaxLength(kMaxNameLength);
    SetAccessibleName(name_, "Group name");
    nameRow->Add(name_, 1, wxALL, 5);

    auto* left = new wxBoxSizer(wxVERTICAL);
    choice_ = factory->CreateGroupChoice(content, kChoiceId, "Group: ");
    SetAccessibleName(choice_, Translate("Group: "));
    left->Add(choice_, 0, wxEXPAND | wxBOTTOM, 5);
    candidates_ =
        new wxListCtrl(content, kCandidatesId, wxDefaultPosition, wxSize(120, 120),
                       wxLC_REPORT | wxLC_NO_HEADER | wxBORDER_SIMPLE, wxDefaultValidator, "groupCandidates");
    candidates_->AppendColumn(ToWx(Translate("Contacts")));
    candidates_->SetMinSize(wxSize(160, 150));
    left->Add(candidates_, 1, wxEXPAND);

    auto* middle = new wxBoxSizer(wxVERTICAL);
    auto* add = new wxBitmapButton(content, kAddId, GetResourceBitmap("shift_right_16_icon"));
    auto* remove = new wxBitmapButton(content, kRemoveId, GetResourceBitmap("shift_left_16_icon"));
    for (wxBitmapButton* button : {add, remove})
        button->SetBackgroundColour(*wxWHITE);
    middle->AddStretchSpacer();
    middle->Add(add, 0, wxALL, 5);
    middle->Add(remove, 0, wxALL, 5);
    middle->AddStretchSpacer();

    members_ =
        new wxListCtrl(content, kMembersId, wxDefaultPosition, wxSize(100, 80),
                       wxLC_REPORT | wxLC_NO_HEADER | wxBORDER_SIMPLE, wxDefaultValidator, "groupMembers");
    members_->AppendColumn(ToWx(Translate("Selected")));

    members_->SetMinSize(wxSize(160, 150));
    auto* lists = new wxBoxSizer(wxHORIZONTAL);
    lists->Add(left, 1, wxEXPAND);
    lists->Add(middle, 0, wxEXPAND);
    lists->Add(members_, 1, wxEXPAND);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(nameRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 15);
    sizer->Add(lists, 1, wxEXPAND | wxALL, 15);
    content->SetSizer(sizer);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    Button* save = factory->CreateButton(this, kSaveId, "Save", 0);
    Button* cancel = factory->CreateButton(this, kCancelId, "Cancel", 0);
    save->SetDefault();
    buttons->Add(save, 0, wxALL, 5);
    buttons->Add(cancel, 0, wxALL, 5);
    InitLayoutWithButtons(content, buttons, GetLabelKey());
    SetMinSize(GetSize());
    // Runs while choicePositions_ is still empty, so its own FillChoice step is skipped and the
    // explicit call below does the first filling.
    UpdateTexts();

    SetIcon(GetResourceIcon("group_logo"));
    FillChoice();
    FillLists();
    name_->SetFocus();
    CentreOnParent();

    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { MoveSelected(candidates_, true); });
    remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { MoveSelected(members_, false); });
    candidates_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { MoveSelected(candidates_, true); });
    members_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { MoveSelected(members_, false); });
    choice_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { ShowGroupContacts(); });
    // A refusal asks modally: it runs once the caller has returned.
    save->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CallAfter([this] { OnSave(); }); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { End(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { End(); });
    // Attached last, because a notification can call FillLists, which needs the lists and the
    // choice to exist.
    bookAttachment_.Attach(model_, *this);
}

GroupDialog::~GroupDialog()
{
    bookAttachment_.Reset();
}

void GroupDialog::UpdateTexts()
{
    // The title says "Edit group" whether the dialog adds or edits.
    SetTitle(ToWx(Translate("Edit group")));
    SetAccessibleName(candidates_, Translate("Contacts"));
    SetAccessibleName(members_, Translate("Selected"));
    SetAccessibleName(FindWindow(kAddId), Translate("Add"));
    SetAccessibleName(FindWindow(kRemoveId), Translate("Remove"));
    // Only a predefined group's name is read again from the model; a name the user is typing is
    // left alone. ChangeValue sets the text without sending a text event.
    if (!editor_.IsNew() && editor_.IsPredefined())
        name_->ChangeValue(ToWx(model_.GetGroupName(editor_.EditedPosition())));
    if (choice_ != nullptr && !choicePositions_.empty())
        FillChoice();
}

void GroupDialog::SetGroup(int32_t position)
{
    editor_.SetGroup(position);
    // A position without a group leaves a fresh editor new, and the dialog goes on as one for a
    // new group.
    if (editor_.IsNew())
        return;
    name_->SetEditable(!editor_.IsPredefined());
    name_->ChangeValue(ToWx(model_.GetGroupName(position)));
    FillChoice();
    FillLists();
}

void GroupDialog::FillChoice()
{
    const int selection = choice_->GetSelection();
    choicePositions_ = editor_.ChoicePositions();
    // The first three items belong to the predefined groups and stay; those after them are
    // rebuilt. Item numbers must match the indexes of choicePositions_: with six groups and
    // position 4 being edited it holds 0, 1, 2, 3, 5, so item 4 means group 5.
    while (choice_->GetCount() > 3)
        choice_->Delete(choice_->GetCount() - 1);
    for (int32_t position : choicePositions_)
    {
        if (position >= AddressBookModel::kPredefinedGroupCount)
            choice_->Append(ToWx(model_.GetGroupName(position)));
    }
    // Keeps the item number, not the group behind it; no selection, or a number past the new end,
    // falls back to item 0.
    choice_->SetSelection(selection > 0 && selection < static_cast<int>(choice_->GetCount()) ? selection : 0);
}

void GroupDialog::AppendRow(wxListCtrl* list, const std::string& text, int32_t id)
{
    const long row = list->InsertItem(list->GetItemCount(), ToWx(text));
    // The row carries the contact id, since a displayed name need not be unique; MoveSelected
    // reads it back.
    list->SetItemData(row, id);
    list->SetColumnWidth(0, wxLIST_AUTOSIZE);
}

void GroupDialog::FillLists()
{
    members_->DeleteAllItems();
    for (int32_t id : editor_.Members())
        AppendRow(members_, model_.GetContactById(id)->GetFullName(), id);
    // Candidates leave out the working copy's members, so a change of members means refilling this
    // list as well.
    ShowGroupContacts();
}

void GroupDialog::ShowGroupContacts()
{
    candidates_->DeleteAllItems();
    const int selection = choice_->GetSelection();
    // Covers both no selection (-1) and a number without an entry in choicePositions_; the list
    // then stays empty.
    if (selection < 0 || static_cast<size_t>(selection) >= choicePositions_.size())
        return;
    for (int32_t id : editor_.Candidates(choicePositions_[static_cast<size_t>(selection)]))
        AppendRow(candidates_, model_.GetContactById(id)->GetFullName(), id);
}

void GroupDialog::MoveSelected(wxListCtrl* from, bool toMembers)
{
    std::vector<int32_t> ids;
    // Collects the ids before anything changes, as FillLists deletes the rows. The walk goes from
    // the bottom up: with rows 1 and 3 selected, the id of row 3 comes first.
    for (long row = from->GetItemCount() - 1; row >= 0; --row)
    {
        if (from->GetItemState(row, wxLIST_STATE_SELECTED) != 0)
            ids.push_back(static_cast<int32_t>(from->GetItemData(row)));
    }
    if (ids.empty())
        return;
    if (toMembers)
    {
        editor_.AddMembers(ids);
    }
    else
    {
        editor_.RemoveMembers(ids);
    }
    // A member that is not in the chosen group leaves the members without showing among the
    // candidates.
    FillLists();
}

void GroupDialog::Refuse(const std::string& captionKey, const std::string& textKey, int icon)
{
    MessageBoxW box(this, wxID_ANY, Translate(captionKey), Translate(textKey), icon, MessageBoxW::ButtonOk);
    box.CentreOnParent();
    box.ShowModal();
    // The refused name is selected, so typing replaces it at once.
    name_->SetFocus();
    name_->SelectAll();
}

void GroupDialog::OnSave()
{
    switch (editor_.Save(FromWx(name_->GetValue())))
    {
    case GroupEditor::SaveResult::EmptyName:
        Refuse("Empty group name", "Group name field must not be empty!", MessageBoxW::IconError);
        return;
    case GroupEditor::SaveResult::DoubleName:
        Refuse("Double group name", "Group name already exists.\nPlease choose another name for this group!",
               MessageBoxW::IconWarning);
        return;
    // Saved, Gone and Stale all close the dialog; for the last two nothing was stored and no
    // message is shown.
    default:
        End();
        return;
    }
}

void GroupDialog::End()
{
    // Destroy deletes a top-level window later, so another close event can still arrive; the flag
    // lets the steps below run once.
    if (ending_)
        return;
    ending_ = true;
    // Detached before the delayed deletion, so that book notifications no longer reach a dialog
    // that is going away.
    bookAttachment_.Reset();
    Hide();
    Destroy();
}

void GroupDialog::ExplicitUpdate(int32_t aspect, int32_t)
{
    switch (aspect)
    {
    case Aspect::BookCleared:
    case Aspect::BookDestroyed:
        // A reload (a profile switch, another book) ends the dialog without storing.
        End();
        break;
    case Aspect::BookContactRemoved:
    case Aspect::BookContactAdded:
    case Aspect::BookContactChangedId:
        // The working copy stays as it is; the rows and their names are read again from the book.
        FillLists();
        break;
    default:
        break;
    }
}
