// UrlText: ASCII-only address texts and credentials that are wiped when dropped.
#include "mods/http/http_url.h"

#include <openssl/crypto.h>

namespace
{

bool IsAscii(const std::string& text)
{
    for (unsigned char c : text)
    {
        // The loop variable is unsigned because a signed char would make such bytes negative and
        // let them pass: "é" is C3 A9 in UTF-8, and C3 already fails here.
        if (c >= 0x80)
        {
            return false;
        }
    }
    return true;
}

} // namespace

UrlText::UrlText(const std::string& utf8Text)
{
    if (IsAscii(utf8Text))
    {
        text_ = utf8Text;
    }
}

UrlText::UrlText(const UrlText& other) : text_(other.text_)
{
    if (other.hasCredentials_)
    {
        SetCredentials(other.credentials_, other.value_);
    }
}

UrlText& UrlText::operator=(const UrlText& other)
{
    // Without this check, a self-assignment would wipe the credentials before copying them.
    if (this == &other)
    {
        return *this;
    }
    text_ = other.text_;
    ClearCredentials();
    if (other.hasCredentials_)
    {
        SetCredentials(other.credentials_, other.value_);
    }
    return *this;
}

UrlText::~UrlText()
{
    ClearCredentials();
}

void UrlText::SetCredentials(const std::string& userColonPassword, int32_t value)
{
    ClearCredentials();
    credentials_ = userColonPassword;
    hasCredentials_ = true;
    value_ = value;
}

void UrlText::ClearCredentials()
{
    if (!credentials_.empty())
    {
        // clear() only resets the length and leaves the bytes in memory, so they are overwritten
        // first, with a call the compiler does not optimise away.
        OPENSSL_cleanse(&credentials_[0], credentials_.size());
    }
    credentials_.clear();
    hasCredentials_ = false;
    value_ = 0;
}
