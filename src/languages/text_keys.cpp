// Maps from result codes to message keys, and the placeholder filling of looked-up texts.
#include "languages/text_keys.h"

#include <cerrno>

#include "languages/text_tables.h"

namespace TextKeys
{

// Turns numeric results from invitations, transfers, devices, start-up and the account service
// into the English catalogue keys of their messages. The caller looks a key up and, where the text
// has placeholders, fills them through FillPlaceholders, which never treats the text as a printf
// format. Nothing here keeps state between calls; the code ShowDeviceFailure compares with belongs
// to its caller. The strings are lookup keys, so spelling and line breaks must match the tables
// exactly, or the lookup falls through to the key itself.
const char* const kSipErrorCodeSuffix = "(Error code: %d %s)";
const char* const kAudioTryOther = "Please try a different audio configuration!";

// A code without a case, such as 24, gives the empty key, so a new code stays silent until it is
// added here.
std::string InvitationReason(int32_t code)
{
    switch (code)
    {
    case 1:
        return "Rejected Invitation";
    case 10:
        return "No time !";
    case 11:
        return "Try again later !";
    case 12:
        return "Rejected Invitation - Joined other conference !";
    case 13:
        return "Rejected, but will invite you soon.";
    case 14:
        return "Rejected Invitation - User does not support required security!";
    case 15:
        return "Automatic rejected incoming invitation. User required security.";
    case 16:
        return "Automatically rejected because of incompatible versions!";
    case 17:
        return "Cannot connect to all group members.";
    case 18:
        return "Rejected Invitation - Already in conference!";
    case 19:
        return "Rejected Invitation - Maximal number of conference members reached!";
    case 20:
        return "Rejected Invitation - Invitation timer has expired!";
    case 21:
        return "Rejected Invitation - Conference size is too high for me!";
    case 22:
        return "Aborted invitation";
    case 23:
        return "Aborted Invitation - Invitation timer has expired";
    case 25:
        return "Rejected, I am in conference with too many persons for your VORLAN version.";
    default:
        return std::string();
    }
}

// Values 0 to 6 lie below the range of SIP response codes and have their own texts. proxySet
// matters for 1 and 2 only, where it decides whether the proxy or the registrar setting is named.
std::string SipInvitationFailure(int32_t status, bool proxySet)
{
    switch (status)
    {
    case 0:
        return "Invalid SIP address.";
    case 1:
        return proxySet
                   ? "SIP proxy did not respond. Check your sip proxy input in configuration dialog."
                   : "SIP registrar did not respond. Check your sip registrar input in configuration dialog.";
    case 2:
        return proxySet
                   ? "Unidentified SIP proxy. Check your sip proxy input in configuration dialog."
                   : "Unidentified SIP registrar. Check your sip registrar input in configuration dialog.";
    case 3:
        return "Could not establish connection to member. Please check your firewall setting or configure "
               "port "
               "forwarding at your NAT.";
    case 4:
        return "Calling person do not use a VORLAN client.";
    case 5:
        return "The person you have called uses an incompatible VORLAN version.";
    case 6:
        return "You have to configure a user account to invite a participant by his contact address.";
    case 404:
        return "Member is temporarily not available or the sip address does not exist!";
    case 408:
    case 480:
        return "Temporarily not availabe or offline";
    default:
        // Other SIP failures share one text: 486 gives the general error, while 180 or 302 gives
        // the empty key.
        return status >= 400 ? "SIP registration error while connecting." : std::string();
    }
}

// Call it for failures only, since 0 and positive codes also end in the unknown-error row. The
// order named by values has to agree with the looked-up text, because FillPlaceholders matches
// arguments by position alone.
FtmError FileTransferError(int32_t code)
{
    switch (code)
    {
    case -1:
        return {"FTM_OPEN_READ_FAILED", FtmError::NamePath};
    case -2:
        return {"FTM_OPEN_WRITE_FAILED", FtmError::NamePath};
    case -3:
        return {"FTM_READ_FAILED", FtmError::NamePath};
    case -4:
        return {"FTM_WRITE_FAILED", FtmError::NamePath};
    case -5:
        return {"FTM_WRONG_HASH", FtmError::NamePath};
    case -6:
        return {"FTM_CRC_ERROR", FtmError::NamePath};
    case -7:
        return {"FTM_TOO_LARGE", FtmError::NamePathLimit};
    case -8:
        // Shares its key with -4; only ENOSPC in systemError tells the two apart. The other rows
        // leave systemError at 0.
        return {"FTM_WRITE_FAILED", FtmError::NamePath, ENOSPC};
    default:
        return {"FTM_UNKNOWN_ERROR", FtmError::NameCodePath};
    }
}

// 0 is a failure with its own message here, so it cannot be passed to mean success. A result such
// as 200 gives the empty key.
std::string SipLoginMessage(int32_t result)
{
    switch (result)
    {
    case 0:
        return "Your login data is invalid.\n\nPlease check your settings for correctness.";
    case 1:
        return "Login server did not respond.\n\nPlease check your contact address, registrar\nand your "
               "connection "
               "to internet.";
    case 2:
        return "Login server could not be resolved.\n\nPlease check your contact address, registrar\nand "
               "your "
               "connection to internet.";
    case 401:
        return "Authentication failed.\n\nPlease check your login data and\nauthentication id for "
               "correctness.";
    case 404:
        return "User account was not found.\n\nPlease check your contact address\nand registrar for "
               "correctness.";
    case 478:
        return "Your contact address could not be registered at the login server.\n\nPlease check your "
               "contact "
               "address and registrar for correctness.";
    default:
        if (result >= 400)
        {
            // The address becomes part of the key before the lookup, so the table's key must
            // contain the same configured address.
            return std::string("An unexpected error occured.\n\nPlease check your settings for correctness "
                               "or\ncontact the VORLAN support at ") +
                   kSupportEmail + ".";
        }
        return std::string();
    }
}

std::string NetworkError(int32_t kind)
{
    switch (kind)
    {
    case 0:
        return "Could not bind the socket to port: %d.\nAnother program already uses this port.\nPlease "
               "configure "
               "a new port in network\nsettings in configuration dialog.";
    case 1:
        return "Could not open socket at port: %d.\nPlease configure a new port in network\nsettings in "
               "configuration dialog.";
    case 2:
        return "Could not determine a public IP address. You\ncan only initiate conference in local "
               "network.\nPlease check your internet connection.";
    case 3:
        return "There are problems connecting to the Internet. \nIt may be possible to connect with other "
               "VORLAN "
               "\nclients nonetheless. If you cannot establish \na conference, please check your internet "
               "connection.";
    default:
        return std::string();
    }
}

bool VideoFailure(int32_t code, VideoError& error)
{
    const char* textRow = "Error while initiating video device.\nPlease choose a different one or check "
                          "if\nanother application uses video device.\n\nText: %s";
    // Clears what an earlier call left in the caller's object; otherwise a withCode set by one
    // failure would survive into the next. The caption set below is a default that -7 and -2000
    // replace.
    error = VideoError();
    error.captionKey = "Video error";
    switch (code)
    {
    case 0:
        return false;
    case -1:
        error.messageKey = textRow;
        error.argumentKey = "General error";
        return true;
    case -5:
        error.messageKey = textRow;
        error.argumentKey = "Wrong input format";
        return true;
    case -6:
        error.messageKey =
            "Error while initiating video device.\nVideo device has been removed.\nPlease select a "
            "different video device\nor restart VORLAN.\n\nError: %s";
        error.argumentKey = "Video device has been removed.";
        return true;
    case -7:
        error.captionKey = "No video device";
        error.messageKey = "Cannot find any video capture device.";
        return true;
    case -2000:
        error.captionKey = "Video configuration could not be restored";
        error.messageKey =
            "Could not find video capture device!\nDevice name: %s\nUsing default video capture "
            "device.";
        error.withDeviceName = true;
        return true;
    default:
        error.messageKey = "Error while initiating video device.\n\nError: %d";
        error.withCode = true;
        return true;
    }
}

// There is no success case: 0 gives the unknown-error text, as does the unlisted -996, so callers
// must sort out 0 first.
std::string AudioDeviceError(int32_t code)
{
    switch (code)
    {
    case -1000:
        return "General error while opening microphone device.";
    case -999:
        return "Error opening microphone device: The format is not supported.";
    case -998:
        return "Cannot open microphone device. The device has been removed.";
    case -997:
        return "Cannot open microphone device. The device is in use by another application.";
    case -995:
        return "General error while opening playback device.";
    case -994:
        return "Error opening playback device: The format is not supported.";
    case -993:
        return "Cannot open playback device. The device has been removed.";
    case -992:
        return "Cannot open playback device. The device is in use by another application.";
    default:
        // -2000, -1999 and -1998 report missing devices; their texts come from
        // AudioRestoreMessage.
        if (code >= -2000 && code <= -1998)
        {
            return std::string();
        }
        return "Unknown error while starting audio devices.";
    }
}

std::string AudioRestoreMessage(int32_t code)
{
    switch (code)
    {
    // Caught here because AudioDeviceError would answer 0 with its unknown-error text.
    case 0:
        return std::string();
    case -2000:
        return "Could not find audio recording device!\nDevice name: %s\nUsing default audio recording "
               "device.";
    case -1999:
    case -1998:
        return "Could not find audio playback device!\nDevice name: %s\nUsing default audio playback device.";
    default:
        return AudioDeviceError(code);
    }
}

// A number without a case, such as 4, gives the empty key, so a module added without one would
// fail with no message.
std::string StartupError(int32_t moduleNumber)
{
    switch (moduleNumber)
    {
    case 6:
        return "Error while initializing network module.\n\nNo conferences can be realized.\nPlease exit "
               "VORLAN.";
    case 3:
        return "Error while initializing GCP module.\n\nNo conferences can be realized.\nPlease exit VORLAN.";
    case 1:
        return "Error while initializing audio module.\n\nConferences can be realized but microphone "
               "and\nspeaker will not work.";
    case 2:
        return "Error while initializing video module.\n\nConferences can be realized but video will not "
               "work.";
    case 5:
        return "Error while initializing chat module.\n\nConferences can be realized but chat\nmessages "
               "cannot be "
               "sent.";
    case 7:
        return "Error while initializing ice module.";
    case 8:
        return "Error while initializing dlm module.";
    case 10:
        return "Error while initializing qos module.";
    case 9:
        return "Error while initializing SIP module.";
    case 15:
        return "Error while initializing HTTP module.";
    case 11:
        return "Error while initializing FTM module.";
    default:
        return std::string();
    }
}

NatText NatTestResult(int32_t result, bool portPreserved)
{
    // Used only for results 4 to 7 and the unknown result; the others leave portKey empty whatever
    // portPreserved says. Result 5 with a preserved port gives NAT_RestrictedConeNAT and
    // NAT_PortPreserve.
    const char* port = portPreserved ? "NAT_PortPreserve" : "NAT_NoPortPreserve";
    switch (result)
    {
    case 0:
        return {"NAT_Error", ""};
    case 1:
        return {"NAT_STUNFailure", ""};
    case 2:
        return {"NAT_Open", ""};
    case 3:
        return {"NAT_Blocked", ""};
    case 4:
        return {"NAT_FullConeNAT", port};
    case 5:
        return {"NAT_RestrictedConeNAT", port};
    case 6:
        return {"NAT_PortRestrictedConeNAT", port};
    case 7:
        return {"NAT_SymmetricNAT", port};
    case 8:
        return {"NAT_Firewall", ""};
    default:
        return {"NAT_Unknown", port};
    }
}

// Without a default label, compilers that check enum switches can report a forgotten enumerator;
// the return after the switch covers values outside the enumeration.
std::string UpdateFailureKey(UpdateFailure failure)
{
    switch (failure)
    {
    case UpdateFailure::Load:
        return "LoadUpdateFailedError";
    case UpdateFailure::Initiate:
        return "InitiateUpdateFailedError";
    case UpdateFailure::Terminate:
        return "TerminateUpdateFailedError";
    case UpdateFailure::Copy:
        return "CopyUpdateFailedError";
    case UpdateFailure::Start:
        return "StartUpdateFailedError";
    case UpdateFailure::InConference:
        return "To perform an update you have to leave the running conference first.";
    }
    return std::string();
}

namespace
{

std::string ServiceUnavailable()
{
    return std::string(
               "The service is temporally not available,\nplease try again later or contact support at ") +
           kSupportEmail + ".";
}

} // namespace

// Call it only after a failed transfer, since even 0 would give a message, with number 4000. The
// offset keeps the curl code readable in the title: 28 becomes 4028.
AccountServiceOutcome AccountTransferFailed(int32_t curlCode)
{
    if (curlCode == 5)
    {
        return {"The service is not reachable.\n\nPlease check your https proxy configuration.",
                curlCode + 4000};
    }
    if (curlCode == 7)
    {
        return {"The service is not reachable.\n\nPlease try again later or configure\na https proxy if "
                "necessary.",
                curlCode + 4000};
    }
    return {ServiceUnavailable(), curlCode + 4000};
}

// The status is not examined, so the caller decides what counts as an error. The offset 3000 turns
// 503 into 3503.
AccountServiceOutcome AccountHttpStatus(int32_t status)
{
    return {ServiceUnavailable(), status + 3000};
}

// The enumerator's value is the number shown, WrongRoot giving 5710, so renumbering the
// enumeration changes what users see.
AccountServiceOutcome AccountAnswer(AccountAnswerFault fault)
{
    return {std::string("Please try again later or contact support\nat ") + kSupportEmail + ".",
            static_cast<int32_t>(fault)};
}

// Which codes are recognised depends on the request: username and email faults only for Create,
// login, domain and activation faults for Create and Import. Suggest gets the general message for
// every code. The tests exclude one another, so their order does not matter.
AccountServiceOutcome AccountReturnCode(AccountRequest request, int32_t returnCode)
{
    const bool creation = request == AccountRequest::Create;
    const bool account = request != AccountRequest::Suggest;
    if (account && (returnCode == 401 || returnCode == 404))
    {
        return {"Your username or password is not correct.\n\nPlease check your username and password.",
                2401};
    }
    if (creation && returnCode == 441)
    {
        return {"Your username exists already.\n\nPlease choose another one.", 2441};
    }
    if (creation && returnCode == 443)
    {
        return {"The username is on blacklist.\n\nPlease choose another one.", 2443};
    }
    if (creation && returnCode == 451)
    {
        return {"Your email address is invalid.\n\nPlease check your address for correctness.", 2451};
    }
    if (creation && returnCode == 452)
    {
        // The only empty key of this function. For Import the same 452 reaches the general message
        // with number 2452.
        return {std::string(), 0};
    }
    if (account && returnCode == 454)
    {
        return {"Wrong domain of sip address.\n\nPlease check your contact address.", 2454};
    }
    if (account && returnCode == 455)
    {
        return {std::string(
                    "Your account is not active.\n\nPlease activate your account by following the link in "
                    "the email that\nwas sent to you or contact support at ") +
                    kSupportEmail + ".",
                2455};
    }
    if (creation && returnCode == 460)
    {
        return {"Your email address is too long.\n\nPlease choose an alternatively email address.", 2460};
    }
    return {std::string("An unexpected error occured.\n\nPlease contact support at ") + kSupportEmail + ".",
            returnCode + 2000};
}

int32_t InvitationsLeft(int32_t memberLimit, int32_t members, int32_t pendingInvitations)
{
    // Widening to 64 bits first keeps the subtraction from overflowing. A limit of 10 with 7
    // members and 2 pending leaves 1; with 4 pending the difference is -1 and the result 0.
    const int64_t left = static_cast<int64_t>(memberLimit) - members - pendingInvitations;
    return left < 0 ? 0 : static_cast<int32_t>(left);
}

// Copies arguments straight to the output without scanning them again, so a sender named "%s"
// appears unchanged. Surplus arguments are dropped, and the conversion letter is not checked
// against the value. "%s: %d%%" with "Disk" and "80" gives "Disk: 80%".
std::string FillPlaceholders(const std::string& text, std::initializer_list<std::string> arguments)
{
    std::string out;
    auto next = arguments.begin();
    for (size_t i = 0; i < text.size(); ++i)
    {
        // A percent sign at the very end is copied as it is, which also keeps text[i + 1] below in
        // range.
        if (text[i] != '%' || i + 1 >= text.size())
        {
            out += text[i];
            continue;
        }
        if (text[i + 1] == '%')
        {
            out += '%';
            ++i;
            continue;
        }
        // A conversion: flags, width and precision, then one of s d i u f.
        size_t end = i + 1;
        // The space counts as a flag, so the "% d" in "5% done" is a conversion and takes an
        // argument; a literal sign in a text has to be written "%%".
        while (end < text.size() && std::string("-+ #0123456789.").find(text[end]) != std::string::npos)
        {
            ++end;
        }
        // Only the percent sign is copied here; the loop then copies the rest as ordinary text, so
        // "%x" comes out whole. The range test comes first because flags may run to the end of the
        // text.
        if (end >= text.size() || std::string("sdiuf").find(text[end]) == std::string::npos ||
            next == arguments.end())
        {
            out += text[i];
            continue;
        }
        out += *next++;
        // Flags, width and precision are skipped, not applied: "%.1f" with "2.50" gives "2.50".
        // The loop's ++i then steps past the conversion letter.
        i = end;
    }
    return out;
}

// The caller keeps one storedCode per device. The codes -999, -999, 0, -999 return true, false,
// false, true. Only the latest code is remembered, so -999, -997, -999 is shown three times.
bool ShowDeviceFailure(int32_t code, int32_t& storedCode)
{
    if (code == 0)
    {
        storedCode = 0;
        return false;
    }
    if (code == storedCode)
    {
        return false;
    }
    storedCode = code;
    return true;
}

std::string ChatNoticeKey(bool multichat)
{
    return multichat ? "Incoming multichat message from: '%s'" : "Incoming group chat message from: '%s'";
}

// If the lookup falls back to the key itself, which has one placeholder, only the sender appears
// and the line is dropped as a surplus argument.
std::string ChatNotice(const std::string& lookedUpText, const std::string& sender, const std::string& line)
{
    return FillPlaceholders(lookedUpText, {sender, line});
}

} // namespace TextKeys
