// OptionsModel: the page table and the apply, cancel and load protocols of the options window.
#include "gui/settings/options_model.h"

#include "base/debug/debug.h"
#include "base/subject/aspects.h"
#include "gui/settings/settings_page.h"

namespace
{

// Runs the options window's protocols over the registered pages without touching a widget. SetPage
// stores a page pointer and attaches the model to it; from then on the page's notices reach
// ExplicitUpdate, which can enable Apply. Apply, Cancel and LoadConfig walk their own order lists,
// skip null pages and finish by disabling Apply, except when a page refuses. The numeric values of
// OptionsPage index the page and attachment arrays, so the enumerators must run from 0 without
// gaps.
size_t IndexOf(OptionsPage page)
{
    return static_cast<size_t>(page);
}

} // namespace

const std::array<OptionsPageRow, kOptionsPageCount>& GetOptionsPageTable()
{
    static const std::array<OptionsPageRow, kOptionsPageCount> table = {{
        {OptionsPage::General, 200, 0, "General Settings"},
        {OptionsPage::Network, 201, 2, "Network Settings"},
        {OptionsPage::Sip, 202, 1, "Sip Settings"},
        {OptionsPage::Language, 203, 5, "Language Settings"},
        {OptionsPage::Video, 204, 3, "Video Settings"},
        {OptionsPage::Audio, 205, 4, "Audio Settings"},
        {OptionsPage::Chat, 206, 6, "Chat Settings"},
        {OptionsPage::Notification, 207, 7, "Notification Settings"},
    }};
    return table;
}

// The pointer leads into the static table, so it stays valid after the return; 201 gives the
// Network row, 208 gives null.
const OptionsPageRow* FindOptionsPageByCommand(int command)
{
    for (const OptionsPageRow& row : GetOptionsPageTable())
    {
        if (row.command == command)
            return &row;
    }
    return nullptr;
}

const OptionsPageRow& GetOptionsPageRow(OptionsPage page)
{
    for (const OptionsPageRow& row : GetOptionsPageTable())
    {
        if (row.page == page)
            return row;
    }
    // Keeps the returned reference valid for a value that no row carries: it gets the General row.
    return GetOptionsPageTable()[0];
}

const std::array<OptionsPage, kOptionsPageCount>& OptionsModel::ApplyOrder()
{
    // Apply reports the first refusal in this order: if Network and Sip both object, the result
    // names Network.
    static const std::array<OptionsPage, kOptionsPageCount> order = {
        OptionsPage::General, OptionsPage::Network, OptionsPage::Language,     OptionsPage::Video,
        OptionsPage::Audio,   OptionsPage::Chat,    OptionsPage::Notification, OptionsPage::Sip,
    };
    return order;
}

const std::array<OptionsPage, kOptionsPageCount>& OptionsModel::CancelOrder()
{
    // Differs from the apply order: Notification comes before Chat here.
    static const std::array<OptionsPage, kOptionsPageCount> order = {
        OptionsPage::General, OptionsPage::Network,      OptionsPage::Language, OptionsPage::Video,
        OptionsPage::Audio,   OptionsPage::Notification, OptionsPage::Chat,     OptionsPage::Sip,
    };
    return order;
}

// Video and Audio are not in this list: LoadConfig does not call them, while Apply and Cancel do.
const std::array<OptionsPage, 6>& OptionsModel::LoadOrder()
{
    // The User account page shows the profile's names: it is filled with the others, at the
    // window's construction and after a profile switch (its SIP fields come from the SIP
    // account controller).
    static const std::array<OptionsPage, 6> order = {
        OptionsPage::General,      OptionsPage::Network,  OptionsPage::Chat,
        OptionsPage::Notification, OptionsPage::Language, OptionsPage::Sip,
    };
    return order;
}

