// SipCreatePanel, SipCreateDialog, SipImportDialog: the account forms, their checks and the suggestion menu.
#include "gui/sip/sip_account_dialogs.h"

#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>

#include <algorithm>

#include "base/subject/aspects.h"
#include "config/config.h"
#include "gui/controls/accessibility.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/controls.h"
#include "gui/controls/resources.h"
#include "gui/controls/special_panels.h"
#include "gui/controls/wx_text.h"
#include "gui/dialogs/message_box_w.h"
#include "gui/sip/sip_controller.h"
#include "languages/service/language.h"

namespace
{

// A user name: word characters, single dots or hyphens between them, and at least three
// places where two word characters meet. Written so that no text makes the matcher
// backtrack without end (the nested repetition it replaces could, on a long name).
const char kUserNamePattern[] = "^(?=.*[A-Za-z0-9_](?=[A-Za-z0-9_]).*[A-Za-z0-9_](?=[A-Za-z0-9_]))"
                                "[A-Za-z0-9_]([-.]?[A-Za-z0-9_])*$";
// The same, optionally followed by "@" and a domain whose last label has two letters or more.
const char kImportNamePattern[] = "^(?=[^@]*[A-Za-z0-9_](?=[A-Za-z0-9_])[^@]*[A-Za-z0-9_](?=[A-Za-z0-9_]))"
                                  "[A-Za-z0-9_]([-.]?[A-Za-z0-9_])*"
                                  "(@[A-Za-z][-A-Za-z0-9]*(\\.[-A-Za-z0-9]+)*\\.[A-Za-z]{2,})?$";
// The pattern sets only the lower bound and the character set: "abc12" fails with five characters,
// "abc12!" passes, and a blank inside the text fails. The upper bound is kPasswordLimit, which
// MakeField sets on the text control.
const char kPasswordPattern[] = "^[-A-Za-z0-9.!#$%'*+&/=?^_`{|}~]{6,}$";
constexpr int kUserNameLimit = 64;
constexpr int kPasswordLimit = 25;
// The button handlers are bound to the buttons themselves, so it does no harm that kSuggestId and
// kCreateId are both 0. The menu's ids start above these, at kFirstSuggestionId.
constexpr int kSuggestId = 0;
constexpr int kTimerId = 1;
// Time for one picture; a full turn of the four gears takes 4 * 333 = 1332 ms.
constexpr int kAnimationMs = 333;
constexpr int kCreateId = 0;
constexpr int kCancelId = 1;
const char* const kGears[4] = {"animation_gear1_16", "animation_gear2_16", "animation_gear3_16",
                               "animation_gear4_16"};
// Both tips repeat the length limits in words, so a change to kUserNameLimit, kPasswordLimit or
// the patterns needs a change here too.
const char kUserNameTip[] = "Allowed characters: A-Z, a-z, 0-9, .-_ and minimum 3 maximum 64 characters.";
const char kPasswordTip[] = "Allowed characters: A-Z, a-z, 0-9 and following special signs are allowed "
                            ".!#$%'*+&-/=?^_`{|}~. Minimum 6 and maximum 25 characters.";
const wxColour kWhite(255, 255, 255);

// Turns a visible label into a name for screen readers: the blanks and colons are cut after
// translating, so "Username: " becomes "Username" and a translated label loses its colon as well.
std::string LabelName(const std::string& labelKey)
{
    std::string name = Translate(labelKey);
    while (!name.empty() && (name.back() == ' ' || name.back() == ':'))
        name.pop_back();
    return name;
}

// Reads the text control directly, so text that does not match the pattern is returned too. For "
// bob " first is 2 and the last kept character is at 4, which gives a length of 4 - 2 + 1 = 3.
// Text of blanks only gives an empty string; that early return also ensures that the second search
// finds something.
std::string Trimmed(const ValidatingTextPanel* field)
{
    std::string text = FromWx(field->GetTextControl()->GetValue());
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string LowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A null pattern selects the built-in e-mail check instead of a regular expression, and a limit of
// 0 leaves the length open. The parent window owns the returned field, so callers keep a plain
// pointer.
ValidatingTextPanel* MakeField(wxWindow* parent, const std::string& labelKey, long style, const char* pattern,
                               int limit)
{
    ValidatingTextPanel* field =
        pattern != nullptr
            ? new ValidatingTextPanel(parent, wxID_ANY, "", style, pattern, false)
            : new ValidatingTextPanel(parent, wxID_ANY, "", style, ValidatingTextPanel::kKindEmail, false);
    if (limit > 0)
        field->GetTextControl()->SetMaxLength(limit);
    SetAccessibleName(field->GetTextControl(), LabelName(labelKey));
    field->GetTextControl()->SetName(ToWx(LabelName(labelKey)));
    return field;
}

Label* BoldLabel(wxWindow* parent, const std::string& key)
{
    Label* label = AbstractControlFactory::GetInstance()->CreateLabel(parent, wxID_ANY, key, 0, -1);
    wxFont font = label->GetFont();
    font.SetWeight(wxFONTWEIGHT_BOLD);
    label->SetFont(font);
    return label;
}

} // namespace

// The fields must exist before the tooltips are set and before anything is attached, because the
// callbacks use them without a null check. A null fieldObserver is allowed; the form then works
// without telling a host about its fields.
SipCreatePanel::SipCreatePanel(wxWindow* parent, wxWindowID id, Observer* fieldObserver)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxWANTS_CHARS, "panel"),
      timer_(this, kTimerId)
{
    SetBackgroundColour(parent->GetBackgroundColour());
    auto* grid = new wxFlexGridSizer(6, 2, 10, 0);
    grid->AddGrowableCol(1);
    userName_ = AddField(grid, "Desired username: ", 0, kUserNamePattern, kUserNameLimit);
    auto* suggestRow = new wxBoxSizer(wxHORIZONTAL);
    suggest_ = AbstractControlFactory::GetInstance()->CreateButton(this, kSuggestId, "Suggest", 0);
    suggest_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSuggest(); });
    gear_ = new wxStaticBitmap(this, wxID_ANY, GetResourceBitmap(kGears[0]));
    gear_->Hide();
    suggestRow->Add(suggest_);
    suggestRow->AddSpacer(10);
    suggestRow->Add(gear_, 0, wxALIGN_CENTER_VERTICAL);
    // The grid fills cell by cell, two to a row. This empty cell stands in the label column so
    // that Suggest lands under the text field; the two spacers after the row make one blank row.
    // Removing a single spacer would shift each later label into the field column.
    grid->AddSpacer(0);
    grid->Add(suggestRow, 0, wxRIGHT, 150);
    grid->AddSpacer(0);
    grid->AddSpacer(0);
    password_ = AddField(grid, "Desired password: ", wxTE_PASSWORD, kPasswordPattern, kPasswordLimit);
    confirmation_ =
        AddField(grid, "Password confirmation: ", wxTE_PASSWORD, kPasswordPattern, kPasswordLimit);
    email_ = AddField(grid, "Available E-Mail: ", 0, nullptr, 0);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 0, wxEXPAND);
    column->Add(
        AbstractControlFactory::GetInstance()->CreateLabel(
            this, wxID_ANY,
            "Notice: To activate your account please follow the link that will be sent to you by email.", 0,
            -1),
        0, wxEXPAND | wxTOP, 10);
    SetSizerAndFit(column);
    for (ValidatingTextPanel* field : {userName_, password_, confirmation_, email_})
    {
        if (fieldObserver != nullptr)
            attachments_.push_back(std::make_unique<ScopedAttachment>(*field, *fieldObserver));
    }
    // The panel watches the two password fields itself, besides the host, because the
    // confirmation's validity depends on both of them.
    for (ValidatingTextPanel* field : {password_, confirmation_})
        attachments_.push_back(std::make_unique<ScopedAttachment>(*field, *this));
    SetToolTips();
    Bind(wxEVT_TIMER, &SipCreatePanel::OnTimer, this, kTimerId);
    // PopupMenu is called on this panel, so the menu's choices arrive here as events with the ids
    // of the entries.
    Bind(wxEVT_MENU, &SipCreatePanel::OnSuggestionChosen, this, kFirstSuggestionId,
         kFirstSuggestionId + static_cast<int>(kMaxSuggestions));
    // Attaching comes last because an attached object can be called back at once:
    // SipController::AddView, for one, pushes the account values into a new view before it
    // returns.
    language_.Attach(*Language::GetInstance(), *this);
    AttachToController();
}

