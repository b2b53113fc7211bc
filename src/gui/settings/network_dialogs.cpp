// Network dialogs: building the connection type, wizard, error and result windows.
#include "gui/settings/network_dialogs.h"

#include <wx/iconbndl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <functional>

#include "base/event/event.h"
#include "config/config.h"
#include "gui/controls/accessibility.h"
#include "gui/controls/choice_controls.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/resources.h"
#include "gui/controls/wx_text.h"
#include "gui/dialogs/message_box_w.h"
#include "gui/settings/network_advanced_panel.h"
#include "gui/settings/network_proxy_panel.h"
#include "languages/service/language.h"
#include "mods/ice/ice_events.h"

namespace
{

// Builds the network windows from a white content panel and a button row, which
// InitLayoutWithButtons puts together at the end of each constructor. The advanced and proxy
// dialogs wrap a settings page and share their OK, Cancel and close handling through
// BindPanelButtons. The error and result windows take language keys, translate them and put the
// port in with WithNumber; which rows a result window has is decided by BuildNetworkCheckReport.
// UpdateTexts renews texts after a language switch, and the page dialogs then refit themselves
// once the labels have changed.
constexpr int kWrapWidth = 400;
// Room left and right of a group box's title.
constexpr int kGroupTitleMargin = 12;

// Both sizes go into one bundle, from which the system picks the one that suits the title bar or
// the task switcher.
void SetWindowIcons(wxTopLevelWindow* window, const char* small, const char* large)
{
    wxIconBundle icons;
    icons.AddIcon(GetResourceIcon(small));
    icons.AddIcon(GetResourceIcon(large));
    window->SetIcons(icons);
}

// The panel belongs to its parent window, which deletes it; no caller has to.
wxPanel* WhitePanel(wxWindow* parent)
{
    auto* content = new wxPanel(parent, wxID_ANY);
    content->SetBackgroundColour(*wxWHITE);
    return content;
}

// OK and Cancel at the right, 10 pixels apart.
wxSizer* OkCancelRow(wxWindow* dialog)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer();
    // The buttons are children of the dialog, not of the white panel, and get no handler here:
    // BindPanelButtons catches their events at the dialog by id.
    row->Add(factory->CreateButton(dialog, wxID_OK, "OK", 0), 0, wxALL, 5);
    row->AddSpacer(10);
    row->Add(factory->CreateButton(dialog, wxID_CANCEL, "Cancel", 0), 0, wxALL, 5);
    return row;
}

// A dialog around one settings page: OK tells a port the page refuses (the page's "Invalid port"
// box, as the options window shows it; the field then holds the stored port again) and applies
// the page, Cancel and the close box read the settings back into it; each ends the dialog (a
// dialog shown without a modal loop hides).
void BindPanelButtons(Dialog* dialog, std::function<std::string()> validate, std::function<void()> apply,
                      std::function<void()> reload)
{
    // Button events travel up to the dialog, so binding by id there is enough. The handlers do not
    // call Skip, so wxDialog's own OK and Cancel handling does not run as well. The three
    // functions are captured by value, since the handlers outlive this call.
    dialog->Bind(
        wxEVT_BUTTON,
        [dialog, validate, apply](wxCommandEvent&)
        {
            // The page answers with a language key for the message, or an empty string when it
            // accepts the port.
            const std::string refusal = validate();
            if (!refusal.empty())
            {
                MessageBoxW box(dialog, wxID_ANY, Translate("Invalid port"), Translate(refusal),
                                MessageBoxW::IconError, MessageBoxW::ButtonOk);
                box.ShowModal();
            }
            apply();
            // OK and Cancel both end with 0, so the caller cannot tell them apart by what
            // ShowModal returns.
            dialog->EndModal(0);
        },
        wxID_OK);
    dialog->Bind(
        wxEVT_BUTTON,
        [dialog, reload](wxCommandEvent&)
        {
            reload();
            dialog->EndModal(0);
        },
        wxID_CANCEL);
    dialog->Bind(wxEVT_CLOSE_WINDOW,
                 [dialog, reload](wxCloseEvent&)
                 {
                     reload();
                     if (dialog->IsModal())
                     {
                         dialog->EndModal(0);
                     }
                     else
                     {
                         dialog->Hide();
                     }
                 });
}

// The window and everything in it measure themselves again (a group box keeps the size of its
// old title otherwise).
void InvalidateBestSizes(wxWindow* window)
{
    // wxWidgets caches a window's best size, and clearing it works upward to the parents, not down
    // to the children, so the whole tree has to be walked.
    window->InvalidateBestSize();
    for (wxWindow* child : window->GetChildren())
        InvalidateBestSizes(child);
}

