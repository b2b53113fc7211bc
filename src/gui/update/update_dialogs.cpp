// The update-available dialog and its details panel, the licence agreement and the download progress.
#include "gui/update/update_dialogs.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/hyperlink.h>
#include <wx/iconbndl.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/net_message/product_version.h"
#include "base/timer/timer_clock.h"
#include "config/config.h"
#include "gui/controls/browser.h"
#include "gui/controls/resources.h"
#include "gui/controls/tool_bars.h"
#include "gui/dialogs/about_dialog.h"
#include "gui/dialogs/message_box_w.h"
#include "languages/service/language.h"
#include "mods/http/http_connection.h"

namespace
{
constexpr int kNoteHeight = 80;
constexpr int kToggleId = 1;
constexpr int kRemindId = 2;

wxStaticText* BoldLabel(wxWindow* parent, const std::string& key)
{
    auto* label = new wxStaticText(parent, wxID_ANY, ToWx(Translate(key)));
    label->SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Bold());
    return label;
}

void SetUpdateIcons(wxTopLevelWindow* window)
{
    wxIconBundle icons;
    icons.AddIcon(GetResourceIcon("update_16_logo"));
    icons.AddIcon(GetResourceIcon("update_32_logo"));
    window->SetIcons(icons);
}

wxBoxSizer* CentredButtons(std::initializer_list<wxWindow*> buttons)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer();
    for (wxWindow* button : buttons)
        row->Add(button, 0, wxALL, 5);
    row->AddStretchSpacer();
    return row;
}

// The desktop theme's arrows (down: the details can be opened).
wxBitmap ToggleImage(bool collapsed)
{
    return ThemeToolImage(collapsed ? "go-down" : "go-up", collapsed ? 'v' : '^', 16);
}

wxStaticText* ValueBox(wxWindow* parent, int minWidth)
{
    auto* value = new wxStaticText(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(minWidth, -1),
                                   wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE | wxBORDER_SUNKEN);
    value->SetMinSize(wxSize(minWidth, -1));
    return value;
}
} // namespace

// ---- UpdateCheckPanel ----

UpdateCheckPanel::UpdateCheckPanel(wxWindow* parent, wxWindow* owner, bool fit, UpdateController* controller)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "update_details"),
      owner_(owner), fit_(fit)
{
    SetBackgroundColour(*wxWHITE);
    auto* versions = new wxFlexGridSizer(3, 2, 7, 5);
    versions->AddGrowableCol(1);
    versions->Add(BoldLabel(this, "Your version: "));
    versions->Add(new wxStaticText(this, wxID_ANY,
                                   ToWx(Config::GetInstance()->GetProductVersion().GetNameAndVersion())));
    versions->Add(BoldLabel(this, "Available version: "));
    available_ = new wxStaticText(this, wxID_ANY, wxEmptyString);
    available_->SetName("available version");
    versions->Add(available_, 0, wxEXPAND);
    versions->Add(BoldLabel(this, "Date: "));
    date_ = new wxStaticText(this, wxID_ANY, wxEmptyString);
    date_->SetName("date");
    versions->Add(date_, 0, wxEXPAND);

    note_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(-1, kNoteHeight),
                           wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2, wxDefaultValidator, "note");
    note_->SetMinSize(wxSize(-1, kNoteHeight));
    note_->SetMaxSize(wxSize(-1, kNoteHeight));

    details_ = new wxBoxSizer(wxVERTICAL);
    details_->Add(new wxStaticLine(this), 0, wxEXPAND | wxBOTTOM, 5);
    auto* toggleRow = new wxBoxSizer(wxHORIZONTAL);
    toggle_ = new wxBitmapButton(this, kToggleId, ToggleImage(true));
    toggleLabel_ = new wxStaticText(this, wxID_ANY, wxEmptyString);
    toggleRow->Add(toggle_, 0, wxALIGN_CENTRE_VERTICAL);
    toggleRow->AddSpacer(10);
    toggleRow->Add(toggleLabel_, 1, wxALIGN_CENTRE_VERTICAL);
    details_->Add(toggleRow, 0, wxEXPAND | wxBOTTOM, 5);
    auto* links = new wxFlexGridSizer(2, 2, 7, 5);
    links->AddGrowableCol(1);
    downloadLabel_ = BoldLabel(this, "Download: ");
    downloadLink_ = new wxHyperlinkCtrl(this, wxID_ANY, GetMakerSiteUrl(), GetMakerSiteUrl());
    infoIcon_ = new wxStaticBitmap(this, wxID_ANY, GetResourceBitmap("info_icon"));
    changesLink_ = new wxHyperlinkCtrl(this, wxID_ANY, ToWx(Translate("Show changes")), wxEmptyString);
    links->Add(downloadLabel_);
    links->Add(downloadLink_, 0, wxEXPAND);
    links->Add(infoIcon_);
    links->Add(changesLink_, 0, wxEXPAND);
    details_->Add(links, 0, wxEXPAND | wxBOTTOM, 5);
    details_->Add(new wxStaticLine(this), 0, wxEXPAND);

    outer_ = new wxBoxSizer(wxVERTICAL);
    outer_->Add(versions, 0, wxEXPAND | wxBOTTOM, 10);
    outer_->Add(note_, 0, wxEXPAND | wxBOTTOM, 10);
    outer_->Add(details_, 0, wxEXPAND);
    SetSizer(outer_);

    toggle_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SetDetailsCollapsed(!collapsed_); });
    downloadLink_->Bind(wxEVT_HYPERLINK, &UpdateCheckPanel::OnLink, this);
    changesLink_->Bind(wxEVT_HYPERLINK, &UpdateCheckPanel::OnLink, this);
    SetDetailsCollapsed(true);
    AttachToController(controller);
    languageAttachment_.Attach(*Language::GetInstance(), languageWatch_);
}