// Language and controller are let go first so that neither calls into a half-destroyed panel. The
// text fields are child windows, which wxPanel's destructor deletes after this body, so they still
// exist when the attachments are cleared.
SipCreatePanel::~SipCreatePanel()
{
    menu_.reset();
    language_.Reset();
    DetachFromController();
    timer_.Stop();
    attachments_.clear();
}

// Adds exactly two cells, label and field, which is one grid row. The order of the calls is
// therefore the order of the rows, and as the fields are created here, also the order in which Tab
// visits them.
ValidatingTextPanel* SipCreatePanel::AddField(wxSizer* grid, const std::string& labelKey, long style,
                                              const char* pattern, int limit)
{
    grid->Add(BoldLabel(this, labelKey), 0, wxALIGN_CENTER_VERTICAL);
    ValidatingTextPanel* field = MakeField(this, labelKey, style, pattern, limit);
    grid->Add(field, 1, wxEXPAND);
    return field;
}

void SipCreatePanel::SetToolTips()
{
    userName_->SetToolTip(Translate(kUserNameTip));
    password_->SetToolTip(Translate(kPasswordTip));
    email_->SetToolTip(Translate("Enter your personal e-mail address here."));
    confirmation_->SetToolTip(Translate("This password have to equal your desired password."));
}

