// The update controller: the check, the offer and the install.
#include "gui/update/update_controller.h"

#include <unistd.h>
#include <wx/window.h>

#include <algorithm>

#include "base/debug/debug.h"
#include "base/net_message/product_version.h"
#include "base/subject/aspects.h"
#include "config/config.h"
#include "config/global_config.h"
#include "gui/conference_control/conference_model.h"
#include "gui/controls/browser.h"
#include "gui/dialogs/generic_waiting_dialog.h"
#include "gui/dialogs/message_box_w.h"
#include "gui/update/update_dialogs.h"
#include "gui/update/update_files.h"
#include "gui/update/update_transfers.h"
#include "languages/service/language.h"
#include "mods/http/http_connection.h"

namespace
{
constexpr int32_t kHttpOk = 200;
constexpr int kLicenceMinimumMs = 3000;
// OnHttpResponse ends the waiting dialog with one of these two codes. LoadLicence takes every
// other result as a cancel, so a further code would have to be handled there as well.
constexpr int kLicenceArrived = 0;
constexpr int kLicenceFailed = 2;

void ErrorBox(wxWindow* parent, const std::string& key)
{
    MessageBoxW box(parent, wxID_ANY, Translate("Error"), Translate(key), MessageBoxW::IconError,
                    MessageBoxW::ButtonOk);
    box.CentreOnScreen();
    box.ShowModal();
}

// Both tests are needed: a transfer can complete without error and still bring a 404 page, which
// must not be taken for an answer, a licence or a program.
bool Succeeded(const RefPtr<HttpConnection>& request)
{
    return request->GetResult() == 0 && request->GetResponseCode() == kHttpOk;
}
} // namespace

UpdateView::~UpdateView()
{
    // Without this the controller's list would keep a pointer to a destroyed view and call it at
    // the next change.
    DetachFromController();
}

void UpdateView::AttachToController(UpdateController* controller)
{
    // Detaching first keeps a view in one controller's list at most, and there only once, since
    // AddView does not look for duplicates. Attaching to null is therefore a plain detach.
    DetachFromController();
    if (controller != nullptr)
        controller->AddView(this);
}

void UpdateView::DetachFromController()
{
    if (controller_ != nullptr)
        controller_->RemoveView(this);
    // The back pointer is cleared here because RemoveView only edits the list.
    controller_ = nullptr;
}

// transfers_ is built from around_, not from the parameter, which has been moved from by then.
// Members are initialised in declaration order, so around_ must stay declared before transfers_.
UpdateController::UpdateController(Surroundings surroundings)
    : around_(std::move(surroundings)),
      transfers_(std::make_unique<UpdateTransfers>(around_.responses, this, around_.caFile))
{
    if (ConferenceModel* conference = ConferenceModel::GetInstance())
    {
        // The state is read once here, because the attachment reports later changes through
        // UpdateText and a conference may already be running.
        inConference_ = conference->IsInConference();
        conferenceAttachment_.Attach(*conference, *this);
    }
}

UpdateController::~UpdateController()
{
    // Notifications and transfers are stopped before anything they could reach is taken down. Some
    // of the handles may be empty at this point.
    conferenceAttachment_.Reset();
    UpdateTransfers::Abort(licence_);
    UpdateTransfers::Abort(download_);
    UpdateTransfers::Abort(signature_);
    UpdateTransfers::Abort(check_);
    // Deleted now, while its destroy handler may still name this controller.
    UpdateCheckDialog* doomed = dialog_;
    // The member is cleared first, so nothing that runs during the deletion can reach the
    // half-destroyed dialog through it.
    dialog_ = nullptr;
    delete doomed;
    // Views may outlive the controller. With the back pointer cleared, their own destructors no
    // longer call RemoveView on it.
    for (UpdateView* view : views_)
        view->controller_ = nullptr;
    views_.clear();
}

template <class Call> void UpdateController::ForEachView(Call call)
{
    // A view may detach while it is told.
    const std::vector<UpdateView*> views = views_;
    // The loop runs over the copy, but membership is checked in the live list. If telling A
    // destroys B, B has removed itself from views_ and is skipped instead of being called through
    // a dangling pointer. A view added meanwhile is not in the copy; AddView has already given it
    // the current state.
    for (UpdateView* view : views)
    {
        if (std::find(views_.begin(), views_.end(), view) != views_.end())
            call(*view);
    }
}

