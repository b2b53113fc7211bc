// The program's language-aware controls: each keeps its untranslated label key, shows the
// key's text in the current language and re-sets it when the language changes.
#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>

#include <string>

#include "mods/gui/subject/observer.h"

// The language-aware part of a control. Controls that show a translated text attach to the
// language service while they live; its Update (the language switch) calls
// OnLanguageChanged, which re-sets the shown text. The toolkit's own Update of the window
// (repaint now) is a different operation of the same name and stays as it is.
class AbstractControl : public Observer
{
public:
    explicit AbstractControl(std::string labelKey) : labelKey(std::move(labelKey)) {}
    ~AbstractControl() override = default;

    void Update() final { OnLanguageChanged(); }
    virtual void OnLanguageChanged() = 0;

    const std::string& GetLabelKey() const { return labelKey; }
    // Replaces the key; the shown text changes with the next language switch (or at once
    // through the control's own label setter).
    void SetLabelKey(const std::string& key) { labelKey = key; }

protected:
    std::string Translated() const;
    void AttachToLanguage();
    void DetachFromLanguage();
    // Re-fits the window to its new text and lays out its parent.
    static void Refit(wxWindow* window);

private:
    std::string labelKey;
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

private:
    int wrapWidth;
};

class CheckBox : public wxCheckBox, public AbstractControl
{
public:
    CheckBox(wxWindow* parent, wxWindowID id, const std::string& labelKey, long style = 0);
    ~CheckBox() override;
    void OnLanguageChanged() override;
};
