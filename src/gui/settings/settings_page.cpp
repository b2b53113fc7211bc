// SettingsPage: the apply step and the change notification shared by every page.
#include "gui/settings/settings_page.h"

#include "base/subject/aspects.h"

bool SettingsPage::Apply()
{
    if (!Validate().empty())
        return false;
    Write();
    return true;
}

void SettingsPage::NotifyChanged()
{
    NotifyValue(Aspect::SettingChanged, 0);
}
