// Dialog: the program's dialog base.
#include "mods/gui/main/dialog.h"

#include "mods/gui/main/language/language.h"

int Dialog::openModalCount = 0;

wxString ToWx(const std::string& text)
{
    return wxString::FromUTF8(text.c_str());
}

std::string FromWx(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

Dialog::Dialog(wxWindow* parent, wxWindowID id, const std::string& titleKey, const wxPoint& position,
               const wxSize& size, long style, const wxString& name)
    : wxDialog(parent, id, ToWx(Language::GetInstance()->Translate(titleKey)), position, size, style, name),
      AbstractControl(titleKey)
{
    AttachToLanguage();
}

Dialog::~Dialog()
{
    DetachFromLanguage();
}

void Dialog::OnLanguageChanged()
{
    if (!GetLabelKey().empty())
        SetTitle(ToWx(Translated()));
    UpdateTexts();
}

int Dialog::ShowModal()
{
    ++openModalCount;
    const int result = wxDialog::ShowModal();
    --openModalCount;
    return result;
}
