// OsipMessage and the libosip2 helpers: ownership, header texts and the list changes the module needs.
#include "mods/sip/sip_osip.h"

#include <osipparser2/osip_port.h>

#include <cerrno>
#include <cstdlib>

namespace
{

// Takes a string the stack allocated and frees it.
std::string TakeText(char* text)
{
    if (text == nullptr)
        return std::string();
    std::string copy(text);
    osip_free(text);
    return copy;
}

template <class T> void FreeList(osip_list_t* list, void (*freeElement)(T*))
{
    while (!osip_list_eol(list, 0))
    {
        T* element = static_cast<T*>(osip_list_get(list, 0));
        osip_list_remove(list, 0);
        freeElement(element);
    }
}

} // namespace

OsipMessage OsipMessage::Create()
{
    osip_message_t* message = nullptr;
    if (osip_message_init(&message) != 0)
        return OsipMessage();
    return OsipMessage(message);
}

OsipMessage OsipMessage::Clone() const
{
    if (message_ == nullptr)
        return OsipMessage();
    osip_message_t* copy = nullptr;
    if (osip_message_clone(message_, &copy) != 0)
        return OsipMessage();
    return OsipMessage(copy);
}

void OsipMessage::Reset(osip_message_t* replacement)
{
    if (message_ != nullptr && message_ != replacement)
        osip_message_free(message_);
    message_ = replacement;
}

bool OsipMessageText(osip_message_t* message, std::string& text)
{
    text.clear();
    if (message == nullptr)
        return false;
    osip_message_force_update(message);
    char* buffer = nullptr;
    size_t length = 0;
    if (osip_message_to_str(message, &buffer, &length) != 0 || buffer == nullptr)
    {
        if (buffer != nullptr)
            osip_free(buffer);
        return false;
    }
    text.assign(buffer, length);
    osip_free(buffer);
    return true;
}

std::string OsipCallIdText(const osip_message_t* message)
{
    if (message == nullptr || message->call_id == nullptr)
        return std::string();
    char* text = nullptr;
    if (osip_call_id_to_str(message->call_id, &text) != 0)
        return std::string();
    return TakeText(text);
}

std::string OsipUriText(const osip_uri_t* uri)
{
    if (uri == nullptr)
        return std::string();
    char* text = nullptr;
    if (osip_uri_to_str(uri, &text) != 0)
        return std::string();
    return TakeText(text);
}

std::string OsipRequestUriText(const osip_message_t* message)
{
    return message == nullptr ? std::string() : OsipUriText(message->req_uri);
}

std::string OsipContentTypeText(const osip_message_t* message)
{
    if (message == nullptr || message->content_type == nullptr)
        return std::string();
    char* text = nullptr;
    if (osip_content_type_to_str(message->content_type, &text) != 0)
        return std::string();
    return TakeText(text);
}

std::string OsipCSeqMethod(const osip_message_t* message)
{
    if (message == nullptr || message->cseq == nullptr || message->cseq->method == nullptr)
        return std::string();
    return message->cseq->method;
}

bool OsipToTag(const osip_message_t* message, std::string& tag)
{
    tag.clear();
    if (message == nullptr || message->to == nullptr)
        return false;
    osip_generic_param_t* param = nullptr;
    if (osip_generic_param_get_byname(&message->to->gen_params, const_cast<char*>("tag"), &param) != 0 ||
        param == nullptr || param->gvalue == nullptr)
        return false;
    tag = param->gvalue;
    return true;
}

const char* OsipFirstBody(const osip_message_t* message, size_t& length)
{
    length = 0;
    osip_body_t* body = nullptr;
    if (message == nullptr || osip_message_get_body(message, 0, &body) < 0 || body == nullptr ||
        body->body == nullptr)
    {
        return nullptr;
    }
    length = body->length;
    return body->body;
}

std::string OsipReasonText(const osip_message_t* response)
{
    const char* reason = osip_message_get_reason_phrase(response);
    return reason != nullptr ? std::string(reason) : std::string();
}

