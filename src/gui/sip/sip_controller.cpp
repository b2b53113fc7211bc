// SipController: the account settings, their storage in the profile, registration and its results.
#include "gui/sip/sip_controller.h"

#include <algorithm>
#include <cctype>

#include "base/debug/context_member.h"
#include "base/debug/debug.h"
#include "config/config.h"
#include "languages/service/language.h"
#include "languages/text_keys.h"
#include "mods/sip/sip_events.h"

namespace
{

// Addresses are held and sent with this prefix, while GetContactAddress takes it off for display.
// The fixed 4 in this code is its length, so the two must change together.
const char kSipPrefix[] = "sip:";

bool HasSipPrefix(const std::string& address)
{
    // Case matters: "SIP:bob@host" does not count as prefixed. A text shorter than four
    // characters, even an empty one, simply compares unequal.
    return address.compare(0, 4, kSipPrefix) == 0;
}

// Adds the prefix once at most, so it can be applied again to an address that has it. An empty
// address becomes a bare "sip:", which is why LoadConfig and SaveConfig test for empty first.
std::string WithSipPrefix(const std::string& address)
{
    return HasSipPrefix(address) ? address : kSipPrefix + address;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The user part: after the first ":" (with the prefix) and before the first "@".
std::string UserPart(const std::string& address)
{
    // For "sip:bob@host" start is 4 and the "@" is at 7, so three characters, "bob", are returned.
    // Without a prefix start is 0, and without an "@" everything from start on is the user part.
    const size_t start = HasSipPrefix(address) ? address.find(':') + 1 : 0;
    const size_t at = address.find('@', start);
    return address.substr(start, at == std::string::npos ? std::string::npos : at - start);
}

std::string DomainPart(const std::string& address)
{
    const size_t at = address.find('@');
    // "sip:bob@host" gives "host"; an address without "@" has no domain.
    return at == std::string::npos ? std::string() : address.substr(at + 1);
}

} // namespace

SipController* SipController::GetInstance()
{
    return ContextMember<SipController>::Require();
}

SipController* SipController::GetExisting()
{
    return ContextMember<SipController>::Find();
}

SipController::SipController() : config_(Config::GetInstance()) {}

SipController::~SipController()
{
    // Disabling a view can make it leave views_, so this loop walks a copy. The next one walks the
    // list itself and reaches just the views still attached.
    const std::vector<SipView*> views = views_;
    for (SipView* view : views)
        view->SetEnabled(false);
    // A view destroyed later must not detach from a controller that is gone.
    for (SipView* view : views_)
        view->controller_ = nullptr;
    views_.clear();
}

void SipController::SetAccountService(EventReceiver* receiver, const AccountServiceSettings& settings,
                                      VeskController::Poster poster)
{
    // Suggestions and cookie belong to requests of the service that is being replaced, so they are
    // dropped before the new one takes its place.
    suggestions_.clear();
    flowCookie_ = 0;
    vesk_.reset(new VeskController(receiver, settings, std::move(poster)));
}

// Makes a service with default settings and no receiver on first use, so callers get a valid
// reference even if SetAccountService was not called. GetDomain does not come through here and
// therefore never creates one.
VeskController& SipController::Service()
{
    if (!vesk_)
        vesk_.reset(new VeskController(nullptr, AccountServiceSettings()));
    return *vesk_;
}

std::string SipController::GetDomain() const
{
    if (!domain_.empty())
        return domain_;
    return vesk_ ? vesk_->GetSettings().defaultDomain : std::string();
}

std::string SipController::GetContactAddress() const
{
    return HasSipPrefix(sipAddress_) ? sipAddress_.substr(4) : sipAddress_;
}

void SipController::AddView(SipView* view)
{
    // Null and views already in the list are ignored, so a view is not told twice.
    if (view == nullptr || std::find(views_.begin(), views_.end(), view) != views_.end())
        return;
    views_.push_back(view);
    view->controller_ = this;
    // Filling a view's controls can make it report the values back as if the user had typed them.
    // While this flag is set, Change refuses them, so showing the stored settings does not mark
    // them as changed.
    notifying_ = true;
    view->SetActivated(activated_);
    view->SetSipAddress(sipAddress_);
    // The password goes only to views that say they show it.
    if (view->ShowsPassword())
        view->SetPassword(password_);
    view->SetAuthId(authId_);
    view->SetRegistrar(registrar_);
    view->SetProxy(proxy_);
    view->SetPort(port_);
    view->SetRegistrationTime(registrationTimeS_);
    view->SetSocketOpen(socketOpen_);
    view->SetRegistrationState(accountState_);
    notifying_ = false;
}

void SipController::RemoveView(SipView* view)
{
    // Removing a view that is not in the list does nothing.
    views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
}

void SipController::TellViews(const std::function<void(SipView&)>& tell, const SipView* except)
{
    // A view may detach (or close its window) while it is told: work on a copy and skip
    // the ones gone meanwhile.
    const std::vector<SipView*> views = views_;
    for (SipView* view : views)
    {
        // The live list is searched again before each call, so a view that has left is not
        // touched. A view added during the round is not in the copy and is not told; AddView has
        // already given it the current values.
        if (view == except || std::find(views_.begin(), views_.end(), view) == views_.end())
            continue;
        tell(*view);
    }
}

void SipController::TellState(int32_t state, const SipView* except)
{
    TellViews([state](SipView& view) { view.SetRegistrationState(state); }, except);
}

// Kind 1 sends activation, address and password, kind 2 the advanced values from authorization id
// to registration time, and 0 both groups. The registration state follows in each case. notifying_
// stays set throughout, so values echoed by the views are not taken as edits.
void SipController::NotifyViews(int kind)
{
    notifying_ = true;
    TellViews(
        [this, kind](SipView& view)
        {
            if (kind != 2)
            {
                view.SetActivated(activated_);
                view.SetSipAddress(sipAddress_);
                if (view.ShowsPassword())
                    view.SetPassword(password_);
            }
            if (kind != 1)
            {
                view.SetAuthId(authId_);
                view.SetRegistrar(registrar_);
                view.SetProxy(proxy_);
                view.SetPort(port_);
                view.SetRegistrationTime(registrationTimeS_);
            }
        });
    TellState(accountState_);
    notifying_ = false;
}

// The gate for all setters below: it returns false while views are being filled, and the setter
// must then leave the value alone. Otherwise it marks the one setting, which is how SaveConfig
// knows what to write.
bool SipController::Change(Changed which)
{
    if (notifying_)
        return false;
    changed_[which] = true;
    return true;
}

void SipController::SetActivated(SipView* view, int32_t value)
{
    (void)view;
    // Unlike the other setters this one does not reset the state shown by the views. Values below
    // 1 count as switched off in Register.
    if (Change(ChangedActivated))
        activated_ = value;
}

void SipController::SetSipAddress(SipView* view, const std::string& address)
{
    (void)view;
    if (!Change(ChangedAddress))
        return;
    // Stored with the prefix whatever was typed, so "bob@host" becomes "sip:bob@host". An emptied
    // field leaves a bare "sip:", which SendRegistration refuses. The views then show "not
    // registered", because the last result was for other login data.
    sipAddress_ = WithSipPrefix(address);
    TellState(SipAccountState::kNotRegistered);
}

void SipController::SetPassword(SipView* view, const std::string& password)
{
    (void)view;
    if (!Change(ChangedPassword))
        return;
    password_ = password;
    TellState(SipAccountState::kNotRegistered);
}

void SipController::SetAuthId(SipView* view, const std::string& authId)
{
    (void)view;
    if (!Change(ChangedAuthId))
        return;
    authId_ = authId;
    TellState(SipAccountState::kNotRegistered);
}

void SipController::SetRegistrar(SipView* view, const std::string& registrar)
{
    (void)view;
    if (!Change(ChangedRegistrar))
        return;
    registrar_ = registrar;
    TellState(SipAccountState::kNotRegistered);
}

void SipController::SetProxy(SipView* view, const std::string& proxy)
{
    (void)view;
    if (!Change(ChangedProxy))
        return;
    proxy_ = proxy;
    TellState(SipAccountState::kNotRegistered);
}

void SipController::SetPort(SipView* view, int32_t port)
{
    (void)view;
    if (!Change(ChangedPort))
        return;
    port_ = port;
    TellState(SipAccountState::kNotRegistered);
}

void SipController::SetRegistrationTime(SipView* view, int32_t seconds)
{
    (void)view;
    if (!Change(ChangedTime))
        return;
    registrationTimeS_ = seconds;
    // A stored refresh time was meant for the old registration time. With 0 Register works out a
    // new one from the changed value.
    refreshTimeS_ = 0;
    TellState(SipAccountState::kNotRegistered);
}

void SipController::SetModified(bool modified)
{
    for (bool& changed : changed_)
        changed = modified;
}

void SipController::LoadConfig(bool noRegistration)
{
    SetModified(true);
    const std::string address = config_->GetSipAddress();
    // An empty address stays empty instead of turning into a bare "sip:".
    sipAddress_ = address.empty() ? address : WithSipPrefix(address);
    password_ = config_->GetSipPwd();
    activated_ = config_->GetSipActivated();
    authId_ = config_->GetSipUserid();
    registrar_ = config_->GetSipRegistrar();
    proxy_ = config_->GetSipProxy();
    port_ = config_->GetSipPort();
    registrationTimeS_ = config_->GetSipTime();
    refreshTimeS_ = config_->GetSipRefreshTime();
    NotifyViews(0);
    // Cleared only after the views have been filled, so the freshly loaded settings count as
    // unchanged.
    SetModified(false);
    // Without a registration, whether unwanted or not possible now, the views are told so;
    // otherwise Register has already set them to "sent".
    if (!noRegistration && !Register(nullptr))
        TellState(SipAccountState::kNotRegistered);
    if (noRegistration)
        TellState(SipAccountState::kNotRegistered);
    // From here on a failed login may show its box; ApplySettingsAndLogin switches this off while
    // it handles the outcome itself.
    showErrors_ = true;
}

void SipController::RevertChanges()
{
    // Reads the profile again over the unsaved edits and registers with the stored data, since a
    // test login may have used others.
    LoadConfig(false);
    SetModified(false);
}

bool SipController::SaveConfig(bool all, bool noRegistration)
{
    if (all)
        SetModified(true);
    // Taken before the marks are cleared further down; it decides whether a new registration is
    // worthwhile.
    bool anyChanged = false;
    for (bool changed : changed_)
        anyChanged = anyChanged || changed;
    if (changed_[ChangedAddress])
        config_->SetSipAddress(sipAddress_.empty() ? sipAddress_ : WithSipPrefix(sipAddress_));
    if (changed_[ChangedPassword])
        config_->SetSipPwd(password_);
    if (changed_[ChangedActivated])
        config_->SetSipActivated(activated_);
    if (changed_[ChangedAuthId])
        config_->SetSipUserid(authId_);
    if (changed_[ChangedRegistrar])
        config_->SetSipRegistrar(registrar_);
    if (changed_[ChangedProxy])
        config_->SetSipProxy(proxy_);
    if (changed_[ChangedPort])
        config_->SetSipPort(port_);
    if (changed_[ChangedTime])
        config_->SetSipTime(registrationTimeS_);
    // The refresh time has no mark of its own and is written on each save, so the 0 set by
    // SetRegistrationTime reaches the profile too.
    config_->SetSipRefreshTime(refreshTimeS_);
    NotifyViews(0);
    SetModified(false);
    if (noRegistration || !anyChanged)
        return true;
    if (!Register(nullptr))
    {
        // Nothing was sent, so no answer will come to end the waiting dialog; it has to be ended
        // here.
        if (IsWaiting() && all)
        {
            accountState_ = SipAccountState::kFailed;
            EndWaiting(0);
        }
        TellState(SipAccountState::kNotRegistered);
    }
    return true;
}

// Returns true only if a request was sent; the result comes later through
// SipRegisterResponseEvent. The excluded view is not told "sent".
bool SipController::Register(SipView* excluded)
{
    if (!socketOpen_)
    {
        // Remembered so that SetSocketOpen can register as soon as the socket opens.
        registrationPending_ = true;
        return false;
    }
    if (activated_ < 1)
    {
        // An account that is switched off is signed out rather than just left alone, and the
        // caller gets false because no login was sent.
        Unregister();
        return false;
    }
    TellState(SipAccountState::kSent, excluded);
    SipUserInfo info;
    info.SetSipAddress(sipAddress_);
    // Empty settings are derived from the address. "sip:Bob@host" gives the user name "bob", the
    // same authorization id and the registrar "host"; an authorization id or registrar that was
    // entered is used as it stands.
    const std::string user = Lower(UserPart(sipAddress_));
    info.SetUserName(user);
    info.SetAuthId(authId_.empty() ? user : authId_);
    info.SetPassword(password_);
    info.SetRegistrar(registrar_.empty() ? DomainPart(sipAddress_) : registrar_);
    info.SetProxy(proxy_);
    const int32_t time = registrationTimeS_ > 0 ? registrationTimeS_ : SipUserInfo::kDefaultRegistrationTimeS;
    info.SetRegistrationTimeS(time);
    // The refresh has to come before the registration runs out. With 600 seconds and no refresh
    // time of its own it is 600 - kRefreshMarginS.
    info.SetRefreshTimeS(refreshTimeS_ > 0 ? refreshTimeS_ : time - SipUserInfo::kRefreshMarginS);
    info.SetPort(port_ > 0 ? port_ : SipUserInfo::kDefaultPort);
    return SendRegistration(info);
}

bool SipController::SendRegistration(const SipUserInfo& info)
{
    const std::string& address = info.GetSipAddress();
    // Something must follow the four characters of "sip:"; a bare prefix or an address without it
    // is not sent.
    if (!HasSipPrefix(address) || address.size() <= 4)
        return false;
    SendEvent(RefPtr<Event>(new SetSipUserInfoEvent(info)));
    // A new attempt may report its failure again.
    failureReported_ = false;
    return true;
}

// Logs in with the values in info without storing them in the controller. Fields left empty or 0
// are filled from the current settings, in the caller's object, so the caller can read afterwards
// what was used. With a closed socket the test is refused and not made up for later, unlike in
// Register.
bool SipController::TestLogin(SipView* view, SipUserInfo& info, wxWindow* parent)
{
    if (!socketOpen_)
        return false;
    if (activated_ < 1)
    {
        Unregister();
        return false;
    }
    messageParent_ = parent;
    TellState(SipAccountState::kSent, view);
    // The order matters: the user name and the registrar may come from this address, the
    // authorization id from the user name, and the refresh time from the registration time.
    if (info.GetSipAddress().empty())
        info.SetSipAddress(sipAddress_);
    if (info.GetUserName().empty())
        info.SetUserName(UserPart(info.GetSipAddress()));
    info.SetUserName(Lower(info.GetUserName()));
    if (info.GetAuthId().empty())
        info.SetAuthId(authId_.empty() ? info.GetUserName() : authId_);
    if (info.GetPassword().empty())
        info.SetPassword(password_);
    if (info.GetRegistrar().empty())
        info.SetRegistrar(registrar_.empty() ? DomainPart(info.GetSipAddress()) : registrar_);
    if (info.GetProxy().empty())
        info.SetProxy(proxy_);
    if (info.GetRegistrationTimeS() == 0)
    {
        info.SetRegistrationTimeS(registrationTimeS_ > 0 ? registrationTimeS_
                                                         : SipUserInfo::kDefaultRegistrationTimeS);
    }
    if (info.GetRefreshTimeS() == 0)
    {
        info.SetRefreshTimeS(refreshTimeS_ > 0 ? refreshTimeS_
                                               : info.GetRegistrationTimeS() - SipUserInfo::kRefreshMarginS);
    }
    if (info.GetPort() == 0)
        info.SetPort(port_ > 0 ? port_ : SipUserInfo::kDefaultPort);
    return SendRegistration(info);
}

void SipController::Unregister()
{
    SendEvent(RefPtr<Event>(new UnregisterSipEvent()));
    // The views are told at once, without waiting for an answer; accountState_ itself is not
    // changed here.
    TellViews([](SipView& view) { view.SetRegistrationResult(SipAccountState::kUnregistered); });
}

void SipController::SetSocketOpen(bool open)
{
    socketOpen_ = open;
    TellState(SipAccountState::kNotRegistered);
    TellViews([open](SipView& view) { view.SetSocketOpen(open); });
    if (open && registrationPending_)
    {
        // The pending login is used up first, so opening the socket again later does not repeat
        // it.
        registrationPending_ = false;
        Register(nullptr);
    }
}

void SipController::ProfileShutdownEvent(bool flag)
{
    if (!flag)
        Unregister();
}

wxWindow* SipController::BoxParent() const
{
    // The window of the current action comes first, then the general parent, and without either
    // the box has none.
    if (messageParent_ != nullptr)
        return messageParent_;
    return defaultParent_ ? defaultParent_() : nullptr;
}

int SipController::ShowBox(wxWindow* parent, const SipFlowUi::Box& box)
{
    // Without a UI nothing is shown and the answer is 0.
    return ui_ ? ui_->ShowBox(parent, box) : 0;
}

void SipController::EndWaiting(int result)
{
    if (ui_)
        ui_->EndWaiting(result);
}

void SipController::SipRegisterResponseEvent(int32_t result)
{
    // A result that arrives after the socket was closed says nothing about the present state and
    // is dropped.
    if (!socketOpen_)
        return;
    // ApplySettingsAndLogin is waiting for this result; 0 is the value it treats as a wait that
    // ended normally.
    if (loginInProgress_)
    {
        EndWaiting(0);
        loginInProgress_ = false;
    }
    const int32_t number = result + TextKeys::kSipLoginNumberOffset;
    const bool registered = result >= 200 && result <= 299;
    // 403 or one of the codes 0 to 2 is a failure and 200 a success. A code such as 180 or 302 is
    // neither: accountState_ stays as it was and the views are told it again.
    const bool failure = result == 0 || result == 1 || result == 2 || result >= 400;
    bool showBox = false;
    if (registered)
    {
        accountState_ = SipAccountState::kRegistered;
        failureReported_ = false;
    }
    else if (failure && !failureReported_)
    {
        accountState_ = SipAccountState::kFailed;
        failureReported_ = true;
        errorNumber_ = number;
        errorText_ = Translate(TextKeys::SipLoginMessage(result));
        DEBUG_INFO("SIP login failed with %d", result);
        showBox = showErrors_;
    }
    // Copied so that every view hears the same state, even if one of them causes a change while it
    // is told.
    const int32_t state = accountState_;
    TellViews([state](SipView& view) { view.SetRegistrationResult(state); });
    if (showBox && ui_)
    {
        SipFlowUi::Box box;
        box.caption = TextKeys::FillPlaceholders(Translate("Login error (no. %d)"), {std::to_string(number)});
        box.message = errorText_;
        box.icon = SipFlowUi::Icon::Error;
        ui_->ShowNotice(BoxParent(), box);
    }
    // The parent holds for one attempt only; its window may be gone by the next result.
    messageParent_ = nullptr;
    showErrors_ = true;
}

// Records a failure that no answer from the registrar reported. It tells no view and shows no box;
// ApplySettingsAndLogin does that from these fields.
void SipController::SetLoginFailure(int32_t result)
{
    accountState_ = SipAccountState::kFailed;
    errorNumber_ = result + TextKeys::kSipLoginNumberOffset;
    errorText_ = Translate(TextKeys::SipLoginMessage(result));
}

int SipController::WaitForLogin(wxWindow* parent)
{
    // Reset first, so that a failure left from an earlier login is not taken for the outcome of
    // this one.
    accountState_ = SipAccountState::kNotRegistered;
    if (!Register(nullptr))
    {
        // Activated but nothing could be sent (no address): the login data are unusable.
        SetLoginFailure(SipRegisterResult::kInvalidAccount);
        // Also 0, as after a wait that ended normally: the caller tells the two apart by
        // accountState_, which is now kFailed.
        return 0;
    }
    // Without a UI there is no way to wait, so the login counts as unanswered.
    if (!ui_)
        return SipFlowUi::kTimedOut;
    SipFlowUi::Waiting waiting;
    waiting.titleKey = "Apply settings";
    waiting.captionKey = "Login contact address, please wait.";
    waiting.withCancel = true;
    return ui_->RunWaiting(parent, waiting);
}

// Returns true if the settings are in place and the login did not fail, also when the account is
// switched off. Otherwise lastAnswer_ tells the caller what the user wants next. The settings are
// saved in any case, before the login is tried.
bool SipController::ApplySettingsAndLogin(wxWindow* parent)
{
    messageParent_ = parent;
    loginInProgress_ = true;
    showErrors_ = false;
    // Saved without a registration of its own: the login below always registers, also when
    // nothing was changed (saving alone would then send nothing and the dialog would wait
    // for a result that never comes).
    SaveConfig(false, true);
    int waited = 0;
    if (!socketOpen_)
    {
        // With the socket closed no login is tried, and the box below explains the likely reason.
        // The settings have been saved by then.
        errorNumber_ = kSocketClosedNumber;
        errorText_ = Translate("Another application is using current\nconfigured port probably.\n\nPlease "
                               "configure another port in network\nsettings.");
        accountState_ = SipAccountState::kFailed;
    }
    else if (activated_ >= 1)
    {
        waited = WaitForLogin(parent);
    }
    else
    {
        Unregister();
    }
    // A result that comes after the dialog has ended shows no box of its own.
    showErrors_ = waited == 0;
    if (waited == SipFlowUi::kTimedOut)
    {
        // No answer from the registrar within the time: a failed login, not a success.
        TellState(SipAccountState::kNotRegistered);
        SetLoginFailure(SipRegisterResult::kNoAnswer);
    }
    const bool cancelled = waited == SipFlowUi::kCancelled;
    int button = 0;
    // Someone who cancelled the wait knows the login did not finish, so no error box follows.
    if (!cancelled && accountState_ == SipAccountState::kFailed)
    {
        SipFlowUi::Box box;
        box.caption =
            TextKeys::FillPlaceholders(Translate("Login error (no. %d)"), {std::to_string(errorNumber_)});
        box.message = errorText_;
        box.icon = SipFlowUi::Icon::Error;
        box.yesKey = "Adapt input";
        box.noKey = "Cancel setup";
        button = ShowBox(parent, box);
    }
    messageParent_ = nullptr;
    loginInProgress_ = false;
    if (!cancelled && accountState_ != SipAccountState::kFailed)
    {
        lastAnswer_ = 0;
        return true;
    }
    // 1 means back to the input, chosen in the box or by cancelling the wait; 2 means the whole
    // setup is given up, and -1 that the box gave neither answer. After a success it is 0.
    if (button == SipFlowUi::kYes || cancelled)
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
