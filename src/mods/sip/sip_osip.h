// OsipMessage and the helpers that read and change libosip2 messages in the module's own terms.
#pragma once

#include <osipparser2/osip_message.h>
#include <osipparser2/osip_parser.h>

#include <cstdint>
#include <string>

// Owns one libosip2 message (freed with it); moved, never copied implicitly.
class OsipMessage
{
public:
    OsipMessage() = default;
    explicit OsipMessage(osip_message_t* message) : message_(message) {}
    ~OsipMessage() { Reset(); }
    OsipMessage(OsipMessage&& other) noexcept : message_(other.Release()) {}
    OsipMessage& operator=(OsipMessage&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    OsipMessage(const OsipMessage&) = delete;
    OsipMessage& operator=(const OsipMessage&) = delete;

    // A new empty message; empty handle when the stack could not allocate one.
    static OsipMessage Create();
    // An independent copy; empty when there is nothing to copy or the copy failed.
    OsipMessage Clone() const;

    osip_message_t* Get() const { return message_; }
    osip_message_t* Release()
    {
        osip_message_t* released = message_;
        message_ = nullptr;
        return released;
    }
    void Reset(osip_message_t* replacement = nullptr);
    explicit operator bool() const { return message_ != nullptr; }

private:
    osip_message_t* message_ = nullptr;
};

// The Max-Forwards value of every request the module sends.
constexpr const char* kSipMaxForwards = "70";

// The message as text; false when the stack cannot serialise it.
bool OsipMessageText(osip_message_t* message, std::string& text);
// Texts of single headers and parts as the stack writes them (empty when absent).
std::string OsipCallIdText(const osip_message_t* message);
std::string OsipRequestUriText(const osip_message_t* message);
std::string OsipContentTypeText(const osip_message_t* message);
std::string OsipUriText(const osip_uri_t* uri);
std::string OsipCSeqMethod(const osip_message_t* message);
// The "tag" parameter of the To header; false when there is none.
bool OsipToTag(const osip_message_t* message, std::string& tag);
// The first body and its length; null and 0 without one.
const char* OsipFirstBody(const osip_message_t* message, size_t& length);
// The reason phrase of a response; empty when there is none.
std::string OsipReasonText(const osip_message_t* response);

// The text parsed as a sip: or sips: URI with method=<method> appended; null when it is no
// SIP URI with a host. The caller owns the result.
osip_uri_t* OsipParseRequestUri(const std::string& text, const char* method);

// Whether the headers a transaction needs are there: a top Via with host, From, To,
// Call-ID and a CSeq with number and method. why says what is missing.
bool OsipHasTransactionHeaders(const osip_message_t* message, std::string& why);

// Changes that the setters of the stack do not offer; each marks the message for
// serialising anew.
void OsipRemoveVias(osip_message_t* message);
void OsipRemoveContacts(osip_message_t* message);
void OsipRemoveAuthorizations(osip_message_t* message);
void OsipRemoveProxyAuthorizations(osip_message_t* message);
// Removes every header the stack keeps as an extension header (Max-Forwards, Expires ...).
void OsipRemoveExtensionHeaders(osip_message_t* message);
// Replaces the CSeq; false when the text does not parse.
bool OsipReplaceCSeq(osip_message_t* message, const std::string& text);
// Replaces the To header by a copy of another message's To.
bool OsipCopyTo(osip_message_t* message, const osip_message_t* from);

// The decimal number at the start of text (an optional minus sign, then digits); 0 when
// there is none or it does not fit 32 bits.
int32_t LeadingNumber(const std::string& text);

// True when every byte of text is ASCII and none is a control character, a blank or one
// of the characters that end a name-addr or a header ( < > " @ , ; ).
bool IsPlainSipToken(const std::string& text);
// Like IsPlainSipToken, but bytes above ASCII are allowed (a host name the resolver will judge).
bool IsHeaderSafeText(const std::string& text);
// True when every byte is ASCII.
bool IsAsciiText(const std::string& text);
