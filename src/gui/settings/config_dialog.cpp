// ConfigDialog: building the options window and handing its buttons and tools to the model.
#include "gui/settings/config_dialog.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statline.h>

#include <cstdlib>
#include <cstring>

#include "config/config.h"
#include "config/start_flags.h"
#include "gui/controls/command_registry.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/main_commands.h"
#include "gui/controls/panels.h"
#include "gui/controls/resources.h"
#include "gui/controls/tool_bars.h"
#include "gui/controls/wx_text.h"
#include "gui/dialogs/message_box_w.h"
#include "gui/settings/audio_panel.h"
#include "gui/settings/chat_panel.h"
#include "gui/settings/general_panel.h"
#include "gui/settings/language_panel.h"
#include "gui/settings/network_panel.h"
#include "gui/settings/notification_panel.h"
#include "gui/settings/sip_panel.h"
#include "gui/settings/video_panel.h"
#include "languages/service/language.h"

namespace
{

// Builds the options window and links three parties: the pages, the OptionsModel that runs the
// load, apply and cancel protocol, and the buttons and tools the user clicks. The constructor
// creates the pages, enters them in both byPosition_ and the model through AddPage, then lays them
// out in one sizer where ShowPage leaves a single one visible. Button handlers ask the model first
// and then hide the window, or pass a refused result to ShowRefusal, which brings up the page
// concerned. The model reaches back through the callbacks made here. The tool bar can be rebuilt
// while the window lives, so its state is derived from byPosition_ and the model's current
// command.
OptionsModel::Surroundings MakeSurroundings(Button** apply, AudioPanel** audio)
{
    OptionsModel::Surroundings around;
    around.saveSettings = [] { GlobalConfig::GetInstance()->SetClosing(false); };
    // The model gets the address of the member, not the button: model_ is constructed before
    // apply_ is initialised, and the button is created later in the constructor body. The pointer
    // is looked up at the time of the call and is null until then. As the address points into the
    // dialog, the callback must not outlive it.
    around.applyEnabledChanged = [apply](bool enabled)
    {
        if (*apply != nullptr)
            (*apply)->Enable(enabled);
    };
    // Same indirection for the audio page, so a call made before that page exists does nothing.
    around.stopAudioTests = [audio]
    {
        if (*audio != nullptr)
            (*audio)->StopTests();
    };
    return around;
}

// Bold and two points larger than the system's GUI font, so a 9-point default gives an 11-point
// caption.
wxFont CaptionFont()
{
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetWeight(wxFONTWEIGHT_BOLD);
    font.SetPointSize(font.GetPointSize() + 2);
    return font;
}

} // namespace

