// The program's UTF-8 text to the toolkit's text and back.
#pragma once

#include <wx/string.h>

#include <string>

wxString ToWx(const std::string& text);
std::string FromWx(const wxString& text);
