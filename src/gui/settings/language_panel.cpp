// LanguagePanel: the language list, its change mark, apply and cancel.
#include "gui/settings/language_panel.h"

#include <algorithm>

#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>

#include "config/config.h"
#include "gui/controls/choice_controls.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/wx_text.h"
#include "languages/service/language.h"

namespace
{
// Builds a page with one list box of language names and keeps the user's pick apart from the
// stored choice until it is applied. A pick sets chosen_ and marked_ and reports a change; Write
// then stores the index and switches the language, while Cancel selects the stored one again. Fill
// leaves the list without a selection, so Select has to follow it. Both raise selecting_
// meanwhile, which makes OnSelected ignore list events caused by the code.
constexpr int kListId = 0;

// A stored index that names no language is the system's language.
int UsableIndex(int index)
{
    if (index < 0 || index >= Language::kLanguageCount)
        return Language::GetDefaultLanguageIndex();
    return index;
}
} // namespace

LanguagePanel::LanguagePanel(wxWindow* parent, wxWindowID id, const std::string& titleKey)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      AbstractControl(titleKey), chosen_(Language::GetInstance()->GetLanguageIndex())
{
    SetName(ToWx(Translate(titleKey)));
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    notebook_ = new wxNotebook(this, wxID_ANY);
    auto* tab = new wxScrolledWindow(notebook_, wxID_ANY);
    tab->SetScrollRate(5, 5);
    auto* column = new wxBoxSizer(wxVERTICAL);
    wxStaticBoxSizer* group = factory->CreateGroupBox(wxVERTICAL, tab, "Select your preferred language: ");
    list_ = factory->CreateListBox(group->GetStaticBox(), kListId, wxLB_SINGLE);
    list_->SetName(ToWx(Translate("Languages")));
    // Tall enough for all five names (rows are about a line and a half high).
    list_->SetMinSize(
        wxSize(200, std::max(100, Language::kLanguageCount * list_->GetCharHeight() * 3 / 2 + 16)));
    list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { OnSelected(); });
    group->Add(list_, 0, wxEXPAND | wxALL, 5);
    group->AddStretchSpacer();
    column->Add(group, 1, wxEXPAND | wxALL, 10);
    tab->SetSizer(column);
    notebook_->AddPage(tab, ToWx(Translate("General")), true);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(notebook_, 1, wxEXPAND | wxALL, 10);
    SetSizer(sizer);
    Fill();
    Select(chosen_);
    // Attached last, because OnLanguageChanged uses list_ and notebook_, which have to exist by
    // then.
    AttachToLanguage();
}

LanguagePanel::~LanguagePanel()
{
    DetachFromLanguage();
}

void LanguagePanel::Fill()
{
    selecting_ = true;
    list_->Clear();
    for (int index = 0; index < Language::kLanguageCount; ++index)
        list_->Append(ToWx(Language::GetLanguageName(index)));
    selecting_ = false;
}

void LanguagePanel::Select(int index)
{
    // An index outside the filled list falls back to the first entry, and chosen_ takes the
    // corrected value.
    if (index < 0 || index >= static_cast<int>(list_->GetCount()))
        index = 0;
    selecting_ = true;
    list_->SetSelection(index);
    selecting_ = false;
    chosen_ = index;
}

void LanguagePanel::OnSelected()
{
    const int index = list_->GetSelection();
    if (selecting_ || index == wxNOT_FOUND)
        return;
    chosen_ = index;
    marked_ = true;
    NotifyChanged();
}

void LanguagePanel::LoadConfig()
{
    const int index = UsableIndex(Config::GetInstance()->GetLanguageIndex());
    Select(index);
    marked_ = false;
    // The program's language is switched only when it differs, so loading the language already in
    // use switches nothing.
    if (index != Language::GetInstance()->GetLanguageIndex())
        Language::GetInstance()->SetLanguage(index);
}

void LanguagePanel::Write()
{
    if (!marked_)
        return;
    marked_ = false;
    // Stored before the switch: OnLanguageChanged selects whatever the configuration holds, so in
    // the reverse order a callback during SetLanguage would put the old entry back.
    Config::GetInstance()->SetLanguageIndex(chosen_);
    Language::GetInstance()->SetLanguage(chosen_);
}

void LanguagePanel::Cancel()
{
    // A pick touches neither the configuration nor the current language, so selecting the stored
    // entry is enough to undo it.
    if (!marked_)
        return;
    marked_ = false;
    Select(UsableIndex(Config::GetInstance()->GetLanguageIndex()));
}

void LanguagePanel::OnLanguageChanged()
{
    // A switch from the menu or a loaded profile: the stored choice, no change mark.
    Fill();
    Select(UsableIndex(Config::GetInstance()->GetLanguageIndex()));
    marked_ = false;
    notebook_->SetPageText(0, ToWx(Translate("General")));
    list_->SetName(ToWx(Translate("Languages")));
}
