// OptionsModel: the options window's pages, its Apply state and the order of apply, cancel and load.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"

class SettingsPage;

// The pages of the options window.
enum class OptionsPage
{
    General,
    Network,
    Sip,
    Language,
    Video,
    Audio,
    Chat,
    Notification,
};
constexpr int kOptionsPageCount = 8;

// One row of the page table: the page's tool command, its place in the page column and the
// title key its constructor is given.
struct OptionsPageRow
{
    OptionsPage page;
    int command;
    int position;
    const char* titleKey;
};

// The eight rows, by command 200-207.
const std::array<OptionsPageRow, kOptionsPageCount>& GetOptionsPageTable();
// The row of a tool command, or null.
const OptionsPageRow* FindOptionsPageByCommand(int command);
const OptionsPageRow& GetOptionsPageRow(OptionsPage page);

// What an apply ended with. refused names the refusing page when applied is false and a page
// refused (its message in message); kiosk mode and a disabled Apply refuse nothing.
struct OptionsApplyResult
{
    bool applied = true;
    bool refused = false;
    OptionsPage refusedPage = OptionsPage::General;
    std::string message;
};

// The frame's logic without a display. Unapplied changes exist exactly while Apply is enabled:
// a page's Aspect::SettingChanged enables it; a successful apply, Cancel, LoadConfig and
// EnableApply(false) disable it. Apply asks every page to validate, in the apply order, before
// any page writes, so a refusing page leaves the profile as it was (it is reported to be
// shown with its message). In kiosk mode OK and Apply write nothing. Pages not built are
// absent and skipped. GUI thread.
class OptionsModel : public Observer
{
public:
    struct Surroundings
    {
        // Saves config.ini and the active profile's settings after the pages wrote.
        std::function<void()> saveSettings;
        // Apply became enabled (true) or disabled (false).
        std::function<void(bool enabled)> applyEnabledChanged;
        // Stops the running audio tests (OK, Cancel, close).
        std::function<void()> stopAudioTests;
    };

    OptionsModel(Surroundings surroundings, bool kioskMode);

    // The page from now on (null: absent); attaches to its notifications.
    void SetPage(OptionsPage kind, SettingsPage* page);
    SettingsPage* GetPage(OptionsPage kind) const;

    // The apply protocol (also before a profile switch that keeps the changes).
    OptionsApplyResult Apply();
    // OK: applies (not in kiosk mode); true when the window hides.
    bool Ok(OptionsApplyResult* result = nullptr);
    // The Apply button: applies, nothing in kiosk mode.
    OptionsApplyResult ApplyButton();
    // Cancel: every page puts its stored values back; Apply is disabled; the window hides.
    void Cancel();
    // The close box: the audio tests stop; the unapplied values and Apply stay.
    void Close();
    // Refills the pages that load themselves from the settings; disables Apply.
    void LoadConfig();

    void EnableApply(bool enabled);
    bool IsApplyEnabled() const { return applyEnabled_; }
    bool IsKioskMode() const { return kioskMode_; }

    // A page tool: false for a command that names no page; otherwise it becomes current.
    bool SelectCommand(int command);
    int GetCurrentCommand() const { return currentCommand_; }

    void ExplicitUpdate(int32_t aspect, int32_t value) override;

    // The orders in which the window asks its pages.
    static const std::array<OptionsPage, kOptionsPageCount>& ApplyOrder();
    static const std::array<OptionsPage, kOptionsPageCount>& CancelOrder();
    static const std::array<OptionsPage, 6>& LoadOrder();

private:
    Surroundings around_;
    bool kioskMode_;
    bool applyEnabled_ = false;
    int currentCommand_;
    std::array<SettingsPage*, kOptionsPageCount> pages_{};
    std::array<ScopedAttachment, kOptionsPageCount> attachments_;
};
