// The factory's list, choice, value and text controls.
#pragma once

#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include <functional>
#include <string>

#include "gui/controls/controls.h"

// A read-only combo box with a label key (the items are the caller's; it does not follow the
// language).
class ComboBox : public wxComboBox, public AbstractControl
{
public:
    ComboBox(wxWindow* parent, wxWindowID id, const std::string& labelKey, long style = 0);
    void OnLanguageChanged() override {}
};

// The read-only choice of contact groups: its first three items are "All", "Private" and
// "Business" translated; a language switch re-sets them and keeps the items after them and
// the selection. Choosing an item sends the combo-box selection event with the item's index.
class GroupChoice : public ComboBox
{
public:
    static constexpr int kFixedItems = 3;

    GroupChoice(wxWindow* parent, wxWindowID id, const std::string& labelKey);
    ~GroupChoice() override;
    void OnLanguageChanged() override;
    static const char* FixedItemKey(int index);
};

class ListBox : public wxListBox
{
public:
    ListBox(wxWindow* parent, wxWindowID id, long style = 0);
};

// A list control whose last column takes the width the others leave.
class ListControl : public wxListCtrl, public AbstractControl
{
public:
    ListControl(wxWindow* parent, wxWindowID id, const std::string& labelKey, long style = wxLC_REPORT);
    void OnLanguageChanged() override {}
    // Gives the last column the rest of the client width (at least its minimum).
    void FitLastColumn();

private:
    void OnSize(wxSizeEvent& event);
};

// A slider with a label key; it sends the toolkit's scroll events for every movement.
class Slider : public wxSlider, public AbstractControl
{
public:
    Slider(wxWindow* parent, wxWindowID id, const std::string& labelKey, int value, int minimum, int maximum,
           long style = wxSL_HORIZONTAL);
    void OnLanguageChanged() override {}
};

class ProgressBar : public wxGauge
{
public:
    ProgressBar(wxWindow* parent, wxWindowID id, int range, long style = wxGA_HORIZONTAL);
    // Takes the value clamped to the bar's range.
    void SetValue(int value) override;
};

class TextControl;

// Told by a TextControl about a change of its text and about Enter, in this order.
class TextControlObserver
{
public:
    virtual ~TextControlObserver() = default;
    virtual void OnTextChanged(TextControl& control) = 0;
    virtual void OnTextEnter(TextControl& control) = 0;
};

// The program's text field; the observer (or none) is told of changes and of Enter (the
// style wxTE_PROCESS_ENTER is added when it is created with an observer, or given by the
// caller).
class TextControl : public wxTextCtrl
{
public:
    TextControl(wxWindow* parent, wxWindowID id, const std::string& value, long style = 0,
                TextControlObserver* observer = nullptr);
    void SetObserver(TextControlObserver* newObserver) { observer_ = newObserver; }

private:
    void OnText(wxCommandEvent& event);
    void OnEnter(wxCommandEvent& event);

    TextControlObserver* observer_;
};

// The Delete key of a list runs onDelete; every other key goes on to the list, which moves its
// selection with the arrows, Home and End.
void BindDeleteKey(wxListCtrl* list, std::function<void()> onDelete);
