// ListManagerDialog: the shared layout, the shared list handling and the hide-on-close.
#include "gui/dialogs/list_manager_dialog.h"

#include <algorithm>

#include <wx/listctrl.h>
#include <wx/sizer.h>

#include "gui/controls/accessibility.h"
#include "gui/controls/choice_controls.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/panels.h"
#include "gui/controls/resources.h"
#include "gui/controls/wx_text.h"
#include "languages/service/language.h"

namespace
{
// The smallest size of the window.
constexpr int kMinWidth = 500;
constexpr int kMinHeight = 300;
} // namespace

// The id goes into the row's item data, which IdAt reads back and RowOf searches by, so a row is
// tied to its item without comparing texts.
long AppendIdRow(wxListCtrl& list, const std::string& text, int32_t id, bool bold)
{
    // Inserting at the current count appends; the index InsertItem returns, not the count, is used
    // from here on.
    const long row = list.InsertItem(list.GetItemCount(), ToWx(text));
    list.SetItemData(row, id);
    if (bold)
    {
        // Only this copy of the list's font turns bold, so the other rows keep their weight.
        wxFont font = list.GetFont();
        font.SetWeight(wxFONTWEIGHT_BOLD);
        list.SetItemFont(row, font);
    }
    return row;
}

// The handler keeps a reference to the window. That holds because the binding belongs to the
// window itself and goes away with it.
void HideOnClose(wxTopLevelWindow& window, std::function<void()> hide)
{
    window.Bind(wxEVT_CLOSE_WINDOW,
                [&window, hide = std::move(hide)](wxCloseEvent& event)
                {
                    // A close that cannot be vetoed expects the window to go, so hiding is no
                    // answer to it. Destroy deletes a top-level window later, from the event loop,
                    // so returning from this handler is still fine.
                    if (!event.CanVeto())
                    {
                        window.Destroy();
                        return;
                    }
                    // The veto tells whoever asked for the close that the window stays. As the
                    // event is not skipped, the toolkit's own close handling does not run after
                    // hide.
                    event.Veto();
                    hide();
                });
}

ListManagerDialog::ListManagerDialog(const Setup& setup)
    : Dialog(nullptr, wxID_ANY, setup.titleKey, wxDefaultPosition, wxDefaultSize,
             wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "dialog"),
      setup_(setup)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    content_ = factory->CreateColoredPanel(this, wxID_ANY, "", wxTAB_TRAVERSAL, *wxWHITE);
    // The list is a child of content_, not of the dialog, so the sizer passed to FinishLayout has
    // to place it within that panel.
    list_ = new wxListCtrl(content_, setup_.listId, wxDefaultPosition, wxDefaultSize,
                           wxLC_REPORT | wxLC_SINGLE_SEL | setup_.listStyle | wxBORDER_SUNKEN,
                           wxDefaultValidator, ToWx(setup_.listName));
    list_->AppendColumn(ToWx(Translate(setup_.listKey)));
    SetAccessibleName(list_, Translate(setup_.listKey));
}

void ListManagerDialog::FinishLayout(wxSizer* sizer, bool fitToControls)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    content_->SetSizer(sizer);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    // The Close button is a child of the dialog, outside the content panel. Its click still
    // reaches the button handler bound below, because command events travel up from child to
    // parent.
    buttons->Add(factory->CreateButton(this, setup_.closeId, "Close", 0), 0, wxALL, 5);
    InitLayoutWithButtons(content_, buttons, setup_.titleKey);
    if (fitToControls)
    {
        // The toolkit's buttons may be taller than the smallest size allows for, and the last
        // ones would be cut off.
        const wxSize fitted = GetBestSize();
        // Width and height are compared separately: a best size of 620 by 280 gives a smallest
        // size of 620 by 300.
        SetMinSize(wxSize(std::max(kMinWidth, fitted.GetWidth()), std::max(kMinHeight, fitted.GetHeight())));
    }
    else
    {
        SetMinSize(wxSize(kMinWidth, kMinHeight));
    }
    // The window opens at its smallest size, so the user can only enlarge it.
    SetSize(GetMinSize());
    wxIconBundle icons;
    icons.AddIcon(GetResourceIcon("options_16_logo"));
    icons.AddIcon(GetResourceIcon("options_logo"));
    SetIcons(icons);
    CentreOnScreen();

    // The buttons that ask run once the caller (a click, an accessibility action) has returned.
    Bind(wxEVT_BUTTON,
         [this](wxCommandEvent& event)
         {
             // The id is copied into the deferred call because the event no longer exists when
             // that call runs.
             CallAfter(
                 [this, id = event.GetId()]
                 {
                     if (id == setup_.closeId)
                     {
                         HideWindows();
                     }
                     else
                     {
                         OnButton(id);
                     }
                 });
         });
    HideOnClose(*this, [this] { HideWindows(); });
    list_->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { UpdateButtons(); });
    list_->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { UpdateButtons(); });
    list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& event) { OnRowActivated(event.GetIndex()); });
    // The Delete key takes the same deferred path as a click but calls OnButton directly, so the
    // remove button's enabled state is not consulted here.
    BindDeleteKey(list_, [this] { CallAfter([this] { OnButton(setup_.removeId); }); });
}

void ListManagerDialog::Present()
{
    if (!IsShown())
    {
        Show();
    }
    else if (IsIconized())
    {
        Iconize(false);
    }
    // Raising comes last and in all cases, so a window that was already open but covered comes to
    // the front.
    Raise();
}

long ListManagerDialog::SelectedRow() const
{
    // Starting from -1 makes the search include row 0. Without a selection the result is -1, which
    // IdAt and SelectRow both accept.
    return list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

int32_t ListManagerDialog::IdAt(long row) const
{
    // Passing -1 through lets IdAt(SelectedRow()) be written without a check; the caller tests the
    // id alone.
    return row < 0 ? -1 : static_cast<int32_t>(list_->GetItemData(row));
}

long ListManagerDialog::RowOf(int32_t id) const
{
    // The cast picks the FindItem overload that compares item data, the value AppendIdRow stored.
    return list_->FindItem(-1, static_cast<wxUIntPtr>(id));
}

void ListManagerDialog::SelectRow(long row, bool focus)
{
    // This also takes the -1 of RowOf, so selecting an item that has left the list changes
    // nothing.
    if (row < 0 || row >= list_->GetItemCount())
        return;
    const long state = focus ? wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED : wxLIST_STATE_SELECTED;
    // The same bits serve as value and mask, so they are switched on and the row's other states
    // stay as they are.
    list_->SetItemState(row, state, state);
}

void ListManagerDialog::FitColumn(int margin)
{
    // The column is first shrunk to its contents so that the width read next is that of the texts,
    // not of an earlier fit. With texts 180 wide, a client width of 460 and a margin of 10, the
    // column becomes max(204, 450) = 450. Texts 500 wide give 524, and the list scrolls sideways.
    // The fit has to be repeated after rows change.
    list_->SetColumnWidth(0, wxLIST_AUTOSIZE);
    list_->SetColumnWidth(
        0, std::max(list_->GetColumnWidth(0) + 24, list_->GetClientSize().GetWidth() - margin));
}
