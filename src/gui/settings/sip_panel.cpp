// SipPanel: building the User account page, its change handling, Test login and apply.
#include "gui/settings/sip_panel.h"

#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/tipwin.h>

#include <cstdlib>

#include "config/config.h"
#include "gui/controls/accessibility.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/wx_text.h"
#include "gui/settings/page_parts.h"
#include "gui/sip/sip_account_dialogs.h"
#include "gui/sip/sip_controller.h"
#include "gui/sip/sip_login_form.h"
#include "languages/service/language.h"
#include "mods/sip/sip_user_info.h"

namespace
{

constexpr int kBorder = 10;
constexpr int kLoginId = 20;
constexpr int kImportId = 21;
constexpr int kCreateId = 22;
constexpr int kFirstTestLoginId = 23;
constexpr int kFirstDisplayRuleId = 30;
constexpr int32_t kMaxPort = 65535;
// Captions by button position, read with the same index as kDisplayIndex, so the two tables must
// be reordered together. Button 1, "Surname, forename", is stored as 3.
const char* const kDisplayRuleKeys[4] = {"Forename and Surname", "Surname, forename", "Forename only",
                                         "Surname only"};
// The stored displayed-name index of each radio button, in their order.
constexpr int kDisplayIndex[4] = {2, 3, 0, 1};

// Blanks inside the text stay. For "  Ann " the first kept position is 2 and the last is 4, so
// three characters are returned. The early return covers text that is empty or all blanks, where
// no such positions exist.
std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string TextOf(const TextControl* field)
{
    return FromWx(field->GetValue());
}

} // namespace

// Builds the three tabs first and attaches to the controller last, because the SipView setters
// write straight into the controls and need them to exist.
SipPanel::SipPanel(wxWindow* parent, wxWindowID id, const std::string& titleKey)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      AbstractControl(titleKey)
{
    SetName(ToWx(Translate(titleKey)));
    notebook_ = new wxNotebook(this, wxID_ANY);
    notebook_->AddPage(BuildUserTab(notebook_), ToWx(Translate("User information")), true);
    notebook_->AddPage(BuildContactTab(notebook_), ToWx(Translate("Contact address")), false);
    advanced_ = BuildAdvancedTab(notebook_);
    notebook_->AddPage(advanced_, ToWx(Translate("Advanced")), false);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(notebook_, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kBorder);
    SetSizer(sizer);
    AttachToLanguage();
    // The login fields and the advanced tab start out disabled, matching an unchecked login box;
    // SetActivated or OnLoginToggled enables them together.
    loginPanel_->Enable(false);
    advanced_->Enable(false);
    AttachToController();
}

// Detaches while the panel is still whole, so that neither the controller nor the language service
// calls into a page whose controls are going away.
SipPanel::~SipPanel()
{
    DetachFromController();
    DetachFromLanguage();
}

// Adds one grid row: label, field and, if help is given, a help button. That makes two cells
// without help and three with it, so the grid's column count has to match or the following rows
// shift. The panel is passed as the text observer, which is how edits reach OnTextChanged. A limit
// of 0 leaves the length open.
TextControl* SipPanel::AddField(wxWindow* parent, wxSizer* grid, const std::string& labelKey, long style,
                                int limit, const SipField* help)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    grid->Add(factory->CreateLabel(parent, wxID_ANY, labelKey, 0, -1), 0, wxALIGN_CENTER_VERTICAL);
    TextControl* field = factory->CreateTextControl(parent, wxID_ANY, std::string(), style, this);
    if (limit > 0)
        field->SetMaxLength(limit);
    field->SetMinSize(wxSize(200, -1));
    SetAccessibleName(field, LabelName(labelKey));
    field->SetName(ToWx(LabelName(labelKey)));
    grid->Add(field, 1, wxEXPAND);
    if (help != nullptr)
        grid->Add(AddHelp(parent, labelKey, *help), 0, wxALIGN_CENTER_VERTICAL);
    return field;
}