UpdateCheckPanel::~UpdateCheckPanel()
{
    languageAttachment_.Reset();
    DetachFromController();
}

void UpdateCheckPanel::OnLink(wxHyperlinkEvent& event)
{
    // Only a web address, and never through a shell.
    const std::string url = FromWx(event.GetURL());
    if (IsBrowserUrl(url))
        OpenUrlInBrowser(url);
}

void UpdateCheckPanel::UpdateInfoReceived(const UpdateCheckParams& info)
{
    if (!info.parsed)
        return;
    info_ = info;
    ApplyInfo();
    // What cannot be installed from here is offered as its download page.
    if (!info_.IsValid())
        collapsed_ = false;
    SetDetailsCollapsed(collapsed_);
}

void UpdateCheckPanel::ApplyInfo()
{
    available_->SetLabel(ToWx(info_.name));
    date_->SetLabel(ToWx(info_.date));
    downloadLink_->SetLabel(ToWx(info_.download));
    downloadLink_->SetURL(ToWx(info_.download));
    downloadLink_->SetToolTip(ToWx(info_.download));
    downloadLink_->SetMinSize(wxSize(1, 1));
    changesLink_->SetLabel(ToWx(Translate("Show changes")));
    changesLink_->SetURL(ToWx(info_.info));
    changesLink_->SetToolTip(ToWx(info_.info));
    note_->Show(!info_.note.empty() && info_.note != "\"\"");
    Relayout();
}

void UpdateCheckPanel::SetDetailsCollapsed(bool collapsed)
{
    collapsed_ = collapsed;
    toggle_->SetBitmap(ToggleImage(collapsed));
    const std::string text = Translate(collapsed ? "Show update details" : "Hide update details");
    toggle_->SetToolTip(ToWx(text));
    toggle_->SetLabel(ToWx(text)); // its accessible name
    toggleLabel_->SetLabel(ToWx(text));
    const bool anyLink = !info_.download.empty() || !info_.info.empty();
    outer_->Show(details_, anyLink, true);
    if (anyLink)
    {
        const bool download = !collapsed && !info_.download.empty();
        const bool changes = !collapsed && !info_.info.empty();
        downloadLabel_->Show(download);
        downloadLink_->Show(download);
        infoIcon_->Show(changes);
        changesLink_->Show(changes);
    }
    note_->ChangeValue(ToWx(info_.note));
    Relayout();
    if (owner_ != nullptr)
        owner_->Refresh();
}

void UpdateCheckPanel::Relayout()
{
    Layout();
    Fit();
    if (owner_ == nullptr)
        return;
    if (fit_)
        owner_->Fit();
    owner_->Layout();
}

void UpdateCheckPanel::OnLanguageChanged()
{
    ApplyInfo();
    SetDetailsCollapsed(collapsed_);
}

// ---- UpdateCheckDialog ----

UpdateCheckDialog::UpdateCheckDialog(wxWindow* parent, UpdateController* controller)
    : Dialog(parent, wxID_ANY, "Check for updates ...", wxDefaultPosition, wxDefaultSize,
             wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, "update_check_dialog")
{
    SetUpdateIcons(this);
    auto* content = new wxPanel(this, wxID_ANY);
    content->SetBackgroundColour(*wxWHITE);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* description = new wxStaticText(content, wxID_ANY, ToWx(Translate("UpdateAvailableDescription")));
    description->Wrap(400);
    column->Add(description, 0, wxLEFT | wxRIGHT | wxTOP, 20);
    panel_ = new UpdateCheckPanel(content, this, true, nullptr);
    column->Add(panel_, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 20);
    remind_ = new wxCheckBox(content, kRemindId, ToWx(Translate("Remind me of this update again")));
    remind_->SetValue(Config::GetInstance()->GetUpdateRemind());
    column->Add(remind_, 0, wxALL, 20);
    content->SetSizer(column);

    auto* install = new wxButton(this, wxID_OK, ToWx(Translate("Install now...")));
    auto* close = new wxButton(this, wxID_CANCEL, ToWx(Translate("Close")));
    install->SetDefault();
    install_ = install;
    InitLayoutWithButtons(content, CentredButtons({install, close}),
                          "A new program version of VORLAN is available!");
    install->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnInstall(); });
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnClose(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnClose(); });
    remind_->Bind(wxEVT_CHECKBOX,
                  [this](wxCommandEvent&) { Config::GetInstance()->SetUpdateRemind(remind_->GetValue()); });
    AttachToController(controller);
    panel_->AttachToController(controller);
}

