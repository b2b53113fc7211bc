// SipAddress: a SIP address as the user gave it ("sip:user@domain").
#pragma once

#include <string>

class SipAddress
{
public:
    SipAddress() : text_("sip:") {}
    explicit SipAddress(const std::string& text) : text_(text) {}
    virtual ~SipAddress() = default;
    SipAddress(const SipAddress&) = default;
    SipAddress& operator=(const SipAddress&) = default;

    const std::string& GetText() const { return text_; }

    // The text with "sip:" put in front when it lacks it.
    static SipAddress FromUserText(const std::string& userText)
    {
        if (userText.compare(0, 4, "sip:") == 0)
            return SipAddress(userText);
        return SipAddress("sip:" + userText);
    }

private:
    std::string text_;
};
