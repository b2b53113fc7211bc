// VirtualRowsList: the rows table and the texts the toolkit asks for as it draws.
#include "gui/addressbook/virtual_rows_list.h"

#include <algorithm>
#include <utility>

// Answers the control's requests for cell texts from rows_, while the control itself keeps only a
// row count and the selection by index. SetRows, RemoveRow and ReorderRows therefore change the
// table and the control's state together and then repaint. A reorder carries the selection over as
// contact ids, because indices no longer fit afterwards. With fitLastColumn, each resize also sets
// the width of the last column.
VirtualRowsList::VirtualRowsList(wxWindow* parent, wxWindowID id, const wxSize& size, long style,
                                 const std::string& name, bool fitLastColumn)
    : wxListCtrl(parent, id, wxDefaultPosition, size, style | wxLC_REPORT | wxLC_VIRTUAL, wxDefaultValidator,
                 wxString::FromUTF8(name))
{
    if (!fitLastColumn)
        return;
    Bind(wxEVT_SIZE,
         [this](wxSizeEvent& event)
         {
             FitLastColumn();
             // Lets the control's own size handling run as well.
             event.Skip();
         });
}

void VirtualRowsList::SetRows(std::vector<Row> rows)
{
    // Clears the selection and the focus with the old count, then shows the new rows.
    DeleteAllItems();
    rows_ = std::move(rows);
    SetItemCount(static_cast<long>(rows_.size()));
    Redraw();
}

void VirtualRowsList::RemoveRow(long index)
{
    if (index < 0 || index >= static_cast<long>(rows_.size()))
        return;
    // The table shrinks before the control's count does; the range check in OnGetItemText covers a
    // request for the old last row in between.
    rows_.erase(rows_.begin() + index);
    // The toolkit moves the selection of the rows below up by one and lowers its count.
    DeleteItem(index);
    Redraw();
}

void VirtualRowsList::ReorderRows(const std::vector<size_t>& order)
{
    // Each old position must occur once, since rows are moved out of the table. Rows A, B, C with
    // the order {2, 0, 1} become C, A, B.
    if (order.size() != rows_.size())
        return;
    // Read before the move, while the selected indices still match the table.
    const std::vector<int32_t> selected = SelectedIds();
    std::vector<Row> reordered;
    reordered.reserve(rows_.size());
    for (size_t position : order)
        reordered.push_back(std::move(rows_[position]));
    rows_ = std::move(reordered);
    // Row -1: the state of every row.
    SetItemState(-1, 0, wxLIST_STATE_SELECTED);
    SelectIds(selected);
    Redraw();
}

long VirtualRowsList::FindId(int32_t id) const
{
    // A linear search; with duplicate ids the first row wins.
    for (size_t index = 0; index < rows_.size(); ++index)
    {
        if (rows_[index].id == id)
            return static_cast<long>(index);
    }
    return -1;
}

int32_t VirtualRowsList::IdAt(long index) const
{
    if (index < 0 || index >= static_cast<long>(rows_.size()))
        return -1;
    return rows_[static_cast<size_t>(index)].id;
}

std::vector<int32_t> VirtualRowsList::SelectedIds() const
{
    std::vector<int32_t> ids;
    for (long row = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    {
        const int32_t id = IdAt(row);
        // Leaves out rows that still have the default id of -1.
        if (id >= 0)
            ids.push_back(id);
    }
    return ids;
}

void VirtualRowsList::SelectIds(const std::vector<int32_t>& ids)
{
    for (int32_t id : ids)
    {
        const long row = FindId(id);
        if (row >= 0)
            SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
}

wxString VirtualRowsList::OnGetItemText(long item, long column) const
{
    if (item < 0 || item >= static_cast<long>(rows_.size()) || column < 0)
        return wxString();
    const std::vector<wxString>& cells = rows_[static_cast<size_t>(item)].cells;
    // A row may have fewer cells than the list has columns; the missing ones are blank.
    return static_cast<size_t>(column) < cells.size() ? cells[static_cast<size_t>(column)] : wxString();
}

int VirtualRowsList::OnGetItemImage(long) const
{
    // A header image list (the sort arrows) is no image for the rows.
    return -1;
}

int VirtualRowsList::OnGetItemColumnImage(long, long) const
{
    return -1;
}

void VirtualRowsList::FitLastColumn()
{
    const int columns = GetColumnCount();
    if (columns == 0)
        return;
    int used = 0;
    for (int c = 0; c < columns - 1; ++c)
        used += GetColumnWidth(c);
    constexpr int kMinimumWidth = 20;
    // With a client width of 300 and 220 used, the last column gets 80; with 290 used, the
    // remaining 10 is raised to 20.
    SetColumnWidth(columns - 1, std::max(kMinimumWidth, GetClientSize().x - used));
}

void VirtualRowsList::Redraw()
{
    Refresh();
}
