// The factory's list, choice, value and text controls.
#include "gui/controls/choice_controls.h"

#include <algorithm>
#include <utility>

#include "gui/controls/wx_text.h"
#include "languages/service/language.h"

// Wraps the toolkit's list, choice, value and text controls, adding label keys, language updates,
// range limits and observer calls. The value controls correct their arguments before the toolkit
// sees them, and most event handlers skip the event afterwards so that other handlers still get
// it.
ComboBox::ComboBox(wxWindow* parent, wxWindowID id, const std::string& labelKey, long style)
    : wxComboBox(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                 style | wxCB_READONLY),
      AbstractControl(labelKey)
{
}

// An index outside the fixed items gives an empty key instead of reading past the table.
const char* GroupChoice::FixedItemKey(int index)
{
    static const char* const keys[kFixedItems] = {"All", "Private", "Business"};
    return index >= 0 && index < kFixedItems ? keys[index] : "";
}

GroupChoice::GroupChoice(wxWindow* parent, wxWindowID id, const std::string& labelKey)
    : ComboBox(parent, id, labelKey, 0)
{
    for (int i = 0; i < kFixedItems; ++i)
        Append(ToWx(Translate(FixedItemKey(i))));
    AttachToLanguage();
}

GroupChoice::~GroupChoice()
{
    // Ends the language notifications before the box they would write to is gone.
    DetachFromLanguage();
}

void GroupChoice::OnLanguageChanged()
{
    const int selection = GetSelection();
    // Only the leading fixed items are translated; entries added after them keep their text.
    for (int i = 0; i < kFixedItems && i < static_cast<int>(GetCount()); ++i)
        SetString(i, ToWx(Translate(FixedItemKey(i))));
    // The shown text of a read-only box is its entry's, which re-setting an item leaves as it
    // was, and selecting the item already selected changes nothing: the selection is cleared
    // and made again so that the entry shows the item's new text.
    SetSelection(wxNOT_FOUND);
    SetSelection(selection);
}

ListBox::ListBox(wxWindow* parent, wxWindowID id, long style)
    : wxListBox(parent, id, wxDefaultPosition, wxDefaultSize, 0, nullptr, style)
{
}

ListControl::ListControl(wxWindow* parent, wxWindowID id, const std::string& labelKey, long style)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, style), AbstractControl(labelKey)
{
    Bind(wxEVT_SIZE, &ListControl::OnSize, this);
}

// Gives the last column what the others leave. With a client width of 300 and other columns of 100
// and 80 it gets 120; at a width of 190 only 10 would be left, so it gets the minimum of 20.
void ListControl::FitLastColumn()
{
    const int columns = GetColumnCount();
    if (!InReportView() || columns == 0)
        return;
    int used = 0;
    for (int c = 0; c < columns - 1; ++c)
        used += GetColumnWidth(c);
    constexpr int kMinimumWidth = 20;
    SetColumnWidth(columns - 1, std::max(kMinimumWidth, GetClientSize().x - used));
}

void ListControl::OnSize(wxSizeEvent& event)
{
    FitLastColumn();
    event.Skip();
}

// The maximum is raised to the minimum where it is lower, because std::clamp is undefined for
// reversed bounds. A value of 150 in a range of 0 to 100 starts at 100.
Slider::Slider(wxWindow* parent, wxWindowID id, const std::string& labelKey, int value, int minimum,
               int maximum, long style)
    : wxSlider(parent, id, std::clamp(value, minimum, std::max(minimum, maximum)), minimum,
               std::max(minimum, maximum), wxDefaultPosition, wxDefaultSize, style),
      AbstractControl(labelKey)
{
}

// A range of 0 or less becomes 1, so SetValue has valid bounds to clamp to.
ProgressBar::ProgressBar(wxWindow* parent, wxWindowID id, int range, long style)
    : wxGauge(parent, id, std::max(1, range), wxDefaultPosition, wxDefaultSize, style)
{
}

void ProgressBar::SetValue(int value)
{
    wxGauge::SetValue(std::clamp(value, 0, GetRange()));
}

// An observer makes the control take Enter for itself. A caller can also pass the flag in the
// style without an observer, which is why the handlers test the pointer.
TextControl::TextControl(wxWindow* parent, wxWindowID id, const std::string& value, long style,
                         TextControlObserver* observer)
    : wxTextCtrl(parent, id, ToWx(value), wxDefaultPosition, wxDefaultSize,
                 observer ? style | wxTE_PROCESS_ENTER : style),
      observer_(observer)
{
    Bind(wxEVT_TEXT, &TextControl::OnText, this);
    // Without the flag Enter belongs to the dialog (its default button), and the toolkit
    // sends no Enter event.
    if (HasFlag(wxTE_PROCESS_ENTER))
        Bind(wxEVT_TEXT_ENTER, &TextControl::OnEnter, this);
}

void TextControl::OnText(wxCommandEvent& event)
{
    if (observer_)
        observer_->OnTextChanged(*this);
    event.Skip();
}

void TextControl::OnEnter(wxCommandEvent& event)
{
    if (observer_)
        observer_->OnTextEnter(*this);
    event.Skip();
}

// The callback is moved into the handler and lives as long as the binding, so whatever it refers
// to must last as long as the list. Delete is used up here; other keys are passed on, which keeps
// the list's own keyboard handling.
void BindDeleteKey(wxListCtrl* list, std::function<void()> onDelete)
{
    list->Bind(wxEVT_LIST_KEY_DOWN,
               [onDelete = std::move(onDelete)](wxListEvent& event)
               {
                   if (event.GetKeyCode() == WXK_DELETE)
                   {
                       onDelete();
                       return;
                   }
                   event.Skip();
               });
}
