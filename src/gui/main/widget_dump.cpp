// WidgetDump: the program's windows and their contents as JSON, and the test-hook signal.
#include "gui/main/widget_dump.h"

#include <wx/arrstr.h>
#include <wx/aui/framemanager.h>
#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/ctrlsub.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/renderer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/textentry.h>
#include <wx/tooltip.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "gui/controls/controls.h"
#include "gui/controls/menu_item.h"
#include "gui/controls/widget_dump_fields.h"
#include "gui/dialogs/dialog.h"
#include "gui/main/gui_controller.h"
#include "gui/main/media_settings_wiring.h"
#include "gui/main/task_bar_icon.h"

namespace
{

// Walks the program's top-level windows and writes them, with their child windows, as one JSON
// text built by string concatenation. WindowJson joins the fragments of four field builders for a
// window and then calls itself for the children; the builders read the live widgets and keep no
// state. In test-hook builds a signal handler writes a byte into a pipe, the main loop wakes on
// it, and the dump is made there and saved to a file. Install the hook once the path is in the
// environment, since it is read at that moment.
std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    // The bytes are read as unsigned: as signed chars, bytes from 0x80 up would be negative, fall
    // below 0x20 and be escaped one by one. As it is, multi-byte UTF-8 characters pass through
    // unchanged.
    for (unsigned char c : text)
    {
        switch (c)
        {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20)
            {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            }
            else
                out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string Quoted(const wxString& text)
{
    return Quoted(FromWx(text));
}

const char* Bool(bool value)
{
    return value ? "true" : "false";
}

// Calls text(0) to text(count - 1) and joins the quoted results; a count of 0 gives [] without
// calling text at all.
template <class Text> std::string List(int count, Text text)
{
    std::string out = "[";
    for (int i = 0; i < count; ++i)
        out += (i ? "," : "") + Quoted(text(i));
    return out + "]";
}

std::string ListCtrlContents(wxListCtrl* list)
{
    // Outside report view there are no column headers, yet each item still has one text. The
    // header list is then empty while each row holds one entry: items A and B give columns [] and
    // rows [["A"],["B"]].
    const int columns = list->InReportView() ? list->GetColumnCount() : 1;
    std::string out = ",\"columns\":" + List(list->InReportView() ? columns : 0,
                                             [list](int c)
                                             {
                                                 wxListItem item;
                                                 // GetColumn fills in just the parts named by the
                                                 // mask, so the mask has to be set before the call.
                                                 item.SetMask(wxLIST_MASK_TEXT);
                                                 list->GetColumn(c, item);
                                                 return item.GetText();
                                             });
    if (list->InReportView())
    {
        // The image index each header shows (-1: none), such as a sort arrow.
        out += ",\"columnImages\":[";
        for (int c = 0; c < columns; ++c)
        {
            wxListItem item;
            item.SetMask(wxLIST_MASK_IMAGE);
            list->GetColumn(c, item);
            out += (c ? "," : "") + std::to_string(item.GetImage());
        }
        out += "]";
    }
    out += ",\"rows\":[";
    for (int row = 0; row < list->GetItemCount(); ++row)
        out += (row ? "," : "") + List(columns, [list, row](int c) { return list->GetItemText(row, c); });
    out += "],\"selected\":[";
    bool first = true;
    // The search starts after the given row, so -1 includes row 0, and a result of -1 ends it.
    // With nothing selected the array stays empty.
    for (long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    {
        out += (first ? "" : ",") + std::to_string(row);
        first = false;
    }
    return out + "]";
}

std::string GridContents(wxGrid* grid)
{
    const int columns = grid->GetNumberCols();
    std::string out = ",\"columns\":" + List(columns, [grid](int c) { return grid->GetColLabelValue(c); });
    out += ",\"rows\":[";
    for (int row = 0; row < grid->GetNumberRows(); ++row)
        out += (row ? "," : "") + List(columns, [grid, row](int c) { return grid->GetCellValue(row, c); });
    return out + "]";
}

// Appends the item and everything below it in display order as a flat list, where depth stands for
// the nesting. A depth of -1 marks a hidden root: it is not written itself, and its children come
// out at depth 0. An empty tree has no valid root and adds nothing.
void TreeItems(wxTreeCtrl* tree, const wxTreeItemId& item, int depth, std::string& out)
{
    if (!item.IsOk())
        return;
    if (depth >= 0)
    {
        // All levels of the recursion append to the same string, so its last character tells
        // whether this is the first entry: [ before it, } after any other. The caller must
        // therefore pass a string that already ends in the opening bracket.
        out += (out.back() == '[' ? "" : ",");
        out += "{\"text\":" + Quoted(tree->GetItemText(item)) + ",\"depth\":" + std::to_string(depth) + "}";
    }
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk();
         child = tree->GetNextChild(item, cookie))
        TreeItems(tree, child, depth + 1, out);
}

// Lists the entries of one menu and calls itself for submenus, which become a nested items array.
// The label is the raw one, with its mnemonic mark and any shortcut after a tab; the shortcut is
// also written separately.
std::string MenuContents(wxMenu* menu)
{
    std::string out = "[";
    // A flag and not an index decides on the comma, because separators are skipped and the first
    // entry written need not be the first in the menu.
    bool first = true;
    for (wxMenuItem* item : menu->GetMenuItems())
    {
        if (item->IsSeparator())
            continue;
        out += first ? "" : ",";
        first = false;
        out += "{\"id\":" + std::to_string(item->GetId()) + ",\"label\":" + Quoted(item->GetItemLabel());
        if (auto* own = dynamic_cast<MenuItem*>(item))
            out += ",\"key\":" + Quoted(own->GetLabelKey());
        out += std::string(",\"enabled\":") + Bool(item->IsEnabled());
        if (item->IsCheckable())
            out += std::string(",\"checked\":") + Bool(item->IsChecked());
        // GetAccel returns a newly allocated entry, or null without a shortcut, and the caller has
        // to delete it.
        if (wxAcceleratorEntry* accel = item->GetAccel())
        {
            out += ",\"shortcut\":" + Quoted(accel->ToRawString());
            delete accel;
        }
        if (item->GetSubMenu())
            out += ",\"items\":" + MenuContents(item->GetSubMenu());
        out += "}";
    }
    return out + "]";
}

std::string PaneContents(wxAuiManager* manager)
{
    std::string out = ",\"panes\":[";
    wxAuiPaneInfoArray& panes = manager->GetAllPanes();
    for (size_t i = 0; i < panes.GetCount(); ++i)
    {
        const wxAuiPaneInfo& pane = panes.Item(i);
        out += (i ? "," : "");
        out += "{\"name\":" + Quoted(pane.name) + ",\"caption\":" + Quoted(pane.caption) +
               ",\"shown\":" + Bool(pane.IsShown()) + "}";
    }
    return out + "]";
}

// Whether a shown label is narrower than its widest line, so that the toolkit cuts its text.
bool IsClipped(wxStaticText* label)
{
    if (!label->IsShown())
        return false;
    int widest = 0;
    // The null escape character switches off wxSplit's backslash handling, so a backslash before a
    // line break does not join two lines. Lines of 80 and 120 pixels in a label 100 wide count as
    // clipped; at exactly 120 they do not.
    for (const wxString& line : wxSplit(label->GetLabelText(), '\n', '\0'))
        widest = std::max(widest, label->GetTextExtent(line).x);
    return label->GetSize().x < widest;
}

// Whether a shown check box or radio button is narrower than its mark and its text.
bool IsChoiceClipped(wxControl* choice)
{
    if (!choice->IsShown())
        return false;
    // The check box size stands in for the radio button's mark too. A 16 pixel mark and a 90 pixel
    // text need 106, so a control 100 wide is reported as clipped.
    const int mark = wxRendererNative::Get().GetCheckBoxSize(choice).x;
    return choice->GetSize().x < mark + choice->GetTextExtent(choice->GetLabelText()).x;
}

// Whether a shown group box is narrower than its title with the room the toolkit leaves
// around it (the frame cuts the title then).
bool IsTitleClipped(wxStaticBox* box)
{
    constexpr int kTitleRoom = 10;
    if (!box->IsShown() || box->GetLabelText().empty())
        return false;
    // A title of 95 pixels needs 105 with the room, so a box 100 wide cuts it.
    return box->GetSize().x < box->GetTextExtent(box->GetLabelText()).x + kTitleRoom;
}

// The fields of every window: class, name, id, label, state; a top-level window's title and
// place; the fields a window adds itself.
std::string IdentityFields(wxWindow* window)
{
    std::string out;
    // The brace opened here is closed at the end of WindowJson. The other builders return either
    // nothing or fields that begin with a comma, which is why this one must come first.
    out += "{\"class\":" + Quoted(wxString(window->GetClassInfo()->GetClassName()));
    out += ",\"name\":" + Quoted(window->GetName()) + ",\"id\":" + std::to_string(window->GetId());
    out += ",\"label\":" + Quoted(window->GetLabel());
    out += std::string(",\"shown\":") + Bool(window->IsShown()) + ",\"enabled\":" + Bool(window->IsEnabled());
    if (auto* control = dynamic_cast<AbstractControl*>(window))
        out += ",\"key\":" + Quoted(control->GetLabelKey());
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(window))
    {
        out += ",\"title\":" + Quoted(top->GetTitle());
        const wxRect rect = top->GetRect();
        out += ",\"rect\":[" + std::to_string(rect.x) + "," + std::to_string(rect.y) + "," +
               std::to_string(rect.width) + "," + std::to_string(rect.height) + "]";
    }
    // The window's own fields are appended as they come, so DumpFields has to return an empty
    // string or JSON members beginning with a comma.
    if (auto* fields = dynamic_cast<WidgetDumpFields*>(window))
        out += fields->DumpFields();
    return out;
}

// The tool tip, the colours the program set, and whether a text is clipped.
std::string LookFields(wxWindow* window)
{
    std::string out;
    if (wxToolTip* tip = window->GetToolTip())
        out += ",\"tooltip\":" + Quoted(tip->GetTip());
    // Colours the program set itself (the toolkit draws the rest from its theme).
    if (window->UseBgCol())
        out += ",\"background\":" + Quoted(window->GetBackgroundColour().GetAsString(wxC2S_HTML_SYNTAX));
    if (window->UseForegroundColour())
        out += ",\"foreground\":" + Quoted(window->GetForegroundColour().GetAsString(wxC2S_HTML_SYNTAX));
    if (auto* label = dynamic_cast<wxStaticText*>(window))
    {
        // Weights at or above bold count as bold, so heavier fonts are reported as true as well.
        out += std::string(",\"bold\":") + Bool(window->GetFont().GetWeight() >= wxFONTWEIGHT_BOLD);
        out += std::string(",\"clipped\":") + Bool(IsClipped(label));
    }
    else if (dynamic_cast<wxCheckBox*>(window) != nullptr || dynamic_cast<wxRadioButton*>(window) != nullptr)
    {
        // Either cast above succeeding proves that the window is a wxControl, since both classes
        // derive from it.
        out += std::string(",\"clipped\":") + Bool(IsChoiceClipped(static_cast<wxControl*>(window)));
    }
    else if (auto* box = dynamic_cast<wxStaticBox*>(window))
    {
        out += std::string(",\"clipped\":") + Bool(IsTitleClipped(box));
    }
    return out;
}

// What a window of a kind with contents holds (status fields, grid, list, tree, pages, value,
// items).
std::string ContentFields(wxWindow* window)
{
    std::string out;
    // The first matching kind wins, so a window gets the fields of one branch at most. A kind not
    // listed here yields an empty string and shows up through its other fields alone.
    if (auto* status = dynamic_cast<wxStatusBar*>(window))
    {
        out += ",\"fields\":" +
               List(status->GetFieldsCount(), [status](int i) { return status->GetStatusText(i); });
    }
    else if (auto* grid = dynamic_cast<wxGrid*>(window))
    {
        out += GridContents(grid);
    }
    else if (auto* list = dynamic_cast<wxListCtrl*>(window))
    {
        out += ListCtrlContents(list);
    }
    else if (auto* tree = dynamic_cast<wxTreeCtrl*>(window))
    {
        std::string items = "[";
        // With wxTR_HIDE_ROOT the root is passed at depth -1, so that the first visible level has
        // depth 0 in both styles.
        TreeItems(tree, tree->GetRootItem(), (tree->GetWindowStyle() & wxTR_HIDE_ROOT) ? -1 : 0, items);
        out += ",\"items\":" + items + "]";
    }
    else if (auto* book = dynamic_cast<wxBookCtrlBase*>(window))
    {
        out += ",\"pages\":" +
               List(static_cast<int>(book->GetPageCount()), [book](int i) { return book->GetPageText(i); }) +
               ",\"selection\":" + std::to_string(book->GetSelection());
    }
    else if (auto* text = dynamic_cast<wxTextCtrl*>(window))
    {
        out += ",\"value\":" + Quoted(text->GetValue());
    }
    else if (auto* gauge = dynamic_cast<wxGauge*>(window))
    {
        out += ",\"value\":" + std::to_string(gauge->GetValue()) +
               ",\"range\":" + std::to_string(gauge->GetRange());
    }
    else if (auto* slider = dynamic_cast<wxSlider*>(window))
    {
        out += ",\"value\":" + std::to_string(slider->GetValue());
    }
    else if (auto* items = dynamic_cast<wxItemContainer*>(window))
    {
        out += ",\"items\":" +
               List(static_cast<int>(items->GetCount()), [items](int i) { return items->GetString(i); }) +
               ",\"selection\":" + std::to_string(items->GetSelection());
        // A combo box shows its entry's text, which may differ from the selected item's.
        if (auto* entry = dynamic_cast<wxTextEntry*>(window))
            out += ",\"value\":" + Quoted(entry->GetValue());
    }
    return out;
}

// A frame's menus and the panes of a pane manager that manages this window.
std::string MenuAndPaneFields(wxWindow* window)
{
    std::string out;
    if (auto* frame = dynamic_cast<wxFrame*>(window))
    {
        if (wxMenuBar* bar = frame->GetMenuBar())
        {
            out += ",\"menus\":[";
            for (size_t i = 0; i < bar->GetMenuCount(); ++i)
            {
                out += (i ? "," : "") + std::string("{\"title\":") + Quoted(bar->GetMenuLabelText(i)) +
                       ",\"items\":" + MenuContents(bar->GetMenu(i)) + "}";
            }
            out += "]";
        }
    }
    // A pane manager hooks itself into the window it manages.
    if (window->IsTopLevel() || window->GetChildren().GetCount() > 0)
    {
        // The lookup is an event that travels up to the parents, so a child window also finds the
        // manager of the frame around it. Comparing the managed window keeps the panes from being
        // repeated for each descendant.
        if (wxAuiManager* manager = wxAuiManager::GetManager(window))
        {
            if (manager->GetManagedWindow() == window)
                out += PaneContents(manager);
        }
    }
    return out;
}

// Builds the whole object of a window, children included. Hidden windows are written too, with
// shown set to false, so a reader has to check that field.
std::string WindowJson(wxWindow* window)
{
    std::string out =
        IdentityFields(window) + LookFields(window) + ContentFields(window) + MenuAndPaneFields(window);
    out += ",\"children\":[";
    bool first = true;
    for (wxWindow* child : window->GetChildren())
    {
        // Dialogs and frames owned by this window are listed among the top-level windows.
        if (child->IsTopLevel())
            continue;
        out += (first ? "" : ",") + WindowJson(child);
        first = false;
    }
    return out + "]}";
}

} // namespace

