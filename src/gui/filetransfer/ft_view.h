// FtView: the "File Transfer" window with its tool bar, the grids "My offers" and "Offers to me",
// the offer dialogs and the recipient dialog; FtTransferGrid: one grid of transfer entries.
#pragma once

#include <wx/frame.h>
#include <wx/grid.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/event/event.h"
#include "base/event/ref_ptr.h"
#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"
#include "gui/controls/tool_bars.h"
#include "gui/controls/widget_dump_fields.h"
#include "gui/filetransfer/ft_model.h"

class FtView;
class FtSelectUsersDialog;
class wxSplitterWindow;
class wxStaticText;
class wxToolBar;

namespace FtCommand
{
constexpr int Hide = 220;
constexpr int AddFile = 221;
constexpr int RemoveFiles = 222;
constexpr int SelectRecipients = 223;
constexpr int OwnGrid = 224;
constexpr int ReceivedGrid = 225;
} // namespace FtCommand

// A read-only table of the model's own shares or downloads, rebuilt from the model on Refresh.
class FtTransferGrid : public wxGrid, public WidgetDumpFields
{
public:
    FtTransferGrid(wxWindow* parent, int id, FtModel& model, bool ownShares, FtView& view);
    void SetColumnLabels();
    // Rebuilds the rows, keeping the selected entries selected.
    void RefreshRows();
    void GetSelectedEntries(std::vector<FtTransferEntry*>& entries) const;
    void SelectEntries(const std::vector<FtTransferEntry*>& entries);
    // The rows as shown, cell texts separated by '|' (for the widget dump and tests).
    std::vector<std::string> GetRowTexts() const;
    // The width all columns take together, the row labels included.
    int GetColumnsWidth() const;
    // For the widget dump: "columnWidths" and the grid's "clientSize" (what the toolkit draws
    // itself, so that a test sees whether every column fits).
    std::string DumpFields() const override;

private:
    void SetCell(int row, int column, const std::string& text, int align = wxALIGN_RIGHT);
    void OnMotion(wxMouseEvent& event);

    FtModel& model_;
    bool ownShares_;
    FtView& view_;
    std::map<int, FtTransferEntry*> rows_;
};

class FtView : public wxFrame
{
public:
    explicit FtView(const std::string& titleKey);
    ~FtView() override;

    FtModel& GetModel() { return *model_; }
    void UpdateGrids();
    void ShowAndRaise();
    int CountActiveTransfers() const;
    FtTransferGrid* GetGrid(bool ownShares) const { return ownShares ? ownGrid_ : receivedGrid_; }
    void ClearSelections();

    void OnFileOffered(const FtmFileOfferedEvent& event);
    // True when it completed a download of the window.
    bool OnFileCompleted(const FtmFileCompletedEvent& event);
    void OnFileError(const FtmFileErrorEvent& event);
    void OnFileState(const FtmFileStateEvent& event);
    void OnFileOfferCancelled(const FtmFileOfferCancelledEvent& event);
    void OnMemberLeft(uint32_t userId);
    void OnConferenceLeft();
    void OnTimer(int64_t nowMs);

    void AddFile(const std::string& path);
    void OnAddFile(wxCommandEvent& event);
    void OnSelectRecipients(wxCommandEvent& event);
    void OnRemoveFiles(wxCommandEvent& event);
    void ContextMenu(bool ownShares, int row);
    // The language switch: the title, the list captions and the grids' column labels in the
    // new language (the tool bar follows by itself).
    void OnLanguageChanged();
    // Widens the window (never narrows it) until every column of its grids fits, with room for
    // a vertical scroll bar: the columns grow with the language (German state texts).
    void FitWidthToGrids();

private:
    // Tells the window of a language switch (the frame's own Update is the toolkit's repaint).
    class LanguageWatch : public Observer
    {
    public:
        explicit LanguageWatch(FtView& view) : view_(view) {}
        void Update() override { view_.OnLanguageChanged(); }

    private:
        FtView& view_;
    };

    wxWindow* CreateListPanel(wxWindow* parent, bool ownShares);
    void MakeToolBar();
    void Message(const std::string& captionKey, const std::string& message, int icon);

    std::unique_ptr<FtModel> model_;
    FtTransferGrid* ownGrid_ = nullptr;
    FtTransferGrid* receivedGrid_ = nullptr;
    FtSelectUsersDialog* recipients_ = nullptr;
    bool messageBoxOpen_ = false;
    int64_t lastRefreshMs_ = 0;
    std::string titleKey_;
    wxStaticText* ownCaption_ = nullptr;
    wxStaticText* receivedCaption_ = nullptr;
    LanguageWatch languageWatch_{*this};
    ScopedAttachment languageAttachment_;
    // A profile of another toolbar icon size or style: the tool bar is built again.
    ToolBarSettingsWatch toolBarWatch_{[this] { MakeToolBar(); }};
};
