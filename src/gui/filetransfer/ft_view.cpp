// The file-transfer window and its grids.
#include "gui/filetransfer/ft_view.h"

#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "gui/conference_control/conference_model.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/tool_bars.h"
#include "gui/controls/wx_text.h"
#include "gui/dialogs/message_box_w.h"
#include "gui/filetransfer/ft_dialogs.h"
#include "gui/filetransfer/ft_text.h"
#include "languages/service/language.h"
#include "languages/text_keys.h"

namespace
{
// Shows the two lists of the file-transfer window, own shares above and accepted downloads below,
// and carries out the user's commands on them. Reports about transfers pass through FtView into
// the model, and the grids are filled again from the model, at once or on the next timer refresh.
// Both grids keep raw pointers to entries the model owns, so a removal has to be followed by a
// refresh. Context menu and double click use the same command events, which act on the current
// selection. Message boxes are modal, so other events still arrive while one is open.
int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Every text the state column shows, and the room a cell keeps around its text.
const char* const kStateKeys[] = {"Shared",      "Uploading", "Completed", "Transfering",
                                  "Downloading", "Waiting",   "Failed",    "Cancelled"};
// The least width of the state column; SetColumnLabels widens it when a translated state needs
// more.
constexpr int kStateColumnWidth = 80;
constexpr int kCellPadding = 12;
// The room kept for a vertical scroll bar where the theme does not say its width.
constexpr int kFallbackScrollBarWidth = 16;

// The order is tied to the column numbers in RefreshRows and the lengths to the counts 5 and 8 in
// CreateGrid. Name, size and state come first in both lists, so columns 0 to 2 are filled by
// common code.
const char* const kOwnColumns[] = {"Name", "Size", "State", "Uploads", "Upload Rate"};
const char* const kReceivedColumns[] = {"Name",    "Size",          "State",   "Progress",
                                        "Sources", "Download Rate", "Uploads", "Upload Rate"};
} // namespace

FtTransferGrid::FtTransferGrid(wxWindow* parent, int id, FtModel& model, bool ownShares, FtView& view)
    : wxGrid(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN, "grid"), model_(model),
      ownShares_(ownShares), view_(view)
{
    CreateGrid(0, ownShares ? 5 : 8, wxGridSelectRows);
    EnableEditing(false);
    SetRowLabelSize(0);
    DisableDragRowSize();
    SetColLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    SetCellHighlightPenWidth(0);
    // The size column holds "1023.9 MB" whole at the desktop's default font (55 pixels cut it).
    for (int c = 0; c < GetNumberCols(); ++c)
        SetColSize(c, c == 0 ? 150 : c == 1 ? 72 : 80);
    SetName(ToWx(Translate(ownShares ? "My offers" : "Offers to me")));
    SetColumnLabels();
    // These blank rows last until the next RefreshRows. They have no entry in rows_, so selection
    // and tooltip lookups pass over them.
    AppendRows(4);
    // Bound on the inner cell window, because that child and not the grid itself receives mouse
    // movement over the cells.
    GetGridWindow()->Bind(wxEVT_MOTION, &FtTransferGrid::OnMotion, this);
    Bind(wxEVT_GRID_CELL_LEFT_CLICK,
         [this](wxGridEvent& event)
         {
             // A plain click leaves a selection in one grid only. With Ctrl held the other grid
             // keeps its rows, so a command can cover both lists.
             if (!event.ControlDown())
                 this->view_.GetGrid(!this->ownShares_)->ClearSelection();
             // Without Skip the grid would not do its own selection for the click.
             event.Skip();
         });
    Bind(wxEVT_GRID_CELL_LEFT_DCLICK,
         [this](wxGridEvent&)
         {
             wxCommandEvent command(wxEVT_MENU, FtCommand::SelectRecipients);
             // Posted rather than called, so the dialog or message box opens after the grid has
             // finished with the double click.
             wxPostEvent(&this->view_, command);
         });
    Bind(wxEVT_GRID_CELL_RIGHT_CLICK,
         [this](wxGridEvent& event) { this->view_.ContextMenu(this->ownShares_, event.GetRow()); });
}

