// The SIP account fields that the options window's User account page and the first-run wizard's
// SIP account page share: each field's help text, the record Test login sends, and the status
// image beside "Test login" with its gear animation.
#pragma once

#include <wx/statbmp.h>
#include <wx/timer.h>

#include <cstdint>
#include <string>

#include "gui/controls/widget_dump_fields.h"
#include "mods/sip/sip_user_info.h"

// The account fields of another provider's SIP account.
enum class SipField
{
    Address,
    Password,
    AuthId,
    Registrar,
    Proxy,
    Port,
    Period
};

// The language key of a field's help.
const char* SipFieldHelpKey(SipField field);
// The help translated, the registration period's limits filled in.
std::string SipFieldHelpText(SipField field);

// The fields' texts as typed.
struct SipLoginTexts
{
    std::string address;
    std::string password;
    std::string authId;
    std::string registrar;
    std::string proxy;
    std::string port;
    std::string period;
};

// A port or period field: its decimal value, 0 when empty or not a number of at most nine digits.
int32_t SipFieldNumber(const std::string& text);
// Whether the address holds more than "sip:" and blanks.
bool HasSipAddressText(const std::string& address);
// What Test login sends: the user name is the address's part before the first "@" (after
// "sip:" when it starts so), "sip:" is put in front of an address that lacks it; an empty
// authentication id becomes the user name in lower case; the other texts are trimmed at their
// end; port and period are the fields' values (0 when empty), the refresh time 0.
SipUserInfo BuildTestLoginInfo(const SipLoginTexts& texts);

// The image of an account state: 0-3 the gear frames, 4 registered, 6 failed, anything else
// the warning (not tested, or changed since).
const char* SipStateImageName(int32_t state);

// The status image beside "Test login": shows a state's image, or runs the gear animation
// (a frame every 333 ms) while a registration is under way. The dump names the state shown.
class SipStatusImage : public wxStaticBitmap, public WidgetDumpFields
{
public:
    static constexpr int kAnimationMs = 333;
    static constexpr int kFrameCount = 4;

    SipStatusImage(wxWindow* parent, const wxString& name);
    ~SipStatusImage() override;

    void ShowState(int32_t state);
    void StartAnimation();
    void StopAnimation();
    bool IsAnimating() const { return timer_.IsRunning(); }
    int32_t GetShownState() const { return state_; }

    std::string DumpFields() const override;

private:
    void OnTimer(wxTimerEvent& event);
    void Display(int32_t state);

    wxTimer timer_;
    int32_t state_ = 5;
    int frame_ = 0;
};