ConfigDialog::ConfigDialog(wxWindow* parent, wxWindowID id, const std::string& titleKey)
    : wxFrame(parent, id, ToWx(Translate(titleKey)), wxDefaultPosition, wxSize(760, 600)),
      AbstractControl(titleKey), model_(MakeSurroundings(&apply_, &audio_), kioskMode)
{
    SetName("Options");
    wxIconBundle icons;
    icons.AddIcon(GetResourceIcon("options_16_logo"));
    icons.AddIcon(GetResourceIcon("options_logo"));
    SetIcons(icons);

    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    auto* frameSizer = new wxBoxSizer(wxHORIZONTAL);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* outer = new wxPanel(this, wxID_ANY);
    // The pages and the button row live in this panel, so ShowPage can lay them out again without
    // touching the caption band.
    container_ = new wxPanel(outer, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    column->Add(BuildCaptionBand(outer), 0, wxEXPAND);
    column->Add(new wxStaticLine(outer, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL), 0,
                wxEXPAND);
    column->Add(container_, 1, wxEXPAND);
    frameSizer->Add(new wxStaticLine(outer, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL), 0,
                    wxEXPAND);
    frameSizer->Add(column, 1, wxEXPAND);
    outer->SetSizer(frameSizer);

    general_ = new GeneralPanel(container_, wxID_ANY, GetOptionsPageRow(OptionsPage::General).titleKey);
    AddPage(OptionsPage::General, general_, general_);
    network_ = new NetworkPanel(container_, wxID_ANY, GetOptionsPageRow(OptionsPage::Network).titleKey);
    AddPage(OptionsPage::Network, network_, network_);
    language_ = new LanguagePanel(container_, wxID_ANY, GetOptionsPageRow(OptionsPage::Language).titleKey);
    AddPage(OptionsPage::Language, language_, language_);
    video_ = new VideoPanel(container_, wxID_ANY, GetOptionsPageRow(OptionsPage::Video).titleKey);
    AddPage(OptionsPage::Video, video_, video_);
    audio_ = new AudioPanel(container_, wxID_ANY, GetOptionsPageRow(OptionsPage::Audio).titleKey);
    AddPage(OptionsPage::Audio, audio_, audio_);
    chat_ = new ChatPanel(container_, wxID_ANY, GetOptionsPageRow(OptionsPage::Chat).titleKey);
    AddPage(OptionsPage::Chat, chat_, chat_);
    notification_ =
        new NotificationPanel(container_, wxID_ANY, GetOptionsPageRow(OptionsPage::Notification).titleKey);
    AddPage(OptionsPage::Notification, notification_, notification_);
    // The other pages are window and SettingsPage in one object and are passed twice, once for
    // each role. The SIP page hands out its SettingsPage separately, which is why AddPage takes
    // two pointers.
    auto* sip = new SipPanel(container_, wxID_ANY, GetOptionsPageRow(OptionsPage::Sip).titleKey);
    AddPage(OptionsPage::Sip, sip, sip->GetSettingsPage());
    SetTestRefusal();

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    Button* ok = factory->CreateButton(container_, kOkId, "OK", 0);
    apply_ = factory->CreateButton(container_, kApplyId, "Apply", 0);
    Button* cancel = factory->CreateButton(container_, kCancelId, "Cancel", 0);
    for (Button* button : {ok, apply_, cancel})
        buttons->Add(button, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    // Enter presses Apply rather than OK, which leaves the window open.
    apply_->SetDefault();
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); });
    apply_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnApply(); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); });

    pageSizer_ = new wxBoxSizer(wxVERTICAL);
    // The pages share one sizer, in position order rather than creation order. Hidden windows take
    // no room in a sizer, so the page that is shown gets the whole space above the buttons.
    for (wxWindow* page : byPosition_)
    {
        if (page != nullptr)
            pageSizer_->Add(page, 1, wxEXPAND | wxALL, 5);
    }
    pageSizer_->AddSpacer(5);
    pageSizer_->Add(buttons, 0, wxEXPAND);
    container_->SetSizer(pageSizer_);

    auto* topSizer = new wxBoxSizer(wxVERTICAL);
    topSizer->Add(outer, 1, wxEXPAND);
    SetSizer(topSizer);
    BuildToolBar();
    ShowPage(0);
    WidenToToolBar();
    Layout();
    // Taken after WidenToToolBar, so the user can't shrink the window below the width its tools
    // need.
    SetMinSize(GetSize());
    Bind(wxEVT_CLOSE_WINDOW, &ConfigDialog::OnCloseBox, this);
    Bind(wxEVT_TOOL, &ConfigDialog::OnPageTool, this);
    // Attaching comes after the tool bar is built, since OnLanguageChanged replaces and measures
    // it. Loading comes last, when the pages and the Apply button exist for the model to work
    // with.
    AttachToLanguage();
    model_.LoadConfig();
}

// The page windows are children of the frame, so the wx base class destroys them after this
// class's members, model_ included, are gone. Clearing the model's entries first means it holds no
// page pointers while it is torn down.
ConfigDialog::~ConfigDialog()
{
    DetachFromLanguage();
    for (int index = 0; index < kOptionsPageCount; ++index)
        model_.SetPage(static_cast<OptionsPage>(index), nullptr);
}

