// UpdateController: asks the update service for a newer build, tells its views, and installs
// an offered build: licence, download with progress, the signature check over the stored bytes
// and the hand-over to the new program. UpdateView: what watches it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/event/ref_ptr.h"
#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"
#include "gui/update/update_check.h"
#include "mods/http/http_listener.h"

class EventReceiver;
class GenericWaitingDialog;
class HttpConnection;
class UpdateCheckDialog;
class UpdateController;
class UpdateProgressDialog;
class UpdateTransfers;
class wxWindow;

// Watches an update controller; every operation does nothing unless overridden.
class UpdateView
{
public:
    virtual ~UpdateView();
    virtual void UpdateInfoReceived(const UpdateCheckParams& info) { (void)info; }
    virtual void CheckingChanged(bool checking) { (void)checking; }
    virtual void InstallingChanged(bool installing) { (void)installing; }
    virtual void CheckFinished(bool answered) { (void)answered; }

    // Attaches to the controller, which at once tells the view its information, checking and
    // installing state. Null: nothing.
    void AttachToController(UpdateController* controller);
    void DetachFromController();
    UpdateController* GetController() const { return controller_; }

private:
    friend class UpdateController;
    UpdateController* controller_ = nullptr;
};

class UpdateController : public HttpListener, public Observer
{
public:
    // What the controller needs from the program around it.
    struct Surroundings
    {
        // The parent of the offer dialog and the check's message boxes.
        std::function<wxWindow*()> parent;
        // The thread (the event bridge) through which finished requests come back.
        EventReceiver* responses = nullptr;
        // The update service's address (https://... for TLS; no scheme: plain HTTP) and the CA
        // certificates TLS answers are checked against (empty: the system's).
        std::string serviceAddress;
        std::string caFile;
        // The signature check of a stored program file, with its ".sig" beside it.
        std::function<bool(const std::string& path)> verify;
        // Starts the stored program for the hand-over; false when it did not start (it told the user).
        std::function<bool(const std::string& path)> initiate;
        // Quits the program without questions (after a started hand-over).
        std::function<void()> quit;
        // Lets the invitations held back during an install through.
        std::function<void()> processPendingInvitations;
        // This start finished an update hand-over (the news page is opened once).
        bool justUpdated = false;
        // The data directory the update folder lies in.
        std::string dataDirectory;
    };

    // The name of the stored program file in the update folder; its signature is "<name>.sig".
    static constexpr char kProgramFileName[] = "vorlan";

    explicit UpdateController(Surroundings surroundings);
    ~UpdateController() override;
    UpdateController(const UpdateController&) = delete;
    UpdateController& operator=(const UpdateController&) = delete;

    // Starts a check; nothing while one runs (the flags of the ignored call are dropped).
    void CheckForUpdate(bool reportFailure, bool reportUpToDate, bool offerUpdate, bool ignoreRemind);
    // True when the hand-over to the new program has started and the program is quitting.
    bool InstallUpdate(wxWindow* parent);
    void SetInConference(bool inConference);

    void OnHttpResponse(RefPtr<HttpConnection> request) override;

    void AddView(UpdateView* view);
    void RemoveView(UpdateView* view);

    const UpdateCheckParams& GetInfo() const { return info_; }
    bool IsChecking() const { return checking_; }
    bool IsInstalling() const { return installing_; }
    bool IsInConference() const { return inConference_; }
    // The request of the running check (null when none), for tests.
    const RefPtr<HttpConnection>& GetCheckRequest() const { return check_; }
    // The update-available dialog once shown.
    UpdateCheckDialog* GetCheckDialog() const { return dialog_; }

    // The conference model's entering and leaving.
    void UpdateText(int32_t aspect, std::string text) override;

private:
    void OnCheckAnswer(bool success);
    void OnDownloadPart(const RefPtr<HttpConnection>& request);
    bool DownloadAndInstall(wxWindow* parent);
    // The licence text, or empty (the reason shown or the user cancelled).
    std::string LoadLicence(wxWindow* parent, bool& cancelled);
    bool WatchDownload(wxWindow* parent, const std::string& licence);
    bool StoreVerifyAndStart();
    void ShowUpdateDialog();
    void Inform(const std::string& text);
    void ResetDownload();
    template <class Call> void ForEachView(Call call);

    Surroundings around_;
    std::unique_ptr<UpdateTransfers> transfers_;
    UpdateCheckParams info_;
    GenericWaitingDialog* waiting_ = nullptr;
    UpdateProgressDialog* progress_ = nullptr;
    UpdateCheckDialog* dialog_ = nullptr;
    RefPtr<HttpConnection> licence_;
    RefPtr<HttpConnection> download_;
    RefPtr<HttpConnection> signature_;
    RefPtr<HttpConnection> check_;
    // The finished transfers whose bodies are stored (not copied).
    RefPtr<HttpConnection> program_;
    RefPtr<HttpConnection> programSignature_;
    bool downloadDone_ = false;
    bool signatureDone_ = false;
    bool downloadFailed_ = false;
    bool installing_ = false;
    bool checking_ = false;
    CheckFlags flags_;
    std::vector<UpdateView*> views_;
    bool inConference_ = false;
    bool newsPending_ = true;
    ScopedAttachment conferenceAttachment_;
};
