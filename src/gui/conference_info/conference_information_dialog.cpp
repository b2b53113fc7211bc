// ConferenceInformationDialog: the General and Media data pages and their refreshing.
#include "gui/conference_info/conference_information_dialog.h"

#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <vector>

#include "config/config.h"
#include "gui/conference_control/conference_model.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/controls.h"
#include "gui/controls/resources.h"
#include "languages/service/language.h"

namespace
{
// Builds the conference information window and copies the state of the conference model and the
// media statistics into its labels and grid. Updates come by three routes: model notifications
// reach OnModelText and OnModelValue through the attached watch, a one-second timer re-reads the
// texts that go stale, and RefreshStatistics can be called from outside after a new report. The
// Build methods must run first, because the refreshing methods write through the control pointers
// they fill in. Closing only hides the window, so all three routes go on working while it is out
// of sight.
constexpr int kColumns = 5;
const int kColumnWidths[kColumns] = {200, 70, 70, 70, 70};
// The order must match the cells array in RefreshStatistics, which fills columns by position. The
// line breaks give two-line headings, for which BuildMediaPage doubles the label height.
const char* const kColumnKeys[kColumns] = {"Name", "Total\nkbit/s", "Audio\nkbit/s", "Video\nkbit/s",
                                           "Frames/s"};

// Starts from the system's default GUI font, so the caption follows the desktop's font size and
// differs only in weight.
Label* BoldLabel(wxWindow* parent, const std::string& key)
{
    auto* label = new Label(parent, wxID_ANY, key);
    wxFont bold = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    bold.MakeBold();
    label->SetFont(bold);
    return label;
}

// Gives local time of day, or an empty text when the time cannot be converted. The result is eight
// characters, such as "09:05:00", so the buffer has room to spare.
std::string FormatClock(std::time_t when)
{
    std::tm local{};
    if (!localtime_r(&when, &local))
        return std::string();
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}
} // namespace

ConferenceInformationDialog::ConferenceInformationDialog(wxWindow* parent, wxWindowID id,
                                                         const std::string& titleKey, ConferenceModel& model,
                                                         const MediaStatistics& statistics)
    : Dialog(parent, id, titleKey, wxDefaultPosition, wxDefaultSize,
             wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxCLOSE_BOX | wxRESIZE_BORDER,
             "conference_information_dialog"),
      model_(model), statistics_(statistics), timer_(this, kTimerId)
{
    SetIcon(GetResourceIcon("statistic_16_logo"));
    auto* body = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    body->SetBackgroundColour(*wxWHITE);
    book_ = new wxNotebook(body, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "notebook");
    // The tab texts are left empty here, and UpdateTexts sets them by index: General must stay
    // page 0 and Media data page 1. The Layout calls on GetPage(0) rely on the same order.
    book_->AddPage(BuildGeneralPage(book_), wxEmptyString);
    book_->AddPage(BuildMediaPage(book_), wxEmptyString);
    auto* bodySizer = new wxBoxSizer(wxVERTICAL);
    bodySizer->Add(book_, 1, wxEXPAND | wxALL, 10);
    body->SetSizer(bodySizer);

    Button* close = AbstractControlFactory::GetInstance()->CreateButton(this, wxID_CLOSE, "Close", 0);
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); });
    // The event is not skipped, so the toolkit's default closing does not run and the window keeps
    // its controls and its model attachment for the next showing.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(close, 0, wxTOP | wxBOTTOM, 20);
    buttons->AddStretchSpacer();
    InitLayoutWithButtons(body, buttons, "Conference Information and Statistics");
    Bind(wxEVT_TIMER, &ConferenceInformationDialog::OnTimer, this, kTimerId);
    UpdateTexts();
    // Attached only after the controls exist, since a notification writes straight into them.
    modelAttachment_.Attach(model_, watch_);
    // The window may be made in the middle of a conference, whose start it never heard of. This
    // call reads the present state and starts the timer if needed.
    OnConferenceChanged();
    RefreshMembers();
    RefreshStatistics();
    SetMinSize(wxSize(640, 600));
    SetSize(GetMinSize());
}