wxWindow* ConfigDialog::BuildCaptionBand(wxWindow* parent)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    const wxBitmap picture = GetResourceBitmap("dialog_caption_panel");
    BitmapPanel* band = factory->CreateBitmapPanel(parent, wxID_ANY, "", 0, picture);
    // Without a usable picture the band is 50 pixels high.
    const int height = picture.IsOk() ? picture.GetHeight() : 50;
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* caption = new TransparentLabel(band, 5105, "Active profile: ", true);
    profileName_ = new TransparentLabel(band, wxID_ANY, "", false);
    const wxFont font = CaptionFont();
    caption->SetFont(font);
    profileName_->SetFont(font);
    Button* manage = factory->CreateButton(band, kManageProfilesId, "Manage profiles...", 0);
    // The program's profile management window, the one the main menu's entry opens; without
    // that command (kiosk mode changes no profile) the button stays disabled.
    manage->Bind(wxEVT_BUTTON, [](wxCommandEvent&)
                 { CommandRegistry::Get().Run(MainCommand::ManageProfiles, wxTheApp->GetTopWindow()); });
    manage->Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event)
                 { event.Enable(CommandRegistry::Get().IsAvailable(MainCommand::ManageProfiles)); });
    row->Add(caption, 0, wxLEFT | wxTOP | wxBOTTOM | wxALIGN_CENTER_VERTICAL, 15);
    row->AddSpacer(5);
    row->Add(profileName_, 0, wxLEFT | wxTOP | wxBOTTOM | wxALIGN_CENTER_VERTICAL, 15);
    row->AddStretchSpacer();
    row->Add(manage, 0, wxTOP | wxBOTTOM | wxALIGN_CENTER_VERTICAL, 15);
    row->AddSpacer(16);
    band->SetSizer(row);
    // The minimum width counts the caption but not the profile name, so a long name doesn't raise
    // it. The maximum height gives way to the row: with a 50-pixel picture and a 27-pixel button
    // between two 15-pixel borders, it is 57.
    band->SetMinSize(wxSize(caption->GetBestSize().GetWidth() + 20, height));
    band->SetMaxSize(wxSize(100000, std::max(height, row->GetMinSize().GetHeight())));
    // Called once the label is in the row, because the update lays out the sizer that contains it.
    UpdateProfileCaption();
    return band;
}

// Used for the first build and for later rebuilds after a language or tool bar setting change. It
// reads byPosition_, so the pages must have been added before.
void ConfigDialog::BuildToolBar()
{
    if (toolBar_ != nullptr)
    {
        // The frame has to let go of the old bar before it is destroyed, or it would keep a
        // pointer to a dead window.
        SetToolBar(nullptr);
        toolBar_->Destroy();
    }
    toolBar_ = AbstractControlFactory::GetInstance()->CreateConfigurationToolBar(this, wxID_ANY, "Options");
    for (const KeyedToolBar::Tool& tool : toolBar_->GetTools())
    {
        const OptionsPageRow* row = FindOptionsPageByCommand(tool.id);
        // A tool without a table row, or whose page has no window, is shown disabled.
        toolBar_->EnableTool(tool.id, row != nullptr && byPosition_[row->position] != nullptr);
    }
    SetToolBar(toolBar_);
    // A new bar starts without a selection, so the tool of the current page is pressed again.
    toolBar_->ToggleTool(model_.GetCurrentCommand(), true);
}

// Grows the window but never shrinks it: at 760 pixels, a bar of 820 widens window and minimum to
// 820, while one of 700 changes nothing. The heights stay as they are.
void ConfigDialog::WidenToToolBar()
{
    // Wide enough for every page tool, also after a language made their texts longer.
    const int toolsWidth = toolBar_->GetBestSize().GetWidth();
    if (toolsWidth <= GetSize().GetWidth())
        return;
    SetSize(wxSize(toolsWidth, GetSize().GetHeight()));
    SetMinSize(wxSize(toolsWidth, GetMinSize().GetHeight()));
}

// The table row decides the position, so pages may be added in any order. Both entries are needed:
// the window for showing, the page for the model's protocol.
void ConfigDialog::AddPage(OptionsPage kind, wxWindow* window, SettingsPage* page)
{
    byPosition_[GetOptionsPageRow(kind).position] = window;
    model_.SetPage(kind, page);
}

// Changes visibility alone; callers that switch pages also tell the model with SelectCommand. A
// position without a page hides them all.
void ConfigDialog::ShowPage(int position)
{
    for (size_t index = 0; index < byPosition_.size(); ++index)
    {
        if (byPosition_[index] != nullptr)
            byPosition_[index]->Show(static_cast<int>(index) == position);
    }
    container_->Layout();
}

