// SettingsPage: the apply step and the change notification shared by every page.
#include "gui/settings/settings_page.h"

#include "base/subject/aspects.h"

std::string SettingsPage::Check()
{
    if (!refusalForTest_.empty())
        return refusalForTest_;
    return ValidateChanges();
}

bool SettingsPage::Apply()
{
    if (!Check().empty())
        return false;
    Write();
    return true;
}

void SettingsPage::NotifyChanged()
{
    NotifyValue(Aspect::SettingChanged, 0);
}
