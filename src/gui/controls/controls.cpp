// The language-aware controls.
#include "gui/controls/controls.h"

#include <wx/sizer.h>
#include <wx/toplevel.h>

#include <algorithm>

#include "gui/controls/wx_text.h"
#include "languages/service/language.h"

std::string AbstractControl::Translated() const
{
    return Translate(labelKey_);
}

void AbstractControl::AttachToLanguage()
{
    languageAttachment_.Attach(*Language::GetInstance(), *this);
}

void AbstractControl::DetachFromLanguage()
{
    // At the program's end the service may be gone already; the attachment then holds nothing.
    languageAttachment_.Reset();
}

void AbstractControl::Refit(wxWindow* window)
{
    window->InvalidateBestSize();
    window->SetMinSize(wxDefaultSize);
    window->SetInitialSize(wxDefaultSize);
    // A longer text must not be cut: the window that holds the control grows when its layout
    // no longer fits (it never shrinks, so a size the user chose stays).
    wxWindow* top = wxGetTopLevelParent(window);
    if (top && top != window && top->GetSizer())
    {
        const wxSize need = top->GetSizer()->CalcMin();
        const wxSize have = top->GetClientSize();
        if (need.x > have.x || need.y > have.y)
            top->SetClientSize(wxSize(std::max(need.x, have.x), std::max(need.y, have.y)));
        top->Layout();
    }
    if (wxWindow* parent = window->GetParent())
        parent->Layout();
}

Button::Button(wxWindow* parent, wxWindowID id, const std::string& labelKey, long style)
    : wxButton(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, style), AbstractControl(labelKey)
{
    SetLabel(ToWx(Translated()));
    SetInitialSize(wxDefaultSize);
    AttachToLanguage();
}

Button::~Button()
{
    DetachFromLanguage();
}

void Button::OnLanguageChanged()
{
    SetLabel(ToWx(Translated()));
    Refit(this);
}

Label::Label(wxWindow* parent, wxWindowID id, const std::string& labelKey, long style, int wrapWidth)
    : wxStaticText(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, style),
      AbstractControl(labelKey), wrapWidth_(wrapWidth)
{
    Label::OnLanguageChanged();
    AttachToLanguage();
}

Label::~Label()
{
    DetachFromLanguage();
}

void Label::OnLanguageChanged()
{
    SetLabel(ToWx(Translated()));
    if (wrapWidth_ >= 0)
        Wrap(wrapWidth_);
    Refit(this);
}

void Label::SetWrapWidth(int width)
{
    wrapWidth_ = width;
    // Wrapping inserts line breaks into the shown text: start again from the key's text.
    SetLabel(ToWx(Translated()));
    if (wrapWidth_ >= 0)
        Wrap(wrapWidth_);
    Refit(this);
}

CheckBox::CheckBox(wxWindow* parent, wxWindowID id, const std::string& labelKey, long style)
    : wxCheckBox(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, style),
      AbstractControl(labelKey)
{
    SetLabel(ToWx(Translated()));
    SetInitialSize(wxDefaultSize);
    AttachToLanguage();
}

CheckBox::~CheckBox()
{
    DetachFromLanguage();
}

void CheckBox::OnLanguageChanged()
{
    SetLabel(ToWx(Translated()));
    Refit(this);
}

RadioButton::RadioButton(wxWindow* parent, wxWindowID id, const std::string& labelKey, long style)
    : wxRadioButton(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, style),
      AbstractControl(labelKey)
{
    SetLabel(ToWx(Translated()));
    SetInitialSize(wxDefaultSize);
    AttachToLanguage();
}

RadioButton::~RadioButton()
{
    DetachFromLanguage();
}

void RadioButton::OnLanguageChanged()
{
    SetLabel(ToWx(Translated()));
    Refit(this);
}

namespace
{
wxArrayString ToWxArray(const std::vector<std::string>& texts)
{
    wxArrayString out;
    for (const std::string& text : texts)
        out.Add(ToWx(text));
    return out;
}
} // namespace

RadioBox::RadioBox(wxWindow* parent, wxWindowID id, const std::string& labelKey,
                   const std::vector<std::string>& choices, int majorDimension, long style)
    : wxRadioBox(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, ToWxArray(choices),
                 majorDimension, style),
      AbstractControl(labelKey)
{
    SetLabel(ToWx(Translated()));
    AttachToLanguage();
}

RadioBox::~RadioBox()
{
    DetachFromLanguage();
}

void RadioBox::OnLanguageChanged()
{
    SetLabel(ToWx(Translated()));
    Refit(this);
}

GroupBox::GroupBox(wxWindow* parent, wxWindowID id, const std::string& labelKey)
    : wxStaticBox(parent, id, wxEmptyString), AbstractControl(labelKey)
{
    SetLabel(ToWx(Translated()));
    AttachToLanguage();
}

GroupBox::~GroupBox()
{
    DetachFromLanguage();
}

void GroupBox::OnLanguageChanged()
{
    SetLabel(ToWx(Translated()));
    Refit(this);
}

TransparentLabel::TransparentLabel(wxWindow* parent, wxWindowID id, const std::string& labelKey,
                                   bool translate, const wxPoint& position, const wxSize& size, long style,
                                   const wxString& name)
    : wxStaticText(parent, id, wxEmptyString, position, size, style, name), AbstractControl(labelKey),
      translate_(translate)
{
    // The toolkit's label has no window of its own: the parent's background shows through.
    SetLabel(ToWx(translate ? Translated() : labelKey));
    if (translate)
        AttachToLanguage();
}

TransparentLabel::~TransparentLabel()
{
    if (translate_)
        DetachFromLanguage();
}

void TransparentLabel::OnLanguageChanged()
{
    if (!translate_)
        return;
    SetLabel(ToWx(Translated()));
    Refit(this);
}