UpdateCheckDialog::~UpdateCheckDialog()
{
    DetachFromController();
}

void UpdateCheckDialog::UpdateInfoReceived(const UpdateCheckParams& info)
{
    info_ = info;
    ApplyInstallRule();
}

void UpdateCheckDialog::SetInConference(bool inConference)
{
    inConference_ = inConference;
    ApplyInstallRule();
}

void UpdateCheckDialog::ApplyInstallRule()
{
    install_->Enable(!inConference_ && info_.IsValid());
}

void UpdateCheckDialog::OnInstall()
{
    UpdateController* controller = GetController();
    if (controller != nullptr && controller->InstallUpdate(this))
        Hide();
}

void UpdateCheckDialog::OnClose()
{
    if (IsModal())
    {
        EndModal(wxID_CANCEL);
    }
    else
    {
        Hide();
    }
}

void UpdateCheckDialog::UpdateTexts()
{
    Fit();
}

// ---- UpdateLicenseDialog ----

UpdateLicenseDialog::UpdateLicenseDialog(wxWindow* parent, const std::string& licence)
    : Dialog(parent, wxID_ANY, "Update", wxDefaultPosition, wxDefaultSize,
             wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, "update_license_dialog")
{
    SetUpdateIcons(this);
    auto* content = new wxPanel(this, wxID_ANY);
    content->SetBackgroundColour(*wxWHITE);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->AddSpacer(20);
    column->Add(new wxStaticText(content, wxID_ANY, ToWx(Translate("LicenseTextDescription"))), 0,
                wxLEFT | wxRIGHT, 20);
    column->AddSpacer(10);
    auto* text = new wxTextCtrl(content, wxID_ANY, ToWx(licence), wxDefaultPosition, wxSize(400, 200),
                                wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2, wxDefaultValidator,
                                ToWx(Translate("License agreement")));
    text->SetMinSize(wxSize(400, 200));
    column->Add(text, 1, wxEXPAND | wxLEFT | wxRIGHT, 20);
    column->AddSpacer(20);
    column->Add(new wxStaticText(content, wxID_ANY, ToWx(Translate("LicenseAcceptDescription"))), 0,
                wxLEFT | wxRIGHT, 20);
    column->AddSpacer(20);
    accept_ = new wxRadioButton(
        content, wxID_ANY, ToWx(Translate("I have read and accepted all terms of the license agreement.")),
        wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    auto* decline = new wxRadioButton(content, wxID_ANY,
                                      ToWx(Translate("I do not accept the terms of the license agreement.")));
    decline->SetValue(true);
    column->Add(accept_, 0, wxLEFT | wxRIGHT, 20);
    column->AddSpacer(5);
    column->Add(decline, 0, wxLEFT | wxRIGHT, 20);
    column->AddSpacer(20);
    content->SetSizer(column);

    auto* install = new wxButton(this, wxID_OK, ToWx(Translate("Install")));
    auto* cancel = new wxButton(this, wxID_CANCEL, ToWx(Translate("Cancel")));
    install->Disable();
    install_ = install;
    InitLayoutWithButtons(content, CentredButtons({install, cancel}), "License agreement");
    auto follow = [this](wxCommandEvent&) { install_->Enable(accept_->GetValue()); };
    accept_->Bind(wxEVT_RADIOBUTTON, follow);
    decline->Bind(wxEVT_RADIOBUTTON, follow);
    install->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_OK); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(wxID_CANCEL); });
}

// ---- UpdateProgressDialog ----