// Every group box below the window made at least as wide as its title (the toolkit measures
// a group box by its content only, which cuts a title longer than that).
void WidenGroupBoxesToTitles(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren())
    {
        if (auto* box = dynamic_cast<wxStaticBox*>(child))
        {
            // A title 150 pixels wide gives 150 + 2 * 12 = 174. The -1 leaves the height to the
            // toolkit. The width is set anew on each refit, so a shorter title after a language
            // switch lowers the minimum again.
            const int titleWidth = box->GetTextExtent(box->GetLabel()).x + 2 * kGroupTitleMargin;
            box->SetMinSize(wxSize(titleWidth, -1));
        }
        WidenGroupBoxesToTitles(child);
    }
}

// A dialog laid out and fitted again (its texts changed length with the language).
void RefitDialog(wxDialog* dialog)
{
    // Without a sizer there is nothing to lay out or fit to.
    if (dialog->GetSizer() == nullptr)
        return;
    // The old sizes must be dropped and the group box minimums set before Layout and Fit, which
    // both measure by them.
    InvalidateBestSizes(dialog);
    WidenGroupBoxesToTitles(dialog);
    dialog->Layout();
    dialog->Fit();
}

// Gives the language key, not the text to show. The adjacent literals join into one string that
// Translate looks up, so each space and line break in it is part of the key. The two socket kinds
// hold a %d for the port, the two address kinds do not.
const char* ErrorKey(NetworkErrorKind kind)
{
    switch (kind)
    {
    case NetworkErrorKind::BindFailed:
        return "Could not bind the socket to port: %d.\nAnother program already uses this port.\nPlease "
               "configure a "
               "new port in network\nsettings in configuration dialog.";
    case NetworkErrorKind::OpenFailed:
        return "Could not open socket at port: %d.\nPlease configure a new port in network\nsettings in "
               "configuration "
               "dialog.";
    case NetworkErrorKind::NoPublicAddressPrivate:
        return "Could not determine a public IP address. You\ncan only initiate conference in local "
               "network.\nPlease "
               "check your internet connection.";
    case NetworkErrorKind::NoPublicAddressPublic:
        // Leaves the switch for the general text below, which a value outside the enum would get
        // as well.
        break;
    }
    return "There are problems connecting to the Internet. \nIt may be possible to connect with other VORLAN "
           "\nclients "
           "nonetheless. If you cannot establish \na conference, please check your internet connection.";
}

} // namespace

std::string WithNumber(const std::string& text, unsigned number)
{
    // Plain replacement of the first %d instead of printf formatting, so a translation with other
    // percent signs, or with none, does no harm. For "socket at port: %d." and 7200, at is 16; the
    // text before it, "7200" and the rest from 18 on give "socket at port: 7200.".
    const size_t at = text.find("%d");
    if (at == std::string::npos)
        return text;
    return text.substr(0, at) + std::to_string(number) + text.substr(at + 2);
}

// Made to be reused: Close and the close box hide the window, so its text is still there when
// ShowOrRaise brings it back.
NetworkAddressDialog::NetworkAddressDialog(wxWindow* parent)
    : Dialog(parent, wxID_ANY, "Connection type information", wxDefaultPosition, wxDefaultSize,
             wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, "network_address_dialog")
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    wxPanel* content = WhitePanel(this);
    auto* column = new wxBoxSizer(wxVERTICAL);
    text_ = factory->CreateTextControl(content, wxID_ANY, "", wxTE_MULTILINE | wxTE_READONLY, nullptr);
    text_->SetMinSize(wxSize(350, 150));
    SetAccessibleName(text_, Translate("Information about STUN"));
    column->Add(text_, 1, wxEXPAND | wxALL, 20);
    determine_ = factory->CreateButton(content, kDetermineId, "Determine connection type", 0);
    determine_->Bind(wxEVT_BUTTON,
                     [this](wxCommandEvent&)
                     {
                         // Disabled until ShowNatDescription brings a text, so repeated clicks do
                         // not ask for more tests. The button and the text are set before the
                         // dispatch, so an answer that came during it would not be wiped.
                         determine_->Enable(false);
                         text_->ChangeValue("");
                         EventDistributor::GetInstance()->Dispatch(RefPtr<Event>(new TriggerNatTestEvent()));
                     });
    column->Add(determine_, 0, wxALIGN_CENTER | wxBOTTOM, 20);
    content->SetSizer(column);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    Button* close = factory->CreateButton(this, kCloseId, "Close", 0);
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); });
    buttons->Add(close, 0, wxALL, 5);
    Bind(wxEVT_CLOSE_WINDOW,
         [this](wxCloseEvent& event)
         {
             // A close that cannot be refused is passed on to the default handling. Any other is
             // vetoed and turned into hiding, which keeps the dialog for the next use.
             if (!event.CanVeto())
             {
                 event.Skip();
                 return;
             }
             event.Veto();
             Hide();
         });
    InitLayoutWithButtons(content, buttons, "Information about STUN");
}