void UpdateController::AddView(UpdateView* view)
{
    views_.push_back(view);
    view->controller_ = this;
    // A late view is brought up to date by these three calls. Until a newer build was offered,
    // info_ holds no parsed information, so a view must check it before use.
    view->UpdateInfoReceived(info_);
    view->CheckingChanged(checking_);
    view->InstallingChanged(installing_);
}

void UpdateController::RemoveView(UpdateView* view)
{
    views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
}

void UpdateController::UpdateText(int32_t aspect, std::string)
{
    // The text argument is ignored; the model is asked for its current state instead.
    if (aspect == Aspect::InConference)
        SetInConference(ConferenceModel::GetInstance()->IsInConference());
}

void UpdateController::SetInConference(bool inConference)
{
    // The value is kept even without a dialog: InstallUpdate tests it, and ShowUpdateDialog passes
    // it to a dialog created later.
    inConference_ = inConference;
    if (dialog_ != nullptr)
        dialog_->SetInConference(inConference);
}

void UpdateController::CheckForUpdate(bool reportFailure, bool reportUpToDate, bool offerUpdate,
                                      bool ignoreRemind)
{
    // A call during a running check is dropped together with its flags, so the running check
    // reports as its own caller asked.
    if (checking_)
        return;
    // The flags are stored because the answer comes later, through OnHttpResponse, when the
    // arguments are gone.
    flags_ = CheckFlags{reportFailure, reportUpToDate, offerUpdate, ignoreRemind};
    const std::string url =
        BuildCheckUrl(around_.serviceAddress, GlobalConfig::GetInstance()->GetBuildNumber(),
                      Language::GetInstance()->GetLanguageCode());
    check_ = transfers_->Get(url, UpdateTransfers::Kind::Check);
    // Set before the handle is tested, so views see a matching start and end even when the request
    // could not be made.
    checking_ = true;
    ForEachView([](UpdateView& view) { view.CheckingChanged(true); });
    if (!check_)
    {
        // No service configured (or its CA certificates unreadable): the check fails at once.
        DEBUG_INFO("no update service to ask");
        OnCheckAnswer(false);
    }
}

void UpdateController::OnHttpResponse(RefPtr<HttpConnection> request)
{
    // A null request would compare equal to an empty handle such as check_ and be taken for its
    // answer, so it must leave first.
    if (!request)
        return;
    if (request == check_)
    {
        OnCheckAnswer(Succeeded(request));
        return;
    }
    // The handle stays set here, because LoadLicence reads the text from it once the modal loop
    // has returned.
    if (request == licence_)
    {
        if (waiting_ != nullptr)
            waiting_->EndWaiting(Succeeded(request) ? kLicenceArrived : kLicenceFailed);
        return;
    }
    // Answers are matched by identity with the current handles; one that belongs to none of them
    // is dropped.
    if (request == download_ || request == signature_)
        OnDownloadPart(request);
}

void UpdateController::OnDownloadPart(const RefPtr<HttpConnection>& request)
{
    // progress_ marks a download being watched. ResetDownload clears it, so a part that arrives
    // after a cancel has no effect.
    if (progress_ == nullptr)
        return;
    // An empty body counts as a failure even with status 200, since neither a program nor a
    // signature can be empty.
    const bool ok = Succeeded(request) && request->GetResponseLength() > 0;
    if (request == download_)
    {
        // The two parts may finish in either order. Each finished response moves from its transfer
        // handle to program_ or programSignature_, where StoreVerifyAndStart picks it up. Clearing
        // the handle does not free the request used below, because OnHttpResponse holds its own
        // reference.
        downloadDone_ = ok;
        if (ok)
            program_ = request;
        download_ = RefPtr<HttpConnection>();
    }
    else
    {
        signatureDone_ = ok;
        if (ok)
            programSignature_ = request;
        signature_ = RefPtr<HttpConnection>();
    }
    if (!ok)
    {
        DEBUG_ERROR("the update download of %s failed (result %d, status %d)",
                    LogSafeText(request->GetUrl().GetText()).c_str(), request->GetResult(),
                    request->GetResponseCode());
        // While the licence dialog is open the progress dialog is not modal, so the failure is
        // only noted. WatchDownload reads the flag after the user has accepted.
        downloadFailed_ = true;
        if (progress_->IsModal())
            progress_->DownloadFailed();
        return;
    }
    // If both parts are ready before the progress dialog runs, nothing is signalled here;
    // WatchDownload sees the two flags and skips the dialog.
    if (downloadDone_ && signatureDone_ && progress_->IsModal())
        progress_->DownloadFinished();
}