void FtTransferGrid::SetColumnLabels()
{
    BeginBatch();
    for (int c = 0; c < GetNumberCols(); ++c)
        SetColLabelValue(c, ToWx(Translate(ownShares_ ? kOwnColumns[c] : kReceivedColumns[c])));
    // The state column holds its longest state in the current language ("Abgeschlossen" was cut).
    int stateWidth = kStateColumnWidth;
    // A text 95 pixels wide gives 95 + 12 = 107; one of 60 gives 72, and the column stays at 80.
    for (const char* key : kStateKeys)
        stateWidth = std::max(stateWidth, GetTextExtent(ToWx(Translate(key))).x + kCellPadding);
    SetColSize(2, stateWidth);
    EndBatch();
    // The state cells hold translated text too, so they are filled again after a language change.
    RefreshRows();
}

void FtTransferGrid::SetCell(int row, int column, const std::string& text, int align)
{
    SetCellValue(row, column, ToWx(text));
    SetCellAlignment(row, column, align, wxALIGN_CENTRE);
}

void FtTransferGrid::RefreshRows()
{
    std::vector<FtTransferEntry*> selected;
    // Has to run before rows_ is cleared, since it finds entries through that map. The selection
    // is remembered by entry, not by row number, because rows move when an earlier entry is
    // removed.
    GetSelectedEntries(selected);
    rows_.clear();
    BeginBatch();
    ClearSelection();
    int r = 0;
    for (int i = 0; i < model_.GetTransferCount(); ++i)
    {
        FtTransferEntry* entry = model_.GetTransferAt(i);
        if (entry->IsOwnShare() != ownShares_)
            continue;
        // Existing rows are reused and the grid grows by one row at a time; surplus rows are cut
        // off after the loop.
        if (r >= GetNumberRows())
            AppendRows(1);
        const bool active = entry->GetState() == 0;
        SetCell(r, 0, entry->GetName(), wxALIGN_LEFT);
        SetCell(r, 1, FtSizeText(entry->GetSize()));
        const FtStateText state = FtEntryState(*entry);
        SetCell(r, 2, Translate(state.key), wxALIGN_CENTRE);
        SetCellTextColour(r, 2, wxColour(state.colour.r, state.colour.g, state.colour.b));
        int column = 3;
        // Received files have three more columns (3 to 5), which moves uploads and upload rate
        // from 3 and 4 to 6 and 7.
        if (!ownShares_)
        {
            SetCell(r, 3, FtProgressText(entry->GetDone(), entry->GetSize()));
            bool red = false;
            // Completed and failed entries get an empty cell and leave red false, so the colour of
            // an earlier refresh is reset to black.
            const std::string sources =
                entry->IsCompleted() || !active
                    ? std::string()
                    : FtSourcesText(entry->GetSources(), entry->GetPureSourceCount(), red);
            SetCell(r, 4, sources);
            SetCellTextColour(r, 4, red ? wxColour(255, 0, 0) : *wxBLACK);
            SetCell(r, 5, active ? FtRateText(entry->GetDownloadRate()) : std::string());
            column = 6;
        }
        SetCell(r, column, active ? std::to_string(entry->GetUploads()) : std::string());
        SetCell(r, column + 1, active ? FtRateText(entry->GetUploadRate()) : std::string());
        rows_[r] = entry;
        ++r;
    }
    // With 6 rows and 4 entries, rows 4 and 5 are deleted.
    if (r < GetNumberRows())
        DeleteRows(r, GetNumberRows() - r);
    // Pointers are just compared here, not followed, so an entry removed since the last refresh
    // simply matches no row.
    SelectEntries(selected);
    EndBatch();
}

// Appends without clearing the vector, so a caller can collect from both grids in turn; the grid
// asked first supplies the front element.
void FtTransferGrid::GetSelectedEntries(std::vector<FtTransferEntry*>& entries) const
{
    for (int r = 0; r < GetNumberRows(); ++r)
    {
        const auto found = rows_.find(r);
        if (IsInSelection(r, 0) && found != rows_.end())
            entries.push_back(found->second);
    }
}

void FtTransferGrid::SelectEntries(const std::vector<FtTransferEntry*>& entries)
{
    for (const auto& [row, entry] : rows_)
    {
        // The true adds the row to the existing selection. Callers that want exactly these entries
        // clear the selection first.
        if (std::find(entries.begin(), entries.end(), entry) != entries.end())
            SelectRow(row, true);
    }
}