void NetworkAddressDialog::ShowOrRaise()
{
    // An open window is only brought to the front. It is centred just when it comes up from
    // hidden, so one the user has moved stays where it is.
    if (IsShown())
    {
        Raise();
        return;
    }
    Centre();
    Show();
}

void NetworkAddressDialog::ShowNatDescription(const std::string& text)
{
    // A text that arrives ends the wait the button began. ChangeValue, unlike SetValue, sends no
    // text event.
    determine_->Enable(true);
    text_->ChangeValue(ToWx(text));
}

void NetworkAddressDialog::UpdateTexts()
{
    // The description in text_ is left alone: it is no fixed language key, and
    // NetworkCheckController::SetNatDescription brings it in the new language.
    SetTitle(ToWx(Translate("Connection type information")));
}

// The page holds the fields and their logic; the dialog adds the margins and the buttons and
// passes LoadConfig and Apply on to it.
NetworkAdvancedDialog::NetworkAdvancedDialog(wxWindow* parent)
    : Dialog(parent, wxID_ANY, "Advanced Network Settings", wxDefaultPosition, wxSize(400, 300),
             wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "network_advanced_dialog")
{
    wxPanel* content = WhitePanel(this);
    auto* column = new wxBoxSizer(wxVERTICAL);
    panel_ = new NetworkAdvancedPanel(content, wxID_ANY, "Advanced Network Settings");
    column->Add(panel_, 1, wxEXPAND | wxALL, 20);
    content->SetSizer(column);
    // Cancel first undoes what the page already stored (the random-port choice) before the
    // stored settings are shown again.
    BindPanelButtons(
        this, [this] { return panel_->ValidateChanges(); }, [this] { panel_->Apply(true); },
        [this]
        {
            panel_->Cancel();
            panel_->LoadConfig();
        });
    InitLayoutWithButtons(content, OkCancelRow(this), "Please fill out the following text fields.");
}

void NetworkAdvancedDialog::LoadConfig()
{
    panel_->LoadConfig();
}

void NetworkAdvancedDialog::UpdateTexts()
{
    // Once every label of the page has its new text (they are told of the switch after us).
    CallAfter([this] { RefitDialog(this); });
}

bool NetworkAdvancedDialog::Apply()
{
    // Passes false where the OK button's handler passes true, so the two ways of applying the page
    // are not interchangeable.
    return panel_->Apply(false);
}

// Built like the advanced dialog, but undoing is simpler here: Cancel and the close box just load
// the stored settings into the page again.
ProxyDialog::ProxyDialog(wxWindow* parent)
    : Dialog(parent, wxID_ANY, " Proxy Settings ", wxDefaultPosition, wxSize(400, 300),
             wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "proxy_dialog")
{
    wxPanel* content = WhitePanel(this);
    auto* column = new wxBoxSizer(wxVERTICAL);
    panel_ = new NetworkProxyPanel(content, wxID_ANY, "Proxy Settings");
    column->Add(panel_, 1, wxEXPAND | wxALL, 20);
    content->SetSizer(column);
    // A refused port is told by the page's own message; the dialog closes all the same.
    BindPanelButtons(
        this, [this] { return panel_->ValidateChanges(); }, [this] { panel_->Apply(); },
        [this] { panel_->LoadConfig(); });
    InitLayoutWithButtons(content, OkCancelRow(this), "Please fill out the following text fields.");
}

void ProxyDialog::LoadConfig()
{
    panel_->LoadConfig();
}

bool ProxyDialog::Apply()
{
    return panel_->Apply();
}

void ProxyDialog::UpdateTexts()
{
    // Put off for the same reason as in the advanced dialog: fitting now would measure labels that
    // still have their old text.
    CallAfter([this] { RefitDialog(this); });
}