// The field is taken by value and copied into the click handler, so the handler does not depend on
// the caller's SipField variable, which is a local in the tab builders.
wxWindow* SipPanel::AddHelp(wxWindow* parent, const std::string& labelKey, SipField field)
{
    // A small "?" button: the help image of the resource set is only a stand-in, too faint to see.
    Button* help = AbstractControlFactory::GetInstance()->CreateButton(parent, wxID_ANY, "?", wxBU_EXACTFIT);
    SetAccessibleName(help, LabelName(labelKey) + " ?");
    help->SetToolTip(ToWx(SipFieldHelpText(field)));
    // Nobody keeps the pointer: a wxTipWindow closes and destroys itself when the user clicks or
    // it loses the focus.
    help->Bind(wxEVT_BUTTON,
               [help, field](wxCommandEvent&) { new wxTipWindow(help, ToWx(SipFieldHelpText(field)), 250); });
    return help;
}

// The parent must be the notebook, since it is cast without a check. The name fields are added
// without help, hence the grid of two columns.
wxWindow* SipPanel::BuildUserTab(wxWindow* parent)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    wxScrolledWindow* tab = MakeScrolledTab(static_cast<wxNotebook*>(parent));
    auto* column = new wxBoxSizer(wxVERTICAL);
    wxStaticBoxSizer* personal = factory->CreateGroupBox(wxVERTICAL, tab, "Personal data");
    wxWindow* box = personal->GetStaticBox();
    personal->Add(factory->CreateLabel(box, wxID_ANY,
                                       "The user profile stores your name. These data will\nbe send to all "
                                       "persons you are in conference with.",
                                       0, 460),
                  0, wxALL, 15);
    auto* grid = new wxFlexGridSizer(3, 2, 5, 5);
    grid->AddGrowableCol(1);
    forename_ = AddField(box, grid, "Forename: ", 0, kNameLimit);
    surname_ = AddField(box, grid, "Surname: ", 0, kNameLimit);
    nickname_ = AddField(box, grid, "Nickname: ", 0, kNameLimit);
    personal->Add(grid, 0, wxEXPAND | wxALL, 15);
    column->Add(personal, 0, wxEXPAND | wxALL, kBorder);

    wxStaticBoxSizer* display = factory->CreateGroupBox(wxVERTICAL, tab, "Display of names");
    for (int i = 0; i < 4; ++i)
    {
        // wxRB_GROUP on the first button opens the group and the next three join it, so checking
        // one clears the others. The ids run from 30 to 33.
        displayRule_[i] = factory->CreateRadioButton(display->GetStaticBox(), kFirstDisplayRuleId + i,
                                                     kDisplayRuleKeys[i], i == 0 ? wxRB_GROUP : 0);
        displayRule_[i]->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { Changed(DisplayRuleMark); });
        display->Add(displayRule_[i], 0, wxALL, 5);
    }
    useNickname_ = factory->CreateCheckBox(display->GetStaticBox(), wxID_ANY, "Use nickname if available", 0);
    // Shares the mark of the radio buttons because Write stores the rule and the nickname flag
    // together.
    useNickname_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Changed(DisplayRuleMark); });
    display->Add(useNickname_, 0, wxALL, 5);
    column->Add(display, 0, wxEXPAND | wxALL, kBorder);
    tab->SetSizer(column);
    return tab;
}

// Called once per tab, with index 0 for the contact address and 1 for the advanced settings. Both
// buttons start the same test, and the two rows are later updated as a pair, so each tab shows the
// same state. The index also selects the slot in testLogin_ and stateImage_, which must both be
// filled before any state is shown.
wxSizer* SipPanel::AddTestLogin(wxWindow* parent, int index)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    testLogin_[index] = factory->CreateButton(parent, kFirstTestLoginId + index, "Test login", 0);
    testLogin_[index]->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { TestLogin(); });
    // Stays off until RefreshTestButtons finds both an address and an open socket.
    testLogin_[index]->Enable(false);
    row->Add(testLogin_[index], 0, wxALIGN_CENTER_VERTICAL);
    stateImage_[index] = new SipStatusImage(parent, index == 0 ? "loginState" : "advancedLoginState");
    row->Add(stateImage_[index], 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 10);
    return row;
}

