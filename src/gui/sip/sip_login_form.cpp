// The shared SIP account fields: help texts, the Test login record and the status image.
#include "gui/sip/sip_login_form.h"

#include <wx/sizer.h>

#include <cctype>
#include <cstdlib>

#include "gui/controls/resources.h"
#include "gui/controls/wx_text.h"
#include "gui/sip/sip_controller.h"
#include "gui/sip/sip_view.h"
#include "languages/service/language.h"
#include "languages/text_keys.h"

namespace
{

// Turns the typed account texts into the record for a test login and shows the state of that login
// as an image. BuildTestLoginInfo cleans the texts with TrimmedEnd and reads the number fields
// through SipFieldNumber. In SipStatusImage every later change of picture goes through Display,
// which keeps state_, bitmap and layout in step. The timer feeds frame numbers into the same path,
// so ShowState has to stop it first.
const char* const kFrames[SipStatusImage::kFrameCount] = {"animation_gear1_16", "animation_gear2_16",
                                                          "animation_gear3_16", "animation_gear4_16"};

std::string TrimmedEnd(std::string text)
{
    // The cast matters because std::isspace is undefined for negative char values, which UTF-8
    // bytes can be.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

} // namespace

const char* SipFieldHelpKey(SipField field)
{
    switch (field)
    {
    case SipField::Address:
        return "Please enter your SIP address here, that you have got from your SIP provider.";
    case SipField::Password:
        return "Please enter the password here, which you have entered at creation of your SIP account.";
    case SipField::AuthId:
        return "Please enter a authentication id here only if the id differs to your user name (the front "
               "part "
               "of your sip address). The authentication id can also be called user identification or "
               "something like that.";
    case SipField::Registrar:
        return "Please enter a registrar here only if your provider tells you a value.";
    case SipField::Proxy:
        return "Please enter a proxy here only if your provider tells you a value.";
    case SipField::Port:
        return "Please enter a port here only if he differs to SIP standard port 5060.";
    case SipField::Period:
        return "Please enter registration time between %d and %d seconds here only if your provider tells "
               "you "
               "a value. Before the registration time expires VORLAN automatically renews your login.";
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return "";
}

std::string SipFieldHelpText(SipField field)
{
    const std::string text = Language::GetInstance()->Translate(SipFieldHelpKey(field));
    // Only the period's text has %d placeholders to fill.
    if (field != SipField::Period)
        return text;
    return TextKeys::FillPlaceholders(text, {std::to_string(SipController::kMinRegistrationTimeS),
                                             std::to_string(SipController::kMaxRegistrationTimeS)});
}

int32_t SipFieldNumber(const std::string& text)
{
    // For a text of blanks only, find_first_not_of gives npos, and substr would throw on it;
    // std::min turns that into an empty text.
    const std::string trimmed = TrimmedEnd(text.substr(std::min(text.find_first_not_of(" \t"), text.size())));
    // Nine digits reach at most 999999999, which fits int32_t, so the conversion below can't
    // overflow. " 5060 " gives 5060, while "-5", "50 60" and a ten-digit number give 0.
    if (trimmed.empty() || trimmed.size() > 9 || trimmed.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return static_cast<int32_t>(std::strtol(trimmed.c_str(), nullptr, 10));
}

bool HasSipAddressText(const std::string& address)
{
    // Trimming first reduces "sip:   " to "sip:", and removing the prefix then leaves nothing, so
    // the result is false.
    std::string text = TrimmedEnd(address);
    if (text.compare(0, 4, "sip:") == 0)
        text.erase(0, 4);
    return text.find_first_not_of(" \t") != std::string::npos;
}

SipUserInfo BuildTestLoginInfo(const SipLoginTexts& texts)
{
    SipUserInfo info;
    std::string address = texts.address;
    std::string user;
    if (!address.empty())
    {
        if (address.compare(0, 4, "sip:") == 0)
        {
            user = address.substr(4, address.find('@', 4) - 4);
        }
        else
        {
            user = address.substr(0, address.find('@'));
            address = "sip:" + address;
        }
        info.SetSipAddress(address);
        info.SetUserName(user);
    }
    std::string authId = TrimmedEnd(texts.authId);
    if (authId.empty())
    {
        for (char& c : user)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        authId = user;
    }
    info.SetAuthId(authId);
    info.SetPassword(TrimmedEnd(texts.password));
    info.SetRegistrar(TrimmedEnd(texts.registrar));
    info.SetProxy(TrimmedEnd(texts.proxy));
    info.SetRegistrationTimeS(SipFieldNumber(texts.period));
    info.SetPort(SipFieldNumber(texts.port));
    info.SetRefreshTimeS(0);
    return info;
}

const char* SipStateImageName(int32_t state)
{
    switch (state)
    {
    case SipAccountState::kRegistered:
        return "invitation_accepted_16_icon";
    case SipAccountState::kFailed:
        return "invitation_error_16_icon";
    default:
        // The range check guards the array index. State 0 is both kSent and the first gear frame,
        // so a sent registration shows a gear even without the animation.
        return state >= 0 && state < SipStatusImage::kFrameCount ? kFrames[state] : "warning_16_icon";
    }
}

SipStatusImage::SipStatusImage(wxWindow* parent, const wxString& name)
    : wxStaticBitmap(parent, wxID_ANY, GetResourceBitmap(SipStateImageName(SipAccountState::kNotRegistered))),
      timer_(this)
{
    SetName(name);
    Bind(wxEVT_TIMER, &SipStatusImage::OnTimer, this);
}

SipStatusImage::~SipStatusImage()
{
    timer_.Stop();
}

void SipStatusImage::Display(int32_t state)
{
    state_ = state;
    SetBitmap(GetResourceBitmap(SipStateImageName(state)));
    // The new bitmap may differ in size, so the surrounding sizer is laid out again; there is none
    // until the image has been added to one.
    if (GetContainingSizer() != nullptr)
        GetContainingSizer()->Layout();
}

void SipStatusImage::ShowState(int32_t state)
{
    // A timer left running would replace this state with a gear frame at its next tick.
    timer_.Stop();
    Display(state);
}

void SipStatusImage::StartAnimation()
{
    frame_ = 0;
    // The first tick comes only after kAnimationMs, so the first frame is shown at once.
    Display(0);
    timer_.Start(kAnimationMs);
}

void SipStatusImage::StopAnimation()
{
    // The last gear frame stays visible until ShowState or Display sets another state.
    timer_.Stop();
}

void SipStatusImage::OnTimer(wxTimerEvent& event)
{
    (void)event;
    // Wraps from frame 3 back to 0, which keeps the index inside kFrames.
    frame_ = (frame_ + 1) % kFrameCount;
    Display(frame_);
}

std::string SipStatusImage::DumpFields() const
{
    // The leading comma makes this a fragment to append after another member of a JSON object.
    // While the animation runs, the state is the current frame number.
    return std::string(",\"state\":") + std::to_string(state_) + ",\"image\":\"" + SipStateImageName(state_) +
           "\",\"animating\":" + (timer_.IsRunning() ? "true" : "false");
}