// Gives one line per entry with the cells as shown, joined by "|". An idle own share of 1536 bytes
// reads "a.txt| 1.5 kB|Shared|0|" in English, the last cell being empty.
std::vector<std::string> FtTransferGrid::GetRowTexts() const
{
    std::vector<std::string> texts;
    for (const auto& [row, entry] : rows_)
    {
        std::string line;
        for (int c = 0; c < GetNumberCols(); ++c)
            line += (c > 0 ? "|" : "") + FromWx(GetCellValue(row, c));
        texts.push_back(line);
    }
    return texts;
}

// With the state column at 80 this is 150 + 72 + 3 * 80 = 462 for own shares and 150 + 72 + 6 * 80
// = 702 for received files.
int FtTransferGrid::GetColumnsWidth() const
{
    int width = GetRowLabelSize();
    for (int c = 0; c < GetNumberCols(); ++c)
        width += GetColSize(c);
    return width;
}

// The text starts with a comma because it continues a JSON object the caller has already begun.
std::string FtTransferGrid::DumpFields() const
{
    std::string widths;
    for (int c = 0; c < GetNumberCols(); ++c)
        widths += (c > 0 ? "," : "") + std::to_string(GetColSize(c));
    const wxSize client = GetClientSize();
    return ",\"columnWidths\":[" + widths + "],\"clientSize\":[" + std::to_string(client.x) + "," +
           std::to_string(client.y) + "]";
}

void FtTransferGrid::OnMotion(wxMouseEvent& event)
{
    // The event counts from the visible top, the rows from the start of the list: scrolled down by
    // 100 pixels, a mouse at y 20 is over the row at 120.
    const wxPoint position = CalcUnscrolledPosition(event.GetPosition());
    const int row = YToRow(position.y);
    const auto found = rows_.find(row);
    // Below the last row YToRow gives -1, which is not in rows_, so the empty text removes the
    // previous tooltip.
    GetGridWindow()->SetToolTip(found != rows_.end() ? ToWx(found->second->GetPath()) : wxString());
    event.Skip();
}

FtView::FtView(const std::string& titleKey)
    : wxFrame(nullptr, wxID_ANY, ToWx(Translate(titleKey)), wxDefaultPosition, wxSize(680, 450),
              wxDEFAULT_FRAME_STYLE, "frame"),
      model_(std::make_unique<FtModel>()), titleKey_(titleKey)
{
    auto* splitter =
        new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D, "splitter");
    wxWindow* own = CreateListPanel(splitter, true);
    wxWindow* received = CreateListPanel(splitter, false);
    splitter->SplitHorizontally(own, received, 0);
    splitter->SetMinimumPaneSize(80);
    // Both panes take half of any change in height.
    splitter->SetSashGravity(0.5);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(splitter, 1, wxEXPAND);
    SetSizer(sizer);
    MakeToolBar();
    SetMinSize(wxSize(350, 300));
    SetSize(wxSize(710, 450));
    FitWidthToGrids();
    Bind(wxEVT_CLOSE_WINDOW,
         [this](wxCloseEvent& event)
         {
             // A close the user asks for just hides the window, so the model and its transfers
             // live on. A close that cannot be vetoed goes on to the default handler, which
             // destroys the frame.
             if (event.CanVeto())
             {
                 Hide();
             }
             else
             {
                 event.Skip();
             }
         });
    Bind(wxEVT_MENU, &FtView::OnAddFile, this, FtCommand::AddFile);
    Bind(wxEVT_MENU, &FtView::OnSelectRecipients, this, FtCommand::SelectRecipients);
    Bind(wxEVT_MENU, &FtView::OnRemoveFiles, this, FtCommand::RemoveFiles);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Hide(); }, FtCommand::Hide);
    lastRefreshMs_ = NowMs();
    recipients_ = new FtSelectUsersDialog(this, *model_);
    // Attached last, once the captions, grids and tool bar a language change may touch exist.
    languageAttachment_.Attach(*Language::GetInstance(), languageWatch_);
}

FtView::~FtView()
{
    // Detached before the model goes: refilling the grids on a language change reads the model.
    languageAttachment_.Reset();
    // Entries still shared are unshared while the modules run.
    model_.reset();
}

void FtView::MakeToolBar()
{
    if (wxToolBar* old = GetToolBar())
    {
        // The frame has to let go of the old bar before it is destroyed, or it would keep a
        // pointer to it.
        SetToolBar(nullptr);
        old->Destroy();
    }
    SetToolBar(AbstractControlFactory::GetInstance()->CreateFtToolBar("File Transfer", this, wxID_ANY));
    GetToolBar()->Realize();
}

