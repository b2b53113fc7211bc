// Maps from the result codes the modules report to the text keys of their messages.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

// Each function returns English catalogue keys, which the caller translates and, where the
// key has placeholders, fills with the values named in the comment, in that order. An empty
// key means "no message".
namespace TextKeys
{

// Reason of a rejected or aborted invitation (the code it carries).
std::string InvitationReason(int32_t code);

// A failed invitation by SIP address, from the status of its SipReturnedIpEvent. 200..399 and
// the unused codes give no key; from 400 on the caller appends "(Error code: %d %s)".
std::string SipInvitationFailure(int32_t status, bool proxySet);
extern const char* const kSipErrorCodeSuffix;

// A failed file transfer: key and whether the values are (name, path), (name, path, 1024) or
// (name, code, path). The tables have no text of their own for a full disk (-8): it takes
// the write failure's text, followed by the system's text of systemError (an errno value).
struct FtmError
{
    std::string key;
    enum Values
    {
        NamePath,
        NamePathLimit,
        NameCodePath
    } values;
    int systemError = 0;
};
FtmError FileTransferError(int32_t code);

// The SIP login message for a registration result; empty for a success or an unused code.
std::string SipLoginMessage(int32_t result);
constexpr int32_t kSipLoginNumberOffset = 6000; // "Login error (no. %d)"

// The text of NetworkErrorDialog by kind: 0 port taken, 1 socket not opened (both with the
// port), 2 no public address, 3 Internet connection disturbed.
std::string NetworkError(int32_t kind);

// The video settings' message for a failure code of the video module.
struct VideoError
{
    std::string captionKey;
    std::string messageKey;
    // The one value of the message: the translated text of this key, the stored device name
    // (for -2000) or the code (every other code); empty key for the last two.
    std::string argumentKey;
    bool withDeviceName = false;
    bool withCode = false;
};
// False for code 0, which shows nothing.
bool VideoFailure(int32_t code, VideoError& error);

// The audio settings' messages: a failure of a device start (-1000..-992) or a device missing
// when the settings are restored (-2000 microphone, -1999 voice playback, -1998 sounds).
std::string AudioDeviceError(int32_t code);
std::string AudioRestoreMessage(int32_t code); // the first row; device errors add kAudioTryOther
extern const char* const kAudioTryOther;

// The start-up error of a module that did not report its start (by module number).
std::string StartupError(int32_t moduleNumber);

// The NAT type test's text keys: a "NAT_" key and, for some results, the port key.
struct NatText
{
    std::string typeKey;
    std::string portKey; // empty: none
};
NatText NatTestResult(int32_t result, bool portPreserved);

// Update failures, each shown under "Error".
enum class UpdateFailure
{
    Load,
    Initiate,
    Terminate,
    Copy,
    Start,
    InConference
};
std::string UpdateFailureKey(UpdateFailure failure);

// The account service's outcome for a request: the message key and the number in its title.
struct AccountServiceOutcome
{
    std::string key; // empty: no message (452 resends the creation)
    int32_t number = 0;
};
enum class AccountRequest
{
    Create,
    Import,
    Suggest
};
AccountServiceOutcome AccountTransferFailed(int32_t curlCode);
AccountServiceOutcome AccountHttpStatus(int32_t status);
enum class AccountAnswerFault
{
    NoDocument = 5700,
    WrongRoot = 5710,
    NoReturnCode = 5720,
    NoCookie = 5730,
    OtherCookie = 5731,
    NoBody = 5740
};
AccountServiceOutcome AccountAnswer(AccountAnswerFault fault);
AccountServiceOutcome AccountReturnCode(AccountRequest request, int32_t returnCode);

// "You can only send invitations to %d more persons.": the number that may still be invited.
int32_t InvitationsLeft(int32_t memberLimit, int32_t members, int32_t pendingInvitations);

// Fills the placeholders of a looked-up text without using it as a format: each "%s", "%d",
// "%i", "%u" or "%<flags>f" in turn takes the next argument as given (already formatted), "%%"
// gives "%", and a sign with no argument left stays as it is.
std::string FillPlaceholders(const std::string& text, std::initializer_list<std::string> arguments);

} // namespace TextKeys

namespace TextKeys
{

// Whether a device failure code is shown, given the code stored for that device: 0 (the
// device works) shows nothing and clears the stored code, so that a later failure is shown
// again; the stored code is not shown twice; any other code is shown and stored.
bool ShowDeviceFailure(int32_t code, int32_t& storedCode);

// The notice of an incoming chat line: the key by kind; the text takes the sender and the line.
std::string ChatNoticeKey(bool multichat);
// The notice itself from the looked-up text of ChatNoticeKey: its key names one placeholder but
// every table's text has two, which take the sender and the line, in that order, as given.
std::string ChatNotice(const std::string& lookedUpText, const std::string& sender, const std::string& line);

} // namespace TextKeys
