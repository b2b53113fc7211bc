// AbstractControlFactory: the process-wide creator of the program's controls. Labels are
// passed as untranslated English keys; the created controls translate them and follow
// language switches.
#pragma once

#include <string>

class wxWindow;
class Button;
class Label;
class CheckBox;
class MenuItem;
class wxMenu;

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
    virtual CheckBox* CreateCheckBox(wxWindow* parent, int id, const std::string& labelKey, long style) = 0;
    // A menu without title (the window that shows it sets the title).
    virtual wxMenu* CreateMenu(const std::string& key) = 0;
    // kind 0 normal, 1 check, 2 radio; the caller appends the item.
    virtual MenuItem* CreateMenuItem(wxMenu* menu, int id, const std::string& textKey,
                                     const std::string& helpKey, int kind) = 0;
};

// The implementation on the GTK toolkit.
class GtkControlFactory : public AbstractControlFactory
{
public:
    Button* CreateButton(wxWindow* parent, int id, const std::string& labelKey, long style) override;
    Label* CreateLabel(wxWindow* parent, int id, const std::string& labelKey, long style,
                       int wrapWidth) override;
    CheckBox* CreateCheckBox(wxWindow* parent, int id, const std::string& labelKey, long style) override;
    wxMenu* CreateMenu(const std::string& key) override;
    MenuItem* CreateMenuItem(wxMenu* menu, int id, const std::string& textKey, const std::string& helpKey,
                             int kind) override;
};