wxWindow* SipPanel::BuildContactTab(wxWindow* parent)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    wxScrolledWindow* tab = MakeScrolledTab(static_cast<wxNotebook*>(parent));
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->AddSpacer(kBorder);
    wxStaticBoxSizer* setup = factory->CreateGroupBox(wxVERTICAL, tab, "Setup VORLAN contact address");
    wxWindow* box = setup->GetStaticBox();
    setup->Add(
        factory->CreateLabel(box, wxID_ANY,
                             "To be available with one address in a simple way and all over the world, "
                             "you can import alternativly create your\nVORLAN contact address. You do not "
                             "need to configure any further settings.",
                             0, 560),
        0, wxALL, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    Button* importButton = factory->CreateButton(box, kImportId, "Import", 0);
    Button* create = factory->CreateButton(box, kCreateId, "Create", 0);
    importButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RunImportDialog(this); });
    create->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RunCreateDialog(this); });
    buttons->Add(importButton);
    buttons->AddSpacer(kBorder);
    buttons->Add(create);
    setup->Add(buttons, 0, wxALL, 5);
    column->Add(setup, 0, wxEXPAND | wxLEFT | wxRIGHT, kBorder);
    column->AddSpacer(kBorder);

    wxStaticBoxSizer* data = factory->CreateGroupBox(wxVERTICAL, tab, "Login data");
    login_ = factory->CreateCheckBox(data->GetStaticBox(), kLoginId, "Login contact address", 0);
    login_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnLoginToggled(); });
    data->Add(login_, 0, wxALL, 5);
    // The fields sit on a panel of their own so that one Enable call switches them all while the
    // check box beside them stays usable.
    loginPanel_ = new wxPanel(data->GetStaticBox(), wxID_ANY);
    auto* grid = new wxFlexGridSizer(3, 3, 3, 3);
    grid->AddGrowableCol(1);
    const SipField addressHelp = SipField::Address;
    const SipField passwordHelp = SipField::Password;
    address_ = AddField(loginPanel_, grid, "SIP address: ", 0, 0, &addressHelp);
    password_ = AddField(loginPanel_, grid, "Password: ", wxTE_PASSWORD, 0, &passwordHelp);
    // The empty cells before and after stand in for the label and the help button, which puts the
    // test row in the field column. Address, password and test row then fill the grid's nine
    // cells.
    grid->AddSpacer(0);
    grid->Add(AddTestLogin(loginPanel_, 0));
    grid->AddSpacer(0);
    loginPanel_->SetSizer(grid);
    data->Add(loginPanel_, 0, wxEXPAND | wxALL, 5);
    column->Add(data, 0, wxEXPAND | wxLEFT | wxRIGHT, kBorder);
    tab->SetSizer(column);
    return tab;
}