UpdateProgressDialog::UpdateProgressDialog(wxWindow* parent, const RefPtr<HttpConnection>& transfer)
    : Dialog(parent, wxID_ANY, "Update", wxDefaultPosition, wxDefaultSize,
             wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, "update_progress_dialog"),
      transfer_(transfer), timer_(this, kTimerId), startMs_(GetTimeMs())
{
    SetUpdateIcons(this);
    auto* content = new wxPanel(this, wxID_ANY);
    content->SetBackgroundColour(*wxWHITE);
    auto* grid = new wxFlexGridSizer(2, 4, 5, 5);
    grid->AddGrowableCol(1, 3);
    grid->AddGrowableCol(3, 2);
    received_ = ValueBox(content, 130);
    received_->SetName("received");
    elapsed_ = ValueBox(content, 70);
    elapsed_->SetName("elapsed time");
    fileSize_ = ValueBox(content, 130);
    fileSize_->SetName("file size");
    remaining_ = ValueBox(content, 70);
    remaining_->SetName("remaining time");
    grid->Add(new wxStaticText(content, wxID_ANY, ToWx(Translate("Received:"))), 0, wxALIGN_CENTRE_VERTICAL);
    grid->Add(received_, 1, wxEXPAND);
    grid->Add(new wxStaticText(content, wxID_ANY, ToWx(Translate("Elapsed time:"))), 0,
              wxALIGN_CENTRE_VERTICAL | wxLEFT, 20);
    grid->Add(elapsed_, 1, wxEXPAND);
    grid->Add(new wxStaticText(content, wxID_ANY, ToWx(Translate("File size:"))), 0, wxALIGN_CENTRE_VERTICAL);
    grid->Add(fileSize_, 1, wxEXPAND);
    grid->Add(new wxStaticText(content, wxID_ANY, ToWx(Translate("Remaining time:"))), 0,
              wxALIGN_CENTRE_VERTICAL | wxLEFT, 20);
    grid->Add(remaining_, 1, wxEXPAND);
    auto* bar = new wxBoxSizer(wxHORIZONTAL);
    gauge_ =
        new wxGauge(content, wxID_ANY, 100, wxDefaultPosition, wxSize(50, 12), wxGA_HORIZONTAL | wxGA_SMOOTH);
    gauge_->SetMinSize(wxSize(50, 12));
    percent_ = new wxStaticText(content, wxID_ANY, "0 %", wxDefaultPosition, wxSize(30, -1), wxALIGN_RIGHT);
    percent_->SetName("percent");
    bar->Add(gauge_, 1, wxALIGN_CENTRE_VERTICAL);
    bar->Add(percent_, 0, wxALIGN_CENTRE_VERTICAL | wxLEFT, 5);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->AddSpacer(20);
    column->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, 20);
    column->AddSpacer(20);
    column->Add(bar, 0, wxEXPAND | wxLEFT | wxRIGHT, 20);
    column->AddSpacer(20);
    content->SetSizer(column);

    auto* cancel = new wxButton(this, wxID_CANCEL, ToWx(Translate("Cancel")));
    InitLayoutWithButtons(content, CentredButtons({cancel}), "Downloading update ...");
    Bind(wxEVT_TIMER, &UpdateProgressDialog::OnTimer, this, kTimerId);
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(wxID_CANCEL); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Finish(wxID_CANCEL); });
}

UpdateProgressDialog::~UpdateProgressDialog()
{
    timer_.Stop();
}

int UpdateProgressDialog::ShowModal()
{
    timer_.Start(kTickMs);
    return Dialog::ShowModal();
}

void UpdateProgressDialog::Finish(int result)
{
    timer_.Stop();
    if (IsModal())
        EndModal(result);
}

void UpdateProgressDialog::DownloadFinished()
{
    Finish(wxID_OK);
}

void UpdateProgressDialog::DownloadFailed()
{
    MessageBoxW box(nullptr, wxID_ANY, Translate("Error"), Translate("LoadUpdateFailedError"),
                    MessageBoxW::IconError, MessageBoxW::ButtonOk);
    box.CentreOnScreen();
    box.ShowModal();
    Finish(wxID_ABORT);
}

void UpdateProgressDialog::OnTimer(wxTimerEvent&)
{
    if (!transfer_)
        return;
    const int32_t total = transfer_->GetExpectedSize();
    ShowProgress(static_cast<int64_t>(transfer_->GetReceivedByteCount()), total > 0 ? total : -1);
}

void UpdateProgressDialog::ShowProgress(int64_t received, int64_t total)
{
    const ProgressTexts texts =
        FormatProgress(received, total, static_cast<int64_t>(static_cast<uint32_t>(GetTimeMs() - startMs_)));
    received_->SetLabel(ToWx(texts.received));
    elapsed_->SetLabel(ToWx(texts.elapsed));
    if (texts.percent < 0)
    {
        gauge_->Pulse();
        return;
    }
    gauge_->SetValue(std::min(texts.percent, 100));
    percent_->SetLabel(ToWx(std::to_string(texts.percent) + " %"));
    fileSize_->SetLabel(ToWx(texts.fileSize));
    if (!texts.remaining.empty())
        remaining_->SetLabel(ToWx(texts.remaining));
}