// Runs when the language changes, through the attachment made in the constructor. The tooltips
// hold text that is already translated, so they have to be set again.
void SipCreatePanel::Update()
{
    SetToolTips();
    Layout();
}

// Checks the trimmed texts, the same ones the getters hand out, so what was validated is what gets
// sent. "secret1 " and "secret1" therefore count as equal passwords. It only reads: the marks on
// the fields do not change.
bool SipCreatePanel::Validate()
{
    for (ValidatingTextPanel* field : {userName_, password_, confirmation_, email_})
    {
        if (!field->Matches(Trimmed(field)))
            return false;
    }
    return Trimmed(password_) == Trimmed(confirmation_);
}

std::string SipCreatePanel::GetUserName() const
{
    return Trimmed(userName_);
}

std::string SipCreatePanel::GetPassword() const
{
    return Trimmed(password_);
}

std::string SipCreatePanel::GetEmail() const
{
    return Trimmed(email_);
}

// Focus and cursor go to the end of the name so that a chosen suggestion can be extended at once.
void SipCreatePanel::SetUserName(const std::string& name)
{
    userName_->SetValue(name);
    userName_->GetTextControl()->SetFocus();
    userName_->GetTextControl()->SetInsertionPointEnd();
}

void SipCreatePanel::UpdateText(int32_t aspect, std::string text)
{
    (void)text;
    if (aspect != Aspect::TextValidity)
        return;
    // The confirmation is valid when it matches and equals the password, whichever changed.
    const bool equal = Trimmed(password_) == Trimmed(confirmation_);
    // The field's own check knows only the pattern. With "abcdef" as password and "abcdeg" as
    // confirmation both match it, yet the confirmation has to be marked invalid, also when it was
    // the first password that was edited last.
    confirmation_->SetValid(confirmation_->Matches(Trimmed(confirmation_)) && equal);
}

// Asks for names based on the person's names in the profile, not on what the form holds. The
// button stays disabled until UserNamesSuggested or SuggestFailed arrives, so one panel has at
// most one request open.
void SipCreatePanel::OnSuggest()
{
    suggest_->Enable(false);
    gear_->Show();
    timer_.Start(kAnimationMs, wxTIMER_ONE_SHOT);
    Layout();
    Config* config = Config::GetInstance();
    SuggestUser request{config->GetUserInfoForename(), config->GetUserInfoSurname(),
                        config->GetUserInfoNickname(), std::string()};
    // Set before the request goes out, since UserNamesSuggested drops an answer that finds this
    // flag unset.
    pending_ = true;
    SipController::GetInstance()->SuggestUserName(request, wxGetTopLevelParent(this), false);
}

// Each tick starts the next one-shot, so the gear turns until StopAnimation stops the timer. The
// constructor has already shown picture 0, so the first tick moves to 1. frame_ is not reset
// between requests: the next animation goes on where the last one ended.
void SipCreatePanel::OnTimer(wxTimerEvent& event)
{
    (void)event;
    ++frame_;
    gear_->SetBitmap(GetResourceBitmap(kGears[frame_ % 4]));
    timer_.Start(kAnimationMs, wxTIMER_ONE_SHOT);
}

// Ends only the animation; the callers enable the button and clear pending_ themselves. It may be
// called when nothing is running, as SipCreateDialog::OnCancel does.
void SipCreatePanel::StopAnimation()
{
    timer_.Stop();
    gear_->Hide();
    Layout();
}