wxWindow* SipPanel::BuildAdvancedTab(wxWindow* parent)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    wxScrolledWindow* tab = MakeScrolledTab(static_cast<wxNotebook*>(parent));
    auto* column = new wxBoxSizer(wxVERTICAL);
    wxStaticBoxSizer* group = factory->CreateGroupBox(wxVERTICAL, tab, "Advanced SIP Settings");
    wxWindow* box = group->GetStaticBox();
    auto* grid = new wxFlexGridSizer(5, 3, 7, 7);
    grid->AddGrowableCol(1);
    // A local array is enough: AddField reads the value behind the pointer during the call and
    // does not keep the pointer. The order must follow the AddField calls below.
    const SipField help[] = {SipField::AuthId, SipField::Registrar, SipField::Proxy, SipField::Port,
                             SipField::Period};
    authId_ = AddField(box, grid, "Auth.-ID: ", 0, 0, &help[0]);
    registrar_ = AddField(box, grid, "SIP Registrar: ", 0, 0, &help[1]);
    proxy_ = AddField(box, grid, "SIP Proxy: ", 0, 0, &help[2]);
    port_ = AddField(box, grid, "SIP Port: ", 0, 5, &help[3]);
    period_ = AddField(box, grid, "Registration period: ", 0, 4, &help[4]);
    for (TextControl* numeric : {port_, period_})
    {
        numeric->Bind(wxEVT_CHAR,
                      [](wxKeyEvent& event)
                      {
                          const int key = event.GetKeyCode();
                          // Leaving without Skip swallows the key. Printable characters from the
                          // space up to the one before Delete are dropped unless they are digits:
                          // "5" passes, "a" does not. Codes below the space, such as Backspace,
                          // and codes from Delete upwards go on to the field, so editing and
                          // moving the cursor still work. Pasted text does not come through here
                          // as characters; NumberOf deals with what it contains.
                          if (key >= WXK_SPACE && key < WXK_DELETE && (key < '0' || key > '9'))
                              return; // digits only
                          event.Skip();
                      });
    }
    group->Add(grid, 0, wxEXPAND | wxALL, 5);
    group->Add(AddTestLogin(box, 1), 0, wxALL, 5);
    column->Add(group, 0, wxEXPAND | wxALL, kBorder);
    tab->SetSizer(column);
    return tab;
}

// Renames just the notebook tabs. The titles must stand in the order in which the constructor adds
// the pages.
void SipPanel::OnLanguageChanged()
{
    const char* const titles[3] = {"User information", "Contact address", "Advanced"};
    for (size_t page = 0; page < 3 && page < notebook_->GetPageCount(); ++page)
        notebook_->SetPageText(page, ToWx(Translate(titles[page])));
}

// For the names and the display rule: Write stores what is marked, and the notice tells the
// options window that there is something to apply.
void SipPanel::Changed(Mark mark)
{
    marks_[mark] = true;
    page_.Changed();
}

// Serves all text fields of the page. The three names are marked and wait here for Write. The SIP
// fields have no mark; their text goes on to the controller, and SaveConfig in Write stores it
// from there.
void SipPanel::OnTextChanged(TextControl& control)
{
    if (filling_)
        return;
    if (&control == forename_)
        return Changed(ForenameMark);
    if (&control == surname_)
        return Changed(SurnameMark);
    if (&control == nickname_)
        return Changed(NicknameMark);
    page_.Changed();
    // With the login switched off the edit is still reported to the window, but the controller is
    // not told.
    if (!login_->GetValue())
        return;
    SipController* controller = SipController::GetInstance();
    const std::string text = TextOf(&control);
    if (&control == address_)
    {
        controller->SetSipAddress(this, text);
    }
    else if (&control == password_)
    {
        controller->SetPassword(this, text);
    }
    else if (&control == authId_)
    {
        controller->SetAuthId(this, text);
    }
    else if (&control == registrar_)
    {
        controller->SetRegistrar(this, text);
    }
    else if (&control == proxy_)
    {
        controller->SetProxy(this, text);
    }
    else if (&control == port_)
    {
        controller->SetPort(this, NumberOf(port_));
    }
    else if (&control == period_)
    {
        controller->SetRegistrationTime(this, NumberOf(period_));
    }
    // The edit may have emptied or supplied the address, which decides whether a test is possible.
    // The state shown so far belonged to the values before the edit, so the images go back to not
    // registered.
    RefreshTestButtons();
    ShowStateImage(SipAccountState::kNotRegistered);
}

