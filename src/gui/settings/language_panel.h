// LanguagePanel: the options window's "Language Settings" page: the language of the interface.
#pragma once

#include <wx/panel.h>

#include <string>

#include "gui/controls/controls.h"
#include "gui/settings/settings_page.h"

class ListBox;
class wxNotebook;

// The five languages by their own names. Picking one marks a change (Apply enabled) and
// changes no text; Apply stores it and switches the whole program at once, as the language
// menu does. A switch made elsewhere (the menu, a profile with another language) refills the
// list with the stored choice without marking a change. GUI thread.
class LanguagePanel : public wxPanel, public AbstractControl, public SettingsPage
{
public:
    LanguagePanel(wxWindow* parent, wxWindowID id, const std::string& titleKey);
    ~LanguagePanel() override;

    int GetChosenIndex() const { return chosen_; }

    void LoadConfig() override;
    void Write() override;
    void Cancel() override;
    void OnLanguageChanged() override;

private:
    void Fill();
    void Select(int index);
    void OnSelected();

    wxNotebook* notebook_ = nullptr;
    ListBox* list_ = nullptr;
    int chosen_ = 0;
    bool marked_ = false;
    // Set while the code selects an entry: that is no user choice.
    bool selecting_ = false;
};
