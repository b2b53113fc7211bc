// The factory's tool bars.
#include "gui/controls/tool_bars.h"

#include <wx/dcmemory.h>
#include <wx/image.h>

#include <utility>

#include "base/subject/aspects.h"
#include "config/config.h"
#include "gui/controls/resources.h"
#include "gui/controls/wx_text.h"
#include "languages/service/language.h"

namespace
{

constexpr int kLargeIconPixels = 32;
constexpr int kSmallIconPixels = 16;

// Loads a resource image and brings it to the bar's icon size. A null name, as in text-only tools,
// gives the null bitmap, and an invalid bitmap is returned before its size is read or it is
// converted.
wxBitmap ToolImage(const char* name, int pixels)
{
    if (!name)
        return wxNullBitmap;
    wxBitmap bitmap = GetResourceBitmap(name);
    if (!bitmap.IsOk() || (bitmap.GetWidth() == pixels && bitmap.GetHeight() == pixels))
        return bitmap;
    // A tool bar shows all its tools in one size.
    return wxBitmap(bitmap.ConvertToImage().Rescale(pixels, pixels, wxIMAGE_QUALITY_HIGH));
}

// A free function because the derived bars call it among their base constructor's arguments,
// before the object exists. The setting is therefore read once per bar, and a later change needs a
// new bar.
bool UseSmallIcons()
{
    return Config::GetInstance()->GetGeneralMainwindowUseSmallIcons();
}

} // namespace

wxBitmap ThemeToolImage(const char* iconName, char letter, int size)
{
    const wxBitmap image = ThemeBitmap(iconName, size, wxART_TOOLBAR);
    if (image.IsOk())
        return image;
    // No theme image: a plain square with the tool's letter.
    wxBitmap drawn(size, size);
    wxMemoryDC dc(drawn);
    dc.SetBackground(wxBrush(wxColour(249, 158, 52)));
    dc.Clear();
    dc.SetTextForeground(*wxWHITE);
    wxFont font = dc.GetFont();
    // Width 0 lets the toolkit choose a width to suit the height, which is two thirds of the
    // square: 21 pixels for size 32, 10 for size 16. The font must be set before the text is
    // measured below.
    font.SetPixelSize(wxSize(0, size * 2 / 3));
    font.MakeBold();
    dc.SetFont(font);
    const wxString text(letter);
    const wxSize extent = dc.GetTextExtent(text);
    dc.DrawText(text, (size - extent.x) / 2, (size - extent.y) / 2);
    // A bitmap must be released from the memory DC before it is used elsewhere, so this comes
    // before the return.
    dc.SelectObject(wxNullBitmap);
    return drawn;
}

ToolBarSettingsWatch::ToolBarSettingsWatch(std::function<void()> rebuild) : rebuild_(std::move(rebuild))
{
    // Attached in the body, when rebuild_ is already set, so a notification finds the callback in
    // place. As the last member, attachment_ is also destroyed before rebuild_.
    attachment_.Attach(*Config::GetInstance(), *this);
}

void ToolBarSettingsWatch::ExplicitUpdate(int32_t aspect, int32_t)
{
    // The value is not passed on, so the callback has to read the settings itself. If both aspects
    // are notified, it runs twice. An empty callback is skipped because calling an empty
    // std::function throws.
    if ((aspect == Aspect::ToolBarIconSize || aspect == Aspect::ToolBarStyle) && rebuild_)
        rebuild_();
}

// Copies the tool table into tools_, since the language keys are needed again at each language
// switch. The one kind applies to all tools of the bar.
KeyedToolBar::KeyedToolBar(wxWindow* parent, wxWindowID id, const std::string& labelKey, long style,
                           const std::vector<Tool>& tools, wxItemKind kind, bool smallIcons)
    : wxToolBar(parent, id, wxDefaultPosition, wxDefaultSize, style), AbstractControl(labelKey), tools_(tools)
{
    const int pixels = smallIcons ? kSmallIconPixels : kLargeIconPixels;
    if (!HasFlag(wxTB_NOICONS))
        SetToolBitmapSize(wxSize(pixels, pixels));
    Language* language = Language::GetInstance();
    for (const Tool& tool : tools)
    {
        const wxBitmap image = tool.themeIcon != nullptr
                                   ? ThemeToolImage(tool.themeIcon, tool.letter, pixels)
                                   : ToolImage(smallIcons ? tool.smallImage : tool.largeImage, pixels);
        AddTool(tool.id, ToWx(language->Translate(tool.labelKey)), image,
                ToWx(language->Translate(tool.helpKey)), kind);
    }
    // wxWidgets requires Realize after tools are added. Attaching to the language comes
    // afterwards, so a language change meets a finished bar.
    Realize();
    AttachToLanguage();
}

