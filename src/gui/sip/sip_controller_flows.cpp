// SipController: the account service flows (create, import, suggest) and the service's answers.
#include <algorithm>
#include <cctype>

#include "base/debug/debug.h"
#include "gui/sip/sip_controller.h"
#include "languages/service/language.h"
#include "languages/text_keys.h"
#include "languages/text_tables.h"

namespace
{

// Curl's code for an operation that timed out: a flow that got no answer in time fails with it.
constexpr int32_t kTimedOutTransfer = 28;

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

const char kRegistrationFailedTail[] =
    "\n\nBut the registration failed, please try a login later or contact the "
    "support at ";

} // namespace

bool SipController::CreateAccount(const CreateUser& request, wxWindow* parent, bool save)
{
    messageParent_ = parent;
    saveAccount_ = save;
    keptCreation_ = request;
    flowResent_ = false;
    flowStored_ = false;
    flowCookie_ = Service().CreateAccount(request, this);
    showErrors_ = false;
    return RunAccountFlow(AccountRequestKind::Create, parent);
}

bool SipController::ImportAccount(const std::string& userName, const std::string& password, wxWindow* parent,
                                  bool save)
{
    messageParent_ = parent;
    saveAccount_ = save;
    flowResent_ = false;
    flowStored_ = false;
    flowCookie_ = Service().ImportAccount(Lower(userName), password, this);
    showErrors_ = false;
    return RunAccountFlow(AccountRequestKind::Import, parent);
}

int SipController::SettleAccountWait(int waited)
{
    if (waited != 0 && waited != 2 && !flowStored_)
    {
        // No answer (time-out) or the user cancelled: the request is dropped, so that a late
        // answer neither stores an account nor shows anything.
        Service().RemovePendingRequest(flowCookie_);
        if (waited == SipFlowUi::kTimedOut)
        {
            const TextKeys::AccountServiceOutcome outcome =
                TextKeys::AccountTransferFailed(kTimedOutTransfer);
            errorText_ = Translate(outcome.key);
            errorNumber_ = outcome.number;
            waited = 2;
        }
    }
    else if (waited == SipFlowUi::kTimedOut)
    {
        // The account was made, but its registration gave no result in time.
        TellState(SipAccountState::kNotRegistered);
        accountState_ = SipAccountState::kFailed;
        waited = 0;
    }
    return waited;
}

SipFlowUi::Box SipController::AccountFlowBox(bool creation, int waited)
{
    SipFlowUi::Box box;
    const std::string done = creation ? "Your account with sip address:\n\n%s\n\nwas created. Please answer "
                                        "the incoming e-mail."
                                      : "Your account with sip address:\n\n%s\n\nwas imported successfully.";
    if (waited == 0 &&
        (accountState_ == SipAccountState::kRegistered || accountState_ == SipAccountState::kFailed))
    {
        const bool registered = accountState_ == SipAccountState::kRegistered;
        box.caption = Translate(creation ? "Successful account creation" : "Successful account import");
        const std::string key = registered ? done : done + kRegistrationFailedTail + kSupportEmail + ".";
        box.message = TextKeys::FillPlaceholders(Translate(key), {accountAddress_});
        box.icon = registered ? SipFlowUi::Icon::Success : SipFlowUi::Icon::Warning;
    }
    else if (waited == 2)
    {
        box.caption = TextKeys::FillPlaceholders(
            Translate(creation ? "Account creation failed (no. %d)" : "Account import failed (no. %d)"),
            {std::to_string(errorNumber_)});
        box.message = errorText_;
        box.icon = SipFlowUi::Icon::Error;
        box.yesKey = "Adapt input";
        box.noKey = creation ? "Cancel creation" : "Cancel import";
    }
    return box;
}

bool SipController::RunAccountFlow(AccountRequestKind kind, wxWindow* parent)
{
    const bool creation = kind == AccountRequestKind::Create;
    int waited = SipFlowUi::kTimedOut;
    if (ui_)
    {
        SipFlowUi::Waiting waiting;
        waiting.titleKey = creation ? "Create account" : "Import account";
        waiting.captionKey =
            creation ? "Creating your SIP account, please wait." : "Importing your SIP account, please wait.";
        waiting.withCancel = !creation;
        waited = ui_->RunWaiting(parent, waiting);
    }
    waited = SettleAccountWait(waited);
    flowCookie_ = 0;
    const SipFlowUi::Box box = AccountFlowBox(creation, waited);
    const int button = box.caption.empty() ? 0 : ShowBox(parent, box);
    messageParent_ = nullptr;
    if (button == SipFlowUi::kOk)
    {
        lastAnswer_ = 0;
        return true;
    }
    if (button == SipFlowUi::kYes || waited == SipFlowUi::kCancelled)
    {
        lastAnswer_ = 1;
    }
    else if (button == SipFlowUi::kNo)
    {
        lastAnswer_ = 2;
    }
    else
    {
        lastAnswer_ = -1;
    }
    return false;
}

int32_t SipController::SuggestUserName(const SuggestUser& request, wxWindow* parent, bool silent)
{
    const int32_t cookie = Service().SuggestUserName(request, this);
    suggestions_[cookie] = SuggestRequest{silent, parent};
    return cookie;
}

