// AbstractControlFactory: the process-wide creator of the program's controls. Labels are
// passed as untranslated English keys; the created controls translate them and follow
// language switches.
#pragma once

#include <wx/colour.h>
#include <wx/gdicmn.h>

#include <string>

class wxBitmap;
class wxBoxSizer;
class wxMenu;
class wxStaticBoxSizer;
class wxWindow;
class Button;
class Label;
class CheckBox;
class RadioButton;
class MenuItem;
class TextControl;
class TextControlObserver;
class ListBox;
class ListControl;
class ComboBox;
class GroupChoice;
class Slider;
class ProgressBar;
class Panel;
class ColoredPanel;
class BitmapPanel;
class BitmapButton;
class StaticBitmap;
class Observer;
class FtToolBar;
class ContactToolBar;
class ConfigurationToolBar;

class AbstractControlFactory
{
public:
    virtual ~AbstractControlFactory() = default;

    // Created on first use (a GtkControlFactory); DeleteInstance ends it.
    static AbstractControlFactory* GetInstance();
    static void DeleteInstance();

    virtual Button* CreateButton(wxWindow* parent, int id, const std::string& labelKey, long style) = 0;
    // wrapWidth -1: no wrapping.
    virtual Label* CreateLabel(wxWindow* parent, int id, const std::string& labelKey, long style,
                               int wrapWidth) = 0;
    // A sizer (wxHORIZONTAL or wxVERTICAL) framed by a box showing the label.
    virtual wxStaticBoxSizer* CreateGroupBox(int orientation, wxWindow* parent,
                                             const std::string& labelKey) = 0;
    virtual CheckBox* CreateCheckBox(wxWindow* parent, int id, const std::string& labelKey, long style) = 0;
    // Style 4 starts a radio group.
    virtual RadioButton* CreateRadioButton(wxWindow* parent, int id, const std::string& labelKey,
                                           long style) = 0;
    virtual TextControl* CreateTextControl(wxWindow* parent, int id, const std::string& value, long style,
                                           TextControlObserver* observer) = 0;
    virtual ListBox* CreateListBox(wxWindow* parent, int id, long style) = 0;
    virtual ListControl* CreateListControl(wxWindow* parent, int id, const std::string& labelKey,
                                           long style) = 0;
    // Read-only.
    virtual ComboBox* CreateComboBox(wxWindow* parent, int id, const std::string& labelKey, long style) = 0;
    virtual GroupChoice* CreateGroupChoice(wxWindow* parent, int id, const std::string& labelKey) = 0;
    virtual Slider* CreateSlider(wxWindow* parent, int id, const std::string& labelKey, int value,
                                 int minimum, int maximum, long style) = 0;
    virtual ProgressBar* CreateProgressBar(wxWindow* parent, int id, int range, long style) = 0;
    virtual Panel* CreatePanel(wxWindow* parent, int id, const std::string& labelKey, long style) = 0;
    virtual ColoredPanel* CreateColoredPanel(wxWindow* parent, int id, const std::string& labelKey,
                                             long style, const wxColour& colour) = 0;
    virtual BitmapPanel* CreateBitmapPanel(wxWindow* parent, int id, const std::string& labelKey, long style,
                                           const wxBitmap& bitmap) = 0;
    virtual BitmapButton* CreateBitmapButton(wxWindow* parent, int id, const wxBitmap& bitmap,
                                             const wxSize& size, long style) = 0;
    virtual StaticBitmap* CreateStaticBitmap(wxWindow* parent, int id, const wxBitmap& bitmap, long style,
                                             Observer* observer) = 0;
    // A menu without title (the window that shows it sets the title).
    virtual wxMenu* CreateMenu(const std::string& key) = 0;
    // kind 0 normal, 1 check, 2 radio; the caller appends the item.
    virtual MenuItem* CreateMenuItem(wxMenu* menu, int id, const std::string& textKey,
                                     const std::string& helpKey, int kind) = 0;
    virtual wxBoxSizer* CreateHorizontalSizer() = 0;
    virtual wxBoxSizer* CreateVerticalSizer() = 0;
    virtual FtToolBar* CreateFtToolBar(const std::string& key, wxWindow* parent, int id) = 0;
    virtual ContactToolBar* CreateContactToolBar(const std::string& key, wxWindow* parent, int id) = 0;
    // The options window's page selector (radio tools with translated labels and tooltips).
    virtual ConfigurationToolBar* CreateConfigurationToolBar(wxWindow* parent, int id,
                                                             const std::string& name) = 0;
};

// The implementation on the GTK toolkit.
class GtkControlFactory : public AbstractControlFactory
{
public:
    Button* CreateButton(wxWindow* parent, int id, const std::string& labelKey, long style) override;
    Label* CreateLabel(wxWindow* parent, int id, const std::string& labelKey, long style,
                       int wrapWidth) override;
    wxStaticBoxSizer* CreateGroupBox(int orientation, wxWindow* parent, const std::string& labelKey) override;
    CheckBox* CreateCheckBox(wxWindow* parent, int id, const std::string& labelKey, long style) override;
    RadioButton* CreateRadioButton(wxWindow* parent, int id, const std::string& labelKey,
                                   long style) override;
    TextControl* CreateTextControl(wxWindow* parent, int id, const std::string& value, long style,
                                   TextControlObserver* observer) override;
    ListBox* CreateListBox(wxWindow* parent, int id, long style) override;
    ListControl* CreateListControl(wxWindow* parent, int id, const std::string& labelKey,
                                   long style) override;
    ComboBox* CreateComboBox(wxWindow* parent, int id, const std::string& labelKey, long style) override;
    GroupChoice* CreateGroupChoice(wxWindow* parent, int id, const std::string& labelKey) override;
    Slider* CreateSlider(wxWindow* parent, int id, const std::string& labelKey, int value, int minimum,
                         int maximum, long style) override;
    ProgressBar* CreateProgressBar(wxWindow* parent, int id, int range, long style) override;
    Panel* CreatePanel(wxWindow* parent, int id, const std::string& labelKey, long style) override;
    ColoredPanel* CreateColoredPanel(wxWindow* parent, int id, const std::string& labelKey, long style,
                                     const wxColour& colour) override;
    BitmapPanel* CreateBitmapPanel(wxWindow* parent, int id, const std::string& labelKey, long style,
                                   const wxBitmap& bitmap) override;
    BitmapButton* CreateBitmapButton(wxWindow* parent, int id, const wxBitmap& bitmap, const wxSize& size,
                                     long style) override;
    StaticBitmap* CreateStaticBitmap(wxWindow* parent, int id, const wxBitmap& bitmap, long style,
                                     Observer* observer) override;
    wxMenu* CreateMenu(const std::string& key) override;
    MenuItem* CreateMenuItem(wxMenu* menu, int id, const std::string& textKey, const std::string& helpKey,
                             int kind) override;
    wxBoxSizer* CreateHorizontalSizer() override;
    wxBoxSizer* CreateVerticalSizer() override;
    FtToolBar* CreateFtToolBar(const std::string& key, wxWindow* parent, int id) override;
    ContactToolBar* CreateContactToolBar(const std::string& key, wxWindow* parent, int id) override;
    ConfigurationToolBar* CreateConfigurationToolBar(wxWindow* parent, int id,
                                                     const std::string& name) override;
};
