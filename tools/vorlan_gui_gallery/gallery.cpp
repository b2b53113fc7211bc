// vorlan-gui-gallery: shows the program's message boxes and controls for tests and for a look.
//
//   vorlan-gui-gallery [--language N]                 the gallery window (language menu,
//                                                     controls, a button per box kind)
//   vorlan-gui-gallery [--language N] --box KIND      one message box; KIND is information,
//                                                     warning, question, error or success
//
// Every message box prints "result N" (its end code) on standard output when it closes.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mods/gui/main/control_factory.h"
#include "mods/gui/main/controls.h"
#include "mods/gui/main/dialog.h"
#include "mods/gui/main/language/language.h"
#include "mods/gui/main/message_box_w.h"
#include "mods/gui/main/widget_dump.h"

namespace
{

struct BoxKind
{
    const char* name;
    int icon;
    int buttons;
    const char* caption;
    const char* message;
};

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
    const int result = box.ShowModal();
    std::printf("result %d\n", result);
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
        for (int i = 0; i < Language::kLanguageCount; ++i)
            languages->AppendRadioItem(kLanguageCommand + i, ToWx(Language::GetLanguageName(i)));
        languages->Check(kLanguageCommand + Language::GetInstance()->GetLanguageIndex(), true);
        auto* bar = new wxMenuBar();
        bar->Append(languages, "Language");
        SetMenuBar(bar);
        Bind(
            wxEVT_MENU,
            [this](wxCommandEvent& event)
            {
                Language::GetInstance()->SetLanguage(event.GetId() - kLanguageCommand);
                ShowLanguage();
            },
            kLanguageCommand, kLanguageCommand + Language::kLanguageCount - 1);
        // A status bar (drawn by the toolkit itself) naming the current language.
        CreateStatusBar(2);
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
            const BoxKind* shown = &kind;
            button->Bind(wxEVT_BUTTON, [this, shown](wxCommandEvent&) { RunBox(this, *shown); });
            top->Add(button, 0, wxALL | wxEXPAND, 5);
        }
        panel->SetSizer(top);
        auto* frameSizer = new wxBoxSizer(wxVERTICAL);
        frameSizer->Add(panel, 1, wxEXPAND);
        SetSizerAndFit(frameSizer);
    }

private:
    void ShowLanguage()
    {
        SetStatusText(ToWx(Language::GetLanguageName(Language::GetInstance()->GetLanguageIndex())), 1);
    }

    static constexpr int kLanguageCommand = 2000;
};

class GalleryApp : public wxApp
{
public:
    bool OnInit() override
    {
        std::string boxName;
        int languageIndex = Language::GetDefaultLanguageIndex();
        for (int i = 1; i < argc; ++i)
        {
            const std::string arg = FromWx(argv[i]);
            if (arg == "--box" && i + 1 < argc)
                boxName = FromWx(argv[++i]);
            else if (arg == "--language" && i + 1 < argc)
                languageIndex = std::atoi(FromWx(argv[++i]).c_str());
            else
            {
                std::fprintf(stderr, "usage: vorlan-gui-gallery [--language N] [--box KIND]\n");
                return false;
            }
        }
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
    int OnExit() override
    {
        AbstractControlFactory::DeleteInstance();
        Language::DeleteInstance();
        return wxApp::OnExit();
    }
};

} // namespace

wxIMPLEMENT_APP(GalleryApp);