// Runs when the user clicks the check box; SetActivated is the way in for the controller's own
// changes. The controller is told first, then the fields and the advanced tab follow the box.
void SipPanel::OnLoginToggled()
{
    page_.Changed();
    const bool on = login_->GetValue();
    SipController::GetInstance()->SetActivated(this, on ? 1 : 0);
    if (on)
    {
        // The fields as shown are the account from now on.
        SipController* controller = SipController::GetInstance();
        controller->SetSipAddress(this, TextOf(address_));
        controller->SetPassword(this, TextOf(password_));
    }
    loginPanel_->Enable(on);
    advanced_->Enable(on);
    if (on)
        RefreshTestButtons();
}

bool SipPanel::HasSipAddress() const
{
    return HasSipAddressText(TextOf(address_));
}

// A test needs an address to log in with and an open socket to send through; if either is lacking,
// both buttons are off.
void SipPanel::RefreshTestButtons()
{
    const bool enabled = HasSipAddress() && socketOpen_;
    for (Button* button : testLogin_)
        button->Enable(enabled);
}

void SipPanel::ShowStateImage(int32_t state)
{
    for (SipStatusImage* image : stateImage_)
        image->ShowState(state);
}

void SipPanel::StartAnimation()
{
    for (SipStatusImage* image : stateImage_)
        image->StartAnimation();
}

// Returns 0 for an empty or blank field, -1 for text that is no usable number, else the value.
// "5060" gives 5060, "50a" gives -1. More than nine digits also give -1, which keeps the result at
// 999999999 or less, within the range of int32_t. CheckInput relies on this split between "left
// empty" and "wrong".
int32_t SipPanel::NumberOf(const TextControl* field)
{
    const std::string text = Trim(TextOf(field));
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9)
        return text.empty() ? 0 : -1;
    return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

// Works on a copy of what the fields show; neither the fields nor the controller are changed by
// the values filled in here.
SipUserInfo SipPanel::BuildLoginInfo() const
{
    SipUserInfo info =
        BuildTestLoginInfo({TextOf(address_), TextOf(password_), TextOf(authId_), TextOf(registrar_),
                            TextOf(proxy_), TextOf(port_), TextOf(period_)});
    // The page keeps the password as typed, blanks included.
    info.SetPassword(TextOf(password_));
    // The page fills what the user left empty: the address's domain as registrar, the
    // standard port and registration time.
    const std::string& address = info.GetSipAddress();
    const size_t at = address.find('@');
    // A registrar the user typed is kept. Otherwise the part after the first "@" is taken, so
    // user@host gives host; an address without "@" leaves the registrar empty.
    if (info.GetRegistrar().empty() && at != std::string::npos)
        info.SetRegistrar(address.substr(at + 1));
    if (info.GetRegistrationTimeS() <= 0)
        info.SetRegistrationTimeS(SipUserInfo::kDefaultRegistrationTimeS);
    if (info.GetPort() <= 0)
        info.SetPort(SipUserInfo::kDefaultPort);
    return info;
}

// Starts the test and returns; when it was sent, the outcome comes back through
// SetRegistrationResult, which stops the animation started here.
void SipPanel::TestLogin()
{
    // Remembers that the user asked on this page, so that the success message appears for this
    // test and not for a registration started elsewhere.
    testRequestedHere_ = true;
    // Both buttons go off to keep a second test from being started while this one runs.
    for (Button* button : testLogin_)
        button->Enable(false);
    StartAnimation();
    SipUserInfo info;
    bool sent = false;
    if (login_->GetValue())
    {
        info = BuildLoginInfo();
        sent = SipController::GetInstance()->TestLogin(this, info, wxGetTopLevelParent(this));
    }
    // No answer will come for a test that was not sent, so the page reports the result to itself.
    // Without this the animation would run on, the buttons would stay off and the request flag
    // would stay set.
    if (!sent)
        SetRegistrationResult(SipAccountState::kNotRegistered);
}

