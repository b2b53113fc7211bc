// VirtualRowsList: a report list that draws its rows on demand from a table it holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <wx/listctrl.h>

// The rows of a contact list (each a contact id and its column texts) shown by a virtual list
// control: only the rows on screen are ever made into items, so a book of many thousand
// contacts costs no more at start than a small one, for the toolkit and the accessibility
// bridge alike. Selection, focus and keyboard moves are the toolkit's; a refill clears them.
class VirtualRowsList : public wxListCtrl
{
public:
    struct Row
    {
        int32_t id = -1;
        std::vector<wxString> cells;
    };

    // style is added to wxLC_REPORT | wxLC_VIRTUAL. With fitLastColumn the last column takes the
    // rest of the client width whenever the list is resized.
    VirtualRowsList(wxWindow* parent, wxWindowID id, const wxSize& size, long style, const std::string& name,
                    bool fitLastColumn);

    // Shows rows in place of the present ones; selection and focus are cleared.
    void SetRows(std::vector<Row> rows);
    // Removes the row at index (the rows after it move up).
    void RemoveRow(long index);
    // The row of a contact id, or -1.
    long FindId(int32_t id) const;
    // The contact id of a row, or -1.
    int32_t IdAt(long index) const;
    // The ids of the selected rows, in row order.
    std::vector<int32_t> SelectedIds() const;
    // Puts the rows in the order of their old positions (order[i]: the old position of row i);
    // the selected rows stay selected.
    void ReorderRows(const std::vector<size_t>& order);
    const std::vector<Row>& Rows() const { return rows_; }
    // Selects the rows of these ids (others keep their state).
    void SelectIds(const std::vector<int32_t>& ids);

protected:
    wxString OnGetItemText(long item, long column) const override;
    int OnGetItemImage(long item) const override;
    int OnGetItemColumnImage(long item, long column) const override;

private:
    void FitLastColumn();
    void Redraw();

    std::vector<Row> rows_;
};
