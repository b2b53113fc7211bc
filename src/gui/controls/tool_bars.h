// The factory's tool bars: the file-transfer bar, the address book's contact bar and the
// options window's page selector. Their labels and tooltips are language keys, re-set on a
// language switch; each tool sends a menu command with its id up to the frame.
#pragma once

#include <wx/toolbar.h>

#include <functional>
#include <string>
#include <vector>

#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"
#include "gui/controls/controls.h"

// The desktop theme's icon of that freedesktop name (or its symbolic form) at size x size
// pixels; without one, a plain square with the letter.
wxBitmap ThemeToolImage(const char* iconName, char letter, int size);

// Calls back when a newly loaded profile holds another toolbar icon size or display style
// (the profile settings' notifications 80 and 81), so that its window builds its tool bar again.
class ToolBarSettingsWatch : public Observer
{
public:
    explicit ToolBarSettingsWatch(std::function<void()> rebuild);
    void ExplicitUpdate(int32_t aspect, int32_t value) override;

private:
    std::function<void()> rebuild_;
    ScopedAttachment attachment_;
};

class KeyedToolBar : public wxToolBar, public AbstractControl
{
public:
    struct Tool
    {
        int id;
        const char* labelKey;
        const char* helpKey;
        const char* largeImage; // null: a text-only tool
        const char* smallImage;
        // The desktop theme's icon by its freedesktop name, in place of the resource images;
        // letter: drawn on a plain square when the theme has no such icon.
        const char* themeIcon = nullptr;
        char letter = 0;
    };

    // smallIcons: the 16x16 images in place of the large ones.
    KeyedToolBar(wxWindow* parent, wxWindowID id, const std::string& labelKey, long style,
                 const std::vector<Tool>& tools, wxItemKind kind, bool smallIcons);
    ~KeyedToolBar() override;
    void OnLanguageChanged() override;
    const std::vector<Tool>& GetTools() const { return tools_; }

private:
    std::vector<Tool> tools_;
};

// Tools 221 "Add File", 223 "Select Recipients" and 222 "Remove Files", with the texts of the
// language tables and the desktop theme's icons.
class FtToolBar : public KeyedToolBar
{
public:
    FtToolBar(const std::string& labelKey, wxWindow* parent, wxWindowID id);
    static const std::vector<Tool>& Tools();
};

// Tools 225, 226, 227 (add, edit, delete group) and 221, 222, 224 (add, edit, delete contact);
// 16x16 images when "gui/general/mainwindow/use_small_icons" is on.
class ContactToolBar : public KeyedToolBar
{
public:
    ContactToolBar(const std::string& labelKey, wxWindow* parent, wxWindowID id);
    static const std::vector<Tool>& Tools();
};

// The options window's page selector: radio tools 200 "General", 202 "User account",
// 201 "Network", 205 "Audio", 204 "Video", 206 "Chat", 203 "Language", 207 "Notifications".
class ConfigurationToolBar : public KeyedToolBar
{
public:
    ConfigurationToolBar(wxWindow* parent, wxWindowID id, const std::string& name);
    static const std::vector<Tool>& Tools();
};