void SipCreatePanel::UserNamesSuggested(const std::vector<std::string>& names, int32_t returnCode)
{
    // An answer this panel is not waiting for must not open a menu here.
    if (!pending_)
        return;
    // The form goes back to its idle state before the return code is looked at, so an answer other
    // than 200 also makes Suggest usable again; it just brings no menu.
    StopAnimation();
    suggest_->Enable(true);
    pending_ = false;
    if (returnCode != 200)
        return;
    menu_ = std::make_unique<wxMenu>(ToWx(Translate("Suggested usernames")));
    const size_t count = std::min(names.size(), kMaxSuggestions);
    for (size_t i = 0; i < count; ++i)
    {
        // The id comes from the position in the answer: names[0] gets 2 and names[19] gets 21. A
        // skipped empty name leaves a gap in the ids, which is harmless because OnSuggestionChosen
        // looks the entry up by id.
        if (!names[i].empty())
            menu_->Append(kFirstSuggestionId + static_cast<int>(i), ToWx(names[i]), ToWx(names[i]));
    }
    // The middle of the button in the panel's coordinates: a button at (10, 40) of size 80 by 24
    // gives (50, 52).
    const wxPoint at =
        suggest_->GetPosition() + wxPoint(suggest_->GetSize().x / 2, suggest_->GetSize().y / 2);
    // Shown once this answer's handler has returned, so the event bridge's queue keeps running.
    CallAfter(
        [this, at]
        {
            // The menu is looked up again when the call runs, not captured, so a menu replaced in
            // the meantime is not used after its deletion.
            if (menu_)
                PopupMenu(menu_.get(), at);
        });
}

// Leaves menu_ alone, so a menu from an earlier answer stays in place after a failed request.
void SipCreatePanel::SuggestFailed()
{
    StopAnimation();
    suggest_->Enable(true);
    pending_ = false;
}

void SipCreatePanel::OnSuggestionChosen(wxCommandEvent& event)
{
    if (!menu_)
        return;
    wxMenuItem* item = menu_->FindItem(event.GetId());
    // The name is taken from the entry itself, so no separate list has to be kept in step with the
    // menu; an id without an entry changes nothing.
    if (item != nullptr)
        SetUserName(FromWx(item->GetItemLabelText()));
}

SipCreateDialog::SipCreateDialog(wxWindow* parent)
    : Dialog(parent, wxID_ANY, "Create VORLAN contact address", wxDefaultPosition, wxDefaultSize,
             wxDEFAULT_DIALOG_STYLE, "sip_create_dialog")
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    ColoredPanel* content = factory->CreateColoredPanel(this, wxID_ANY, "", 0, kWhite);
    // The form reports to this dialog as its field observer; the casts go through AbstractControl
    // to name which Observer base is meant. UpdateText uses create_ without a check, so no text
    // may change in the form before the Create button has been made below.
    form_ =
        new SipCreatePanel(content, wxID_ANY, static_cast<Observer*>(static_cast<AbstractControl*>(this)));
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(form_, 1, wxEXPAND | wxALL, 20);
    content->SetSizer(column);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    create_ = factory->CreateButton(this, kCreateId, "Create", 0);
    Button* cancel = factory->CreateButton(this, kCancelId, "Cancel", 0);
    create_->Enable(false);
    create_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCreate(); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); });
    // Closing the window takes the same path as Cancel, so the controller's message parent is
    // cleared either way.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
    buttons->Add(create_);
    buttons->AddSpacer(10);
    buttons->Add(cancel);
    InitLayoutWithButtons(content, buttons, "Please fill out the following text fields.");
}

SipCreateDialog::~SipCreateDialog() = default;

void SipCreateDialog::UpdateText(int32_t aspect, std::string text)
{
    (void)text;
    // The whole form is checked after a change in any one field, because that change can complete
    // or spoil the set. Enter in a valid field submits only if the other three are valid too.
    if (aspect == Aspect::TextValidity)
    {
        create_->Enable(form_->Validate());
    }
    else if (aspect == Aspect::TextEnterValid && form_->Validate())
    {
        OnCreate();
    }
}

bool SipCreateDialog::OnCreate()
{
    if (!form_->Validate())
        return false;
    Config* config = Config::GetInstance();
    const CreateUser request(config->GetUserInfoForename(), config->GetUserInfoSurname(),
                             config->GetUserInfoNickname(), form_->GetUserName(), form_->GetPassword(),
                             form_->GetEmail(), Language::GetInstance()->GetLanguageCode());
    SipController* controller = SipController::GetInstance();
    bool done = controller->CreateAccount(request, this, false);
    // Answer 2 means the user gave up in the message box: the dialog then ends although no account
    // was made. After any other failure it stays open with its input.
    if (!done)
        done = controller->GetLastAnswer() == 2;
    // EndModal is allowed only while the dialog runs modally. The code is wxID_CANCEL on success
    // too, so ShowModal's result does not tell whether an account exists.
    if (done && IsModal())
        EndModal(wxID_CANCEL);
    return done;
}

void SipCreateDialog::OnCancel()
{
    form_->StopAnimation();
    // The controller may hold this dialog as parent for its message boxes; it must forget it
    // before the dialog goes away.
    SipController::GetInstance()->SetMessageParent(nullptr);
    if (IsModal())
        EndModal(wxID_CANCEL);
}