OptionsModel::OptionsModel(Surroundings surroundings, bool kioskMode)
    : around_(std::move(surroundings)), kioskMode_(kioskMode),
      currentCommand_(GetOptionsPageTable()[0].command)
{
}

void OptionsModel::SetPage(OptionsPage kind, SettingsPage* page)
{
    const size_t index = IndexOf(kind);
    // The model keeps a plain pointer and does not delete the page; a page destroyed before the
    // model has to be taken out with null first.
    pages_[index] = page;
    if (page == nullptr)
    {
        attachments_[index].Reset();
    }
    else
    {
        attachments_[index].Attach(*page, *this);
    }
}

SettingsPage* OptionsModel::GetPage(OptionsPage kind) const
{
    return pages_[IndexOf(kind)];
}

OptionsApplyResult OptionsModel::Apply()
{
    OptionsApplyResult result;
    // Having nothing to write counts as applied, so OK can still hide the window.
    if (!applyEnabled_)
    {
        EnableApply(false);
        return result;
    }
    // Every page is asked before any writes: a refusal after some pages had written would
    // leave the profile half applied.
    for (OptionsPage kind : ApplyOrder())
    {
        SettingsPage* page = GetPage(kind);
        if (page == nullptr)
            continue;
        std::string message = page->Check();
        if (message.empty())
            continue;
        DEBUG_INFO("Options: the page \"%s\" refuses its changes: %s", GetOptionsPageRow(kind).titleKey,
                   message.c_str());
        // Returning here leaves Apply enabled, so the user can correct the value and try again.
        result.applied = false;
        result.refused = true;
        result.refusedPage = kind;
        result.message = std::move(message);
        return result;
    }
    for (OptionsPage kind : ApplyOrder())
    {
        if (SettingsPage* page = GetPage(kind))
            page->Write();
    }
    if (around_.saveSettings)
        around_.saveSettings();
    // Comes last, so a change notice sent by a page while it writes cannot leave Apply enabled.
    EnableApply(false);
    return result;
}

bool OptionsModel::Ok(OptionsApplyResult* result)
{
    if (!kioskMode_)
    {
        OptionsApplyResult applied = Apply();
        // Read before the result is moved out to the caller. In kiosk mode this block is skipped
        // and the caller's result keeps its old contents.
        const bool hide = applied.applied;
        if (result != nullptr)
            *result = std::move(applied);
        if (!hide)
            return false;
    }
    // Reached only when the window hides; a refusal returns earlier and does not stop the tests.
    if (around_.stopAudioTests)
        around_.stopAudioTests();
    return true;
}

OptionsApplyResult OptionsModel::ApplyButton()
{
    if (kioskMode_)
        return {};
    return Apply();
}

void OptionsModel::Cancel()
{
    for (OptionsPage kind : CancelOrder())
    {
        if (SettingsPage* page = GetPage(kind))
            page->Cancel();
    }
    if (around_.stopAudioTests)
        around_.stopAudioTests();
    EnableApply(false);
}

void OptionsModel::Close()
{
    if (around_.stopAudioTests)
        around_.stopAudioTests();
}

void OptionsModel::LoadConfig()
{
    for (OptionsPage kind : LoadOrder())
    {
        if (SettingsPage* page = GetPage(kind))
            page->LoadConfig();
    }
    EnableApply(false);
}

void OptionsModel::EnableApply(bool enabled)
{
    applyEnabled_ = enabled;
    // Called on each request, even when the state stays the same; an unset callback is skipped,
    // since calling an empty std::function throws.
    if (around_.applyEnabledChanged)
        around_.applyEnabledChanged(enabled);
}

bool OptionsModel::SelectCommand(int command)
{
    if (FindOptionsPageByCommand(command) == nullptr)
        return false;
    currentCommand_ = command;
    return true;
}

void OptionsModel::ExplicitUpdate(int32_t aspect, int32_t value)
{
    (void)value;
    if (aspect == Aspect::SettingChanged)
        EnableApply(true);
}
