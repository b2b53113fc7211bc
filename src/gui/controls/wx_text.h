// The program's UTF-8 text to the toolkit's text and back, whole: a NUL byte inside the text
// is kept, not taken for its end. Inline, so that the GUI's models (the address book) use it
// without the controls library.
#pragma once

#include <wx/string.h>

#include <string>

inline wxString ToWx(const std::string& text)
{
    return wxString::FromUTF8(text.data(), text.size());
}

inline std::string FromWx(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}
