// GuiConfigUi: the configuration's texts, language changes and messages in the GUI.
#include "gui/main/gui_config_ui.h"

#include "gui/addressbook/address_book_model.h"
#include "gui/dialogs/message_box_w.h"
#include "languages/service/language.h"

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

void GuiConfigUi::LoadAddressBook(const std::string& path)
{
    AddressBookModel::GetInstance()->Load(path);
}

void GuiConfigUi::SaveAddressBook()
{
    AddressBookModel::GetInstance()->Save();
}