osip_uri_t* OsipParseRequestUri(const std::string& text, const char* method)
{
    osip_uri_t* uri = nullptr;
    if (osip_uri_init(&uri) != 0)
        return nullptr;
    if (osip_uri_parse(uri, text.c_str()) != 0 || uri->scheme == nullptr || uri->host == nullptr ||
        (osip_strcasecmp(uri->scheme, "sip") != 0 && osip_strcasecmp(uri->scheme, "sips") != 0))
    {
        osip_uri_free(uri);
        return nullptr;
    }
    osip_uri_uparam_add(uri, osip_strdup("method"), osip_strdup(method));
    return uri;
}

bool OsipHasTransactionHeaders(const osip_message_t* message, std::string& why)
{
    osip_via_t* via = nullptr;
    if (osip_message_get_via(message, 0, &via) < 0 || via == nullptr || via->host == nullptr)
    {
        why = "no Via";
        return false;
    }
    if (message->from == nullptr)
    {
        why = "no From";
        return false;
    }
    if (message->to == nullptr)
    {
        why = "no To";
        return false;
    }
    if (message->call_id == nullptr || message->call_id->number == nullptr)
    {
        why = "no Call-ID";
        return false;
    }
    if (message->cseq == nullptr || message->cseq->number == nullptr || message->cseq->method == nullptr)
    {
        why = "no CSeq";
        return false;
    }
    return true;
}

void OsipRemoveVias(osip_message_t* message)
{
    FreeList<osip_via_t>(&message->vias, osip_via_free);
    osip_message_force_update(message);
}

void OsipRemoveContacts(osip_message_t* message)
{
    FreeList<osip_contact_t>(&message->contacts, osip_contact_free);
    osip_message_force_update(message);
}

void OsipRemoveAuthorizations(osip_message_t* message)
{
    FreeList<osip_authorization_t>(&message->authorizations, osip_authorization_free);
    osip_message_force_update(message);
}

void OsipRemoveProxyAuthorizations(osip_message_t* message)
{
    FreeList<osip_authorization_t>(&message->proxy_authorizations, osip_authorization_free);
    osip_message_force_update(message);
}

void OsipRemoveExtensionHeaders(osip_message_t* message)
{
    FreeList<osip_header_t>(&message->headers, osip_header_free);
    osip_message_force_update(message);
}

bool OsipReplaceCSeq(osip_message_t* message, const std::string& text)
{
    osip_cseq_t* cseq = nullptr;
    if (osip_cseq_init(&cseq) != 0)
        return false;
    if (osip_cseq_parse(cseq, text.c_str()) != 0)
    {
        osip_cseq_free(cseq);
        return false;
    }
    if (message->cseq != nullptr)
        osip_cseq_free(message->cseq);
    message->cseq = cseq;
    osip_message_force_update(message);
    return true;
}

bool OsipCopyTo(osip_message_t* message, const osip_message_t* from)
{
    if (from == nullptr || from->to == nullptr)
        return false;
    osip_to_t* to = nullptr;
    if (osip_to_clone(from->to, &to) != 0)
        return false;
    if (message->to != nullptr)
        osip_to_free(message->to);
    message->to = to;
    osip_message_force_update(message);
    return true;
}

int32_t LeadingNumber(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    if (end == begin || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return 0;
    // strtol also skips leading blanks and takes a plus sign; the number must start the text.
    if (begin[0] != '-' && (begin[0] < '0' || begin[0] > '9'))
        return 0;
    return static_cast<int32_t>(value);
}

bool IsPlainSipToken(const std::string& text)
{
    for (unsigned char c : text)
    {
        if (c <= 0x20 || c >= 0x7F)
            return false;
        switch (c)
        {
        case '<':
        case '>':
        case '"':
        case '@':
        case ',':
        case ';':
            return false;
        default:
            break;
        }
    }
    return true;
}

bool IsHeaderSafeText(const std::string& text)
{
    for (unsigned char c : text)
    {
        if (c < 0x80 && !IsPlainSipToken(std::string(1, static_cast<char>(c))))
            return false;
    }
    return true;
}

bool IsAsciiText(const std::string& text)
{
    for (unsigned char c : text)
    {
        if (c >= 0x80)
            return false;
    }
    return true;
}
