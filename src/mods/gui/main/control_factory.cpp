// The control factory and its GTK implementation.
#include "mods/gui/main/control_factory.h"

#include "mods/gui/main/controls.h"
#include "mods/gui/main/menu_item.h"

namespace
{
// Keeps one factory for the whole program behind the abstract interface, so callers get their
// controls without naming the GTK class. The factory is built by the first GetInstance and holds
// no state of its own; each create call makes a new object.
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
    // Back to null, so that a later GetInstance builds a fresh factory instead of returning the
    // deleted one.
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
    // Any kind other than 1 and 2 falls through to a normal item, so 0 and 7 give the same result.
    const wxItemKind itemKind = kind == 1 ? wxITEM_CHECK : kind == 2 ? wxITEM_RADIO : wxITEM_NORMAL;
    return new MenuItem(menu, id, textKey, helpKey, itemKind);
}