void UpdateController::Inform(const std::string& text)
{
    MessageBoxW box(around_.parent ? around_.parent() : nullptr, wxID_ANY, Translate("Check for updates ..."),
                    text, MessageBoxW::IconInformation, MessageBoxW::ButtonOk);
    box.CentreOnParent();
    box.ShowModal();
}

void UpdateController::OnCheckAnswer(bool success)
{
    // Views hear in a fixed order: the check ended, then new update information if there is any,
    // then CheckFinished. The message boxes come after that, because they block until the user
    // closes them.
    checking_ = false;
    ForEachView([](UpdateView& view) { view.CheckingChanged(false); });
    if (!success)
    {
        check_ = RefPtr<HttpConnection>();
        ForEachView([](UpdateView& view) { view.CheckFinished(false); });
        if (flags_.reportFailure)
            Inform(Translate("This service is not available now!"));
        return;
    }
    // The text is taken into a string of its own before the handle is released, so parsing does
    // not depend on the request.
    const std::string answer = check_->GetResponseText();
    check_ = RefPtr<HttpConnection>();
    const CheckOutcome outcome = EvaluateCheckAnswer(answer, GlobalConfig::GetInstance()->GetBuildNumber());
    if (newsPending_ && around_.justUpdated)
    {
        // Cleared before the address is looked at, so this first successful answer uses up the one
        // chance, whether or not it names a page to open.
        newsPending_ = false;
        // Only a web address, handed to the browser without a shell.
        if (IsBrowserUrl(outcome.params.news))
            OpenUrlInBrowser(outcome.params.news);
    }
    if (outcome.newer)
    {
        // info_ changes only with a newer offer. An answer without one leaves the information of
        // an earlier offer in place.
        info_ = outcome.params;
        ForEachView([this](UpdateView& view) { view.UpdateInfoReceived(info_); });
        Config* config = Config::GetInstance();
        if (ShouldShowUpdateDialog(flags_, config->GetUpdateRemind(), config->GetUpdateNewerVersionNumber(),
                                   config->GetUpdateLastCheckedProductLine(), info_.build))
            ShowUpdateDialog();
    }
    ForEachView([](UpdateView& view) { view.CheckFinished(true); });
    if (!outcome.newer && flags_.reportUpToDate)
    {
        Inform(Translate("You are using ") + Config::GetInstance()->GetProductVersion().GetNameAndVersion() +
               "\r\n\r\n" + Translate("This is the current version."));
    }
}

void UpdateController::ShowUpdateDialog()
{
    // One modeless dialog is created on first need and then reused by later offers.
    if (dialog_ == nullptr)
    {
        dialog_ = new UpdateCheckDialog(around_.parent ? around_.parent() : nullptr, this);
        // A new dialog has not heard of earlier conference changes, so it is given the current
        // state at once.
        dialog_->SetInConference(inConference_);
        // Gone with its parent at the program's end: not destroyed a second time then.
        dialog_->Bind(wxEVT_DESTROY,
                      [this](wxWindowDestroyEvent& event)
                      {
                          // Destroy events of child windows propagate up to the dialog as well;
                          // without this test, the end of any child control would clear the
                          // pointer.
                          if (event.GetEventObject() == dialog_)
                              dialog_ = nullptr;
                          event.Skip();
                      });
    }
    // A dialog already on screen is not centred again, so it stays where the user put it.
    if (!dialog_->IsShown())
    {
        dialog_->CentreOnScreen();
        dialog_->Show();
    }
    if (dialog_->IsIconized())
        dialog_->Iconize(false);
    dialog_->Raise();
    Config* config = Config::GetInstance();
    // Recording the build as shown is what lets ShouldShowUpdateDialog keep quiet next time: with
    // reminding off, the same build on the same product line does not open the dialog again.
    config->SetUpdateNewerVersionNumber(info_.build);
    config->SetUpdateLastCheckedProductLine(UpdateCheck::kProductLine);
}

