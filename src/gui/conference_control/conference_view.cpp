// ConferenceView: the header and the member rows, following the member list model.
#include "gui/conference_control/conference_view.h"

#include <wx/aui/framemanager.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statline.h>

#include <algorithm>

#include "gui/conference_control/conference_model.h"
#include "gui/conference_control/member_row_panel.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/controls.h"
#include "gui/controls/resources.h"
#include "gui/controls/special_panels.h"
#include "gui/controls/wx_text.h"
#include "languages/service/language.h"

namespace
{
// Draws a header with the conference state and, below it, one panel for each row of a MemberList
// built on the conference model. The list reports changes through OnListChanged, which adds,
// removes or redraws panels; clicks on a panel go back to the list. The panels in rows_ must stay
// in the same order as the list's rows, since one index serves both. The widest state text of the
// current language sets the least width of the surrounding pane.
constexpr int kHeaderId = 292;
constexpr int kListPanelId = 290;
constexpr int kRoleSpacerPixels = 70;
constexpr int kStateRightBorder = 15;
constexpr int kHeaderBorder = 10;
// Every text the state line can show.
const char* const kStateKeys[] = {"Not in conference", "Connecting", "In conference"};
} // namespace

ConferenceView::ConferenceView(wxWindow* parent, ConferenceModel& model, Surroundings surroundings)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "conferenceView"),
      model_(model), around_(std::move(surroundings))
{
    SetBackgroundColour(*wxWHITE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    header_ = new ConferenceModePanel(this, kHeaderId, "", 0,
                                      GetResourceBitmap("conference_mode_background_offline"));
    // A pane the user narrows shortens the state line at its end rather than wrapping it out of
    // sight; at its own size the pane shows the whole line (see FitStateLine).
    state_ = AbstractControlFactory::GetInstance()->CreateLabel(header_, wxID_ANY, "Not in conference",
                                                                wxST_ELLIPSIZE_END, -1);
    state_->SetName("conferenceState");
    wxFont font = wxNORMAL_FONT->Bold();
    font.SetPointSize(font.GetPointSize() + 2);
    font.SetFamily(wxFONTFAMILY_SWISS);
    state_->SetFont(font);
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    line->AddSpacer(kRoleSpacerPixels);
    line->Add(state_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, kStateRightBorder);
    auto* headerSizer = new wxBoxSizer(wxVERTICAL);
    headerSizer->Add(line, 1, wxEXPAND | wxALL, kHeaderBorder);
    header_->SetSizer(headerSizer);
    sizer->Add(header_, 0, wxEXPAND);
    sizer->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND);

    rowsPanel_ = new wxScrolledWindow(this, kListPanelId, wxDefaultPosition, wxSize(300, 100),
                                      wxVSCROLL | wxHSCROLL | wxBORDER_SUNKEN, "conferenceMembers");
    rowsPanel_->SetBackgroundColour(*wxWHITE);
    rowsPanel_->SetScrollRate(2, 2);
    rowsPanel_->SetMinSize(wxSize(310, 100));
    rowsPanel_->SetSizer(new wxBoxSizer(wxVERTICAL));
    // The header and the line have proportion 0, so all spare height goes to the rows.
    sizer->Add(rowsPanel_, 2, wxEXPAND);
    SetSizer(sizer);

    MemberList::Surroundings forList;
    forList.translate = [](const std::string& key) { return Translate(key); };
    forList.nameColour = around_.nameColour;
    forList.ownBandWidth = around_.ownBandWidth;
    forList.video = around_.video;
    forList.changed = [this](MemberList::Change change, int index) { OnListChanged(change, index); };
    list_ = std::make_unique<MemberList>(model_, std::move(forList));
    // Rows the list already holds are replayed as additions, in order. The handler reads list_, so
    // this has to wait until list_ is assigned.
    for (int i = 0; i < static_cast<int>(list_->Rows().size()); ++i)
        OnListChanged(MemberList::Change::Added, i);
    languageAttachment_.Attach(*Language::GetInstance(), *this);
    FitStateLine();
    // The loop above replays only rows, so the header has to be drawn once here.
    ShowHeader();
}

int ConferenceView::GetHeaderWidth() const
{
    // Must match the spacer and borders set in the constructor: a text 120 pixels wide gives 70 +
    // 120 + 15 + 2 * 10 = 225.
    return kRoleSpacerPixels + state_->GetMinSize().x + kStateRightBorder + 2 * kHeaderBorder;
}