SipImportDialog::SipImportDialog(wxWindow* parent)
    : Dialog(parent, wxID_ANY, "Import VORLAN contact address", wxDefaultPosition, wxDefaultSize,
             wxDEFAULT_DIALOG_STYLE, "sip_import_dialog")
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    ColoredPanel* content = factory->CreateColoredPanel(this, wxID_ANY, "", 0, kWhite);
    auto* grid = new wxFlexGridSizer(2, 2, 10, 5);
    grid->AddGrowableCol(1);
    grid->Add(factory->CreateLabel(content, wxID_ANY, "Username: ", 0, -1), 0, wxALIGN_CENTER_VERTICAL);
    // No length limit here, unlike in the creation form, because a domain may follow the name.
    userName_ = MakeField(content, "Username: ", 0, kImportNamePattern, 0);
    grid->Add(userName_, 1, wxEXPAND | wxLEFT, 10);
    grid->Add(factory->CreateLabel(content, wxID_ANY, "Password: ", 0, -1), 0, wxALIGN_CENTER_VERTICAL);
    password_ = MakeField(content, "Password: ", wxTE_PASSWORD, kPasswordPattern, kPasswordLimit);
    grid->Add(password_, 1, wxEXPAND | wxLEFT, 10);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 1, wxEXPAND | wxALL, 10);
    content->SetSizer(column);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    import_ = factory->CreateButton(this, kCreateId, "Import", 0);
    Button* cancel = factory->CreateButton(this, kCancelId, "Cancel", 0);
    import_->Enable(false);
    import_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnImport(); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(wxID_CANCEL); });
    buttons->Add(import_);
    buttons->AddSpacer(10);
    buttons->Add(cancel);
    InitLayoutWithButtons(content, buttons, "Please fill out the following text fields.");
    UpdateTexts();
    // Attached last, since UpdateText uses import_ without a check. The casts pick the
    // AbstractControl base as the observer.
    userWatch_.Attach(*userName_, static_cast<AbstractControl&>(*this));
    passwordWatch_.Attach(*password_, static_cast<AbstractControl&>(*this));
    userName_->GetTextControl()->SetFocus();
}

SipImportDialog::~SipImportDialog()
{
    // Let go here while the two fields, child windows of this dialog, still exist.
    userWatch_.Reset();
    passwordWatch_.Reset();
}

void SipImportDialog::UpdateTexts()
{
    // Until the constructor has made the fields there is nothing to set, so an earlier call
    // returns at once.
    if (userName_ == nullptr)
        return;
    userName_->SetToolTip(Translate(kUserNameTip));
    password_->SetToolTip(Translate(kPasswordTip));
}

// Copies the texts into keptUserName_ and keptPassword_. The password is read only after a valid
// user name, so the kept values belong together only when this returns true.
bool SipImportDialog::ReadFields()
{
    const bool userValid = userName_->GetValue(keptUserName_);
    const bool passwordValid = userValid && password_->GetValue(keptPassword_);
    return userValid && passwordValid;
}

void SipImportDialog::UpdateText(int32_t aspect, std::string text)
{
    (void)text;
    if (aspect == Aspect::TextValidity)
    {
        import_->Enable(ReadFields());
    }
    else if (aspect == Aspect::TextEnterValid && ReadFields())
    {
        OnImport();
    }
}

bool SipImportDialog::OnImport()
{
    if (!ReadFields())
        return false;
    SipController* controller = SipController::GetInstance();
    bool done = controller->ImportAccount(LowerCase(keptUserName_), keptPassword_, this, false);
    if (!done)
        done = controller->GetLastAnswer() == 2;
    if (done && IsModal())
        EndModal(wxID_CANCEL);
    return done;
}

void RunImportDialog(wxWindow* parent)
{
    // The dialog lives on the stack: ShowModal returns only after it has ended, and it is
    // destroyed on leaving the function.
    SipImportDialog dialog(parent);
    dialog.CentreOnParent();
    dialog.ShowModal();
}

void RunCreateDialog(wxWindow* parent)
{
    SipCreateDialog dialog(parent);
    dialog.CentreOnParent();
    dialog.ShowModal();
}

void ShowRegistrationSuccess(wxWindow* parent)
{
    MessageBoxW box(parent, wxID_ANY, Translate("Registration successful"),
                    Translate("You are now registered and could be invited by other participants."),
                    MessageBoxW::IconSuccess, MessageBoxW::ButtonOk);
    box.CentreOnParent();
    box.ShowModal();
}