bool UpdateController::InstallUpdate(wxWindow* parent)
{
    // Tested before anything else, so the user is told why nothing starts and no state has to be
    // undone.
    if (inConference_)
    {
        MessageBoxW box(parent, wxID_ANY, Translate("Error"),
                        Translate("To perform an update you have to leave the running conference first."),
                        MessageBoxW::IconError, MessageBoxW::ButtonOk);
        box.CentreOnParent();
        box.ShowModal();
        return false;
    }
    // The install runs modal dialogs, whose event loops can deliver a second click; installing_
    // stops a nested install. IsValid guarantees that both addresses used below are present.
    if (installing_ || !info_.IsValid())
        return false;
    installing_ = true;
    ForEachView([](UpdateView& view) { view.InstallingChanged(true); });
    // On success installing_ stays true, so no second install can begin while the program is on
    // its way out.
    if (DownloadAndInstall(parent))
        return true;
    installing_ = false;
    ForEachView([](UpdateView& view) { view.InstallingChanged(false); });
    // Runs after installing_ is false and the views have been told, so the invitations are handled
    // in the normal state again.
    if (around_.processPendingInvitations)
        around_.processPendingInvitations();
    return false;
}

void UpdateController::ResetDownload()
{
    // Destroy lets wxWidgets delete the dialog when it is ready to, so the pointer must be dropped
    // right away. It is cleared before the transfers are aborted, so a late part finds no download
    // to report to.
    if (progress_ != nullptr)
        progress_->Destroy();
    progress_ = nullptr;
    UpdateTransfers::Abort(download_);
    UpdateTransfers::Abort(signature_);
    program_ = RefPtr<HttpConnection>();
    programSignature_ = RefPtr<HttpConnection>();
}

// An empty result means stop, and the error box, where one is due, has already been shown here.
// cancelled tells the user's own cancel from a failure.
std::string UpdateController::LoadLicence(wxWindow* parent, bool& cancelled)
{
    cancelled = false;
    licence_ = transfers_->Get(info_.licensetext, UpdateTransfers::Kind::Licence);
    if (!licence_)
    {
        ErrorBox(nullptr, "LoadUpdateFailedError");
        return std::string();
    }
    int result = 0;
    {
        GenericWaitingDialog waiting(parent, "Update", "UpdateInitiationDescription", nullptr, std::string(),
                                     "Cancel", std::string());
        waiting.SetMinimumDuration(kLicenceMinimumMs);
        waiting.CentreOnParent();
        // waiting_ points to a dialog on the stack, so it is set only around ShowModal.
        // OnHttpResponse uses it to end the wait and must find null at all other times.
        waiting_ = &waiting;
        result = waiting.ShowModal();
        waiting_ = nullptr;
    }
    if (result != kLicenceArrived)
    {
        // A cancelled transfer may still be running and would otherwise deliver its answer later.
        // Result 2 leaves cancelled false and shows the box; any other result except 0 sets it and
        // stays silent.
        UpdateTransfers::Abort(licence_);
        cancelled = result != kLicenceFailed;
        if (!cancelled)
            ErrorBox(nullptr, "LoadUpdateFailedError");
        return std::string();
    }
    const std::string text = licence_->GetResponseText();
    licence_ = RefPtr<HttpConnection>();
    // A successful answer with an empty body is reported as a failure, because there would be no
    // licence to accept.
    if (text.empty())
        ErrorBox(nullptr, "LoadUpdateFailedError");
    return text;
}