void ConfigDialog::OnPageTool(wxCommandEvent& event)
{
    const OptionsPageRow* row = FindOptionsPageByCommand(event.GetId());
    if (row == nullptr || byPosition_[row->position] == nullptr)
    {
        // Not a page tool, so the event is passed on to other handlers.
        event.Skip();
        return;
    }
    ShowPage(row->position);
    model_.SelectCommand(row->command);
}

void ConfigDialog::ShowOrRaise()
{
    // The window is kept between uses and the stored value may have changed meanwhile, so it is
    // read again. A choice not yet applied is left alone.
    general_->RefreshInvitationBehavior();
    if (IsIconized())
        Iconize(false);
    Show();
    Raise();
}

bool ConfigDialog::Apply()
{
    const OptionsApplyResult result = model_.Apply();
    if (result.refused)
        ShowRefusal(result);
    return result.applied;
}

void ConfigDialog::OnOk()
{
    OptionsApplyResult result;
    // A refusal keeps the window open, with the entered values there to correct.
    if (!model_.Ok(&result))
    {
        ShowRefusal(result);
        return;
    }
    Hide();
}

void ConfigDialog::OnApply()
{
    const OptionsApplyResult result = model_.ApplyButton();
    if (result.refused)
        ShowRefusal(result);
}

void ConfigDialog::OnCancel()
{
    model_.Cancel();
    Hide();
}

void ConfigDialog::OnCloseBox(wxCloseEvent& event)
{
    // A close that can't be vetoed goes on to the default handler, which destroys the frame.
    // Otherwise the event is vetoed, since without that the close would count as carried out, and
    // the window is just hidden.
    if (!event.CanVeto())
    {
        event.Skip();
        return;
    }
    event.Veto();
    model_.Close();
    Hide();
}

void ConfigDialog::ShowRefusal(const OptionsApplyResult& result)
{
    // OnOk calls this without testing refused itself; refusedPage has a meaning only when it is
    // set.
    if (!result.refused)
        return;
    const OptionsPageRow& row = GetOptionsPageRow(result.refusedPage);
    // The page, the model's selection and the pressed tool are changed together, and before the
    // modal box, so the user sees the page concerned behind the message. Toggling a tool from code
    // sends no tool event, so OnPageTool would not do this.
    ShowPage(row.position);
    model_.SelectCommand(row.command);
    if (toolBar_ != nullptr)
        toolBar_->ToggleTool(row.command, true);
    MessageBoxW box(this, wxID_ANY, Translate("Options"), Translate(result.message), 3,
                    MessageBoxW::ButtonOk);
    box.ShowModal();
}

void ConfigDialog::UpdateProfileCaption()
{
    GlobalConfig* global = GlobalConfig::GetInstance();
    profileName_->SetLabel(ToWx(global->GetProfileDisplayName(global->GetActiveProfileId())));
    // The new name may have another width, so the row is laid out again.
    if (profileName_->GetContainingSizer() != nullptr)
        profileName_->GetContainingSizer()->Layout();
}

// The bar is made anew and then measured, as its texts may have become longer.
void ConfigDialog::OnLanguageChanged()
{
    BuildToolBar();
    WidenToToolBar();
    Layout();
    SetTitle(ToWx(Translate(GetLabelKey())));
}

// Looks pages up through the model, so it must run after the AddPage calls. The name is compared
// with the untranslated title key; an unset or empty variable changes nothing, and without the
// test macro the body is empty.
void ConfigDialog::SetTestRefusal()
{
#ifdef VORLAN_TEST_HOOKS
    const char* name = std::getenv("VORLAN_TEST_REFUSE_PAGE");
    if (name == nullptr || *name == '\0')
        return;
    for (const OptionsPageRow& row : GetOptionsPageTable())
    {
        SettingsPage* page = model_.GetPage(row.page);
        if (page != nullptr && std::strcmp(row.titleKey, name) == 0)
            page->SetRefusalForTest("Invalid port");
    }
#endif
}
