// ListManagerDialog: the base of the windows that manage a list of the configuration's items
// (the address books, the profiles): a list of named rows beside a column of buttons, a Close
// button below; kept for the run, closing hides it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "gui/dialogs/dialog.h"

class wxListCtrl;
class wxPanel;
class wxSizer;
class wxTopLevelWindow;

// Appends a row with the text, the item id as its data and, when bold, a bold font; returns
// the row.
long AppendIdRow(wxListCtrl& list, const std::string& text, int32_t id, bool bold);

// Closing the window (the title bar, the window manager) runs hide in its place while the
// close can be vetoed; a close that cannot be vetoed destroys the window.
void HideOnClose(wxTopLevelWindow& window, std::function<void()> hide);

class ListManagerDialog : public Dialog
{
public:
    // Shows it when hidden, else restores it when iconized; raises it.
    void Present();

protected:
    struct Setup
    {
        std::string titleKey;  // the title and the caption
        wxWindowID listId = 0; // the list's window id
        long listStyle = 0;    // the list's styles beyond a single-selection report list
        std::string listName;  // the list's window name
        std::string listKey;   // the list's column title and accessible name
        int removeId = -1;     // the button the Delete key in the list presses
        int closeId = -1;      // the Close button
    };

    explicit ListManagerDialog(const Setup& setup);

    // Gives content() the sizer, adds the Close button row and the caption, sizes the window
    // (at least 500 by 300; with fitToControls as large as its controls need besides), sets the
    // icons, centres it and binds the buttons, the list's selection and the Delete key. Called
    // once at the end of the derived constructor.
    void FinishLayout(wxSizer* sizer, bool fitToControls);

    // A button pressed (after the caller of the click has returned), the Close button apart.
    virtual void OnButton(int id) = 0;
    // Enables the buttons for the selection; called on every selection change.
    virtual void UpdateButtons() = 0;
    // A row double-clicked or its Enter pressed.
    virtual void OnRowActivated(long row) = 0;
    // Hides the window and what belongs to it (Close button, closing the window).
    virtual void HideWindows() { Hide(); }

    wxPanel* content() const { return content_; }
    wxListCtrl& list() const { return *list_; }

    long SelectedRow() const;
    // The item id of the row; -1 for no row.
    int32_t IdAt(long row) const;
    // The row of the item id; -1 when not listed.
    long RowOf(int32_t id) const;
    // Selects the row (with focus when asked); a row outside the list is passed over.
    void SelectRow(long row, bool focus);
    // The column as wide as the longest name in bold and as the list less margin.
    void FitColumn(int margin);

private:
    Setup setup_;
    wxPanel* content_ = nullptr;
    wxListCtrl* list_ = nullptr;
};