ConferenceInformationDialog::~ConferenceInformationDialog()
{
    timer_.Stop();
}

// Creates the value texts empty; RefreshGeneral and RefreshMembers fill them later. Title, times
// and description share the upper row, and that row takes the spare height so the description box
// can grow.
wxPanel* ConferenceInformationDialog::BuildGeneralPage(wxNotebook* book)
{
    auto* page = new wxPanel(book, wxID_ANY);
    page->SetBackgroundColour(*wxWHITE);
    auto* top = new wxFlexGridSizer(2, 8, 5);
    top->AddGrowableCol(1);
    title_ = new wxStaticText(page, wxID_ANY, wxEmptyString);
    startTime_ = new wxStaticText(page, wxID_ANY, wxEmptyString);
    duration_ =
        new wxStaticText(page, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "duration");
    top->Add(BoldLabel(page, "Conference title: "));
    top->Add(title_, 1, wxEXPAND);
    top->Add(BoldLabel(page, "Start time: "));
    top->Add(startTime_, 1, wxEXPAND);
    top->Add(BoldLabel(page, "Duration: "));
    top->Add(duration_, 1, wxEXPAND);

    auto* descriptionColumn = new wxBoxSizer(wxVERTICAL);
    descriptionColumn->Add(BoldLabel(page, "Description: "));
    description_ = new wxTextCtrl(page, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(100, 70),
                                  wxTE_MULTILINE | wxTE_READONLY);
    description_->SetMinSize(wxSize(250, 70));
    descriptionColumn->Add(description_, 1, wxEXPAND);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(top, 0);
    row->AddSpacer(50);
    row->Add(descriptionColumn, 1, wxEXPAND);

    auto* bottom = new wxFlexGridSizer(2, 8, 5);
    bottom->AddGrowableCol(1);
    groupSize_ = new wxStaticText(page, wxID_ANY, wxEmptyString);
    members_ =
        new wxStaticText(page, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "members");
    bottom->Add(BoldLabel(page, "Group size: "));
    bottom->Add(groupSize_);
    bottom->Add(BoldLabel(page, "Conference member: "));
    bottom->Add(members_, 1, wxEXPAND);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(row, 1, wxEXPAND | wxTOP | wxLEFT | wxRIGHT, 20);
    column->AddSpacer(15);
    column->Add(bottom, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 20);
    page->SetSizer(column);
    return page;
}

// Creates the summary texts and a grid without rows. RefreshStatistics adds and removes rows as
// members come and go, while the columns stay fixed.
wxPanel* ConferenceInformationDialog::BuildMediaPage(wxNotebook* book)
{
    mediaPage_ = new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "Statistics");
    mediaPage_->SetBackgroundColour(*wxWHITE);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(BoldLabel(mediaPage_, "Media bandwidth summary:"), 0, wxEXPAND | wxBOTTOM, 8);
    auto* summary = new wxFlexGridSizer(2, 5, 5);
    struct Value
    {
        const char* key;
        wxStaticText** text;
        const char* name;
    };
    // Each entry carries the address of the member pointer to fill, so one loop creates a caption
    // with its value text and stores the latter for RefreshStatistics.
    for (const Value& value : {Value{"Audio Bitrate: ", &audioText_, "audio_rate"},
                               Value{"Video Bitrate: ", &videoText_, "video_rate"},
                               Value{"Total media upstream: ", &upstreamText_, "upstream"},
                               Value{"Total media downstream: ", &downstreamText_, "downstream"}})
    {
        summary->Add(new Label(mediaPage_, wxID_ANY, value.key));
        *value.text = new wxStaticText(mediaPage_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                       0, value.name);
        summary->Add(*value.text);
    }
    column->Add(summary, 0, wxBOTTOM, 8);
    column->AddSpacer(10);
    column->Add(BoldLabel(mediaPage_, "Incoming media streams:"), 0, wxBOTTOM, 8);
    grid_ = new wxGrid(mediaPage_, wxID_ANY, wxDefaultPosition, wxSize(500, 150), wxSUNKEN_BORDER, "grid");
    grid_->CreateGrid(0, kColumns);
    grid_->EnableEditing(false);
    grid_->SetRowLabelSize(0);
    // With no highlight pen and no row labels the grid reads as a plain table: the current cell
    // gets no frame.
    grid_->SetCellHighlightPenWidth(0);
    grid_->SetDefaultCellAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    grid_->SetColLabelSize(2 * grid_->GetColLabelSize());
    grid_->SetMinSize(wxSize(500, 150));
    // The widths add up to 200 + 4 * 70 = 480, which fits the grid's minimum width of 500 without
    // scrolling sideways.
    for (int c = 0; c < kColumns; ++c)
        grid_->SetColSize(c, kColumnWidths[c]);
    column->Add(grid_, 1, wxEXPAND);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(column, 1, wxEXPAND | wxALL, 10);
    mediaPage_->SetSizer(outer);
    return mediaPage_;
}

