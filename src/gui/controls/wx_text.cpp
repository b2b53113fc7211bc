// The program's UTF-8 text to the toolkit's text and back.
#include "gui/controls/wx_text.h"

wxString ToWx(const std::string& text)
{
    return wxString::FromUTF8(text.c_str());
}

std::string FromWx(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}