void SipPanel::Fill(TextControl* field, const std::string& text)
{
    // Filled without a change notice: what the controller tells is no change of the user's.
    field->ChangeValue(ToWx(text));
}

// The controller's side of the switch: any value of 1 or more counts as on. The fields and the
// advanced tab are enabled along with the box, as in OnLoginToggled.
void SipPanel::SetActivated(int32_t value)
{
    const bool on = value >= 1;
    login_->SetValue(on);
    loginPanel_->Enable(on);
    advanced_->Enable(on);
}

void SipPanel::SetSipAddress(const std::string& address)
{
    // The field shows the address without its scheme: "sip:user@host" becomes "user@host". Text
    // shorter than four characters, even empty, simply does not match and is shown as it is.
    Fill(address_, address.compare(0, 4, "sip:") == 0 ? address.substr(4) : address);
}

void SipPanel::SetPassword(const std::string& password)
{
    Fill(password_, password);
}

void SipPanel::SetAuthId(const std::string& authId)
{
    Fill(authId_, authId);
}

void SipPanel::SetRegistrar(const std::string& registrar)
{
    Fill(registrar_, registrar);
}

void SipPanel::SetProxy(const std::string& proxy)
{
    Fill(proxy_, proxy);
}

void SipPanel::SetPort(int32_t port)
{
    // 0 stands for "not set" and is shown as an empty field, the reverse of NumberOf, which reads
    // an empty field as 0. SetRegistrationTime does the same.
    Fill(port_, port == 0 ? std::string() : std::to_string(port));
}

void SipPanel::SetRegistrationTime(int32_t seconds)
{
    Fill(period_, seconds == 0 ? std::string() : std::to_string(seconds));
}

// kSent means that a request is under way: the images are animated and the buttons are off until a
// later state or result turns them on again. Other states are shown at once.
void SipPanel::SetRegistrationState(int32_t state)
{
    if (state == SipAccountState::kSent)
    {
        StartAnimation();
        for (Button* button : testLogin_)
            button->Enable(false);
        return;
    }
    if (login_->GetValue())
        RefreshTestButtons();
    ShowStateImage(state);
}

// Ends a registration attempt, whether it was started here or elsewhere. The animation stops for
// any state.
void SipPanel::SetRegistrationResult(int32_t state)
{
    for (SipStatusImage* image : stateImage_)
        image->StopAnimation();
    // After a plain sign-off the buttons are left as they were and no new state is shown.
    if (state != SipAccountState::kUnregistered)
    {
        for (Button* button : testLogin_)
            button->Enable(socketOpen_ && HasSipAddress());
        ShowStateImage(state);
    }
    // Worked out before the flag is cleared, and the flag is cleared before the message is shown,
    // so one request leads to at most one announcement. A failed test uses up the request as well.
    const bool announce = testRequestedHere_ && state == SipAccountState::kRegistered;
    testRequestedHere_ = false;
    if (announce)
        ShowRegistrationSuccess(this);
}

void SipPanel::SetSocketOpen(bool open)
{
    // Kept even while the login is off, because RefreshTestButtons reads it when the user checks
    // the box later.
    socketOpen_ = open;
    if (login_->GetValue())
        RefreshTestButtons();
}

// Returns the first refusal found. Names are tested when marked, so an empty name that was already
// stored does not block other changes; the nickname may be empty. Port and period have no mark and
// are tested each time.
std::string SipPanel::CheckInput() const
{
    if (marks_[ForenameMark] && Trim(TextOf(forename_)).empty())
        return "Please enter a forename.";
    if (marks_[SurnameMark] && Trim(TextOf(surname_)).empty())
        return "Please enter a surname.";
    const int32_t port = NumberOf(port_);
    // An empty port field reads as 0 and passes. 70000 is above the limit, and text that is no
    // number arrives as -1; both are refused.
    if (port < 0 || port > kMaxPort)
        return "Please enter a valid port.";
    const int32_t period = NumberOf(period_);
    // 0 means that the field was left empty and is accepted although it lies below the minimum. A
    // period of 120 is refused, as is the -1 for unusable text.
    if (period != 0 &&
        (period < SipController::kMinRegistrationTimeS || period > SipController::kMaxRegistrationTimeS))
        return "Please enter a valid registration time.";
    return std::string();
}

