// The program's language-aware controls: each keeps its untranslated label key, shows the
// key's text in the current language and re-sets it when the language changes.
#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <string>
#include <vector>

#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"

// The language-aware part of a control. Controls that show a translated text attach to the
// language service while they live; its Update (the language switch) calls
// OnLanguageChanged, which re-sets the shown text. The toolkit's own Update of the window
// (repaint now) is a different operation of the same name and stays as it is.
class AbstractControl : public Observer
{
public:
    explicit AbstractControl(std::string labelKey) : labelKey_(std::move(labelKey)) {}
    ~AbstractControl() override = default;

    void Update() final { OnLanguageChanged(); }
    virtual void OnLanguageChanged() = 0;

    const std::string& GetLabelKey() const { return labelKey_; }
    // Replaces the key; the shown text changes with the next language switch (or at once
    // through the control's own label setter).
    void SetLabelKey(const std::string& key) { labelKey_ = key; }

protected:
    std::string Translated() const;
    void AttachToLanguage();
    void DetachFromLanguage();
    // Re-fits the window to its new text and lays out its parent.
    static void Refit(wxWindow* window);

private:
    std::string labelKey_;
    ScopedAttachment languageAttachment_;
};

class Button : public wxButton, public AbstractControl
{
public:
    Button(wxWindow* parent, wxWindowID id, const std::string& labelKey, long style = 0);
    ~Button() override;
    void OnLanguageChanged() override;
};

class Label : public wxStaticText, public AbstractControl
{
public:
    // wrapWidth -1: no wrapping.
    Label(wxWindow* parent, wxWindowID id, const std::string& labelKey, long style = 0, int wrapWidth = -1);
    ~Label() override;
    void OnLanguageChanged() override;
    // Wraps the text at the width (-1: no wrapping) and lays out the label's sizer again.
    void SetWrapWidth(int width);

private:
    int wrapWidth_;
};

class CheckBox : public wxCheckBox, public AbstractControl
{
public:
    CheckBox(wxWindow* parent, wxWindowID id, const std::string& labelKey, long style = 0);
    ~CheckBox() override;
    void OnLanguageChanged() override;
};

// Style 4 (the toolkit's group flag) starts a new group of radio buttons.
class RadioButton : public wxRadioButton, public AbstractControl
{
public:
    RadioButton(wxWindow* parent, wxWindowID id, const std::string& labelKey, long style = 0);
    ~RadioButton() override;
    void OnLanguageChanged() override;
};

// A box of radio choices; its title follows the language (the choices are shown as given).
class RadioBox : public wxRadioBox, public AbstractControl
{
public:
    RadioBox(wxWindow* parent, wxWindowID id, const std::string& labelKey,
             const std::vector<std::string>& choices, int majorDimension = 0, long style = wxRA_SPECIFY_COLS);
    ~RadioBox() override;
    void OnLanguageChanged() override;
};

// The labelled frame of a group of controls; the factory hands it out inside a sizer.
class GroupBox : public wxStaticBox, public AbstractControl
{
public:
    GroupBox(wxWindow* parent, wxWindowID id, const std::string& labelKey);
    ~GroupBox() override;
    void OnLanguageChanged() override;
};

// A static text drawn on its parent's background (caption bands); with translate false it
// shows the key as given and does not follow the language.
class TransparentLabel : public wxStaticText, public AbstractControl
{
public:
    TransparentLabel(wxWindow* parent, wxWindowID id, const std::string& labelKey, bool translate,
                     const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                     long style = 0, const wxString& name = wxStaticTextNameStr);
    ~TransparentLabel() override;
    void OnLanguageChanged() override;

private:
    bool translate_;
};
