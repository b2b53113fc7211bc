// The control factory and its GTK implementation.
#include "gui/controls/control_factory.h"

#include <wx/sizer.h>

#include "gui/controls/choice_controls.h"
#include "gui/controls/controls.h"
#include "gui/controls/menu_item.h"
#include "gui/controls/panels.h"
#include "gui/controls/tool_bars.h"

namespace
{
AbstractControlFactory* factoryInstance = nullptr;
}

AbstractControlFactory* AbstractControlFactory::GetInstance()
{
    if (!factoryInstance)
        factoryInstance = new GtkControlFactory();
    return factoryInstance;
}

void AbstractControlFactory::DeleteInstance()
{
    delete factoryInstance;
    factoryInstance = nullptr;
}

Button* GtkControlFactory::CreateButton(wxWindow* parent, int id, const std::string& labelKey, long style)
{
    return new Button(parent, id, labelKey, style);
}

Label* GtkControlFactory::CreateLabel(wxWindow* parent, int id, const std::string& labelKey, long style,
                                      int wrapWidth)
{
    return new Label(parent, id, labelKey, style, wrapWidth);
}

wxStaticBoxSizer* GtkControlFactory::CreateGroupBox(int orientation, wxWindow* parent,
                                                    const std::string& labelKey)
{
    return new wxStaticBoxSizer(new GroupBox(parent, wxID_ANY, labelKey),
                                orientation == wxVERTICAL ? wxVERTICAL : wxHORIZONTAL);
}

CheckBox* GtkControlFactory::CreateCheckBox(wxWindow* parent, int id, const std::string& labelKey, long style)
{
    return new CheckBox(parent, id, labelKey, style);
}

wxMenu* GtkControlFactory::CreateMenu(const std::string& key)
{
    (void)key;
    return new wxMenu();
}

MenuItem* GtkControlFactory::CreateMenuItem(wxMenu* menu, int id, const std::string& textKey,
                                            const std::string& helpKey, int kind)
{
    const wxItemKind itemKind = kind == 1 ? wxITEM_CHECK : kind == 2 ? wxITEM_RADIO : wxITEM_NORMAL;
    return new MenuItem(menu, id, textKey, helpKey, itemKind);
}

RadioButton* GtkControlFactory::CreateRadioButton(wxWindow* parent, int id, const std::string& labelKey,
                                                  long style)
{
    return new RadioButton(parent, id, labelKey, style);
}

TextControl* GtkControlFactory::CreateTextControl(wxWindow* parent, int id, const std::string& value,
                                                  long style, TextControlObserver* observer)
{
    return new TextControl(parent, id, value, style, observer);
}

ListBox* GtkControlFactory::CreateListBox(wxWindow* parent, int id, long style)
{
    return new ListBox(parent, id, style);
}

ListControl* GtkControlFactory::CreateListControl(wxWindow* parent, int id, const std::string& labelKey,
                                                  long style)
{
    return new ListControl(parent, id, labelKey, style);
}

ComboBox* GtkControlFactory::CreateComboBox(wxWindow* parent, int id, const std::string& labelKey, long style)
{
    return new ComboBox(parent, id, labelKey, style);
}

GroupChoice* GtkControlFactory::CreateGroupChoice(wxWindow* parent, int id, const std::string& labelKey)
{
    return new GroupChoice(parent, id, labelKey);
}

Slider* GtkControlFactory::CreateSlider(wxWindow* parent, int id, const std::string& labelKey, int value,
                                        int minimum, int maximum, long style)
{
    return new Slider(parent, id, labelKey, value, minimum, maximum, style);
}

ProgressBar* GtkControlFactory::CreateProgressBar(wxWindow* parent, int id, int range, long style)
{
    return new ProgressBar(parent, id, range, style);
}

Panel* GtkControlFactory::CreatePanel(wxWindow* parent, int id, const std::string& labelKey, long style)
{
    return new Panel(parent, id, labelKey, style);
}

ColoredPanel* GtkControlFactory::CreateColoredPanel(wxWindow* parent, int id, const std::string& labelKey,
                                                    long style, const wxColour& colour)
{
    return new ColoredPanel(parent, id, labelKey, style, colour);
}

BitmapPanel* GtkControlFactory::CreateBitmapPanel(wxWindow* parent, int id, const std::string& labelKey,
                                                  long style, const wxBitmap& bitmap)
{
    return new BitmapPanel(parent, id, labelKey, style, bitmap);
}

BitmapButton* GtkControlFactory::CreateBitmapButton(wxWindow* parent, int id, const wxBitmap& bitmap,
                                                    const wxSize& size, long style)
{
    return new BitmapButton(parent, id, bitmap, size, style);
}

StaticBitmap* GtkControlFactory::CreateStaticBitmap(wxWindow* parent, int id, const wxBitmap& bitmap,
                                                    long style, Observer* observer)
{
    return new StaticBitmap(parent, id, bitmap, style, observer);
}

wxBoxSizer* GtkControlFactory::CreateHorizontalSizer()
{
    return new wxBoxSizer(wxHORIZONTAL);
}

wxBoxSizer* GtkControlFactory::CreateVerticalSizer()
{
    return new wxBoxSizer(wxVERTICAL);
}

FtToolBar* GtkControlFactory::CreateFtToolBar(const std::string& key, wxWindow* parent, int id)
{
    return new FtToolBar(key, parent, id);
}

ContactToolBar* GtkControlFactory::CreateContactToolBar(const std::string& key, wxWindow* parent, int id)
{
    return new ContactToolBar(key, parent, id);
}

ConfigurationToolBar* GtkControlFactory::CreateConfigurationToolBar(wxWindow* parent, int id,
                                                                    const std::string& name)
{
    return new ConfigurationToolBar(parent, id, name);
}
