// GuiConfigUi: the GUI side of what the configuration asks of the user interface.
#pragma once

#include "config/global_config_ui.h"

// Installed by the application object before the configuration is loaded: texts and the
// language go to the language service, messages to the program's message box, address
// books to the address-book model. The profile selection and the configuration wizard are
// not part of the GUI yet, so the configuration takes the stored profile without asking.
class GuiConfigUi : public GlobalConfigUi
{
public:
    std::string Translate(const std::string& key) override;
    void SetLanguage(int index) override;
    void ShowMessage(const std::string& caption, const std::string& message, MessageIcon icon) override;
    // The profile's book goes into the address-book model, and is saved from it.
    void LoadAddressBook(const std::string& path) override;
    void SaveAddressBook() override;
};
