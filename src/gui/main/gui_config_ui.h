// GuiConfigUi: the GUI side of what the configuration asks of the user interface.
#pragma once

#include "config/global_config_ui.h"

// Installed by the application object before the configuration is loaded: texts and the
// language go to the language service, messages to the program's message box, address
// books to the address-book model. At start-up it shows the profile selection and runs the
// first-run wizard of a profile made there.
class GuiConfigUi : public GlobalConfigUi
{
public:
    std::string Translate(const std::string& key) override;
    void SetLanguage(int index) override;
    void ShowMessage(const std::string& caption, const std::string& message, MessageIcon icon) override;
    // The client can ask, except once it quits.
    bool CanSelectProfile() override;
    // The "Select a profile" dialog, modal and without a parent; its outcome.
    int SelectProfile() override;
    // The first-run wizard from its first page; a run that is not finished offers to remove
    // the new profile (which the configuration then does). True when it was finished.
    bool RunConfigWizard() override;
    // The profile's book goes into the address-book model, and is saved from it.
    void LoadAddressBook(const std::string& path) override;
    void SaveAddressBook() override;
};