// Sets the tab and column texts in the current language, then rewrites the values, because the
// statistics texts are put together from translated formats. Outside a conference the general
// values are left as they are.
void ConferenceInformationDialog::UpdateTexts()
{
    const Language* language = Language::GetInstance();
    if (book_)
    {
        book_->SetPageText(0, ToWx(language->Translate("General")));
        book_->SetPageText(1, ToWx(language->Translate("Media data")));
    }
    if (grid_)
    {
        for (int c = 0; c < kColumns; ++c)
            grid_->SetColLabelValue(c, ToWx(language->Translate(kColumnKeys[c])));
    }
    if (model_.IsInConference())
    {
        RefreshGeneral();
        RefreshMembers();
    }
    RefreshStatistics();
}

// Centres the window only when it was hidden, so one that the user has moved stays in place while
// it is visible. A minimised window is restored before it is raised.
void ConferenceInformationDialog::ShowOrRaise()
{
    if (IsShown())
    {
        if (IsIconized())
            Iconize(false);
        Raise();
        return;
    }
    CentreOnParent();
    Show();
    Raise();
}

std::string ConferenceInformationDialog::GetDurationText() const
{
    // A start time of 0 counts as not known and gives an empty text. If the clock was set back
    // behind the start, the negative span is shown as 00:00:00 by FormatConferenceDuration.
    if (!model_.IsInConference() || model_.GetStartTime() == 0)
        return std::string();
    return FormatConferenceDuration(static_cast<int64_t>(std::time(nullptr) - model_.GetStartTime()));
}

void ConferenceInformationDialog::OnModelText(int32_t aspect, const std::string& text)
{
    // This notification serves only as a signal: its text is ignored and the state is read from
    // the model. The title and description notifications carry the new value themselves.
    if (aspect == ConferenceModel::AspectInConference)
    {
        OnConferenceChanged();
    }
    else if (aspect == ConferenceModel::AspectTitle)
    {
        title_->SetLabel(ToWx(text));
    }
    else if (aspect == ConferenceModel::AspectDescription)
    {
        // ChangeValue, unlike SetValue, sends no text event.
        description_->ChangeValue(ToWx(text));
    }
}

// A member's coming or going alters both the name list and the grid rows. The value is not needed,
// as both are rebuilt from the model's whole list.
void ConferenceInformationDialog::OnModelValue(int32_t aspect, int32_t value)
{
    (void)value;
    if (aspect == ConferenceModel::AspectMemberAdded || aspect == ConferenceModel::AspectMemberRemoved)
    {
        RefreshMembers();
        RefreshStatistics();
    }
}

// Starts or stops the clock with the conference. On leaving, only the duration and the statistics
// are blanked here; the title, start time and member texts are not touched.
void ConferenceInformationDialog::OnConferenceChanged()
{
    if (model_.IsInConference())
    {
        timer_.Start(kTimerMs);
        RefreshGeneral();
    }
    else
    {
        timer_.Stop();
        duration_->SetLabel(wxEmptyString);
    }
    RefreshStatistics();
    book_->GetPage(0)->Layout();
}