// Expects CheckInput to have passed, since nothing is tested again here. Names are stored without
// the blanks around them, and unmarked ones are not touched in the configuration.
void SipPanel::Write()
{
    Config* config = Config::GetInstance();
    if (marks_[ForenameMark])
        config->SetUserInfoForename(Trim(TextOf(forename_)));
    if (marks_[NicknameMark])
        config->SetUserInfoNickname(Trim(TextOf(nickname_)));
    if (marks_[SurnameMark])
        config->SetUserInfoSurname(Trim(TextOf(surname_)));
    if (marks_[DisplayRuleMark])
    {
        config->SetGeneralUseNickName(useNickname_->GetValue());
        config->SetGeneralDisplayedNameIndex(CheckedDisplayIndex());
    }
    marks_.fill(false);
    // Called whatever the marks say, because changes to the SIP fields are held by the controller
    // and leave no mark on this page.
    SipController::GetInstance()->SaveConfig(false, false);
}

// Two sources are put back: the controller reverts the SIP account, and the names and the display
// rule are read again from the configuration, which Write had not yet changed.
void SipPanel::Cancel()
{
    SipController::GetInstance()->RevertChanges();
    LoadNames();
}

void SipPanel::LoadConfig()
{
    SipController::GetInstance()->SetModified(false);
    Config* config = Config::GetInstance();
    // Longer stored names are cut to what the fields take, and stored cut.
    if (config->GetUserInfoForename().size() > kNameLimit)
        config->SetUserInfoForename(config->GetUserInfoForename().substr(0, kNameLimit));
    if (config->GetUserInfoSurname().size() > kNameLimit)
        config->SetUserInfoSurname(config->GetUserInfoSurname().substr(0, kNameLimit));
    if (config->GetUserInfoNickname().size() > kNameLimit)
        config->SetUserInfoNickname(config->GetUserInfoNickname().substr(0, kNameLimit));
    // Comes after the cutting above, so the fields show the same text that is now stored.
    LoadNames();
}

// Shared by LoadConfig and Cancel. filling_ makes OnTextChanged ignore changes while the fields
// are filled, so loading does not count as an edit. The marks are cleared last, when the controls
// match the stored values again.
void SipPanel::LoadNames()
{
    Config* config = Config::GetInstance();
    filling_ = true;
    Fill(forename_, config->GetUserInfoForename());
    Fill(surname_, config->GetUserInfoSurname());
    Fill(nickname_, config->GetUserInfoNickname());
    filling_ = false;
    ShowDisplayRule();
    marks_.fill(false);
}

// Looks up the button whose kDisplayIndex entry equals the stored index: 3 is found at position 1,
// "Surname, forename". A stored value outside the table leaves position 0, so one button is
// checked in any case.
void SipPanel::ShowDisplayRule()
{
    const int stored = Config::GetInstance()->GetGeneralDisplayedNameIndex();
    int position = 0;
    for (int i = 0; i < 4; ++i)
    {
        if (kDisplayIndex[i] == stored)
            position = i;
    }
    displayRule_[position]->SetValue(true);
    useNickname_->SetValue(Config::GetInstance()->GetGeneralUseNickName());
}

int SipPanel::CheckedDisplayIndex() const
{
    for (int i = 0; i < 4; ++i)
    {
        if (displayRule_[i]->GetValue())
            return kDisplayIndex[i];
    }
    // Reached when no button is checked; 2 is the index of the first button, the same choice
    // ShowDisplayRule falls back to.
    return 2;
}