// The main loop probe's figures since the last dump (test-hook builds), else empty.
std::string LoopLatenessJson();

// Gives the one window and its children, without the tray, loop and media fields of the full dump.
// The window is used unchecked and must not be null.
std::string DumpWindowAsJson(wxWindow* window)
{
    return WindowJson(window);
}

// Must run on the GUI thread, as it reads live widgets. In a probing build each call also takes
// the collected lateness samples, so the next dump starts counting afresh.
std::string DumpWidgetsAsJson()
{
    std::string out = "{\"windows\":[";
    bool first = true;
    for (wxWindow* window : wxTopLevelWindows)
    {
        out += (first ? "" : ",") + WindowJson(window);
        first = false;
    }
    // Whether the tray icon exists (the toolkit draws it outside every window).
    const GuiController* controller = GuiController::GetExisting();
    // A controller that does not exist yet is reported as no tray icon; GetExisting is checked for
    // null for this reason.
    out += std::string("],\"trayIcon\":") +
           (controller != nullptr && controller->HasTrayIcon() ? "true" : "false");
    if (controller != nullptr && controller->GetTrayIcon() != nullptr)
        out += ",\"trayToolTip\":" + Quoted(controller->GetTrayIcon()->GetToolTip());
    out += LoopLatenessJson();
    out += MediaSettingsDumpJson();
    return out + "}\n";
}