void ConferenceInformationDialog::RefreshGeneral()
{
    title_->SetLabel(ToWx(model_.GetTitle()));
    description_->ChangeValue(ToWx(model_.GetDescription()));
    startTime_->SetLabel(model_.IsInConference() ? ToWx(FormatClock(model_.GetStartTime())) : wxString());
    duration_->SetLabel(ToWx(GetDurationText()));
    book_->GetPage(0)->Layout();
}

void ConferenceInformationDialog::RefreshMembers()
{
    std::vector<std::string> names;
    for (int i = 0; i < model_.GetMemberCount(); ++i)
        names.push_back(model_.GetMemberAt(i)->GetDisplayName());
    members_->SetLabel(ToWx(FormatConferenceMembers(names)));
    groupSize_->SetLabel(ToWx(std::to_string(names.size())));
    // The member text can gain or lose lines, so the page is laid out again to give it the right
    // height.
    book_->GetPage(0)->Layout();
}

// Works out the whole table anew and replaces every grid row, which avoids matching old rows to
// members. Callers need not check for a conference: outside one, the texts and the grid end up
// empty.
void ConferenceInformationDialog::RefreshStatistics()
{
    std::vector<StatisticsMember> others;
    if (model_.IsInConference())
    {
        for (int i = 0; i < model_.GetMemberCount(); ++i)
        {
            const ConferenceMember* member = model_.GetMemberAt(i);
            // The grid shows incoming streams, so the user's own entry is left out; own traffic
            // appears in the summary texts instead.
            if (!member->IsOwn())
                others.push_back({member->GetUserId(), member->GetDisplayName()});
        }
    }
    Config* config = Config::GetInstance();
    const MediaStatisticsTable table =
        statistics_.Compute(others, config->GetNetworkUserUpload(), config->GetNetworkUserDownload());
    // The statistics keep their last reports after a conference ends, so the table alone could
    // still ask to be shown. Both conditions are needed to clear old figures.
    const bool shown = table.shown && model_.IsInConference();
    audioText_->SetLabel(shown ? ToWx(table.audioText) : wxString());
    videoText_->SetLabel(shown ? ToWx(table.videoText) : wxString());
    upstreamText_->SetLabel(shown ? ToWx(table.upstreamText) : wxString());
    downstreamText_->SetLabel(shown ? ToWx(table.downstreamText) : wxString());
    // Holds back repainting while the rows are removed and added, which would otherwise flicker.
    // It must be paired with the EndBatch below, so no return may come between them.
    grid_->BeginBatch();
    if (grid_->GetNumberRows() > 0)
        grid_->DeleteRows(0, grid_->GetNumberRows());
    if (shown && !table.rows.empty())
    {
        // The rows already include the blank row and the totals: two other members give four rows.
        grid_->AppendRows(static_cast<int>(table.rows.size()));
        for (size_t r = 0; r < table.rows.size(); ++r)
        {
            const MediaStatisticsTable::Row& row = table.rows[r];
            const int at = static_cast<int>(r);
            const std::string* cells[kColumns] = {&row.name, &row.total, &row.audio, &row.video,
                                                  &row.frameRate};
            for (int c = 0; c < kColumns; ++c)
            {
                grid_->SetCellValue(at, c, ToWx(*cells[c]));
                // Figures are set to the right so their digits line up; the name column keeps the
                // centred default.
                if (c > 0)
                    grid_->SetCellAlignment(at, c, wxALIGN_RIGHT, wxALIGN_CENTRE);
            }
        }
    }
    grid_->EndBatch();
    mediaPage_->Layout();
}

// Besides the duration, this picks up within a second a changed display name, for which
// OnModelValue has no case. The media grid is not part of the tick.
void ConferenceInformationDialog::OnTimer(wxTimerEvent& event)
{
    (void)event;
    if (!model_.IsInConference())
    {
        timer_.Stop();
        return;
    }
    RefreshGeneral();
    RefreshMembers();
}
