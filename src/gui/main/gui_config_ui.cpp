// GuiConfigUi: the configuration's texts, language changes, messages, profile selection and
// first-run wizard in the GUI.
#include "gui/main/gui_config_ui.h"

#include "base/debug/debug.h"
#include "gui/addressbook/address_book_model.h"
#include "gui/dialogs/message_box_w.h"
#include "gui/main/gui_controller.h"
#include "gui/main/internal_event_controller.h"
#include "gui/profiles/profile_dialogs.h"
#include "gui/wizard/config_wizard.h"
#include "languages/service/language.h"

namespace
{

bool Quitting()
{
    return GuiController::GetInstance()->IsQuitting();
}

// The questions of the start run inside the modules' start report: the module events they
// wait on (the wizard's connection check, device lists) are handed over meanwhile.
class NestedDelivery
{
public:
    NestedDelivery() : bridge_(InternalEventController::GetExisting())
    {
        if (bridge_ != nullptr)
            bridge_->SetNestedDelivery(true);
    }
    ~NestedDelivery()
    {
        if (bridge_ != nullptr)
            bridge_->SetNestedDelivery(false);
    }
    NestedDelivery(const NestedDelivery&) = delete;
    NestedDelivery& operator=(const NestedDelivery&) = delete;

private:
    InternalEventController* bridge_;
};

} // namespace

std::string GuiConfigUi::Translate(const std::string& key)
{
    return ::Translate(key);
}

void GuiConfigUi::SetLanguage(int index)
{
    Language::GetInstance()->SetLanguage(index);
}

void GuiConfigUi::ShowMessage(const std::string& caption, const std::string& message, MessageIcon icon)
{
    MessageBoxW box(nullptr, -1, caption, message, static_cast<int>(icon), MessageBoxW::ButtonOk);
    box.ShowModal();
}

bool GuiConfigUi::CanSelectProfile()
{
    return !Quitting();
}

int GuiConfigUi::SelectProfile()
{
    if (Quitting())
        return SelectionCancelled;
    DEBUG_INFO("profile selection: asking which profile to load");
    NestedDelivery delivery;
    SelectProfileDialog dialog;
    dialog.CentreOnScreen();
    const int result = dialog.Run(&Quitting);
    DEBUG_INFO("profile selection: %s", result == SelectProfileDialog::kLoaded ? "a profile was loaded"
                                        : result == SelectProfileDialog::kNewProfile
                                            ? "a new profile was made"
                                            : "cancelled");
    switch (result)
    {
    case SelectProfileDialog::kLoaded:
        return SelectionSwitched;
    case SelectProfileDialog::kNewProfile:
        return SelectionNewProfile;
    default:
        return SelectionCancelled;
    }
}

bool GuiConfigUi::RunConfigWizard()
{
    if (Quitting())
        return false;
    NestedDelivery delivery;
    // From the introduction; an abort removes the new profile, so the wizard says so.
    const bool finished = RunProgramWizard(-1, false, true);
    DEBUG_INFO("profile selection: the new profile's wizard %s",
               finished ? "was finished" : "was not finished");
    return finished;
}

void GuiConfigUi::LoadAddressBook(const std::string& path)
{
    AddressBookModel::GetInstance()->Load(path);
}

void GuiConfigUi::SaveAddressBook()
{
    AddressBookModel::GetInstance()->Save();
}