#ifdef VORLAN_TEST_HOOKS

#include <fcntl.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <signal.h>
#include <unistd.h>
#include <vector>

#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>

#include <cerrno>
#include <cstdlib>

namespace
{

// Read end first, write end second; -1 means that no pipe has been made. It is global because a
// signal handler receives nothing but the signal number.
int signalPipe[2] = {-1, -1};

// With VORLAN_LOOP_PROBE=1 a 20 ms timer measures how late the main loop runs it (a
// benchmark's probe of the GUI thread's responsiveness).
class LoopProbe : public wxTimer
{
public:
    static constexpr int kPeriodMs = 20;
    // At one sample per 20 ms this is reached after about 4000 seconds. Later samples are then
    // dropped until TakeJson empties the list, which bounds the memory.
    static constexpr size_t kMaxSamples = 200000;

    void StartProbe() { wxTimer::Start(kPeriodMs); }
    void Notify() override
    {
        const auto now = std::chrono::steady_clock::now();
        if (started_)
        {
            // Lateness is the time since the previous tick minus the period: ticks at 0, 20 and 65
            // ms give 0 and 25. The first tick has no predecessor and only sets the start; an
            // early tick counts as 0.
            const double late = std::chrono::duration<double, std::milli>(now - last_).count() -
                                static_cast<double>(kPeriodMs);
            if (samples_.size() < kMaxSamples)
                samples_.push_back(std::max(late, 0.0));
        }
        started_ = true;
        last_ = now;
    }
    // The samples since the last call: count, median, 99th percentile and largest, in ms.
    std::string TakeJson()
    {
        std::vector<double> sorted;
        // Swapping hands over the samples and leaves the member empty in one step. The time of the
        // last tick stays, so the next sample is still measured from it.
        sorted.swap(samples_);
        std::sort(sorted.begin(), sorted.end());
        auto at = [&sorted](double share)
        {
            return sorted.empty()
                       ? 0.0
                       : sorted[static_cast<size_t>(share * static_cast<double>(sorted.size() - 1))];
        };
        char text[160];
        std::snprintf(text, sizeof text,
                      ",\"loopLateness\":{\"samples\":%zu,\"p50Ms\":%.3f,\"p99Ms\":%.3f,\"maxMs\":%.3f}",
                      sorted.size(), at(0.5), at(0.99), sorted.empty() ? 0.0 : sorted.back());
        return text;
    }

private:
    std::chrono::steady_clock::time_point last_;
    bool started_ = false;
    std::vector<double> samples_;
};

LoopProbe* loopProbe = nullptr;

// A signal can interrupt any code, even an allocation, so only write is called here, which is
// allowed in a handler. The dump itself is left to the main loop.
void OnDumpSignal(int)
{
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    const char byte = 1;
    (void)!write(signalPipe[1], &byte, 1);
    errno = saved;
}

// Runs in the main loop (any loop, a modal dialog's too) when the signal has written its byte.
class DumpRequestHandler : public wxEventLoopSourceHandler
{
public:
    explicit DumpRequestHandler(std::string path) : path_(std::move(path)) {}

