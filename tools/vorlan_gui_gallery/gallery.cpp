// vorlan-gui-gallery: shows the program's message boxes and controls for tests and for a look.
//
//   vorlan-gui-gallery [--language N]                 the gallery window (language menu,
//                                                     controls, a button per box kind)
//   vorlan-gui-gallery [--language N] --box KIND      one message box; KIND is information,
//                                                     warning, question, error or success
//
// Every message box prints "result N" (its end code) on standard output when it closes.
#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "base/debug/context_member.h"
#include "config/config.h"
#include "gui/controls/choice_controls.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/controls.h"
#include "gui/controls/panels.h"
#include "gui/controls/tool_bars.h"
#include "gui/dialogs/dialog.h"
#include "gui/dialogs/message_box_w.h"
#include "gui/main/widget_dump.h"
#include "languages/service/language.h"

namespace
{

// Shows message boxes and factory-made controls, either as one box named on the command line or as
// a window with a button for each box kind. OnInit reads the arguments, creates the language and
// settings objects, and then either queues a single box or opens the frame. Both ways end in
// RunBox, which translates the texts, waits for the box to close and prints its end code. The
// table of box kinds feeds the command line lookup as well as the buttons. The language object has
// to exist before a box or the frame is built, since both ask for it.
struct BoxKind
{
    const char* name;
    int icon;
    int buttons;
    const char* caption;
    const char* message;
};

// The window's buttons follow the order of this table. Its entries live as long as the program, so
// button handlers and the queued box can keep plain pointers to them.
const BoxKind kBoxKinds[] = {
    {"information", MessageBoxW::IconInformation, MessageBoxW::ButtonOk, "Information",
     "Please enter your forename and surname in your user profile."},
    {"warning", MessageBoxW::IconWarning, MessageBoxW::ButtonOk, "Warning", "Could not resolve ip address\n"},
    {"question", MessageBoxW::IconQuestion, MessageBoxW::ButtonYes | MessageBoxW::ButtonNo, "Remove Files",
     "Some of the selected files are currently transferred.\n\nDo you really want to remove the selected "
     "files "
     "\nfrom the send or receive list and so \nbreak the transfer?"},
    {"error", MessageBoxW::IconError, MessageBoxW::ButtonOk, "Error",
     "You cannot send an invitation to yourself!"},
    {"success", MessageBoxW::IconSuccess, MessageBoxW::ButtonOk, "Registration successful",
     "You are now registered and could be invited by other participants."},
};

// The match is exact and case-sensitive. The result points into the table and is not to be freed;
// nullptr means that no entry has this name.
const BoxKind* FindBoxKind(const std::string& name)
{
    for (const BoxKind& kind : kBoxKinds)
    {
        if (name == kind.name)
            return &kind;
    }
    return nullptr;
}

// Shows one box modally and prints its end code.
int RunBox(wxWindow* parent, const BoxKind& kind)
{
    Language* language = Language::GetInstance();
    MessageBoxW box(parent, -1, language->Translate(kind.caption), language->Translate(kind.message),
                    kind.icon, kind.buttons);
    // Blocks until the user closes the box, so the result line cannot appear earlier.
    const int result = box.ShowModal();
    std::printf("result %d\n", result);
    // Output to a pipe is normally held in a buffer; without the flush a waiting test would not
    // see the line while the gallery window stays open.
    std::fflush(stdout);
    return result;
}

// The gallery window: a language menu, one language-aware control of each kind the factory
// makes, and a button per message box kind.
class GalleryFrame : public wxFrame
{
public:
    GalleryFrame() : wxFrame(nullptr, wxID_ANY, "VORLAN gallery")
    {
        auto* languages = new wxMenu();
        // Each menu id is the base plus the language index, which lets a single handler serve the
        // whole menu.
        for (int i = 0; i < Language::kLanguageCount; ++i)
            languages->AppendRadioItem(kLanguageCommand + i, ToWx(Language::GetLanguageName(i)));
        // Marks the language in use, which need not be the first radio item.
        languages->Check(kLanguageCommand + Language::GetInstance()->GetLanguageIndex(), true);
        auto* bar = new wxMenuBar();
        bar->Append(languages, "Language");
        SetMenuBar(bar);
        // The last id of the range is included, hence the -1: with three languages the handler
        // serves 2000 to 2002.
        Bind(
            wxEVT_MENU,
            [this](wxCommandEvent& event)
            {
                // Taking the base away gives the index back: id 2002 selects language 2.
                Language::GetInstance()->SetLanguage(event.GetId() - kLanguageCommand);
                ShowLanguage();
            },
            kLanguageCommand, kLanguageCommand + Language::kLanguageCount - 1);
        SetToolBar(AbstractControlFactory::GetInstance()->CreateFtToolBar("File Transfer", this, wxID_ANY));
        // A status bar (drawn by the toolkit itself) naming the current language.
        CreateStatusBar(2);
        // Comes after CreateStatusBar, as there has to be a bar with a second field to write into.
        ShowLanguage();

        auto* panel = new wxPanel(this);
        AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
        auto* top = new wxBoxSizer(wxVERTICAL);
        top->Add(factory->CreateLabel(panel, wxID_ANY, "Introduction", 0, 300), 0, wxALL, 5);
        top->Add(factory->CreateCheckBox(panel, wxID_ANY, "Ask me again", 0), 0, wxALL, 5);
        top->Add(factory->CreateButton(panel, wxID_ANY, "Cancel", 0), 0, wxALL, 5);
        for (const BoxKind& kind : kBoxKinds)
        {
            Button* button = factory->CreateButton(panel, wxID_ANY, kind.caption, 0);
            // The handler runs long after this loop has ended, so it captures a pointer to the
            // table entry.
            const BoxKind* shown = &kind;
            button->Bind(wxEVT_BUTTON, [this, shown](wxCommandEvent&) { RunBox(this, *shown); });
            top->Add(button, 0, wxALL | wxEXPAND, 5);
        }
        auto* columns = factory->CreateHorizontalSizer();
        columns->Add(top, 0, wxEXPAND);
        // Proportion 1 gives this column the spare width when the window grows; the left column
        // has 0 and keeps its own.
        columns->Add(CreateMoreControls(panel), 1, wxEXPAND | wxALL, 5);
        panel->SetSizer(columns);
        auto* frameSizer = new wxBoxSizer(wxVERTICAL);
        frameSizer->Add(panel, 1, wxEXPAND);
        // Fitting comes last because the window size is worked out from the controls already in
        // the sizers.
        SetSizerAndFit(frameSizer);
    }

private:
    // One of each further kind the factory makes, framed by a group box.
    wxSizer* CreateMoreControls(wxWindow* panel)
    {
        AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
        wxStaticBoxSizer* group = factory->CreateGroupBox(wxVERTICAL, panel, "General");
        // The controls below take the static box as their parent rather than the panel, since they
        // lie inside it.
        wxWindow* box = group->GetStaticBox();
        group->Add(factory->CreateRadioButton(box, wxID_ANY, "Audio", 4), 0, wxALL, 2);
        group->Add(factory->CreateRadioButton(box, wxID_ANY, "Video", 0), 0, wxALL, 2);
        GroupChoice* groups = factory->CreateGroupChoice(box, wxID_ANY, "");
        groups->SetSelection(0);
        group->Add(groups, 0, wxALL | wxEXPAND, 2);
        ComboBox* combo = factory->CreateComboBox(box, wxID_ANY, "", 0);
        combo->Append("default");
        combo->SetSelection(0);
        group->Add(combo, 0, wxALL | wxEXPAND, 2);
        group->Add(factory->CreateSlider(box, wxID_ANY, "", 30, 0, 100, wxSL_HORIZONTAL), 0, wxALL | wxEXPAND,
                   2);
        ProgressBar* progress = factory->CreateProgressBar(box, wxID_ANY, 100, wxGA_HORIZONTAL);
        progress->SetValue(40);
        group->Add(progress, 0, wxALL | wxEXPAND, 2);
        group->Add(factory->CreateTextControl(box, wxID_ANY, "text", 0, nullptr), 0, wxALL | wxEXPAND, 2);
        ListBox* listBox = factory->CreateListBox(box, wxID_ANY, 0);
        listBox->Append("one");
        listBox->Append("two");
        group->Add(listBox, 0, wxALL | wxEXPAND, 2);
        ListControl* list = factory->CreateListControl(box, wxID_ANY, "", wxLC_REPORT);
        // Report columns are made before the row, so that both of its cells have a column to go
        // into.
        list->InsertColumn(0, ToWx(Translate("Name")), wxLIST_FORMAT_LEFT, 120);
        list->InsertColumn(1, ToWx(Translate("Size")));
        // InsertItem creates row 0 with the text of its first column; SetItem then fills column 1
        // of that same row.
        list->InsertItem(0, "report.pdf");
        list->SetItem(0, 1, "12 KB");
        list->SetMinSize(wxSize(220, 70));
        group->Add(list, 0, wxALL | wxEXPAND, 2);
        group->Add(factory->CreateColoredPanel(box, wxID_ANY, "", 0, wxColour(249, 158, 52)), 0,
                   wxALL | wxEXPAND, 2);
        auto* pictures = factory->CreateHorizontalSizer();
        const wxBitmap picture = wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_OTHER, wxSize(32, 32));
        pictures->Add(factory->CreateBitmapButton(box, wxID_ANY, picture, wxDefaultSize, 0), 0, wxALL, 2);
        pictures->Add(factory->CreateStaticBitmap(box, wxID_ANY, picture, 0, nullptr), 0, wxALL, 2);
        BitmapPanel* band = factory->CreateBitmapPanel(box, wxID_ANY, "", 0, picture);
        // Takes the height from the picture, so the band lines up with the 32-pixel pictures
        // beside it.
        band->SetMinSize(wxSize(100, picture.GetHeight()));
        pictures->Add(band, 1, wxALL | wxEXPAND, 2);
        group->Add(pictures, 0, wxEXPAND);
        // The sizer is handed over unattached; the constructor adds it to the columns, which then
        // own it.
        return group;
    }