KeyedToolBar::~KeyedToolBar()
{
    // Done here, while tools_ and the toolbar still exist, because OnLanguageChanged uses both.
    DetachFromLanguage();
}

void KeyedToolBar::OnLanguageChanged()
{
    Language* language = Language::GetInstance();
    for (const Tool& tool : tools_)
    {
        wxToolBarToolBase* shown = FindById(tool.id);
        // A tool that has been taken off the bar stays in tools_, so a failed lookup is skipped.
        if (!shown)
            continue;
        shown->SetLabel(ToWx(language->Translate(tool.labelKey)));
        SetToolShortHelp(tool.id, ToWx(language->Translate(tool.helpKey)));
    }
    // New labels can have other widths: the bar is realized again first, then the parent lays out
    // its children around it.
    Realize();
    if (wxWindow* parent = GetParent())
        parent->Layout();
}

const std::vector<KeyedToolBar::Tool>& FtToolBar::Tools()
{
    // A local static is built on the first call, so the table is ready when the constructor passes
    // it to the base. The row order is the order on the bar, whatever the ids.
    static const std::vector<Tool> tools = {
        {221, "Add File", "Add file to send list", "files_add_icon", "files_add_16_icon", "document-open",
         'A'},
        {223, "Select Recipients", "Select recipients for marked file in send or receive list",
         "recipients_add_icon", "recipients_add_16_icon", "system-users", 'S'},
        {222, "Remove Files", "Remove marked files from send or receive list", "files_delete_icon",
         "files_delete_16_icon", "user-trash", 'R'},
    };
    return tools;
}

FtToolBar::FtToolBar(const std::string& labelKey, wxWindow* parent, wxWindowID id)
    : KeyedToolBar(parent, id, labelKey, wxTB_HORIZONTAL | wxTB_TEXT | wxTB_FLAT, Tools(), wxITEM_NORMAL,
                   UseSmallIcons())
{
}

const std::vector<KeyedToolBar::Tool>& ContactToolBar::Tools()
{
    // Ids 221 and 222 also occur in FtToolBar with other meanings, so a handler that receives
    // commands from both bars cannot tell them apart by id alone.
    static const std::vector<Tool> tools = {
        {225, "Add Group", "Add new group", "add_group_16_icon", "add_group_16_icon", "folder-new", 'G'},
        {226, "Edit Group", "Edit selected group", "edit_group_16_icon", "edit_group_16_icon",
         "document-properties", 'E'},
        {227, "Delete Group", "Delete selected group", "delete_group_16_icon", "delete_group_16_icon",
         "edit-delete", 'D'},
        {221, "Add contact", "Add new contact", "add_contact_16_icon", "add_contact_16_icon", "contact-new",
         'A'},
        {222, "Edit contact", "Edit selected contact", "edit_contact_16_icon", "edit_contact_16_icon",
         "document-edit", 'E'},
        {224, "Delete contact", "Delete selected contact", "delete_contact_16_icon", "delete_contact_16_icon",
         "user-trash", 'D'},
    };
    return tools;
}

ContactToolBar::ContactToolBar(const std::string& labelKey, wxWindow* parent, wxWindowID id)
    : KeyedToolBar(parent, id, labelKey, wxTB_HORIZONTAL | wxTB_TEXT | wxTB_FLAT, Tools(), wxITEM_NORMAL,
                   UseSmallIcons())
{
}

const std::vector<KeyedToolBar::Tool>& ConfigurationToolBar::Tools()
{
    // The null images make these tools text-only, and themeIcon and letter keep their defaults, so
    // the constructor goes through ToolImage and gets the null bitmap.
    static const std::vector<Tool> tools = {
        {200, "General", "Raise General Panel", nullptr, nullptr},
        {202, "User account", "Raise user account Panel", nullptr, nullptr},
        {201, "Network", "Raise Network Panel", nullptr, nullptr},
        {205, "Audio", "Raise Audio Panel", nullptr, nullptr},
        {204, "Video", "Raise Video Panel", nullptr, nullptr},
        {206, "Chat", "Raise Chat Panel", nullptr, nullptr},
        {203, "Language", "Raise Language Panel", nullptr, nullptr},
        {207, "Notifications", "Raise Notifications Panel", nullptr, nullptr},
    };
    return tools;
}

// As radio tools the pages form one group in which a single tool is pressed at a time. With
// wxTB_NOICONS and no images, the false for small icons has no visible effect.
ConfigurationToolBar::ConfigurationToolBar(wxWindow* parent, wxWindowID id, const std::string& name)
    : KeyedToolBar(parent, id, name, wxTB_HORIZONTAL | wxTB_TEXT | wxTB_NOICONS | wxTB_FLAT, Tools(),
                   wxITEM_RADIO, false)
{
    // The base constructor uses name just as the label key; setting it as the window name too lets
    // the bar be found by name.
    SetName(ToWx(name));
}