bool UpdateController::WatchDownload(wxWindow* parent, const std::string& licence)
{
    // Flags and responses of an earlier attempt are cleared before the transfers start; a leftover
    // true would make this download look finished.
    downloadDone_ = signatureDone_ = downloadFailed_ = false;
    program_ = RefPtr<HttpConnection>();
    programSignature_ = RefPtr<HttpConnection>();
    // The program file and its signature come while the user reads the licence.
    download_ = transfers_->Get(info_.binary, UpdateTransfers::Kind::Program);
    signature_ = transfers_->Get(info_.binary + ".sig", UpdateTransfers::Kind::Signature);
    // One transfer may have started although the other did not, so the reset has to abort both.
    if (!download_ || !signature_)
    {
        ResetDownload();
        ErrorBox(nullptr, "LoadUpdateFailedError");
        return false;
    }
    // Created now but not yet shown: OnDownloadPart ignores parts while progress_ is null, and the
    // licence dialog's event loop below can already deliver them.
    progress_ = new UpdateProgressDialog(parent, download_);
    progress_->CentreOnParent();
    int accepted = 0;
    {
        UpdateLicenseDialog dialog(parent, licence);
        dialog.CentreOnParent();
        accepted = dialog.ShowModal();
    }
    if (accepted != wxID_OK)
    {
        ResetDownload();
        return false;
    }
    // A failure noted during reading is reported only now; a user who declines the licence does
    // not see it.
    if (downloadFailed_)
    {
        ResetDownload();
        ErrorBox(nullptr, "LoadUpdateFailedError");
        return false;
    }
    // When both parts arrived during reading, the progress dialog is never shown.
    if (!(downloadDone_ && signatureDone_))
    {
        const int result = progress_->ShowModal();
        if (result != wxID_OK)
        {
            // Cancelled, or failed after the dialog's own box.
            ResetDownload();
            return false;
        }
    }
    // Only the dialog goes. ResetDownload would also drop program_ and programSignature_, which
    // StoreVerifyAndStart still needs.
    progress_->Destroy();
    progress_ = nullptr;
    return true;
}

// The storing steps are chained with &&, so their order matters: both responses are checked before
// they are used, and the outer folder is made before the inner one. The program gets mode 0700
// because it must be executable, its signature only 0600.
bool UpdateController::StoreVerifyAndStart()
{
    const std::string top = around_.dataDirectory + "/update";
    const std::string folder =
        UpdateDownloadFolder(around_.dataDirectory, GlobalConfig::GetInstance()->GetBuildNumber());
    const std::string program = folder + "/" + kProgramFileName;
    const std::string signature = program + ".sig";
    // A private folder and files made anew: what is verified below is what starts.
    const bool stored = program_ && programSignature_ && MakePrivateFolder(top) &&
                        MakePrivateFolder(folder) &&
                        WriteNewFile(program, program_->GetResponseBytes(), 0700) &&
                        WriteNewFile(signature, programSignature_->GetResponseBytes(), 0600);
    // From here on the files on disk count, so the copies in memory are released whether or not
    // storing worked.
    program_ = RefPtr<HttpConnection>();
    programSignature_ = RefPtr<HttpConnection>();
    if (!stored)
    {
        ErrorBox(nullptr, "LoadUpdateFailedError");
        return false;
    }
    // A missing verifier is treated like a failed verification, so a program is not started
    // unchecked.
    if (!around_.verify || !around_.verify(program))
    {
        // Never started, and not left for anyone to start.
        DEBUG_ERROR("the downloaded update does not carry the publisher's signature; it is deleted");
        unlink(program.c_str());
        unlink(signature.c_str());
        ErrorBox(nullptr, "LoadUpdateFailedError");
        return false;
    }
    // Quitting is asked for only after the start has reported success. Otherwise false goes back
    // to InstallUpdate, which ends the installing state, and the program keeps running.
    if (!around_.initiate || !around_.initiate(program))
        return false;
    if (around_.quit)
        around_.quit();
    return true;
}

bool UpdateController::DownloadAndInstall(wxWindow* parent)
{
    bool cancelled = false;
    // The stages run in order and each shows its own errors, so this method stops at the first
    // failure without a message.
    const std::string licence = LoadLicence(parent, cancelled);
    if (licence.empty())
        return false;
    if (!WatchDownload(parent, licence))
        return false;
    return StoreVerifyAndStart();
}