void SipController::SuggestUserNameResult(int32_t cookie, const SuggestResponse& response)
{
    const auto found = suggestions_.find(cookie);
    const SuggestRequest request =
        found == suggestions_.end() ? SuggestRequest{true, nullptr} : found->second;
    if (found != suggestions_.end())
        suggestions_.erase(found);
    if (response.returnCode == 200)
    {
        suggestedNames_ = response.names;
        domain_ = response.domain;
    }
    else if (!request.silent)
    {
        const TextKeys::AccountServiceOutcome outcome =
            TextKeys::AccountReturnCode(TextKeys::AccountRequest::Suggest, response.returnCode);
        SipFlowUi::Box box;
        box.caption = TextKeys::FillPlaceholders(Translate("Suggest username failed (no. %d)"),
                                                 {std::to_string(outcome.number)});
        box.message = Translate(outcome.key);
        box.icon = SipFlowUi::Icon::Error;
        if (ui_)
            ui_->ShowNotice(request.parent != nullptr ? request.parent : BoxParent(), box);
    }
    const std::vector<std::string> names = suggestedNames_;
    const int32_t code = response.returnCode;
    TellViews([&names, code](SipView& view) { view.UserNamesSuggested(names, code); });
}

void SipController::CreateAccountResult(int32_t cookie, const ImportResponse& response)
{
    AccountAnswer(cookie, AccountRequestKind::Create, response);
}

void SipController::ImportAccountResult(int32_t cookie, const ImportResponse& response)
{
    AccountAnswer(cookie, AccountRequestKind::Import, response);
}

void SipController::AccountAnswer(int32_t cookie, AccountRequestKind kind, const ImportResponse& response)
{
    if (cookie != flowCookie_ || !IsWaiting())
    {
        DEBUG_INFO("account service answer %d comes after its flow ended; ignored", cookie);
        return;
    }
    const bool creation = kind == AccountRequestKind::Create;
    if (response.returnCode == 200)
    {
        accountAddress_ = response.data.GetSipAddress();
        errorNumber_ = 2200;
        StoreAccountData(response.data);
        return;
    }
    if (creation && response.returnCode == 452 && !flowResent_)
    {
        // The service does not know the language: sent once more without it, while the flow waits.
        flowResent_ = true;
        keptCreation_.SetLanguage(std::string());
        flowCookie_ = Service().CreateAccount(keptCreation_, this);
        return;
    }
    // A second 452 is an answer the flow cannot act on: an unexpected error.
    const TextKeys::AccountRequest request = creation && response.returnCode != 452
                                                 ? TextKeys::AccountRequest::Create
                                                 : TextKeys::AccountRequest::Import;
    const TextKeys::AccountServiceOutcome outcome = TextKeys::AccountReturnCode(request, response.returnCode);
    errorText_ = Translate(outcome.key);
    errorNumber_ = outcome.number;
    EndWaiting(2);
}

void SipController::StoreAccountData(const SipConfigData& data)
{
    flowStored_ = true;
    activated_ = 2;
    sipAddress_ = data.GetSipAddress();
    if (sipAddress_.compare(0, 4, "sip:") != 0)
        sipAddress_ = "sip:" + sipAddress_;
    password_ = data.password;
    authId_ = data.authId;
    registrar_ = data.registrar;
    proxy_ = data.proxy;
    // Numbers out of range are the defaults (0), never a negative period or port.
    port_ = data.port > 0 && data.port <= 65535 ? data.port : 0;
    registrationTimeS_ = data.expires > 0 ? data.expires : 0;
    loginInProgress_ = true;
    if (saveAccount_)
    {
        SaveConfig(true, false);
        return;
    }
    NotifyViews(0);
    SetModified(true);
    if (!Register(nullptr))
    {
        accountState_ = SipAccountState::kFailed;
        EndWaiting(0);
        TellState(SipAccountState::kNotRegistered);
    }
}

void SipController::RequestFailed(int32_t cookie, AccountRequestKind kind, const std::string& message,
                                  int32_t code)
{
    if (kind != AccountRequestKind::Suggest)
    {
        if (cookie != flowCookie_ || !IsWaiting())
        {
            DEBUG_INFO("account service request %d failed after its flow ended; ignored", cookie);
            return;
        }
        errorText_ = message;
        errorNumber_ = code;
        EndWaiting(2);
        return;
    }
    // A suggestion's failure is shown as such, also while an account flow waits.
    const auto found = suggestions_.find(cookie);
    const SuggestRequest request =
        found == suggestions_.end() ? SuggestRequest{true, nullptr} : found->second;
    if (found != suggestions_.end())
        suggestions_.erase(found);
    if (!request.silent)
    {
        SipFlowUi::Box box;
        box.caption =
            TextKeys::FillPlaceholders(Translate("Suggest username failed (no. %d)"), {std::to_string(code)});
        box.message = message;
        box.icon = SipFlowUi::Icon::Error;
        if (ui_)
            ui_->ShowNotice(request.parent != nullptr ? request.parent : BoxParent(), box);
    }
    TellViews([](SipView& view) { view.SuggestFailed(); });
}
