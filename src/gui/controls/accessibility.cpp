// Accessibility: accessible names through GTK and ATK, which the toolkit has loaded; their
// functions are looked up at run time (no GTK headers are needed).
#include "gui/controls/accessibility.h"

#include <dlfcn.h>
#include <wx/window.h>

namespace
{

// The GTK and ATK functions used here, as the libraries export them.
struct Gtk
{
    void* (*widgetGetAccessible)(void* widget) = nullptr;
    void (*atkObjectSetName)(void* accessible, const char* name) = nullptr;
    const char* (*atkObjectGetName)(void* accessible) = nullptr;

    template <typename Function> static void Find(Function& function, const char* name)
    {
        function = reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
    }

    Gtk()
    {
        Find(widgetGetAccessible, "gtk_widget_get_accessible");
        Find(atkObjectSetName, "atk_object_set_name");
        Find(atkObjectGetName, "atk_object_get_name");
    }
};

const Gtk& Functions()
{
    static const Gtk gtk;
    return gtk;
}

} // namespace

void SetAccessibleName(wxWindow* window, const std::string& name)
{
    const Gtk& gtk = Functions();
    if (!window || !gtk.widgetGetAccessible || !gtk.atkObjectSetName)
        return;
    void* widget = window->GetHandle();
    if (!widget)
        return;
    void* accessible = gtk.widgetGetAccessible(widget);
    if (!accessible)
        return;
    // Every set name is announced to screen readers as a change: an unchanged one is left.
    if (gtk.atkObjectGetName)
    {
        const char* shown = gtk.atkObjectGetName(accessible);
        if (shown != nullptr && name == shown)
            return;
    }
    gtk.atkObjectSetName(accessible, name.c_str());
}
