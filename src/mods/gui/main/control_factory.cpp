// The control factory and its GTK implementation.
#include "mods/gui/main/control_factory.h"

#include "mods/gui/main/controls.h"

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

CheckBox* GtkControlFactory::CreateCheckBox(wxWindow* parent, int id, const std::string& labelKey, long style)
{
    return new CheckBox(parent, id, labelKey, style);
}