    void OnReadWaiting() override
    {
        char bytes[64];
        // Empties the pipe before the dump is made: several signals waiting together give one
        // dump, while one arriving during the dump leaves a new byte and causes another. The loop
        // ends because the pipe is non-blocking; otherwise the last read would halt the GUI
        // thread.
        while (read(signalPipe[0], bytes, sizeof bytes) > 0)
        {
        }
        // The text goes to a file beside the target and is then renamed over it, so a reader sees
        // the old dump or the complete new one, never a half-written one.
        const std::string temporary = path_ + ".tmp";
        FILE* file = std::fopen(temporary.c_str(), "w");
        if (!file)
            return;
        const std::string json = DumpWidgetsAsJson();
        const bool written = std::fwrite(json.data(), 1, json.size(), file) == json.size();
        // fclose comes first in the condition so that the file is closed even after a short write.
        // Its result counts because buffered data may fail to reach the disk only at this point.
        if (std::fclose(file) == 0 && written)
        {
            std::rename(temporary.c_str(), path_.c_str());
        }
        else
        {
            std::remove(temporary.c_str());
        }
    }
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override {}

private:
    std::string path_;
};

} // namespace

// Has a side effect: the samples are handed out once and then gone. Without a running probe the
// dump gets no loopLateness field.
std::string LoopLatenessJson()
{
    return loopProbe != nullptr ? loopProbe->TakeJson() : std::string();
}