void ConferenceView::FitStateLine()
{
    // The line's least width is that of its longest text in the current language, so that the
    // pane's own width never cuts it.
    int widest = 0;
    for (const char* key : kStateKeys)
        widest = std::max(widest, state_->GetTextExtent(ToWx(Translate(key))).x);
    state_->SetMinSize(wxSize(widest, -1));
    FitPane();
}

void ConferenceView::FitPane()
{
    // The pane manager gives the pane its width; it must not be narrower than the header.
    wxWindow* pane = GetParent();
    // A parent that no pane manager looks after leaves nothing to adjust.
    wxAuiManager* manager = pane != nullptr ? wxAuiManager::GetManager(pane) : nullptr;
    if (manager == nullptr)
        return;
    wxAuiPaneInfo& info = manager->GetPane(pane);
    const int width = GetHeaderWidth();
    // A width that already fits returns early, which spares the manager a new layout of all panes.
    if (!info.IsOk() || info.min_size.x == width)
        return;
    info.MinSize(width, info.min_size.y);
    // The least width follows the language up and down, but the best width is only ever raised.
    if (info.best_size.x < width)
        info.BestSize(width, info.best_size.y);
    manager->Update();
}

ConferenceView::~ConferenceView()
{
    // The rows go with the window; the model must not tell them anything from now on.
    list_.reset();
}

void ConferenceView::SetConnecting(bool connecting)
{
    list_->SetConnecting(connecting);
}

void ConferenceView::OnCapabilitiesChanged(uint32_t userId)
{
    list_->OnCapabilitiesChanged(userId);
}

void ConferenceView::OnVideoChanged(uint32_t userId)
{
    list_->OnVideoChanged(userId);
}

void ConferenceView::Update()
{
    // Text widths differ between languages, so the pane is measured again before the texts change.
    FitStateLine();
    list_->Retranslate();
}

void ConferenceView::OnListChanged(MemberList::Change change, int index)
{
    const std::vector<MemberRow>& rows = list_->Rows();
    switch (change)
    {
    case MemberList::Change::Added:
    {
        MemberRowPanel::Actions actions;
        actions.click = [this](uint32_t userId) { list_->Click(userId); };
        actions.toggleVideo = around_.toggleVideo;
        auto* row = new MemberRowPanel(rowsPanel_, rows[static_cast<size_t>(index)], std::move(actions));
        row->SetMinSize(wxSize(80, wxNORMAL_FONT->GetPointSize() + 15));
        // The panel goes to the end of both rows_ and the sizer, so an added row must be the
        // list's last one for the indexes to agree.
        rows_.push_back(row);
        rowsPanel_->GetSizer()->Add(row, 0, wxEXPAND);
        FitRows();
        break;
    }
    case MemberList::Change::Removed:
    {
        MemberRowPanel* row = rows_[static_cast<size_t>(index)];
        // Later panels move down by one, as the list's rows do, so the next index again fits both.
        rows_.erase(rows_.begin() + index);
        rowsPanel_->GetSizer()->Detach(row);
        row->Destroy();
        FitRows();
        break;
    }
    case MemberList::Change::Cleared:
        for (MemberRowPanel* row : rows_)
            row->Destroy();
        rows_.clear();
        // Passing false drops only the sizer's entries; the panels themselves were destroyed just
        // above.
        rowsPanel_->GetSizer()->Clear(false);
        FitRows();
        break;
    case MemberList::Change::Row:
        // Redrawn in place, so neither the order nor the layout of the rows changes.
        rows_[static_cast<size_t>(index)]->ShowRow(rows[static_cast<size_t>(index)]);
        break;
    case MemberList::Change::Header:
        ShowHeader();
        break;
    }
}

void ConferenceView::FitRows()
{
    // Recomputes the scrollable area from the sizer, so the scroll bars follow the number of rows.
    rowsPanel_->FitInside();
    rowsPanel_->Layout();
    rowsPanel_->Refresh();
}

void ConferenceView::ShowHeader()
{
    const MemberList::Header& header = list_->GetHeader();
    header_->SetMode(header.mode);
    header_->SetUserRole(header.roleIcon);
    state_->SetLabelKey(header.stateKey);
    state_->OnLanguageChanged();
    // The cached best size belongs to the previous text, and the layout below would otherwise
    // still use it.
    state_->InvalidateBestSize();
    header_->Layout();
    header_->Refresh();
    Layout();
}