    // Runs once during construction and again after each menu choice. It writes to field 1, the
    // second of the two, and leaves field 0 alone.
    void ShowLanguage()
    {
        SetStatusText(ToWx(Language::GetLanguageName(Language::GetInstance()->GetLanguageIndex())), 1);
    }

    // The language menu takes the ids from here up to 2000 + kLanguageCount - 1, so other commands
    // of this frame must stay outside that range.
    static constexpr int kLanguageCommand = 2000;
};

} // namespace

// The application object (outside the unnamed namespace: the toolkit's entry point names it).
class GalleryApp : public wxApp
{
public:
    // Returning false ends the program without entering the main loop. The base class OnInit is
    // not called, so this loop alone reads the command line.
    bool OnInit() override
    {
        std::string boxName;
        int languageIndex = Language::GetDefaultLanguageIndex();
        for (int i = 1; i < argc; ++i)
        {
            const std::string arg = FromWx(argv[i]);
            // An option given last without its value fails the i + 1 test and falls through to the
            // usage message.
            if (arg == "--box" && i + 1 < argc)
            {
                boxName = FromWx(argv[++i]);
            }
            else if (arg == "--language" && i + 1 < argc)
            {
                // Text that is not a number gives 0, so "--language x" asks for language 0.
                languageIndex = std::atoi(FromWx(argv[++i]).c_str());
            }
            else
            {
                std::fprintf(stderr, "usage: vorlan-gui-gallery [--language N] [--box KIND]\n");
                return false;
            }
        }
        // Created only after the arguments have been accepted, and ahead of the GetInstance call
        // below and all windows.
        language_.emplace();
        config_.emplace();
        Language::GetInstance()->SetLanguage(languageIndex);
        InstallWidgetDumpOnSignal();
        if (!boxName.empty())
        {
            const BoxKind* kind = FindBoxKind(boxName);
            if (!kind)
            {
                std::fprintf(stderr, "unknown box %s (information, warning, question, error, success)\n",
                             boxName.c_str());
                return false;
            }
            // The main loop does not run yet during OnInit. CallAfter puts the box off until it
            // does, so that ExitMainLoop has a loop to end once the box is closed.
            CallAfter(
                [this, kind]
                {
                    RunBox(nullptr, *kind);
                    ExitMainLoop();
                });
            return true;
        }
        (new GalleryFrame())->Show();
        return true;
    }
    // Takes things down in reverse: the control factory first, then the settings, and the language
    // last. The toolkit's own cleanup follows.
    int OnExit() override
    {
        AbstractControlFactory::DeleteInstance();
        config_.reset();
        language_.reset();
        return wxApp::OnExit();
    }

private:
    // The texts and the settings the boxes read.
    std::optional<ContextMember<Language>> language_;
    // Being optional, both objects are built in OnInit rather than together with the application
    // object. Declared second, this one is destroyed first if OnExit has not reset it.
    std::optional<ContextMember<Config>> config_;
};

wxIMPLEMENT_APP(GalleryApp);
