// The update's windows: the update-available dialog with its details panel, the licence
// agreement and the download progress.
#pragma once

#include <wx/panel.h>
#include <wx/timer.h>

#include <cstdint>
#include <string>

#include "base/event/ref_ptr.h"
#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"
#include "gui/dialogs/dialog.h"
#include "gui/update/update_controller.h"

class HttpConnection;
class wxBitmapButton;
class wxCheckBox;
class wxFlexGridSizer;
class wxGauge;
class wxHyperlinkCtrl;
class wxHyperlinkEvent;
class wxRadioButton;
class wxSizer;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

// The offered build's details: own and available version, date, the note, and (folded away
// unless it cannot be installed from here) the download page and the list of changes.
class UpdateCheckPanel : public wxPanel, public UpdateView
{
public:
    // owner: the window laid out again when the panel changes (may be null); fit: the owner
    // is fitted to its content first.
    UpdateCheckPanel(wxWindow* parent, wxWindow* owner, bool fit, UpdateController* controller);
    ~UpdateCheckPanel() override;

    void UpdateInfoReceived(const UpdateCheckParams& info) override;
    void SetDetailsCollapsed(bool collapsed);
    bool IsCollapsed() const { return collapsed_; }
    // The language switch.
    void OnLanguageChanged();

private:
    // Tells the panel of a language switch (the window's own Update is the toolkit's repaint).
    class LanguageWatch : public Observer
    {
    public:
        explicit LanguageWatch(UpdateCheckPanel& panel) : panel_(panel) {}
        void Update() override { panel_.OnLanguageChanged(); }

    private:
        UpdateCheckPanel& panel_;
    };

    void ApplyInfo();
    void Relayout();
    void OnLink(wxHyperlinkEvent& event);

    UpdateCheckParams info_;
    wxWindow* owner_;
    bool fit_;
    bool collapsed_ = true;
    wxStaticText* available_ = nullptr;
    wxStaticText* date_ = nullptr;
    wxTextCtrl* note_ = nullptr;
    wxBitmapButton* toggle_ = nullptr;
    wxStaticText* toggleLabel_ = nullptr;
    wxStaticText* downloadLabel_ = nullptr;
    wxHyperlinkCtrl* downloadLink_ = nullptr;
    wxStaticBitmap* infoIcon_ = nullptr;
    wxHyperlinkCtrl* changesLink_ = nullptr;
    wxSizer* details_ = nullptr;
    wxSizer* outer_ = nullptr;
    LanguageWatch languageWatch_{*this};
    ScopedAttachment languageAttachment_;
};

// "A new program version of VORLAN is available!": the details, "Remind me of this update
// again", "Install now..." and "Close". Shown without a modal loop; Close hides it.
class UpdateCheckDialog : public Dialog, public UpdateView
{
public:
    UpdateCheckDialog(wxWindow* parent, UpdateController* controller);
    ~UpdateCheckDialog() override;

    void UpdateInfoReceived(const UpdateCheckParams& info) override;
    void SetInConference(bool inConference);

protected:
    void UpdateTexts() override;

private:
    void ApplyInstallRule();
    void OnInstall();
    void OnClose();

    UpdateCheckParams info_;
    UpdateCheckPanel* panel_ = nullptr;
    wxCheckBox* remind_ = nullptr;
    wxWindow* install_ = nullptr;
    bool inConference_ = false;
};

// The licence text with accept and decline; "Install" only while accept is chosen.
class UpdateLicenseDialog : public Dialog
{
public:
    UpdateLicenseDialog(wxWindow* parent, const std::string& licence);

private:
    wxRadioButton* accept_ = nullptr;
    wxWindow* install_ = nullptr;
};

// The download's received bytes and rate, file size, elapsed and remaining time and percent,
// read from the transfer every 100 ms while it is shown modally.
class UpdateProgressDialog : public Dialog
{
public:
    static constexpr int kTimerId = 3002;
    static constexpr int kTickMs = 100;

    UpdateProgressDialog(wxWindow* parent, const RefPtr<HttpConnection>& transfer);
    ~UpdateProgressDialog() override;

    int ShowModal() override;
    void DownloadFinished();
    // The error box, then the end with wxID_ABORT.
    void DownloadFailed();
    void ShowProgress(int64_t received, int64_t total);

private:
    void OnTimer(wxTimerEvent& event);
    void Finish(int result);

    RefPtr<HttpConnection> transfer_;
    wxStaticText* received_ = nullptr;
    wxStaticText* fileSize_ = nullptr;
    wxStaticText* elapsed_ = nullptr;
    wxStaticText* remaining_ = nullptr;
    wxGauge* gauge_ = nullptr;
    wxStaticText* percent_ = nullptr;
    wxTimer timer_;
    uint32_t startMs_;
};