// Shown without a modal loop by NetworkCheckController::ShowError. It has no close box, and OK
// only hides it; the object lives on until the controller's CloseError or its parent destroys it.
// kind_ and port_ are kept so that UpdateTexts can build the message again in another language.
NetworkErrorDialog::NetworkErrorDialog(wxWindow* parent, NetworkErrorKind kind, uint16_t port)
    : Dialog(parent, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
             wxCAPTION | wxSYSTEM_MENU | wxSTAY_ON_TOP, "network_error_dialog"),
      kind_(kind), port_(port)
{
    SetWindowIcons(this, "vorlan_16_logo", "vorlan_logo");
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    wxPanel* content = WhitePanel(this);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(content, wxID_ANY, GetResourceBitmap("error")), 0, wxALL, 6);
    row->AddSpacer(20);
    // The text is set here (a port goes into it), so it is no language-bound label.
    text_ = new wxStaticText(content, 5105, "");
    row->Add(text_, 1, wxALL, 6);
    content->SetSizer(row);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    Button* ok = factory->CreateButton(this, wxID_OK, "OK", 0);
    ok->SetDefault();
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); });
    buttons->Add(ok, 0, wxALL, 5);
    buttons->AddStretchSpacer();
    // Fills and wraps the message before the layout is made, so the first size of the window
    // already fits it.
    UpdateTexts();
    InitLayoutWithButtons(content, buttons, "Network Error");
}

// The port is ignored for kinds whose text has no %d.
std::string NetworkErrorDialog::Text(NetworkErrorKind kind, uint16_t port)
{
    return WithNumber(Translate(ErrorKey(kind)), port);
}

void NetworkErrorDialog::UpdateTexts()
{
    SetTitle(ToWx(Config::GetInstance()->GetProductVersion().GetProductName()));
    text_->SetLabel(ToWx(Text(kind_, port_)));
    // Wrap puts line breaks into the label as it is now, so it must follow SetLabel; setting the
    // full text again first also removes the breaks of the previous language.
    text_->Wrap(kWrapWidth);
    // The constructor calls this before InitLayoutWithButtons, when there may be no sizer yet. On
    // later calls the new text can need another size, so the window is fitted and centred again.
    if (GetSizer() != nullptr)
    {
        Layout();
        Fit();
        CentreOnParent();
    }
}

// Meant to be run modally: each button and the close box end it with an id, and the controller
// takes only kChangeSettingsId as the wish to go back. The rows are built once, with the port
// given here.
NetworkCheckResultDialog::NetworkCheckResultDialog(wxWindow* parent, const NetworkCheckResults& results,
                                                   uint16_t port)
    : Dialog(parent, wxID_ANY, "Connection Check", wxDefaultPosition, wxDefaultSize,
             wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "network_check_result_dialog")
{
    SetWindowIcons(this, "update_16_logo", "update_32_logo");
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    wxPanel* content = WhitePanel(this);
    auto* column = new wxBoxSizer(wxVERTICAL);
    const NetworkCheckReport report = BuildNetworkCheckReport(results);
    for (const NetworkCheckRow& entry : report.rows)
    {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticBitmap(content, wxID_ANY, GetResourceBitmap(entry.image)), 0, wxALIGN_TOP);
        row->AddSpacer(10);
        // Looks for %d in the key and not in the translation, so whether a row is wrapped does not
        // depend on the language. WithNumber leaves the rows without a %d as they are.
        const bool socketRow = std::string(entry.textKey).find("%d") != std::string::npos;
        auto* text = new wxStaticText(content, 5105, ToWx(WithNumber(Translate(entry.textKey), port)));
        if (socketRow)
            text->Wrap(kWrapWidth);
        row->Add(text, 1);
        column->AddSpacer(20);
        column->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, 20);
    }
    column->AddSpacer(20);
    content->SetSizer(column);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    // With only "OK" there is no way back to the settings. change_ is then not created, and
    // UpdateTexts takes that as the sign to set no tooltips.
    if (report.onlyOk)
    {
        proceed_ = factory->CreateButton(this, kContinueId, "OK", 0);
    }
    else
    {
        change_ = factory->CreateButton(this, kChangeSettingsId, "Change settings", 0);
        change_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kChangeSettingsId); });
        buttons->Add(change_, 0, wxALL, 5);
        proceed_ = factory->CreateButton(this, kContinueId, "Continue wizard", 0);
    }
    // Bound once for both forms of the button, since "OK" and "Continue wizard" give the same
    // result.
    proceed_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kContinueId); });
    buttons->Add(proceed_, 0, wxALL, 5);
    // Closing the window counts as going on, not as going back.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(kContinueId); });
    // Comes after both branches above, because it uses the buttons they create.
    UpdateTexts();
    InitLayoutWithButtons(content, buttons, "Connection Problems");
}

void NetworkCheckResultDialog::UpdateTexts()
{
    if (change_ != nullptr)
    {
        change_->SetToolTip(ToWx(Translate("Return to previous page to review your settings")));
        proceed_->SetToolTip(ToWx(Translate("Ignore errors and continue")));
    }
}