// Builds one half of the splitter and stores its grid and caption in the members for that side,
// which the rest of the class relies on.
wxWindow* FtView::CreateListPanel(wxWindow* parent, bool ownShares)
{
    auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_STATIC);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* caption = new wxStaticText(panel, 5105, ToWx(Translate(ownShares ? "My offers" : "Offers to me")));
    auto* grid = new FtTransferGrid(panel, ownShares ? FtCommand::OwnGrid : FtCommand::ReceivedGrid, *model_,
                                    ownShares, *this);
    (ownShares ? ownGrid_ : receivedGrid_) = grid;
    (ownShares ? ownCaption_ : receivedCaption_) = caption;
    sizer->Add(caption, 0, wxLEFT | wxTOP | wxBOTTOM, 2);
    sizer->Add(grid, 1, wxEXPAND);
    panel->SetSizer(sizer);
    return panel;
}

// Takes the caption as a key but the message already translated. ShowModal runs its own event
// loop, so timer and transfer events can be handled before this returns.
void FtView::Message(const std::string& captionKey, const std::string& message, int icon)
{
    MessageBoxW box(this, wxID_ANY, Translate(captionKey), message, icon, MessageBoxW::ButtonOk);
    box.CentreOnParent();
    box.ShowModal();
}

void FtView::UpdateGrids()
{
    ownGrid_->RefreshRows();
    receivedGrid_->RefreshRows();
    // Counts for the timer as well, so a refresh caused by an event puts off the next timed one.
    lastRefreshMs_ = NowMs();
}

void FtView::ClearSelections()
{
    ownGrid_->ClearSelection();
    receivedGrid_->ClearSelection();
}

void FtView::ShowAndRaise()
{
    if (!IsShown())
        Show();
    if (IsIconized())
        Iconize(false);
    Raise();
}

// Counts directions, not files: a download that is also being uploaded to others adds 2, a
// completed file with uploads adds 1.
int FtView::CountActiveTransfers() const
{
    int count = 0;
    for (int i = 0; i < model_->GetTransferCount(); ++i)
    {
        const FtTransferEntry* e = model_->GetTransferAt(i);
        count += e->GetUploads() > 0 ? 1 : 0;
        count += !e->IsCompleted() && e->GetState() == 0 && e->GetSources() > 0 ? 1 : 0;
    }
    return count;
}

void FtView::OnFileOffered(const FtmFileOfferedEvent& event)
{
    FtOfferEntry* offer = model_->AddOffer(event);
    // Null means the model turned the offer down (other kind, repeat, or too many from this
    // sender), and the window is not raised.
    if (offer == nullptr)
        return;
    ShowAndRaise();
    // The dialog gets a plain pointer; the offer entry stays owned by the model.
    auto* dialog = new FtOfferDialog(*this, offer);
    dialog->Show();
}

bool FtView::OnFileCompleted(const FtmFileCompletedEvent& event)
{
    if (model_->OnFileCompleted(event) == nullptr)
        return false;
    UpdateGrids();
    return true;
}

void FtView::OnFileError(const FtmFileErrorEvent& event)
{
    FtTransferEntry* entry = model_->OnFileError(event);
    if (entry == nullptr)
        return;
    // HasTransfer comes before GetName because the dialog may still point to an entry the model
    // has removed. The match is by name, not by entry.
    if (recipients_->IsShown() && recipients_->GetEntry() != nullptr &&
        model_->HasTransfer(recipients_->GetEntry()) &&
        recipients_->GetEntry()->GetName() == entry->GetName())
        recipients_->Hide();
    const std::string message = FtErrorMessage(entry->GetState(), entry->GetName(), entry->GetPath());
    // While the box is open a posted SelectRecipients can still be handled; the flag keeps it from
    // stacking a second box on this one.
    messageBoxOpen_ = true;
    Message("File Transfer failed", message, MessageBoxW::IconError);
    messageBoxOpen_ = false;
    UpdateGrids();
}

void FtView::OnFileState(const FtmFileStateEvent& event)
{
    // Changes the model without redrawing; the grids show it at the next refresh, normally from
    // OnTimer.
    model_->OnFileState(event);
}