// Reads two independent settings: the probe can run without a dump path, and the dump works
// without the probe. Repeated calls start no second timer and make no second pipe.
void InstallWidgetDumpOnSignal()
{
    const char* probe = std::getenv("VORLAN_LOOP_PROBE");
    if (probe != nullptr && std::string(probe) == "1" && loopProbe == nullptr)
    {
        loopProbe = new LoopProbe(); // lives as long as the program
        loopProbe->StartProbe();
    }
    const char* path = std::getenv("VORLAN_GUI_DUMP");
    if (!path || !*path || signalPipe[0] >= 0)
        return;
    // Non-blocking matters at both ends: the reader can drain the pipe without hanging, and the
    // signal handler cannot stall on a full one. A full pipe already holds bytes that will trigger
    // a dump.
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    // The handler and its source live as long as the program.
    static DumpRequestHandler handler{std::string(path)};
    static wxEventLoopSource* source = nullptr;
    // The source keeps a pointer to the handler, so the handler must outlive it.
    source = wxEventLoopBase::AddSourceForFD(signalPipe[0], &handler, wxEVENT_SOURCE_INPUT);
    if (!source)
        return;
    // The signal is connected last, when the pipe and its reader exist. On the earlier returns
    // SIGUSR2 keeps its previous action, which by default ends the process.
    struct sigaction action = {};
    action.sa_handler = OnDumpSignal;
    sigemptyset(&action.sa_mask);
    // System calls that can be resumed continue after the signal instead of failing with EINTR in
    // code unaware of the dump.
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR2, &action, nullptr);
}

#else

// Without the test hooks the full dump simply lacks the loopLateness field.
std::string LoopLatenessJson()
{
    return std::string();
}

// Does nothing here, so callers need no build switch of their own.
void InstallWidgetDumpOnSignal() {}

#endif