void FtView::OnFileOfferCancelled(const FtmFileOfferCancelledEvent& event)
{
    FtTransferEntry* entry = model_->OnOfferCancelled(event);
    // Null also covers an unanswered offer that was withdrawn, which goes without a message.
    if (entry == nullptr)
        return;
    const ConferenceMember* member = ConferenceModel::GetInstance()->FindMember(event.memberId);
    // The sender may have left already; the message then has an empty name.
    const std::string sender = member != nullptr ? member->GetDisplayName() : std::string();
    // Refreshed before the modal box, so the list behind it already shows the entry as cancelled.
    UpdateGrids();
    Message("File transfer cancelled",
            TextKeys::FillPlaceholders(Translate("Sharing of %s was retreated by %s\nbefore file transfer "
                                                 "finished.\n\nThe stored file\n    %s\nis not complete."),
                                       {entry->GetName(), sender, entry->GetPath()}),
            MessageBoxW::IconError);
}

void FtView::OnMemberLeft(uint32_t userId)
{
    model_->OnMemberLeft(userId);
}

void FtView::OnConferenceLeft()
{
    model_->OnConferenceLeft();
}

void FtView::OnTimer(int64_t nowMs)
{
    // nowMs has to come from the same steady millisecond clock as NowMs. After a refresh at 5000,
    // a tick at 5900 does nothing and one at 6000 refreshes.
    if (nowMs - lastRefreshMs_ >= 1000)
        UpdateGrids();
}

void FtView::OnAddFile(wxCommandEvent&)
{
    std::string path;
#ifdef VORLAN_TEST_HOOKS
    // In builds with test hooks a non-empty variable takes the place of the file dialog, so no
    // modal window waits for input.
    if (const char* chosen = std::getenv("VORLAN_TEST_OPEN_PATH"); chosen != nullptr && *chosen != '\0')
        path = chosen;
#endif
    if (path.empty())
    {
        // wxFD_CHANGE_DIR makes the chosen file's folder the working directory of the whole
        // process.
        wxFileDialog dialog(this, ToWx(Translate("Open File to Send")), wxEmptyString, wxEmptyString,
                            ToWx(Translate("All files (*.*)|*")),
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_CHANGE_DIR, wxDefaultPosition,
                            wxDefaultSize, "filedlg");
        if (dialog.ShowModal() != wxID_OK)
            return;
        path = FromWx(dialog.GetPath());
    }
    AddFile(path);
}

void FtView::AddFile(const std::string& path)
{
    int32_t error = 0;
    // A path already shared comes back as its existing entry, so adding it again just selects it
    // and offers the recipients once more.
    FtTransferEntry* entry = model_->AddShare(path, error);
    if (entry == nullptr)
    {
        const bool tooLarge = error == FtmError::kTooLarge;
        const std::string text = Translate(tooLarge ? "FTM_SHARE_TOO_LARGE" : "FTM_SHARE_OPEN_READ_FAILED");
        Message("File Sharing failed",
                tooLarge ? TextKeys::FillPlaceholders(text, {FtBaseName(path), path, "1024"})
                         : TextKeys::FillPlaceholders(text, {FtBaseName(path), path}),
                MessageBoxW::IconError);
        return;
    }
    // The order matters: a new entry has no row before the refresh, and the refresh restores the
    // old selection, which is therefore cleared after it.
    UpdateGrids();
    ClearSelections();
    ownGrid_->SelectEntries({entry});
    // Outside a conference there is nobody to choose, so the file is listed without asking for
    // recipients.
    if (ConferenceModel::GetInstance()->IsInConference())
    {
        wxCommandEvent command(wxEVT_MENU, FtCommand::SelectRecipients);
        wxPostEvent(this, command);
    }
}

void FtView::OnSelectRecipients(wxCommandEvent&)
{
    std::vector<FtTransferEntry*> selected;
    // Own shares are collected first, so with rows selected in both lists the front entry is an
    // own share.
    ownGrid_->GetSelectedEntries(selected);
    receivedGrid_->GetSelectedEntries(selected);
    const std::string message =
        "Select first a faultless file \nfrom the send or receive list \nand after that the recipients.";
    // Failed and cancelled entries have a negative state and cannot be offered on.
    if (selected.empty() || selected.front()->GetState() < 0)
    {
        if (!messageBoxOpen_)
            Message("Select Recipients", Translate(message), MessageBoxW::IconInformation);
        return;
    }
    FtTransferEntry* entry = selected.front();
    // The dialog handles one file, so the visible selection is cut down to the entry it will use.
    if (selected.size() > 1)
    {
        ClearSelections();
        GetGrid(entry->IsOwnShare())->SelectEntries({entry});
    }
    recipients_->SetEntry(entry);
    recipients_->Show();
    recipients_->Raise();
}

void FtView::OnRemoveFiles(wxCommandEvent&)
{
    std::vector<FtTransferEntry*> selected;
    ownGrid_->GetSelectedEntries(selected);
    receivedGrid_->GetSelectedEntries(selected);
    if (selected.empty())
    {
        Message("Remove Files",
                Translate("Select first files \nfrom the send or receive list \nto remove them."),
                MessageBoxW::IconInformation);
        return;
    }
    bool busy = false;
    // Busy means a running upload, or an entry in state 0 that is not complete. Failed entries
    // without uploads are removed without a question.
    for (const FtTransferEntry* e : selected)
        busy = busy || e->GetUploads() > 0 || (!e->IsCompleted() && e->GetState() == 0);
    if (busy)
    {
        MessageBoxW box(
            this, wxID_ANY, Translate("Remove Files"),
            Translate("Some of the selected files are currently transferred.\n\nDo you really want to "
                      "remove the selected files \nfrom the send or receive list and so \nbreak the "
                      "transfer?"),
            MessageBoxW::IconQuestion, MessageBoxW::ButtonYes | MessageBoxW::ButtonNo);
        box.CentreOnParent();
        if (box.ShowModal() != MessageBoxW::ResultYes)
            return;
    }
    for (FtTransferEntry* e : selected)
    {
        // The dialog has to drop its pointer before the model destroys the entry.
        if (recipients_->GetEntry() == e)
            recipients_->SetEntry(nullptr), recipients_->Hide();
        // Offers are withdrawn first, because the list of members they went to is kept in the
        // entry.
        model_->CancelOffers(e);
        model_->RemoveTransfer(e);
    }
    // Until this refresh the grids still hold pointers to the removed entries, which a mouse
    // movement would follow for its tooltip.
    UpdateGrids();
}

void FtView::ContextMenu(bool ownShares, int row)
{
    if (row < 0)
        return;
    // The menu commands work on the selection, so it is first reduced to the clicked row in both
    // lists.
    ClearSelections();
    GetGrid(ownShares)->SelectRow(row);
    wxMenu menu;
    menu.Append(FtCommand::SelectRecipients, ToWx(Translate("Select Recipients...")));
    menu.AppendSeparator();
    menu.Append(FtCommand::RemoveFiles, ToWx(Translate("Remove File")));
    PopupMenu(&menu);
}

void FtView::OnLanguageChanged()
{
    SetTitle(ToWx(Translate(titleKey_)));
    ownCaption_->SetLabel(ToWx(Translate("My offers")));
    receivedCaption_->SetLabel(ToWx(Translate("Offers to me")));
    ownGrid_->SetName(ToWx(Translate("My offers")));
    receivedGrid_->SetName(ToWx(Translate("Offers to me")));
    ownGrid_->SetColumnLabels();
    receivedGrid_->SetColumnLabels();
    // SetColumnLabels has refilled both grids, so the timer starts anew as after UpdateGrids.
    lastRefreshMs_ = NowMs();
    Layout();
    // Translated states may have widened the state column, so the window may need more room.
    FitWidthToGrids();
}

// Widens the window until the wider grid shows its columns with room for a vertical scroll bar. It
// never narrows it, and the height stays.
void FtView::FitWidthToGrids()
{
    // Laid out first so that the grid sizes read below belong to the current window size.
    Layout();
    int scrollBar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    if (scrollBar <= 0)
        scrollBar = kFallbackScrollBarWidth;
    const wxSize client = GetClientSize();
    int needed = client.x;
    for (const FtTransferGrid* grid : {ownGrid_, receivedGrid_})
    {
        // What lies between the window's and the grid's inside (borders of panes and grid).
        const int shown = grid->GetClientSize().x;
        // A grid without a width yet counts as having no frame. With a client width of 700 and 690
        // shown, the frame is 10, and 702 + 10 + 16 makes 728 needed.
        const int frame = shown > 0 ? std::max(0, client.x - shown) : 0;
        needed = std::max(needed, grid->GetColumnsWidth() + frame + scrollBar);
    }
    if (needed > client.x)
        SetClientSize(wxSize(needed, client.y));
}
